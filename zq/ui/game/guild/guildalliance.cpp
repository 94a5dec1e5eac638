// Page 3 of the guild window: the alliance's guilds by standing (the
// leading guild, member guilds, invited guilds) with their capes, faction
// points and dates; the leading guild's cape; the alliance invitations the
// own guild received; and the buttons to travel, leave the hall, remove a
// guild, leave the alliance or withdraw an invitation.
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/game/guild/guildlocal.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cwchar>

namespace {

// Four nested frame classes build the page: the page holds a list, the list holds one category per
// relation, and a category holds the guild rows. Data goes down as frame messages carrying a
// GuildAllianceEntry or a guild index, and clicks come back up as notifications. The page keeps
// the selected guild and the pending transaction, and its button states are worked out afresh from
// these two and the guild client. A button that changes the alliance opens a confirm box first,
// and the reply to the transaction it starts unlocks the buttons again.
constexpr uint32_t CATEGORY_INVITED = 1;
constexpr uint32_t CATEGORY_MEMBER = 2;
constexpr uint32_t CATEGORY_LEADER = 3;
// Compared with the player's rank: the leave button appears for this rank alone.
constexpr uint32_t RANK_LEADER = 5;
constexpr uint32_t TEXT_EMPTY = 100298;
constexpr uint32_t TEXT_COUNT = 33692;
constexpr uint32_t CONFIRM_STYLE = 0x254030;
constexpr uint32_t MISSION_TYPE_GUILD_HALL = 4;
constexpr float BUTTON_WIDTH = 150;
// These numbers have meaning only together with the frame they are sent to. FRAME_MSG_EX + 3 asks
// a category whether it is empty but tells the list to clear itself, so a message sent to the
// wrong level is taken for another command.
constexpr uint32_t CATEGORY_MSG_ADD = FRAME_MSG_EX + 2;
constexpr uint32_t CATEGORY_MSG_EMPTY = FRAME_MSG_EX + 3;
constexpr uint32_t CATEGORY_MSG_REMOVE = FRAME_MSG_EX + 4;
constexpr uint32_t CATEGORY_MSG_SELECT_FIRST = FRAME_MSG_EX + 5;
constexpr uint32_t LIST_MSG_ADD = FRAME_MSG_EX;
constexpr uint32_t LIST_MSG_REMOVE = FRAME_MSG_EX + 1;
constexpr uint32_t LIST_MSG_CLEAR = FRAME_MSG_EX + 3;
constexpr uint32_t LIST_MSG_PIN = FRAME_MSG_EX + 4;
constexpr uint32_t LIST_MSG_SELECT_FIRST = FRAME_MSG_EX + 5;
constexpr uint32_t MEMBER_MSG_REBIND = FRAME_MSG_EX + 2;

// Guards the list against relations that have no category: 0 and 4 both fail, while 1 to 3 pass.
bool ValidCategory (uint32_t category) {
    return category >= CATEGORY_INVITED && category <= CATEGORY_LEADER;
}

uint32_t CategoryTitle (uint32_t category) {
    switch (category) {
        case CATEGORY_INVITED:
            return 506;
        case CATEGORY_MEMBER:
            return 505;
        case CATEGORY_LEADER:
            return 504;
        default:
            return TEXT_EMPTY;
    }
}

// Sort predicate for rows, true when a belongs after b. It finds the names through the guild index
// in the frames' user data, so that must be set before a row is sorted. A name that is not known
// yet counts as not after.
bool GuildNameAfter (FrameId a, FrameId b) {
    const wchar_t * na = GuildCliGetName(FrameGetUserData(a));
    const wchar_t * nb = GuildCliGetName(FrameGetUserData(b));
    if (!na || !nb)
        return false;
    // Compares at most 32 units by their unsigned 16-bit value, so case matters: "a" (97) comes
    // after "B" (66). A prefix sorts first, because its terminator 0 is lower than the other
    // name's next unit.
    for (unsigned i = 0; i < 32; ++i) {
        const unsigned ca = (uint16_t)na[i], cb = (uint16_t)nb[i];
        if (ca != cb)
            return ca > cb;
        if (!ca)
            break;
    }
    // Equal names must give false in both directions, as a sort predicate may not place two rows
    // after each other.
    return false;
}

bool OwnGuildHasFaction () {
    // The preset makes the answer false if the call leaves its outputs untouched. The points are
    // fetched just because the call returns both values.
    uint32_t faction = GUILD_FACTION_NONE, points = 0;
    GuildCliGetFaction(0, &faction, &points);
    return faction != GUILD_FACTION_NONE;
}

// Shows the tabard with the guild's cape, or hides it when the index is 0 or the client holds no
// cape for that guild.
void ShowCape (FrameId tabard, unsigned guildIndex) {
    if (const GuildCape * cape = guildIndex ? GuildCliGetCape(guildIndex) : nullptr) {
        // Zeroed first, so that whatever the record holds besides the copied values is defined. It
        // lives on the stack, so the tabard can use the pointer only while the message is being
        // handled.
        UiTabardCape record{};
        std::copy(std::begin(cape->values), std::end(cape->values), record.values);
        // The cape is set before the frame is shown, so that a tabard which was hidden does not
        // come back with its former cape.
        FrameSendMessage(tabard, UI_TABARD_MSG_SET_CAPE, &record, nullptr);
        FrameShow(tabard, 1);
    } else
        FrameShow(tabard, 0);
}

// One guild row. Its children have fixed ids that the methods rely on: 0 the selection highlight,
// 1 the cape, 2 the faction points, 3 the title and 4 the date.
class CGuildAllianceMember : public UiCtlInstance {
public:
    // Guild index of the row, 0 until the first Rebind. Record messages are matched against it.
    uint32_t m_guildId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Fills the row from an entry. The index is stored first because RefreshTitle reads m_guildId,
    // not the entry. Points, cape and title come from the guild client by that index; the date
    // comes from the entry itself.
    void Rebind (const GuildAllianceEntry & e) {
        m_guildId = e.guildIndex;
        // GuildNameAfter reads the index from here.
        FrameSetUserData(m_frameId, e.guildIndex);
        uint32_t faction = GUILD_FACTION_NONE, points = 0;
        GuildCliGetFaction(e.guildIndex, &faction, &points);
        CtlTextSetCodedText(Child(2), TextEncodeFormat(34456, TEXT_PARAM_NUMBER_FIRST, points, 0));
        const FrameId date = Child(4);
        // The value is a packed date, and 0 means there is none, in which case the date line is
        // hidden.
        if (e.value) {
            wchar_t text[64];
            GuildCopyCoded(text, 64, ConstTimeFormatDate(GuildPackedDateToFileTime(e.value), 1));
            // An invited guild gets a different wording around its date than a member or the
            // leading guild. The date is already coded text, hence the coded parameter and not a
            // literal one.
            CtlTextSetCodedText(date, TextEncodeFormat(e.relation == CATEGORY_INVITED ? 31678 : 566, TEXT_PARAM_CODED_FIRST, text, 0));
            FrameShow(date, 1);
        } else
            FrameShow(date, 0);
        ShowCape(Child(1), e.guildIndex);
        RefreshTitle();
    }
    // The title waits for the guild's record when the entry came first.
    void RefreshTitle () {
        // Name and tag are both needed. If either is unknown the title is left as it stands, and
        // the record handlers in Private call this again later.
        const wchar_t * name = GuildCliGetName(m_guildId);
        const wchar_t * tag = GuildCliGetTag(m_guildId);
        if (name && tag)
            CtlTextSetCodedText(Child(3), TextEncodeFormat(510, TEXT_PARAM_LITERAL_FIRST, name, TEXT_PARAM_LITERAL_FIRST + 1, tag, 0));
    }
    // Creates the children before the form is applied and before Rebind, which writes into them.
    // The parameter is the entry that the category passes on when it adds the row; with null the
    // row stays unfilled.
    void OnCreate (void * param) override {
        const FrameId tabard = FrameCreate(m_frameId, 0, 1, UiTabardProc, nullptr, L"Tabard");
        FrameShow(tabard, 0);
        const FrameId faction = FrameCreate(m_frameId, 0x80000, 2, CtlTextProc, nullptr, L"TxtFaction");
        FrameSetTextStyle(faction, 2);
        FrameSendMessage(faction, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)16), nullptr);
        const FrameId title = FrameCreate(m_frameId, 0x80000, 3, CtlTextProc, nullptr, L"TxtTitle");
        FrameSetTextStyle(title, 7);
        CtlTextSetColor(title, GUILD_COLOR_PLAIN);
        FrameSendMessage(title, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)16), nullptr);
        const FrameId date = FrameCreate(m_frameId, 0x80000, 4, CtlTextProc, nullptr, L"TxtJoinDate");
        FrameSetTextStyle(date, 2);
        FrameSendMessage(date, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)16), nullptr);
        const FrameId select = FrameCreate(m_frameId, 0, 0, GmCtlSelectionProc, nullptr, L"Selection");
        // The highlight spans the whole row, so it is put on a layer below the cape and the texts.
        FrameSetLayer(select, -1);
        FrameApplyForm(m_frameId, L"GuildAllianceMember");
        if (const auto * e = static_cast<const GuildAllianceEntry *>(param))
            Rebind(*e);
        // The entry may be here before the guild's record. These messages then bring the title,
        // the points and the cape up to date.
        FrameSubscribe(m_frameId, UI_MSG_GUILD_RECORD_FULL);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_RECORD);
    }
    // The left button reports to the parent: the low bit of doubleClick decides between activating
    // and selecting. The row does not mark itself as selected here; that happens when the item
    // message reaches Private.
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button == 0)
            FrameNotifyParent(m_frameId, (mouse.doubleClick & 1) ? GUILD_ROW_NOTIFY_ACTIVATE : GUILD_ROW_NOTIFY_SELECT, 0, nullptr);
    }
    void OnMouseOver (bool over) override {
        FrameSendMessage(Child(0), GM_CTL_SELECTION_MSG_SET_HIGHLIGHT, reinterpret_cast<void *>((uintptr_t)(over ? 1 : 0)), nullptr);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        // Cape, then the title over the date, the faction points at the right.
        const float cape = std::min(layout.height, 32.0f);
        FrameSetRect(Child(1), { 0, (layout.height - cape) / 2 }, { cape, cape });
        // The points are measured first, because their width decides how much is left for the
        // title and the date.
        MathVec2 faction{};
        FrameMeasure(&faction, Child(2), { layout.width, layout.height });
        FrameSetRect(Child(2), { layout.width - faction.x, 0 }, { faction.x, layout.height });
        // With a row of 300 by 36 and points 50 wide, the cape is 32, x is 36 and w is 300 - 36 -
        // 50 - 4 = 210. The clamp keeps the width from going negative in a very narrow row.
        const float x = cape + 4, w = std::max(0.0f, layout.width - x - faction.x - 4);
        // The y axis points up: the title starts at half the height and so stands above the date,
        // which starts at 0.
        FrameSetRect(Child(3), { x, layout.height / 2 }, { w, layout.height / 2 });
        FrameSetRect(Child(4), { x, 0 }, { w, layout.height / 2 });
        FrameSetRect(Child(0), { 0, 0 }, { layout.width, layout.height });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        // A height of 36 leaves 2 above and below the cape of 32 that OnLayout centres.
        if (measure.size)
            *measure.size = { measure.width, 36 };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * m = static_cast<CGuildAllianceMember *>(Ptr(hdr));
        switch (hdr.msgId) {
            case CTL_FRAMELIST_ITEM_MSG_DESELECTED:
            case CTL_FRAMELIST_ITEM_MSG_SELECTED: {
                const bool selected = hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED;
                // The title colour and the highlight child show the selection together, so both
                // have to change on each of the two messages.
                CtlTextSetColor(m->Child(3), selected ? GUILD_COLOR_ONLINE : GUILD_COLOR_PLAIN);
                FrameSendMessage(m->Child(0), GM_CTL_SELECTION_MSG_SET_SELECTED, reinterpret_cast<void *>((uintptr_t)(selected ? 1 : 0)), nullptr);
                return true;
            }
            case MEMBER_MSG_REBIND:
                if (msg)
                    m->Rebind(*static_cast<const GuildAllianceEntry *>(msg));
                return true;
            case UI_MSG_GUILD_RECORD_FULL:
            case UI_MSG_GUILD_RECORD:
                // The first word of the message is a guild index. Every row subscribes to these
                // messages, so a row has to skip the records of other guilds.
                if (msg && (uint32_t)GuildWord(msg, 0) == m->m_guildId) {
                    uint32_t faction = GUILD_FACTION_NONE, points = 0;
                    GuildCliGetFaction(m->m_guildId, &faction, &points);
                    // Redraws what depends on the guild record. The date is left alone, since it
                    // belongs to the alliance entry.
                    CtlTextSetCodedText(m->Child(2), TextEncodeFormat(34456, TEXT_PARAM_NUMBER_FIRST, points, 0));
                    ShowCape(m->Child(1), m->m_guildId);
                    m->RefreshTitle();
                }
                return true;
            default:
                return false;
        }
    }
};

