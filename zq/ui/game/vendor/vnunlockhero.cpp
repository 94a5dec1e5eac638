// The hero unlock page: the heroes a vendor offers, one row each in a
// selectable list under a detail panel, the selected hero's price in
// reward points, and the unlock request with its outcome.
#include "zq/ui/game/vendor/vendor.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <string>

namespace {

// Turns a vendor's hero offer into a selectable list and sends one unlock request at a time for
// the selected hero. The page filters the offer and passes each entry to the list, which makes a
// row from it; the row keeps its own copy of the hero, and the list fetches that copy to fill the
// detail panel. Selection travels upward as notifications from row to list to page, and the page's
// Refresh derives the price line and the button from it. The outcome comes back as a broadcast
// message, which the page matches against its pending hero before it marks the row unlocked or
// shows the failure.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

constexpr uint32_t TEXT_INTRO = 54517;
constexpr uint32_t TEXT_POINTS = 1070;
constexpr uint32_t TEXT_UNLOCK = 35046;
// Takes the price as a number, while the unlocked text below takes the hero's coded name, so
// Refresh has to pick the text and its parameter together.
constexpr uint32_t TEXT_PRICE = 54516;
constexpr uint32_t TEXT_PRICE_UNLOCKED = 54559;
constexpr uint32_t TEXT_ROW_NAME = 56262;
constexpr uint32_t TEXT_ROW_PRICE = 4;
constexpr uint32_t TEXT_ROW_UNLOCKED = 1076;
constexpr uint32_t COLOR_POINTS = 0xffffeab8;
constexpr uint32_t COLOR_SELECTED = 0xffffeab8;
constexpr uint32_t COLOR_PLAIN = 0xfff0f0f0;
constexpr uint32_t COLOR_UNLOCKED = 0xffa0a0a0;
constexpr uint32_t COLOR_SHORT = 0xfffc423b;
constexpr uint32_t DOLL_MSG_CONFIGURE = 77;
constexpr float DETAIL_MAX_HEIGHT = 150.0f;
constexpr float DOLL_WIDTH = 96.0f;
constexpr float BUTTON_WIDTH = 100.0f;
// The vertical unit of the layouts here: row height, panel text lines and page spacing are all
// computed from it.
constexpr float LINE = 16.0f;

// Reads the stat afresh on each call and caches nothing, so text and colours stay right only if
// they are set again when the stat changes.
uint32_t Points () {
    return CharCliGetStat(VN_STAT_REWARD_POINTS);
}

// Unlocked wins over the price, whatever the points are. Having exactly the price counts as
// enough: with a price of 500, 500 points give the plain colour and 499 the short one. Refresh
// enables the button by the same comparison.
uint32_t PriceColor (bool unlocked, uint32_t price) {
    if (unlocked)
        return COLOR_UNLOCKED;
    return Points() < price ? COLOR_SHORT : COLOR_PLAIN;
}

// Returns a string of its own, so a caller can hold the name while it encodes further texts, as
// OnCreate does with the profession.
std::wstring HeroName (uint32_t heroId) {
    return TextEncode(ConstHeroGetClientData(heroId).nameTextId);
}

// One offered hero: its name with its profession, and its price or its
// unlocked mark.
class CHeroEntry : public UiCtlInstance {
public:
    // Filled once in OnCreate; after that only the unlocked flag changes. Without an offer entry
    // it stays all zero.
    VnHeroDef m_def = {};

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // The parameter points at the words of one offer entry, and the highest one read is word 8.
    // What the row needs is copied here and the pointer is not kept, so the offer need not outlive
    // the creation.
    void OnCreate (void * param) override {
        const auto * words = static_cast<const uint32_t *>(param);
        if (words) {
            m_def.heroId = words[0];
            m_def.profession = words[3];
            m_def.model1 = words[6];
            m_def.model0 = words[5];
            // The other bits of this word are dropped, so m_def.flags is either zero or the
            // unlocked flag.
            m_def.flags = words[8] & CHAR_HERO_OFFER_UNLOCKED;
            // The price comes from the hero table and not from the offer. The page's Refresh uses
            // the same lookup, so a row and the unlock button agree on the cost.
            m_def.price = ConstHeroGetUnlockPrice(m_def.heroId);
        } else
            LogMsg(2, "Vendor: a hero row was made without its offer entry");
        for (const int32_t child : { VN_HERO_ENTRY_CHILD_NAME, VN_HERO_ENTRY_CHILD_PRICE })
            FrameSendMessage(FrameCreate(m_frameId, child == VN_HERO_ENTRY_CHILD_NAME ? 0x20300 : 0x80300, child, CtlTextProc, nullptr, nullptr), CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)64), nullptr);
        FrameCreate(m_frameId, 0, VN_HERO_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
        const std::wstring name = HeroName(m_def.heroId);
        // A profession outside the table is named as profession 0, which keeps the lookup in
        // range.
        const std::wstring profession = TextEncode(ConstCharGetProfessionName(m_def.profession < CHAR_PROFESSIONS ? m_def.profession : 0));
        CtlTextSetCodedText(Child(VN_HERO_ENTRY_CHILD_NAME), TextEncodeFormat(TEXT_ROW_NAME, TEXT_PARAM_CODED_FIRST, name.c_str(), TEXT_PARAM_CODED_FIRST + 1, profession.c_str(), 0));
        // Select and SetPrice look their frames up by child id, so both have to run after the
        // children are made.
        Select(false);
        SetPrice();
        // The price's colour depends on the points, so each row listens for stat changes itself
        // and needs no help from the list.
        FrameSubscribe(m_frameId, UI_MSG_CHAR_STAT_CHANGED);
    }
    // Changes the name's colour and passes the state on to the selection child. The price is left
    // alone, because its colour tells whether the hero can be paid for.
    void Select (bool selected) {
        CtlTextSetColor(Child(VN_HERO_ENTRY_CHILD_NAME), selected ? COLOR_SELECTED : COLOR_PLAIN);
        FrameSendMessage(Child(VN_HERO_ENTRY_CHILD_SELECTION), selected ? CTL_FRAMELIST_ITEM_MSG_SELECTED : CTL_FRAMELIST_ITEM_MSG_DESELECTED, nullptr, nullptr);
    }
    // Works from m_def and the current points alone, so it can be repeated after either changes.
    // It shows the unlocked text or the price, never both.
    void SetPrice () {
        const bool unlocked = (m_def.flags & CHAR_HERO_OFFER_UNLOCKED) != 0;
        const FrameId price = Child(VN_HERO_ENTRY_CHILD_PRICE);
        CtlTextSetCodedText(price, unlocked ? TextEncode(TEXT_ROW_UNLOCKED) : TextEncodeFormat(TEXT_ROW_PRICE, 1u, m_def.price, 0));
        CtlTextSetColor(price, PriceColor(unlocked, m_def.price));
    }
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (!(m.button & FRAME_MOUSE_BUTTON1))
            return;
        // The value is the hero id, but the list reads the notification's child id instead; the
        // two are equal because Add uses the hero id as the item id.
        FrameNotifyParent(m_frameId, m.doubleClick ? VN_ITEM_NOTIFY_DOUBLE_CLICK : VN_ITEM_NOTIFY_CLICK, m_def.heroId, nullptr);
    }
    // The price is measured first and set against the right edge, and the name gets what is left.
    // In a row 300 wide with a price 50 wide, the price starts at 242 and the name runs from 4 to
    // 238, a gap of 4. The clamps keep a narrow row from giving negative sizes.
    void OnLayout (const FrameMsgLayout & layout) override {
        VnSetRectFromTop(Child(VN_HERO_ENTRY_CHILD_SELECTION), { 1, 1 }, { std::max(0.0f, layout.width - 2), std::max(0.0f, layout.height - 2) }, layout.height);
        const float top = 3, left = 4, right = 8;
        MathVec2 price{};
        FrameMeasure(&price, Child(VN_HERO_ENTRY_CHILD_PRICE), { layout.width, layout.height });
        VnSetRectFromTop(Child(VN_HERO_ENTRY_CHILD_PRICE), { std::max(left, layout.width - right - price.x), top }, price, layout.height);
        VnSetRectFromTop(Child(VN_HERO_ENTRY_CHILD_NAME), { left, top }, { std::max(0.0f, layout.width - right - price.x - 4 - left), std::max(0.0f, layout.height - top) }, layout.height);
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        // Two lines and 6 of padding: 38 high at any width.
        if (measure.size)
            *measure.size = { measure.width, 2 * LINE + 6 };
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * row = static_cast<CHeroEntry *>(Ptr(hdr));
        switch (hdr.msgId) {
            case CTL_FRAMELIST_ITEM_MSG_DESELECTED:
            case CTL_FRAMELIST_ITEM_MSG_SELECTED:
                // The same message ids are sent on by Select, but to the selection child and not
                // to this frame, so the row does not call itself.
                row->Select(hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED);
                return true;
            case VN_HERO_ENTRY_MSG_GET:
                // The result must point to a whole VnHeroDef, which receives a copy; changing it
                // does not change the row.
                if (result)
                    *static_cast<VnHeroDef *>(result) = row->m_def;
                else
                    LogMsg(2, "Vendor: a hero row was asked for its hero without a place for it");
                return true;
            case VN_HERO_ENTRY_MSG_MARK_UNLOCKED:
                // The flag goes in before SetPrice, which reads it to swap the price for the
                // unlocked text. No message takes it away again.
                row->m_def.flags |= CHAR_HERO_OFFER_UNLOCKED;
                row->SetPrice();
                return true;
            case UI_MSG_CHAR_STAT_CHANGED:
                // The stat id travels in the pointer value itself, so msg must not be dereferenced
                // here.
                if ((uint32_t) reinterpret_cast<uintptr_t>(msg) == VN_STAT_REWARD_POINTS)
                    row->SetPrice();
                return true;
            default:
                return false;
        }
    }
};