// One group of rows sharing a relation. The list makes it on demand, and its rows use the guild
// index as their item code, which is how they are found again for removal and selection.
class CGuildAllianceCategory : public CGuildCategory {
public:
    // Number of rows for the title. It is kept by hand when rows are added and removed, so a new
    // way to add or destroy a row must adjust it too.
    uint32_t m_count = 0;
    // One of the CATEGORY_ values, and at the same time the bit number in the collapsed mask.
    uint32_t m_category = 0;

    // The mask lives in the shared guild context and not in this frame, so the collapsed state
    // outlasts the category being destroyed and made again.
    uint32_t * CollapsedMask () override { return &GuildContextGet()->collapsedAlliance; }
    unsigned CollapsedBit () const override { return m_category; }

    void RefreshTitle () {
        const uint32_t title = CategoryTitle(m_category);
        // The number is shown from two guilds on: with 3 rows the title is the name formatted with
        // 3, with 1 or 0 rows it is the plain name.
        if (m_count > 1) {
            wchar_t name[64];
            GuildCopyCoded(name, 64, TextEncode(title));
            SetTitle(TextEncodeFormat(TEXT_COUNT, TEXT_PARAM_CODED_FIRST, name, TEXT_PARAM_NUMBER_FIRST, m_count, 0));
        } else
            SetTitle(TextEncode(title));
    }
    // Sets the hint and the invitation edit of the invited category; the other two return at once.
    // The edit is offered when the own guild leads the alliance, has reached the cape level and
    // has a faction.
    void RefreshHintAndEdit () {
        if (m_category != CATEGORY_INVITED)
            return;
        if (MissionCliIsObserver()) {
            // An observer gets neither hint nor edit, whatever the guild's standing.
            SetHint(0);
            SetInviteEdit(-1);
            return;
        }
        const bool leads = GuildCliIsAllianceLeader() != 0;
        const uint32_t level = GuildCliGetDataLevel(GuildCliGetPlayerGuildId());
        const bool faction = OwnGuildHasFaction();
        // The first unmet condition picks the hint. A leading guild that is below the cape level
        // and also has no faction is told 33165, and 33162 follows once the level is reached.
        if (!leads)
            SetHint(33164);
        else if (level < GUILD_LEVEL_CAPE)
            SetHint(33165);
        else if (!faction)
            SetHint(33162);
        else
            SetHint(514);
        // Uses the same three conditions as the hints above, so the edit goes together with hint
        // 514. Change both in step.
        SetInviteEdit(leads && level >= GUILD_LEVEL_CAPE && faction ? (int)GUILD_INVITE_KIND_ALLIANCE : -1);
    }
    void OnCreate (void * param) override {
        // The parameter is the category number itself cast to a pointer, not an address. It must
        // be stored first, because the calls below depend on m_category.
        m_category = (uint32_t) reinterpret_cast<uintptr_t>(param);
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        Make(GuildNameAfter, GuildContextGet()->collapsedAlliance, m_category);
        RefreshTitle();
        RefreshHintAndEdit();
        // Only the invited category has a hint and an edit to keep current, so the others need no
        // subscription.
        if (m_category == CATEGORY_INVITED)
            for (uint32_t id : { UI_MSG_GUILD_ALLIANCE_CHANGED, UI_MSG_GUILD_RANK_CHANGED, UI_MSG_GUILD_FACTION_CHANGED, UI_MSG_GUILD_LEVEL_CHANGED })
                FrameSubscribe(m_frameId, id);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * c = static_cast<CGuildAllianceCategory *>(Ptr(hdr));
        switch (hdr.msgId) {
            case GUILD_CATEGORY_MSG_CLEAR_SELECTION:
                CtlFrameListClearSelection(c->Rows());
                return true;
            case CATEGORY_MSG_ADD:
                if (const auto * e = static_cast<const GuildAllianceEntry *>(msg)) {
                    // The page sends an add for every alliance change, also for a guild that
                    // already has its row. Skipping those prevents double rows and keeps m_count
                    // in step.
                    if (!CtlFrameListGetItemFrameId(c->Rows(), (int32_t)e->guildIndex)) {
                        const FrameId row = CtlFrameListAddItem(c->Rows(), 0, (int32_t)e->guildIndex, GuildAllianceMemberProc, const_cast<GuildAllianceEntry *>(e));
                        // Placing the item sorts it by name, and the predicate finds the name
                        // through this user data, so it is set before the place message.
                        FrameSetUserData(row, e->guildIndex);
                        FrameSendMessage(c->Rows(), CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void *>((uintptr_t)e->guildIndex), nullptr);
                        ++c->m_count;
                        c->RefreshTitle();
                    }
                }
                return true;
            case CATEGORY_MSG_EMPTY:
                // Answers through the result pointer with 1 for empty and 0 otherwise; GuildAsk in
                // the list reads it.
                if (result)
                    *static_cast<uint32_t *>(result) = CtlFrameListIsEmpty(c->Rows()) ? 1 : 0;
                return true;
            case CATEGORY_MSG_REMOVE: {
                // The message pointer carries the guild index as a plain number.
                const FrameId row = CtlFrameListGetItemFrameId(c->Rows(), (int32_t) reinterpret_cast<uintptr_t>(msg));
                if (row) {
                    FrameDestroy(row);
                    // The count is unsigned, so the test keeps it from wrapping around below 0.
                    if (c->m_count)
                        --c->m_count;
                    c->RefreshTitle();
                }
                // Tells the sender whether the guild was in this category: 1 when a row was
                // destroyed, 0 when there was none.
                if (result)
                    *static_cast<uint32_t *>(result) = row ? 1 : 0;
                return true;
            }
            case CATEGORY_MSG_SELECT_FIRST: {
                int32_t code = 0;
                FrameId first = 0;
                CtlFrameListGetShownItem(c->Rows(), CTL_FRAMELIST_REL_FIRST, 0, &first, &code);
                // The code of the first shown row is its guild index. With no shown row nothing is
                // selected and the answer is 0, which callers take as no guild.
                if (first)
                    CtlFrameListSetSelection(c->Rows(), code);
                if (result)
                    *static_cast<uint32_t *>(result) = first ? (uint32_t)code : 0;
                return true;
            }
            case UI_MSG_GUILD_ALLIANCE_CHANGED:
                // Here the first word of the message is a pointer to the entry. Whether the own
                // guild leads depends on its own entry, so changes to other guilds are passed
                // over.
                if (const auto * e = msg ? reinterpret_cast<const GuildAllianceEntry *>(GuildWord(msg, 0)) : nullptr; e && e->guildIndex == GuildCliGetPlayerGuildId())
                    c->RefreshHintAndEdit();
                return false;
            case UI_MSG_GUILD_RANK_CHANGED:
            case UI_MSG_GUILD_FACTION_CHANGED:
            case UI_MSG_GUILD_LEVEL_CHANGED:
                c->RefreshHintAndEdit();
                return false;
            default:
                return false;
        }
    }
};