// The selected hero: its doll, name, profession and description.
class CHeroDetail : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void *) override {
        const FrameId doll = FrameCreate(m_frameId, 0x4000, VN_HERO_DETAIL_CHILD_DOLL, GmDollProc, nullptr, nullptr);
        const uint32_t config[3] = { 1, 1, 4 };
        FrameSendMessage(doll, DOLL_MSG_CONFIGURE, const_cast<uint32_t *>(config), nullptr);
        FrameSetTextStyle(FrameCreate(m_frameId, 0x24100, VN_HERO_DETAIL_CHILD_NAME, UiCtlLabelProc, nullptr, nullptr), 8);
        FrameSetTextStyle(FrameCreate(m_frameId, 0x24100, VN_HERO_DETAIL_CHILD_PROFESSION, CtlTextProc, nullptr, nullptr), 7);
        // The description is the page inside the view, not a direct child of the panel, which is
        // why Set reaches it through CtlViewGetPage.
        CtlViewFrameDef page = { 0, CtlTextProc, nullptr };
        FrameCreate(m_frameId, 0x20000, VN_HERO_DETAIL_CHILD_DESCRIPTION, UiCtlViewProc, &page, nullptr);
        // The panel starts empty, so its children stay hidden until the first hero is set.
        Show(false);
    }
    // Steps through the ids from the doll to the description, so the panel's child ids have to
    // stay consecutive and in that order. It hides the children and not the panel frame, whose own
    // visibility belongs to the list's OnLayout.
    void Show (bool shown) {
        for (int32_t id = VN_HERO_DETAIL_CHILD_DOLL; id <= VN_HERO_DETAIL_CHILD_DESCRIPTION; ++id)
            FrameShow(Child(id), shown);
    }
    // The definition is read during the call and not kept, so the list can pass a local copy. The
    // children are shown last, once the texts are in place.
    void Set (const VnHeroDef & def) {
        CtlTextSetCodedText(Child(VN_HERO_DETAIL_CHILD_NAME), HeroName(def.heroId).c_str());
        CtlTextSetCodedText(Child(VN_HERO_DETAIL_CHILD_PROFESSION), TextEncode(ConstCharGetProfessionName(def.profession < CHAR_PROFESSIONS ? def.profession : 0)));
        CtlTextSetCodedText(CtlViewGetPage(Child(VN_HERO_DETAIL_CHILD_DESCRIPTION)), TextEncode(ConstHeroGetClientData(def.heroId).descriptionTextId));
        Show(true);
    }
    // The doll takes the left 96 and the texts share the rest. Name and profession take the lines
    // at 0 and 16, and the description starts at 48, which leaves one line blank. The doll's
    // rectangle is 64 taller than the panel.
    void OnLayout (const FrameMsgLayout & layout) override {
        VnSetRectFromTop(Child(VN_HERO_DETAIL_CHILD_DOLL), { 0, 0 }, { DOLL_WIDTH, layout.height + 64 }, layout.height);
        const float left = DOLL_WIDTH, width = std::max(0.0f, layout.width - DOLL_WIDTH);
        VnSetRectFromTop(Child(VN_HERO_DETAIL_CHILD_NAME), { left, 0 }, { width, LINE }, layout.height);
        VnSetRectFromTop(Child(VN_HERO_DETAIL_CHILD_PROFESSION), { left, LINE }, { width, LINE }, layout.height);
        VnSetRectFromTop(Child(VN_HERO_DETAIL_CHILD_DESCRIPTION), { left, 3 * LINE }, { width, std::max(0.0f, layout.height - 3 * LINE) }, layout.height);
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        // Takes the height on offer up to 150: offered 600 it asks for 150, offered 100 it asks
        // for 100.
        if (measure.size)
            *measure.size = { measure.width, std::min(measure.height, DETAIL_MAX_HEIGHT) };
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * detail = static_cast<CHeroDetail *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_HERO_DETAIL_MSG_HIDE:
                detail->Show(false);
                return true;
            case VN_HERO_DETAIL_MSG_SHOW:
                if (msg)
                    detail->Set(*static_cast<const VnHeroDef *>(msg));
                return true;
            default:
                return false;
        }
    }
};