// Holds the categories as children of a frame list. It turns the page's messages about guilds into
// messages to the right category and asks the categories in turn when a first row is wanted.
class CGuildAllianceList : public CGuildCategoryList {
public:
    void Add (const GuildAllianceEntry & e) {
        if (!ValidCategory(e.relation)) {
            LogMsg(2, "Guild: alliance guild %u of category %u is not listed", e.guildIndex, e.relation);
            return;
        }
        FrameId c = Category((int32_t)e.relation);
        // The complement as order key turns the relations round: ~3 is 0xFFFFFFFC, ~2 is
        // 0xFFFFFFFD and ~1 is 0xFFFFFFFE, so the leading guild has the lowest key and the invited
        // guilds the highest.
        if (!c)
            c = AddCategory((int32_t)e.relation, ~e.relation, GuildAllianceCategoryProc);
        FrameSendMessage(c, CATEGORY_MSG_ADD, const_cast<GuildAllianceEntry *>(&e), nullptr);
    }
    void Remove (uint32_t guildId) {
        // The two messages let the base class remove the row and ask whether the category is now
        // empty. The lambda is true for the invited category while bit 0 of the flags is set, the
        // bit that Pin controls, so that a pinned category can stay without rows.
        RemoveRow(guildId, CATEGORY_MSG_REMOVE, CATEGORY_MSG_EMPTY, [] (int32_t category, uint32_t flags) { return category == (int32_t)CATEGORY_INVITED && (flags & 1); });
    }
    // Pinning keeps the invited category present even with no guild in it, because it carries the
    // hint and the edit for new invitations.
    void Pin (bool pin) {
        if (pin) {
            m_flags |= 1;
            if (!Category((int32_t)CATEGORY_INVITED))
                AddCategory((int32_t)CATEGORY_INVITED, ~CATEGORY_INVITED, GuildAllianceCategoryProc);
            return;
        }
        // The bit goes first; then the category is destroyed, but only if it has no rows. One that
        // still lists guilds stays.
        m_flags &= ~1u;
        if (const FrameId c = Category((int32_t)CATEGORY_INVITED); c && GuildAsk(c, CATEGORY_MSG_EMPTY, nullptr))
            FrameDestroy(c);
    }
    uint32_t SelectFirst () {
        // Goes through the shown categories in order until one of them selects a row. An answer of
        // 0 means that category had none to offer, so the search moves on.
        for (FrameId c = GuildFirstChild(List()); c; c = GuildNextChild(List(), c))
            if (FrameIsShown(c))
                if (const uint32_t id = GuildAsk(c, CATEGORY_MSG_SELECT_FIRST, nullptr))
                    return id;
        return 0;
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * l = static_cast<CGuildAllianceList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case LIST_MSG_ADD:
                if (msg)
                    l->Add(*static_cast<const GuildAllianceEntry *>(msg));
                return true;
            case LIST_MSG_REMOVE:
                l->Remove((uint32_t) reinterpret_cast<uintptr_t>(msg));
                return true;
            case LIST_MSG_CLEAR:
                // The selection is dropped before the children are destroyed, so it does not refer
                // to a row that is gone. The children include the invited category, pinned or not;
                // the next pin message makes it again.
                l->m_selectedId = 0;
                CtlFrameListClearSelection(l->List());
                FrameSendMessage(l->List(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
                FrameDestroyChildren(l->List());
                return true;
            case LIST_MSG_PIN:
                l->Pin(msg != nullptr);
                return true;
            case LIST_MSG_SELECT_FIRST: {
                const uint32_t id = l->SelectFirst();
                // If nothing could be selected, the former selection is kept and the sender
                // receives 0.
                if (id)
                    l->m_selectedId = id;
                if (result)
                    *static_cast<uint32_t *>(result) = id;
                return true;
            }
            default:
                return false;
        }
    }
};

// The page itself. It owns the buttons, the large cape, the list and the optional invitation list,
// and it starts the alliance transactions.
class CGuildAlliance : public UiCtlInstance {
public:
    // Guild index of the selected row, 0 for none.
    uint32_t m_selectedGuildId = 0;
    // Id of the running transaction, 0 when idle. While it is set the buttons are disabled and no
    // confirm box or second transaction can start.
    uint32_t m_transactionId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    FrameId ListFrame () const { return Child(GUILD_ALLIANCE_CHILD_LIST); }