// The offered heroes in arrival order, one selection, the detail panel of
// the selected one above them.
class CHeroList : public UiCtlInstance {
public:
    // The hero last reported to the page, or 0 for none. Selected is the one place that changes
    // it.
    uint32_t m_selection = 0;

    FrameId Detail () const { return FrameGetChild(m_frameId, VN_HERO_LIST_CHILD_DETAIL); }
    FrameId View () const { return FrameGetChild(m_frameId, VN_HERO_LIST_CHILD_VIEW); }
    // The rows are children of the view's inner page, so lookups, adding and removing all have to
    // go through this frame and not the list's own.
    FrameId Rows () const { return CtlViewGetPage(View()); }
    FrameId Row (uint32_t heroId) const { return CtlFrameListGetItemFrameId(Rows(), (int32_t)heroId); }

    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x100, VN_HERO_LIST_CHILD_DETAIL, VnUnlockHeroDetailProc, nullptr, nullptr);
        CtlViewFrameDef page = { 0x18000, CtlFrameListSelectProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0x20100, VN_HERO_LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        if (FrameIsValid(view))
            FrameAddClass(view, UiCtlBackgroundProc, 0);
    }
    // The hero id becomes the row's child id, which Row and the notifications rely on. The caller
    // has to rule out 0 and ids already in the list, as OnOffer does.
    void Add (const uint32_t * words) {
        CtlFrameListAddItem(Rows(), 0, (int32_t)words[0], VnUnlockHeroEntryProc, const_cast<uint32_t *>(words));
    }
    void Clear () {
        for (FrameId c = FrameGetRelative(Rows(), FRAME_REL_FIRST_CHILD, 0); c;) {
            // The next sibling is fetched before the removal, because the removed row can no
            // longer be relied on to lead to it.
            const FrameId next = FrameGetRelative(Rows(), FRAME_REL_NEXT_CHILD, c);
            if (!FrameIsDestroying(c))
                FrameSendMessage(Rows(), CTL_FRAMELIST_MSG_REMOVE_ITEM, Word((uint32_t)FrameGetChildId(c)), nullptr);
            c = next;
        }
        // Hides the panel and, if a hero was selected, tells the page that none is now.
        Selected(0);
    }
    // Follows the list's selection: the panel shows it and the page hears
    // of each change.
    void Selected (uint32_t heroId) {
        // A hero without a row counts as no selection, so the messages below always have a row to
        // go to.
        if (heroId && !Row(heroId))
            heroId = 0;
        if (heroId) {
            VnHeroDef def = {};
            // This runs before the check for an unchanged selection, so choosing the same hero
            // again still refreshes the panel.
            FrameSendMessage(Row(heroId), VN_HERO_ENTRY_MSG_GET, nullptr, &def);
            FrameSendMessage(Detail(), VN_HERO_DETAIL_MSG_SHOW, &def, nullptr);
        } else
            FrameSendMessage(Detail(), VN_HERO_DETAIL_MSG_HIDE, nullptr, nullptr);
        // One click can arrive here twice, through the row's notification and through the list's
        // own selection notice. The page hears of the first only.
        if (heroId == m_selection)
            return;
        // Stored before the page is told, so a call back into the list from its handler finds the
        // new selection.
        m_selection = heroId;
        FrameNotifyParent(m_frameId, VN_HERO_LIST_NOTIFY_SELECTION, heroId, nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != VN_HERO_LIST_CHILD_VIEW)
            return;
        switch (n.notifyId) {
            case CTL_FRAMELIST_NOTIFY_ITEM: {
                if (!n.value)
                    return;
                // The value carries the address of the row's own notification, wrapped by the
                // frame list. Its childId is the hero id.
                const FrameNotify & row = *reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
                if (row.notifyId == VN_ITEM_NOTIFY_CLICK || row.notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICK) {
                    CtlFrameListSetSelection(Rows(), row.childId);
                    Selected((uint32_t)row.childId);
                }
                // The selection has been reported by now, so the page already holds this hero when
                // the activation reaches it.
                if (row.notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICK)
                    FrameNotifyParent(m_frameId, VN_HERO_LIST_NOTIFY_ACTIVATED, (uint32_t)row.childId, nullptr);
                break;
            }
            case CTL_FRAMELIST_NOTIFY_SELECTED:
                Selected(n.value);
                break;
            case CTL_FRAMELIST_NOTIFY_DESELECTED:
                // A late notice about the previous hero is ignored: if 7 is already selected when
                // 5 is reported deselected, 7 stays.
                if (n.value == m_selection)
                    Selected(0);
                break;
            default:
                break;
        }
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        MathVec2 detail{};
        FrameMeasure(&detail, Detail(), { layout.width, layout.height });
        float top = 0;
        // The panel may take at most half the height, otherwise it is hidden and the rows get
        // everything. A panel measured at 150 is hidden in a list 280 high, and in one 300 high it
        // is shown with 150 left for the rows.
        if (detail.y > layout.height / 2)
            FrameShow(Detail(), false);
        else {
            FrameShow(Detail(), true);
            VnSetRectFromTop(Detail(), { 0, 0 }, { layout.width, detail.y }, layout.height);
            top = detail.y;
        }
        VnSetRectFromTop(View(), { 0, top }, { layout.width, std::max(0.0f, layout.height - top) }, layout.height);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * list = static_cast<CHeroList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_HERO_LIST_MSG_ADD:
                if (msg)
                    list->Add(static_cast<const uint32_t *>(msg));
                return true;
            case VN_HERO_LIST_MSG_GET:
            case VN_HERO_LIST_MSG_MARK_UNLOCKED: {
                // For both messages msg is the hero id itself and not a pointer. An unknown hero
                // is logged and result is left untouched, so a caller should initialise it first.
                const FrameId row = list->Row((uint32_t) reinterpret_cast<uintptr_t>(msg));
                if (!row) {
                    LogMsg(2, "Vendor: no row for hero %u", (unsigned)(uintptr_t)msg);
                    return true;
                }
                if (hdr.msgId == VN_HERO_LIST_MSG_GET)
                    FrameSendMessage(row, VN_HERO_ENTRY_MSG_GET, nullptr, result);
                else
                    FrameSendMessage(row, VN_HERO_ENTRY_MSG_MARK_UNLOCKED, nullptr, nullptr);
                return true;
            }
            case VN_HERO_LIST_MSG_CLEAR:
                list->Clear();
                return true;
            default:
                return false;
        }
    }
};

// Holds the state behind the unlock button: the selection, the request under way and the heroes
// known to be unlocked. Handlers change that state first and then call Refresh, which brings the
// price line and the button into line with it.
class CHeroPage : public UiCtlInstance {
public:
    // The hero whose request is under way, or 0. Unlock sets it once a request has gone out, and
    // the done or failed message clears it; while it is set, no second request is sent.
    uint32_t m_pendingHero = 0;
    // The page's copy of the list's selection, changed only by the list's notification.
    uint32_t m_selection = 0;
    // Bit n: hero n unlocked (hero ids below CONST_HEROES only).
    uint32_t m_unlocked[(CONST_HEROES + 31) / 32] = {};

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // The range test comes first and guards the array index. Hero 37, for example, is bit 5 of
    // word 1.
    bool Unlocked (uint32_t heroId) const { return heroId < CONST_HEROES && (m_unlocked[heroId / 32] >> (heroId % 32) & 1); }
    void SetUnlocked (uint32_t heroId) {
        if (heroId < CONST_HEROES)
            m_unlocked[heroId / 32] |= 1u << (heroId % 32);
    }

    void OnCreate (void *) override {
        const FrameId intro = FrameCreate(m_frameId, 0x100, VN_HERO_CHILD_INTRO, CtlTextMlProc, nullptr, L"TxtIntro");
        CtlTextMlSetCodedText(intro, TextEncode(TEXT_INTRO));
        const FrameId points = FrameCreate(m_frameId, 0x100, VN_HERO_CHILD_POINTS, CtlTextProc, nullptr, L"TxtPoints");
        CtlTextSetColor(points, COLOR_POINTS);
        FrameCreate(m_frameId, 0x100, VN_HERO_CHILD_PRICE, CtlTextProc, nullptr, L"TxtPrice");
        FrameCreate(m_frameId, 0x20100, VN_HERO_CHILD_UNLOCK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_UNLOCK)), L"BtnUnlock");
        FrameCreate(m_frameId, 0x20100, VN_HERO_CHILD_CLOSE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnClose");
        FrameCreate(m_frameId, 0, VN_HERO_CHILD_LIST, VnUnlockHeroListProc, nullptr, L"ListHeroes");
        // SetPoints and Refresh write to child frames found by id, so they follow the creation of
        // all children.
        SetPoints();
        Refresh();
        for (uint32_t id : { UI_MSG_CHAR_STAT_CHANGED, UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_VENDOR_HERO_OFFER, UI_MSG_VENDOR_TRANSACTION_DONE })
            FrameSubscribe(m_frameId, id);
    }
    void SetPoints () {
        CtlTextSetCodedText(Child(VN_HERO_CHILD_POINTS), TextEncodeFormat(TEXT_POINTS, 1u, Points(), 0));
    }
    // Recomputes everything from the current state, so it can be called at any time after
    // creation. With no selection the price line is hidden and the button disabled, whatever the
    // cost lookup for 0 gives.
    void Refresh () {
        const FrameId price = Child(VN_HERO_CHILD_PRICE);
        const uint32_t cost = ConstHeroGetUnlockPrice(m_selection);
        const bool unlocked = Unlocked(m_selection);
        FrameShow(price, m_selection != 0);
        if (m_selection) {
            const std::wstring name = HeroName(m_selection);
            CtlTextSetCodedText(price, unlocked ? TextEncodeFormat(TEXT_PRICE_UNLOCKED, TEXT_PARAM_CODED_FIRST, name.c_str(), 0) : TextEncodeFormat(TEXT_PRICE, 1u, cost, 0));
            CtlTextSetColor(price, PriceColor(unlocked, cost));
        }
        // Points equal to the cost are enough, so the button's test matches the price's colour.
        const bool enable = m_selection && !m_pendingHero && !unlocked && Points() >= cost;
        FrameEnable(Child(VN_HERO_CHILD_UNLOCK), enable ? 1 : 0);
    }
    // A repeated offer replaces the rows; ids past the hero table are
    // dropped (logged).
    void OnOffer (const UiMsgVendorHeroOffer & offer) {
        // A count without entries is ignored and the old rows stay. A count of 0 goes on and
        // empties the list.
        if (offer.count && !offer.entries)
            return;
        unsigned count = offer.count;
        if (count > CONST_HEROES) {
            LogMsg(2, "Vendor: a hero offer of %u heroes cut to %u", count, CONST_HEROES);
            count = CONST_HEROES;
        }
        const FrameId list = Child(VN_HERO_CHILD_LIST);
        // Clearing also drops the list's selection, so a hero selected before a new offer has to
        // be selected again.
        FrameSendMessage(list, VN_HERO_LIST_MSG_CLEAR, nullptr, nullptr);
        for (unsigned i = 0; i < count; ++i) {
            const uint32_t * words = offer.entries + i * CHAR_HERO_OFFER_WORDS;
            // Id 0 stands for no selection throughout, so it cannot be a row either.
            if (!words[0] || words[0] >= CONST_HEROES) {
                LogMsg(2, "Vendor: offered hero %u is past the hero table, dropped", words[0]);
                continue;
            }
            // Rows added earlier in this loop are found too, so the first of two entries for one
            // hero is kept.
            if (CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(list, VN_HERO_LIST_CHILD_VIEW)), (int32_t)words[0])) {
                LogMsg(2, "Vendor: hero %u offered twice, the second dropped", words[0]);
                continue;
            }
            if (words[8] & CHAR_HERO_OFFER_UNLOCKED)
                SetUnlocked(words[0]);
            FrameSendMessage(list, VN_HERO_LIST_MSG_ADD, const_cast<uint32_t *>(words), nullptr);
        }
        Refresh();
    }
    void Unlock () {
        if (m_pendingHero || !m_selection)
            return;
        // The hero id and the request kind share one value. The call reports whether the
        // interaction count moved; if it did not, nothing is pending and the button stays usable
        // for another try.
        if (!VnUnlockSendInteract(m_selection | VN_INTERACT_UNLOCK_HERO))
            return;
        m_pendingHero = m_selection;
        FrameEnable(Child(VN_HERO_CHILD_UNLOCK), 0);
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_HERO_CHILD_LIST:
                if (n.notifyId == VN_HERO_LIST_NOTIFY_ACTIVATED)
                    FrameSendMessage(Child(VN_HERO_CHILD_UNLOCK), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                else if (n.notifyId == VN_HERO_LIST_NOTIFY_SELECTION) {
                    m_selection = n.value;
                    Refresh();
                }
                break;
            case VN_HERO_CHILD_UNLOCK:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Unlock();
                break;
            case VN_HERO_CHILD_CLOSE:
                // The page does not destroy itself; it asks its parent to close.
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }
    // Places the intro and points from the top and the buttons and price from the bottom, and
    // gives the list the rest. With a height of 400, an intro of 40 and buttons of 20, points sit
    // at 56, buttons at 380 and the price at 356, and the list runs from 88 to 340.
    void OnLayout (const FrameMsgLayout & layout) override {
        float top = 0, bottom = layout.height;
        MathVec2 intro{};
        FrameMeasure(&intro, Child(VN_HERO_CHILD_INTRO), { layout.width, layout.height });
        VnSetRectFromTop(Child(VN_HERO_CHILD_INTRO), { 0, top }, { layout.width, intro.y }, layout.height);
        top += intro.y + LINE;
        VnSetRectFromTop(Child(VN_HERO_CHILD_POINTS), { 0, top }, { layout.width, LINE }, layout.height);
        top += 2 * LINE;
        MathVec2 button{};
        FrameMeasure(&button, Child(VN_HERO_CHILD_CLOSE), { BUTTON_WIDTH, layout.height });
        const float buttonTop = std::max(top, bottom - button.y);
        VnSetRectFromTop(Child(VN_HERO_CHILD_CLOSE), { std::max(0.0f, layout.width - BUTTON_WIDTH), buttonTop }, { BUTTON_WIDTH, button.y }, layout.height);
        VnSetRectFromTop(Child(VN_HERO_CHILD_UNLOCK), { 0, buttonTop }, { BUTTON_WIDTH, button.y }, layout.height);
        bottom = buttonTop - LINE / 2;
        VnSetRectFromTop(Child(VN_HERO_CHILD_PRICE), { 0, std::max(top, bottom - LINE) }, { layout.width, LINE }, layout.height);
        // The clamp to top keeps the list's height from going negative on a short page.
        bottom = std::max(top, bottom - 2 * LINE);
        VnSetRectFromTop(Child(VN_HERO_CHILD_LIST), { 0, top }, { layout.width, bottom - top }, layout.height);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CHeroPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_VENDOR_HERO_OFFER:
                if (msg)
                    page->OnOffer(*static_cast<const UiMsgVendorHeroOffer *>(msg));
                return true;
            case UI_MSG_CHAR_STAT_CHANGED:
                if ((uint32_t) reinterpret_cast<uintptr_t>(msg) == VN_STAT_REWARD_POINTS) {
                    page->SetPoints();
                    page->Refresh();
                }
                return true;
            case UI_MSG_VENDOR_TRANSACTION_DONE: {
                const auto * kind = static_cast<const uint32_t *>(msg);
                // The message points at the transaction kind. Other kinds, and an outcome with no
                // request pending here, leave the page as it is.
                if (!kind || *kind != CHAR_TRANSACTION_UNLOCK_HERO || !page->m_pendingHero)
                    return true;
                // The outcome belongs to the pending hero and not to the selection, which may have
                // moved since the request. The pending id is used twice here before it is cleared.
                page->SetUnlocked(page->m_pendingHero);
                FrameSendMessage(page->Child(VN_HERO_CHILD_LIST), VN_HERO_LIST_MSG_MARK_UNLOCKED, Word(page->m_pendingHero), nullptr);
                page->m_pendingHero = 0;
                page->Refresh();
                return true;
            }
            case UI_MSG_VENDOR_TRANSACTION_FAILED: {
                const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                if (!failed || failed->kind != CHAR_TRANSACTION_UNLOCK_HERO || !page->m_pendingHero)
                    return true;
                // Cleared before Refresh, which would otherwise keep the button disabled and
                // prevent another try.
                page->m_pendingHero = 0;
                page->Refresh();
                // Replaces the message of an earlier failure, as both use the same child id.
                VnUnlockShowFailure(page->m_frameId, VN_HERO_CHILD_MESSAGE, *failed);
                return true;
            }
            default:
                return false;
        }
    }
};

} // namespace

// The classes are private to this source, so frames of these kinds are created through the four
// procs from here on; the page and the list make their own children the same way.
int32_t VnUnlockHeroPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHeroPage>(hdr, msg, result);
}
int32_t VnUnlockHeroListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHeroList>(hdr, msg, result);
}
int32_t VnUnlockHeroEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHeroEntry>(hdr, msg, result);
}
int32_t VnUnlockHeroDetailProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHeroDetail>(hdr, msg, result);
}