    // Works out for each button whether it is shown and whether it is enabled. If the own guild
    // leads and a member guild is selected, remove is shown and enabled while leave is hidden. If
    // the own guild is selected by a player of rank 5, leave is shown, but stays disabled when
    // that guild is the alliance's leading one.
    void GuildAllianceUpdateButtons () {
        const bool l = GuildCliIsAllianceLeader() != 0;
        const uint32_t s = m_selectedGuildId;
        const bool o = s && s == GuildCliGetPlayerGuildId();
        const uint32_t c = s ? GuildCliGetAllianceRelation(s) : 0;
        const uint32_t v = s ? GuildCliGetDataLevel(s) : 0;
        const uint32_t r = GuildCliGetPlayerRank();
        // Common condition for enabling: a guild is selected and no transaction is running.
        const bool a = !m_transactionId && s;
        const bool i = c == CATEGORY_INVITED;
        const FrameId leaveHall = Child(GUILD_ALLIANCE_CHILD_LEAVE_HALL);
        auto set = [] (FrameId f, bool shown, bool enabled) {
            // Travel and leave hall are created only under certain conditions, so their frames may
            // not exist.
            if (!f)
                return;
            FrameShow(f, shown);
            FrameEnable(f, enabled);
        };
        set(Child(GUILD_ALLIANCE_CHILD_TRAVEL), !(o && leaveHall), a && !(o && leaveHall) && v >= GUILD_LEVEL_HALL && !i);
        set(Child(GUILD_ALLIANCE_CHILD_REMOVE), l && !o && !i, a && l && !o && !i);
        set(Child(GUILD_ALLIANCE_CHILD_LEAVE), o && r == RANK_LEADER, a && o && r == RANK_LEADER && c != CATEGORY_LEADER);
        set(leaveHall, o, a && o);
        set(Child(GUILD_ALLIANCE_CHILD_WITHDRAW), l && i, a && l && i);
        // The layout packs the shown buttons side by side, so a change of visibility must lay the
        // page out again.
        FrameInvalidateLayout(m_frameId);
    }
    // The invitation list exists just while there are invitations. Its frame is created or
    // destroyed when the count changes between zero and nonzero, and the matching form is applied
    // each time; in other cases nothing is touched.
    void GuildAllianceUpdateInvites () {
        const FrameId list = Child(GUILD_ALLIANCE_CHILD_INVITES);
        if (GuildCliGetInviteCount(0) && !list) {
            FrameCreate(m_frameId, 0, GUILD_ALLIANCE_CHILD_INVITES, GuildInvitationListProc, reinterpret_cast<void *>(GUILD_INVITE_KIND_ALLIANCE), L"InviteList");
            FrameApplyForm(m_frameId, L"GuildAlliance-IncomingInvites");
        } else if (!GuildCliGetInviteCount(0) && list) {
            FrameDestroy(list);
            FrameApplyForm(m_frameId, L"GuildAlliance");
        }
    }
    void GuildAllianceUpdateCape () {
        ShowCape(Child(GUILD_ALLIANCE_CHILD_TABARD), GuildCliGetAllianceLeader());
    }
    void Pin () {
        const bool pin = !MissionCliIsObserver() && GuildCliIsAllianceLeader();
        // The list tests the pointer for null, so 1 pins and 0 unpins.
        FrameSendMessage(ListFrame(), LIST_MSG_PIN, reinterpret_cast<void *>((uintptr_t)(pin ? 1 : 0)), nullptr);
    }
    // The order matters: the list and buttons come first, then the entries, then the pin, and the
    // first selection last, since it needs the rows to be there.
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x100, GUILD_ALLIANCE_CHILD_LIST, GuildAllianceListProc, nullptr, nullptr);
        const FrameId tabard = FrameCreate(m_frameId, 0x6100, GUILD_ALLIANCE_CHILD_TABARD, UiTabardProc, nullptr, nullptr);
        // The large cape gets the same rectangle as the list, so it must lie on a lower layer to
        // appear behind the rows.
        FrameSetLayer(tabard, -1);
        FrameCreate(m_frameId, 0x20100, GUILD_ALLIANCE_CHILD_WITHDRAW, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(509)), nullptr);
        FrameCreate(m_frameId, 0x20100, GUILD_ALLIANCE_CHILD_REMOVE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(507)), nullptr);
        FrameCreate(m_frameId, 0x20100, GUILD_ALLIANCE_CHILD_LEAVE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(565)), nullptr);
        // The leave hall button is decided once, here. Later code takes the presence of this child
        // as the sign that leaving the hall applies.
        if (MissionCliGetMissionType() == MISSION_TYPE_GUILD_HALL && !GuildCliGetFeatureBit(GuildCliGetPlayerGuildId()))
            FrameCreate(m_frameId, 0x20100, GUILD_ALLIANCE_CHILD_LEAVE_HALL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(512)), nullptr);
        if (GuildCanTravel())
            FrameCreate(m_frameId, 0x20100, GUILD_ALLIANCE_CHILD_TRAVEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(508)), nullptr);
        const GuildAllianceEntry * e = nullptr;
        // The enumeration continues from the entry returned last, starting with null. The guard
        // ends it after GUILD_ALLIANCE_MAX + 1 steps even if it never returns null.
        for (unsigned guard = 0; guard <= GUILD_ALLIANCE_MAX && (e = GuildCliEnumAlliance(e)) != nullptr; ++guard)
            FrameSendMessage(ListFrame(), LIST_MSG_ADD, const_cast<GuildAllianceEntry *>(e), nullptr);
        Pin();
        GuildAllianceUpdateButtons();
        GuildAllianceUpdateInvites();
        uint32_t first = 0;
        FrameSendMessage(ListFrame(), LIST_MSG_SELECT_FIRST, nullptr, &first);
        // The buttons were already set for no selection above, so they are worked out again only
        // if a guild was found.
        if (first != m_selectedGuildId) {
            m_selectedGuildId = first;
            GuildAllianceUpdateButtons();
        }
        GuildAllianceUpdateCape();
        for (uint32_t id : { UI_MSG_GUILD_ALLIANCE_CHANGED, UI_MSG_GUILD_ALLIANCE_GUILD_CHANGED, UI_MSG_GUILD_ALLIANCE_CLEARED, UI_MSG_GUILD_RANK_CHANGED, UI_MSG_GUILD_RECORD_FULL, UI_MSG_GUILD_RECORD, UI_MSG_GUILD_INVITE_ADDED, UI_MSG_GUILD_INVITE_REMOVED, UI_MSG_GUILD_TRANSACTION_RESULT })
            FrameSubscribe(m_frameId, id);
    }
    // Opens the confirm box for a transaction type. It does nothing without a selection or while a
    // transaction is running.
    void GuildAllianceConfirm (unsigned type) {
        if (!m_selectedGuildId || m_transactionId)
            return;
        const wchar_t * name = GuildCliGetName(m_selectedGuildId);
        const wchar_t * coded;
        if (type == GUILD_TRANSACTION_ALLIANCE_LEAVE)
            coded = TextEncode(597);
        else {
            const uint32_t text = type == GUILD_TRANSACTION_ALLIANCE_REMOVE ? 612 : 1850;
            // Without a known name the text is encoded without its parameter, so the box can still
            // be opened.
            coded = name ? TextEncodeFormat(text, TEXT_PARAM_LITERAL_FIRST, name, 0) : TextEncode(text);
        }
        const FrameId box = GuildCreateConfirm(m_frameId, GUILD_ALLIANCE_CHILD_CONFIRM, CONFIRM_STYLE, coded);
        // The box carries the transaction type, which OnChildNotify reads back when the player
        // answers yes.
        FrameSetUserData(box, type);
    }
    void GuildAllianceExecute (unsigned type) {
        // Checked again after the confirm box, because the state can change while it is open: a
        // cleared alliance, for instance, sets the selection to 0.
        if (m_transactionId || !m_selectedGuildId)
            return;
        wchar_t name[32] = {};
        if (type == GUILD_TRANSACTION_ALLIANCE_LEAVE) {
            // Leaving concerns the alliance as a whole, so the leading guild's name is passed and
            // the operand stays 0.
            StrCopy(name, GuildText(GuildCliGetName(GuildCliGetAllianceLeader())), 32);
            m_transactionId = GuildTransactionBegin(type, 0, name);
        } else {
            StrCopy(name, GuildText(GuildCliGetName(m_selectedGuildId)), 32);
            // The operand depends on the type: removal passes the guild index, withdrawing an
            // invitation passes the address of the name. That buffer is local, so the address is
            // valid only until this method returns.
            const uintptr_t operand = type == GUILD_TRANSACTION_ALLIANCE_REMOVE ? m_selectedGuildId : reinterpret_cast<uintptr_t>(name);
            m_transactionId = GuildTransactionBegin(type, operand, name);
        }
        // Comes after the id is stored, so that a started transaction disables the buttons. If the
        // call returned 0 they stay usable.
        GuildAllianceUpdateButtons();
    }
    // Clicks a button on the player's behalf, provided it is shown and enabled, so a double click
    // on a row obeys the same conditions as the button.
    void Press (int32_t id) {
        const FrameId button = Child(id);
        if (button && FrameIsShown(button) && FrameIsEnabled(button))
            FrameSendMessage(button, CTL_BTN_MSG_CLICK, nullptr, nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case GUILD_ALLIANCE_CHILD_LIST:
                if (n.notifyId == GUILD_LIST_NOTIFY_ACTIVATED) {
                    // Leave hall is shown when the own guild is selected, and travel is hidden in
                    // just that case, so a double click goes to whichever of the two is visible.
                    const FrameId leave = Child(GUILD_ALLIANCE_CHILD_LEAVE_HALL);
                    Press(leave && FrameIsShown(leave) ? GUILD_ALLIANCE_CHILD_LEAVE_HALL : GUILD_ALLIANCE_CHILD_TRAVEL);
                } else if (n.notifyId == GUILD_LIST_NOTIFY_SELECTED && n.value != m_selectedGuildId) {
                    m_selectedGuildId = n.value;
                    GuildAllianceUpdateButtons();
                }
                break;
            case GUILD_ALLIANCE_CHILD_REMOVE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    GuildAllianceConfirm(GUILD_TRANSACTION_ALLIANCE_REMOVE);
                break;
            case GUILD_ALLIANCE_CHILD_LEAVE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    GuildAllianceConfirm(GUILD_TRANSACTION_ALLIANCE_LEAVE);
                break;
            case GUILD_ALLIANCE_CHILD_WITHDRAW:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    GuildAllianceConfirm(GUILD_TRANSACTION_ALLIANCE_CANCEL_INVITE);
                break;
            case GUILD_ALLIANCE_CHILD_LEAVE_HALL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameBroadcast(UI_MSG_GUILD_HALL_LEAVE, nullptr, nullptr);
                break;
            case GUILD_ALLIANCE_CHILD_TRAVEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && m_selectedGuildId) {
                    if (const uint8_t * key = GuildCliGetAllianceGuid(m_selectedGuildId)) {
                        // The receivers get a copy of the 16 key bytes, so they cannot change the
                        // client's own key through the pointer. The copy lasts only as long as the
                        // broadcast.
                        uint8_t copy[16];
                        std::copy(key, key + 16, copy);
                        FrameBroadcast(UI_MSG_GUILD_HALL_TRAVEL, copy, nullptr);
                    } else
                        LogMsg(1, "Guild: guild %u has no alliance key, no travel", m_selectedGuildId);
                }
                break;
            case GUILD_ALLIANCE_CHILD_CONFIRM:
                // The frame in the notification is the confirm box, whose user data holds the
                // transaction type.
                if (n.notifyId == DLG_MSG_NOTIFY_YES)
                    GuildAllianceExecute(FrameGetUserData(n.frameId));
                break;
            default:
                break;
        }
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        float buttons = 0, x = 0;
        // Travel and leave hall are not visible together, so they share the first slot. With
        // travel and remove shown, they stand at x 0 and 150; a hidden button leaves no gap.
        for (int32_t id : { GUILD_ALLIANCE_CHILD_TRAVEL, GUILD_ALLIANCE_CHILD_LEAVE_HALL, GUILD_ALLIANCE_CHILD_LEAVE, GUILD_ALLIANCE_CHILD_REMOVE, GUILD_ALLIANCE_CHILD_WITHDRAW }) {
            const FrameId b = Child(id);
            if (!b || !FrameIsShown(b))
                continue;
            MathVec2 size{};
            FrameMeasure(&size, b, { BUTTON_WIDTH, layout.height });
            FrameSetRect(b, { x, 0 }, { BUTTON_WIDTH, size.y });
            x += BUTTON_WIDTH;
            buttons = std::max(buttons, size.y);
        }
        // The tallest button sets the height of the strip at the bottom. With a page 400 high and
        // buttons of 30, cape and list start at y 30 and are 370 high.
        FrameSetRect(Child(GUILD_ALLIANCE_CHILD_TABARD), { 0, buttons }, { layout.width, std::max(0.0f, layout.height - buttons) });
        FrameSetRect(ListFrame(), { 0, buttons }, { layout.width, std::max(0.0f, layout.height - buttons) });
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * p = static_cast<CGuildAlliance *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_GUILD_ALLIANCE_CHANGED: {
                // The first word is a pointer to the entry here, unlike the guild index that the
                // next message carries.
                const auto * e = msg ? reinterpret_cast<const GuildAllianceEntry *>(GuildWord(msg, 0)) : nullptr;
                if (!e) {
                    LogMsg(2, "Guild: an alliance message without its entry, ignored");
                    return true;
                }
                FrameSendMessage(p->ListFrame(), LIST_MSG_ADD, const_cast<GuildAllianceEntry *>(e), nullptr);
                // A change to the own guild's entry can change whether it leads, which decides
                // both the pinned category and the buttons.
                if (e->guildIndex == GuildCliGetPlayerGuildId()) {
                    p->Pin();
                    p->GuildAllianceUpdateButtons();
                }
                if (e->relation == CATEGORY_LEADER)
                    p->GuildAllianceUpdateCape();
                return true;
            }
            case UI_MSG_GUILD_ALLIANCE_GUILD_CHANGED:
                if (msg)
                    FrameSendMessage(p->ListFrame(), LIST_MSG_REMOVE, reinterpret_cast<void *>(GuildWord(msg, 0)), nullptr);
                return true;
            case UI_MSG_GUILD_ALLIANCE_CLEARED:
                // Reset before the buttons are updated, as they would otherwise be worked out for
                // a guild no longer listed.
                p->m_selectedGuildId = 0;
                FrameSendMessage(p->ListFrame(), LIST_MSG_CLEAR, nullptr, nullptr);
                p->GuildAllianceUpdateButtons();
                return true;
            case UI_MSG_GUILD_RANK_CHANGED:
                p->Pin();
                p->GuildAllianceUpdateButtons();
                return true;
            case UI_MSG_GUILD_RECORD_FULL:
            case UI_MSG_GUILD_RECORD:
                // The page's cape belongs to the leading guild, so records of other guilds do not
                // matter here; the rows handle their own.
                if (msg && (unsigned)GuildWord(msg, 0) == GuildCliGetAllianceLeader())
                    p->GuildAllianceUpdateCape();
                return true;
            case UI_MSG_GUILD_INVITE_ADDED:
            case UI_MSG_GUILD_INVITE_REMOVED:
                p->GuildAllianceUpdateInvites();
                return true;
            case UI_MSG_GUILD_TRANSACTION_RESULT:
                // Replies to other transactions are ignored. A matching reply clears the id
                // whatever its outcome, and this must come before the update for the buttons to be
                // enabled again.
                if (msg && p->m_transactionId && GuildReplyOf(msg).transactionId == p->m_transactionId) {
                    p->m_transactionId = 0;
                    p->GuildAllianceUpdateButtons();
                }
                return false;
            default:
                return false;
        }
    }
};

} // namespace

// The four procs tie a frame to its class through UiCtlInstanceProc. They stand outside the
// unnamed namespace, while the classes stay private to it.
int32_t GuildAllianceProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildAlliance>(hdr, msg, result);
}
// Given to FrameCreate by the page when it is created.
int32_t GuildAllianceListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildAllianceList>(hdr, msg, result);
}
// Given to AddCategory, both for the first guild of a relation and for pinning the invited
// category.
int32_t GuildAllianceCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildAllianceCategory>(hdr, msg, result);
}
// Given to the frame list by a category when it adds a guild.
int32_t GuildAllianceMemberProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildAllianceMember>(hdr, msg, result);
}
