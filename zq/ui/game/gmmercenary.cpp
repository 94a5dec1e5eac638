// The mercenary roster.
#include "zq/ui/game/gmmercenary.h"
#include "zq/ui/game/gmdoll.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <cstring>
#include <new>

namespace {

// The position in this table is the chatter number that the spinner steps through and that
// CharCliMercenaryCreate receives. The order therefore matters and is not by text id: the last
// four entries run 93927, 93943, 93895, 93911.
constexpr uint32_t s_chatterText[MERCENARY_CHATTER_LINES] = { 93735, 93751, 93767, 93783, 93799, 93815, 93831, 93847, 93863, 93879, 93927, 93943, 93895, 93911 };

constexpr uint32_t TEXT_APPLY = 93651;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_RANDOM = 93650;
constexpr uint32_t TEXT_NAME = 8;
constexpr uint32_t TEXT_COPY_EXISTS = 93733;
constexpr uint32_t TEXT_NEW = 93734;
constexpr uint32_t TEXT_CONFIRM = 93646;
constexpr uint32_t TEXT_DELETE = 448;
constexpr uint32_t SPINNER_MSG_RANGE = 79;
constexpr uint32_t SPINNER_NOTIFY_BACK = 6;
constexpr uint32_t SPINNER_NOTIFY_FORWARD = 7;
constexpr uint32_t COLOR_ICON = 0xff100060;
constexpr uint32_t COLOR_ICON_SELECTED = 0xfff0d050;
constexpr uint32_t COLOR_PREVIEW = 0xff808080;
// How a portrait's art is drawn: blended over the doll, which shows
// through.
constexpr uint32_t ART_OP = 7;
constexpr uint32_t ART_TEX_FLAGS = 26;
constexpr uint32_t TIMER_FADE = 0;
// Time between two fade steps in seconds, about a sixtieth. It sets how smooth the fade is, not
// how long, since Fade::Step goes by the elapsed time it is given.
constexpr float FADE_STEP = 0.01666f;
constexpr float FADE_SECONDS = 1;
constexpr float ICON_SIDE = 84;
constexpr uint32_t CHILD_STYLE = 0x1040;
constexpr uint32_t PART_KIND_DEFAULT = 43;
// The equipment the preview shows of the player's own character, and the
// display-flag bits that show the head and cape slots.
constexpr unsigned OWN_SLOT_FIRST = 2;
constexpr unsigned OWN_SLOT_LAST = 6;
constexpr uint32_t DISPLAY_SLOT_7 = 0x10;
constexpr uint32_t DISPLAY_SLOT_8 = 0x40;

// Packs a number into the message pointer, and WordOf reads it back. 0 becomes a null pointer,
// which is why the portrait can treat a non-null message as "selected".
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

unsigned HeroOf (unsigned slot) {
    return ConstCharGetMercenaryHero(slot);
}

// Null means an empty slot, and the window, picker and preview all tell filled from empty slots by
// it. A slot out of range, such as -1 cast to unsigned, also gives null and does not reach HeroOf.
const CharMercenaryLook * LookOf (unsigned slot) {
    return slot < MERCENARY_SLOTS ? CharCliMercenaryGetLook(HeroOf(slot)) : nullptr;
}

// The mercenary's name: the hero's in the pool, empty when it has none.
const wchar_t * NameOf (unsigned slot) {
    const CharHeroData * d = CharCliHeroDataFind(HeroOf(slot));
    return d ? d->name : L"";
}

// Sends the look's parts to a doll one by one. A part id holds the id in its low 16 bits and the
// kind in its high 16: 0x00020005 is sent as id 5, kind 2. With defaultKind an id without a kind,
// such as 5, gets kind 43; without it the kind stays 0. A part whose low half is 0 is empty and
// skipped.
void Animate (FrameId doll, const CharMercenaryLook & look, bool defaultKind) {
    for (unsigned p = 0; p < CHAR_MERCENARY_PARTS; ++p) {
        const uint32_t id = look.partIds[p];
        if (!(id & 0xffff))
            continue;
        uint32_t high = id >> 16;
        if (defaultKind && id < 0x10000)
            high = PART_KIND_DEFAULT;
        uint32_t record[3] = { id & 0xffff, high, look.partValues[p] };
        FrameSendMessage(doll, GM_DOLL_MSG_ANIMATE, record, nullptr);
    }
}

// Does nothing for frame 0, so callers can pass the result of a child lookup unchecked.
void Send (FrameId frame, uint32_t msgId, uint32_t word) {
    if (frame)
        FrameSendMessage(frame, msgId, Word(word), nullptr);
}

void Opacity (FrameId doll, float value) {
    FrameSendMessage(doll, GM_DOLL_MSG_SET_OPACITY, &value, nullptr);
}

void Color (FrameId doll, uint32_t color) {
    uint32_t record[2] = { color, 0 };
    FrameSendMessage(doll, GM_DOLL_MSG_SET_COLOR, record, nullptr);
}

// A fade of the dolls' opacity from 0 to 1 over a second.
struct Fade {
    float duration = 0;
    float elapsed = 0;
    float from = 0;
    float to = 0;

    // Also restarts a running fade from 0. The owner must handle the timer and set it again after
    // each step for as long as Step returns true.
    void Start (FrameId frame) {
        *this = { FADE_SECONDS, 0, 0, 1 };
        FrameSetTimer(frame, TIMER_FADE, FADE_STEP);
    }
    // The value after seconds more; false once the fade is over.
    bool Step (float seconds, float * value) {
        // Clamped to the duration, so the last value is exactly the target. For the one second
        // fade, 0.25 seconds give 0.25; at 0.99 a further 0.0167 gives 1 and returns false. A fade
        // that was not started has duration 0 and yields its target without a division.
        elapsed = elapsed + seconds < duration ? elapsed + seconds : duration;
        *value = duration > 0 ? from + elapsed / duration * (to - from) : to;
        return elapsed < duration;
    }
};

// The portrait of a slot: a character doll.

struct Icon {
    FrameId frame;
    unsigned slot;
    bool selected;
};

// A portrait is a GmDollProc doll with selection, frame art and clicks added. What is not answered
// here goes on to the doll through FrameDefProc, which is how the GM_DOLL_MSG messages sent to the
// portrait get there.
int32_t IconProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Icon * icon = hdr.param ? static_cast<Icon *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = GmDollProc;
            break;
        case FRAME_MSG_CREATE: {
            // The creation parameter is the slot number itself, packed by Word in
            // CPicker::SetCount.
            const unsigned slot = WordOf(*static_cast<void * const *>(msg));
            icon = new (ALLOC(sizeof(Icon))) Icon{ hdr.frameId, slot, false };
            *hdr.param = icon;
            // The base creation must come before the colour and mouse messages, which are
            // addressed to the doll it sets up.
            const int32_t r = FrameDefProc(hdr, msg, result);
            Color(hdr.frameId, COLOR_ICON);
            uint32_t mouse[3] = { 0, 0, 0 };
            FrameSendMessage(hdr.frameId, GM_DOLL_MSG_SET_MOUSE, mouse, nullptr);
            FrameSetMouseFlags(hdr.frameId, FRAME_MOUSE_BUTTON0, 0);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (icon) {
                // Icon holds plain values only, so its memory is freed without a destructor call.
                // A member that owns something would need one.
                FREE(icon);
                *hdr.param = nullptr;
            }
            break;
        case MERCENARY_ICON_MSG_SET_SELECTED:
            // An unchanged state is ignored and causes no redraw.
            if (icon && (msg != nullptr) != icon->selected) {
                icon->selected = msg != nullptr;
                Color(hdr.frameId, icon->selected ? COLOR_ICON_SELECTED : COLOR_ICON);
                FrameInvalidate(hdr.frameId);
            }
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            if (icon && msg) {
                const auto & u = *static_cast<const FrameMsgUpdateContent *>(msg);
                // The art is added again only when layer 0 is invalid. Its rectangle reaches 4
                // beyond the content rectangle on every side, and the doll's own handling of the
                // message still follows.
                if (u.invalidLayers & 1) {
                    // The art by its file id's path, as every interface art
                    // is named.
                    const uint32_t art = icon->selected ? MERCENARY_ART_SELECTED : MERCENARY_ART_SHADE;
                    const MathRect r = { u.rect.x0 - 4, u.rect.y0 - 4, u.rect.x1 + 4, u.rect.y1 + 4 };
                    FrameAddArtGridContentThirds(hdr.frameId, r, UiArtPath(art).chars, { 32, 32 }, ART_OP, ART_TEX_FLAGS, icon->selected ? 8 : 9, nullptr);
                }
            }
            break;
        case FRAME_MSG_MOUSE_DOWN:
            if (icon && msg && static_cast<const FrameMsgMouse *>(msg)->button == 0) {
                // The portrait does not mark itself. The slot goes up through the picker to the
                // window, whose Select sends the mark back down.
                FrameNotifyParent(hdr.frameId, MERCENARY_PICKER_NOTIFY_SLOT, icon->slot, nullptr);
                return 0;
            }
            break;
        case FRAME_MSG_MEASURE:
            if (msg && static_cast<FrameMsgMeasure *>(msg)->size) {
                *static_cast<FrameMsgMeasure *>(msg)->size = { ICON_SIDE, ICON_SIDE };
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The row of portraits.

class CPicker final : public UiCtlInstance {
public:
    // -1 while no slot is selected. It is kept apart from the portraits, so that it can be applied
    // again after they are rebuilt.
    int32_t m_selected = -1;
    uint32_t m_value = 0;
    unsigned m_count = 0;
    Fade m_fade;

    // Handles the picker's own messages. True means the message was taken and answered with 0;
    // false leaves it to others.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        CPicker * p = static_cast<CPicker *>(Ptr(hdr));
        switch (hdr.msgId) {
            case MERCENARY_PICKER_MSG_SET_VALUE:
                p->m_value = WordOf(msg);
                p->Refresh();
                break;
            case MERCENARY_PICKER_MSG_SELECT:
                p->Select((int32_t)WordOf(msg));
                break;
            case MERCENARY_PICKER_MSG_SET_COUNT:
                p->SetCount(WordOf(msg));
                break;
            case MERCENARY_PICKER_MSG_REFRESH:
                p->Refresh();
                break;
            default:
                return false;
        }
        *answer = 0;
        return true;
    }

    FrameId Item (unsigned slot) const { return FrameGetChild(m_frameId, (int32_t)slot); }

    // Rebuilds the whole row instead of adding or removing the difference. A count above
    // MERCENARY_SLOTS is cut down to it, and an unchanged count keeps the existing portraits. The
    // new ones show no look until the next Refresh.
    void SetCount (unsigned count) {
        if (count > MERCENARY_SLOTS)
            count = MERCENARY_SLOTS;
        if (count == m_count)
            return;
        // The old portraits go first because the new ones reuse their child ids, which are the
        // slot numbers.
        for (unsigned i = 0; i < m_count; ++i)
            if (const FrameId item = Item(i))
                FrameDestroy(item);
        m_count = count;
        for (unsigned i = 0; i < count; ++i)
            FrameCreate(m_frameId, CHILD_STYLE, (int32_t)i, MercenaryRosterIconProc, Word(i), nullptr);
        // New portraits start unselected, so the mark is sent again. A selection beyond the new
        // count finds no child, and Send ignores it.
        if (m_selected >= 0)
            Send(Item((unsigned)m_selected), MERCENARY_ICON_MSG_SET_SELECTED, 1);
        FrameUpdateLayout(m_frameId);
    }

    // The old mark is taken away before the new one is set, so selecting the same slot again ends
    // with it marked. A negative slot just clears the mark.
    void Select (int32_t slot) {
        if (m_selected >= 0)
            if (const FrameId old = Item((unsigned)m_selected))
                Send(old, MERCENARY_ICON_MSG_SET_SELECTED, 0);
        m_selected = slot;
        if (slot >= 0)
            if (const FrameId item = Item((unsigned)slot))
                Send(item, MERCENARY_ICON_MSG_SET_SELECTED, 1);
    }

    // Loads every slot's look into its portrait, hides them all and starts one common fade. An
    // empty slot gets appearance 0 and stays hidden, since OnTimer keeps its opacity at 0.
    void Refresh () {
        for (unsigned i = 0; i < m_count; ++i) {
            const FrameId item = Item(i);
            if (!item)
                continue;
            const CharMercenaryLook * look = LookOf(i);
            FrameSendMessage(item, GM_DOLL_MSG_SET_APPEARANCE, Word(look ? look->appearance : 0), nullptr);
            if (look) {
                Animate(item, *look, false);
                Opacity(item, 0);
                uint32_t preset[2] = { 0, 1 };
                FrameSendMessage(item, GM_DOLL_MSG_SET_PRESET, preset, nullptr);
            } else
                Opacity(item, 0);
        }
        m_fade.Start(m_frameId);
    }

    void OnTimer (const FrameMsgTimer & t) override {
        if (t.code != TIMER_FADE)
            return;
        // The timer is killed on each firing and set again only while the fade has steps left, so
        // it stops by itself.
        FrameKillTimer(m_frameId, TIMER_FADE);
        float value = 0;
        const bool more = m_fade.Step(t.elapsed, &value);
        for (unsigned i = 0; i < m_count; ++i)
            if (const FrameId item = Item(i))
                Opacity(item, LookOf(i) ? value : 0);
        if (more)
            FrameSetTimer(m_frameId, TIMER_FADE, FADE_STEP);
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId != MERCENARY_PICKER_NOTIFY_SLOT)
            return;
        // Refuses a slot outside the current row, so the window's Select never receives one from a
        // click.
        if (n.value >= m_count) {
            LogMsg(2, "MercenaryRoster: portrait of slot %u past %u refused", n.value, m_count);
            return;
        }
        FrameNotifyParent(m_frameId, MERCENARY_PICKER_NOTIFY_SLOT, n.value, nullptr);
    }

    // One row, left to right.
    void OnLayout (const FrameMsgLayout & l) override {
        // Portraits are square and shrink with a low row. At height 60 the side is 60 and the
        // third one starts at x 120; at height 100 the side stays 84 and the row sits at y 16,
        // against the top.
        const float side = l.height < ICON_SIDE ? l.height : ICON_SIDE;
        for (unsigned i = 0; i < m_count; ++i)
            if (const FrameId item = Item(i))
                FrameSetRect(item, { (float)i * side, l.height - side }, { side, side });
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { (float)m_count * ICON_SIDE, ICON_SIDE };
    }
};

// The large preview of the chosen slot.

struct Preview {
    FrameId frame;
    unsigned slot;
    Fade fade;
};

// Loads the doll for the preview's slot: the mercenary's look when the slot is filled, else the
// player's own character with the equipment it wears. It always ends by restarting the fade, so
// each call makes the preview fade in anew.
void Dress (Preview & p) {
    const FrameId f = p.frame;
    FrameSendMessage(f, GM_DOLL_MSG_SET_MODEL, nullptr, nullptr);
    if (const CharMercenaryLook * look = LookOf(p.slot)) {
        FrameSendMessage(f, GM_DOLL_MSG_SET_APPEARANCE, Word(look->appearance), nullptr);
        // Item 0 in every slot takes off whatever the doll wore before, for instance the own
        // character's equipment, since a mercenary's look consists of parts alone.
        for (unsigned slot = 0; slot < DOLL_SLOTS; ++slot) {
            uint32_t record[3] = { 0, slot, 0 };
            FrameSendMessage(f, GM_DOLL_MSG_EQUIP, record, nullptr);
        }
        Animate(f, *look, true);
    } else {
        CompositeSummary summary = {};
        CompositeGetSummary(nullptr, &summary);
        FrameSendMessage(f, GM_DOLL_MSG_SET_APPEARANCE, Word(summary.appearance), nullptr);
        const unsigned inventory = ItemCliGetInventory();
        const uint32_t display = CharCliGetDisplayFlags();
        for (unsigned slot = OWN_SLOT_FIRST; slot < DOLL_SLOTS; ++slot) {
            // Slots 2 to 6 are always shown, the later ones only when their display flag is set.
            // With flags 0x10, slot 7 is shown and slot 8 is skipped.
            if (slot > OWN_SLOT_LAST && !(display & (slot == 7 ? DISPLAY_SLOT_7 : DISPLAY_SLOT_8)))
                continue;
            uint32_t inEffect = 0;
            // Without an inventory item 0 is sent, which leaves the slot bare.
            const unsigned item = inventory ? ItemCliGetEquippedItem(inventory, slot, &inEffect) : 0;
            uint32_t record[3] = { item, slot, 0 };
            FrameSendMessage(f, GM_DOLL_MSG_EQUIP, record, nullptr);
        }
    }
    Opacity(f, 0);
    p.fade.Start(f);
}

int32_t PreviewProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Preview * p = hdr.param ? static_cast<Preview *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = GmDollProc;
            break;
        case FRAME_MSG_CREATE: {
            p = new (ALLOC(sizeof(Preview))) Preview{ hdr.frameId, 0, {} };
            *hdr.param = p;
            const int32_t r = FrameDefProc(hdr, msg, result);
            // Needs the doll made by the base creation just above. The preview starts on slot 0
            // until the window's Select sends it a slot.
            Dress(*p);
            FrameSetMouseFlags(hdr.frameId, 9, 0);
            Color(hdr.frameId, COLOR_PREVIEW);
            uint32_t mouse[3] = { 1, 1, 6 };
            FrameSendMessage(hdr.frameId, GM_DOLL_MSG_SET_MOUSE, mouse, nullptr);
            uint32_t preset[2] = { 6, 1 };
            FrameSendMessage(hdr.frameId, GM_DOLL_MSG_SET_PRESET, preset, nullptr);
            // An empty slot shows what the player wears, so equipping or taking off an item has to
            // dress the doll again.
            FrameSubscribe(hdr.frameId, UI_MSG_ITEM_EQUIPPED);
            FrameSubscribe(hdr.frameId, UI_MSG_ITEM_UNEQUIPPED);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (p) {
                FREE(p);
                *hdr.param = nullptr;
            }
            break;
        case MERCENARY_PREVIEW_MSG_SET_SLOT:
            if (p) {
                // A slot out of range is logged and the preview keeps the one it shows.
                if (WordOf(msg) >= MERCENARY_SLOTS)
                    LogMsg(2, "MercenaryRoster: preview of slot %u refused", WordOf(msg));
                else {
                    p->slot = WordOf(msg);
                    Dress(*p);
                }
            }
            return 0;
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_UNEQUIPPED:
            if (p)
                Dress(*p);
            return 0;
        case FRAME_MSG_TIMER:
            // Other timers fall through to the doll underneath.
            if (p && msg && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_FADE) {
                FrameKillTimer(hdr.frameId, TIMER_FADE);
                float value = 0;
                const bool more = p->fade.Step(static_cast<const FrameMsgTimer *>(msg)->elapsed, &value);
                Opacity(hdr.frameId, value);
                if (more)
                    FrameSetTimer(hdr.frameId, TIMER_FADE, FADE_STEP);
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The window.

class CRoster final : public UiCtlInstance {
public:
    int32_t m_selected = -1;
    // Index into s_chatterText, kept within the table by GmMercenaryStepChatter.
    unsigned m_chatter = 0;
    // Number of slots the account has, read once at creation. Select and CopyExists go by it.
    unsigned m_count = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Order matters from the form on. The form is applied when the children exist; the count comes
    // before Select, so that there is a portrait to mark; the picker's refresh comes last and
    // fills the portraits with their looks.
    void OnCreate (void *) override {
        const FrameId f = m_frameId;
        FrameCreate(f, 0x20000, MERCENARY_CHILD_APPLY, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_APPLY)), L"Apply");
        FrameCreate(f, 0x20000, MERCENARY_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), L"Cancel");
        FrameCreate(f, 0x20000, MERCENARY_CHILD_RANDOM, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_RANDOM)), L"Random");
        FrameCreate(f, CHILD_STYLE, MERCENARY_CHILD_PREVIEW, MercenaryPreviewProc, nullptr, L"Preview");
        if (const FrameId spinner = FrameCreate(f, 0x8000, MERCENARY_CHILD_SPINNER, UiCtlScrollProc, const_cast<wchar_t *>(TextEncode(TEXT_RANDOM)), L"SpinnerChatter")) {
            uint32_t range[2] = { 0, 10 };
            FrameSendMessage(spinner, SPINNER_MSG_RANGE, range, nullptr);
        }
        FrameCreate(f, 0, MERCENARY_CHILD_COST, CtlTextMlProc, nullptr, L"CostText");
        FrameCreate(f, 0, MERCENARY_CHILD_INFO, CtlTextMlProc, nullptr, L"InfoText");
        FrameCreate(f, 0, MERCENARY_CHILD_PICKER, MercenaryRosterPickerProc, nullptr, L"RosterPicker");
        FrameApplyForm(f, L"GmView-MercenaryRoster");
        m_count = GmMercenarySlotCount();
        Send(Child(MERCENARY_CHILD_PICKER), MERCENARY_PICKER_MSG_SET_COUNT, m_count);
        Select(0);
        ShowChatter();
        Send(Child(MERCENARY_CHILD_PICKER), MERCENARY_PICKER_MSG_REFRESH, 0);
    }

    void ShowChatter () { CtlTextSetCodedText(Child(MERCENARY_CHILD_COST), TextEncode(GmMercenaryChatterText(m_chatter))); }

    // The spinner, its text and the button that makes a mercenary belong together. Select shows
    // them for an empty slot while no copy of the character exists.
    void Controls (bool shown) {
        for (int32_t id : { MERCENARY_CHILD_SPINNER, MERCENARY_CHILD_COST, MERCENARY_CHILD_RANDOM })
            FrameShow(Child(id), shown);
        FrameEnable(Child(MERCENARY_CHILD_RANDOM), shown);
        FrameEnable(Child(MERCENARY_CHILD_SPINNER), shown);
    }

    // A copy of this character among the slots.
    bool CopyExists () const {
        // A copy is recognised by name alone, so a mercenary that bears the character's name
        // counts as one. Without a known own name the answer is false.
        const wchar_t * own = CharCliPlayerGetName(MissionCliGetPlayerId());
        if (!own || !own[0])
            return false;
        for (unsigned s = 0; s < m_count; ++s)
            if (LookOf(s) && !StrCmp(NameOf(s), own))
                return true;
        return false;
    }

    // The one place that changes the selection: it brings the preview, the mark in the picker, the
    // text and the buttons into line with the slot.
    void Select (unsigned slot) {
        // One past the last slot wraps to the first: with 3 slots, 3 becomes 0. Other values are
        // taken as they are.
        if (slot == m_count)
            slot = 0;
        m_selected = (int32_t)slot;
        Send(Child(MERCENARY_CHILD_PREVIEW), MERCENARY_PREVIEW_MSG_SET_SLOT, slot);
        Send(Child(MERCENARY_CHILD_PICKER), MERCENARY_PICKER_MSG_SELECT, slot);
        const FrameId info = Child(MERCENARY_CHILD_INFO);
        // A filled slot shows the mercenary's name and enables the apply button, which here opens
        // the deletion dialog. The controls for making one are hidden.
        if (LookOf(slot)) {
            CtlTextSetCodedText(info, TextEncodeFormat(TEXT_NAME, TEXT_PARAM_LITERAL_FIRST, NameOf(slot), 0));
            Controls(false);
            FrameEnable(Child(MERCENARY_CHILD_APPLY), 1);
            return;
        }
        FrameEnable(Child(MERCENARY_CHILD_APPLY), 0);
        const bool exists = CopyExists();
        CtlTextSetCodedText(info, TextEncode(exists ? TEXT_COPY_EXISTS : TEXT_NEW));
        Controls(!exists);
    }

    // Called after a mercenary was made or deleted: the slot may have changed between empty and
    // filled, so the looks are loaded again and Select chooses text and buttons anew.
    void Refresh () {
        Send(Child(MERCENARY_CHILD_PREVIEW), MERCENARY_PREVIEW_MSG_SET_SLOT, (uint32_t)m_selected);
        Send(Child(MERCENARY_CHILD_PICKER), MERCENARY_PICKER_MSG_REFRESH, (uint32_t)m_selected);
        Select((unsigned)m_selected);
    }

    // Makes a mercenary in the selected slot from the player's current appearance and the chosen
    // chatter line. The call's result is not used; Refresh reads the pool again, so the window
    // shows what is really there.
    void Make () {
        CompositeSummary summary = {};
        CompositeGetSummary(nullptr, &summary);
        CharMercenaryLook own = { summary.appearance, {}, {} };
        // Bounded by both the look's arrays and the summary's count. Parts beyond the count stay
        // 0, which Animate skips.
        for (unsigned p = 0; p < CHAR_MERCENARY_PARTS && p < summary.count; ++p) {
            own.partIds[p] = summary.ids[p];
            own.partValues[p] = summary.dyeColors[p];
        }
        (void)CharCliMercenaryCreate(HeroOf((unsigned)m_selected), m_chatter, own, MissionCliGetMap() == MISSION_MAP_OUTPOST);
        Refresh();
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case MERCENARY_CHILD_SPINNER:
                // Back and forward are turned into steps of -1 and +1; the spinner's other
                // notifications are ignored.
                if (n.notifyId == SPINNER_NOTIFY_BACK || n.notifyId == SPINNER_NOTIFY_FORWARD) {
                    m_chatter = GmMercenaryStepChatter(m_chatter, n.notifyId == SPINNER_NOTIFY_FORWARD ? 1 : -1);
                    ShowChatter();
                }
                return;
            case MERCENARY_CHILD_RANDOM:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && m_selected >= 0)
                    Make();
                return;
            case MERCENARY_CHILD_APPLY:
                // Opens the dialog for a filled slot and only while none is open. The name is
                // passed by pointer, and MercenaryConfirmProc makes its own copy of it at
                // creation.
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && m_selected >= 0 && LookOf((unsigned)m_selected) && !Child(MERCENARY_CHILD_CONFIRM)) {
                    const FrameId dlg = FrameCreate(m_frameId, 0x30, MERCENARY_CHILD_CONFIRM, MercenaryConfirmProc, const_cast<wchar_t *>(NameOf((unsigned)m_selected)), nullptr);
                    if (dlg)
                        FrameAddClass(dlg, UiCtlDlgProc, 0);
                }
                return;
            case MERCENARY_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameDestroy(m_frameId);
                return;
            case MERCENARY_CHILD_PICKER:
                if (n.notifyId == MERCENARY_PICKER_NOTIFY_SLOT)
                    Select(n.value);
                return;
            case MERCENARY_CHILD_CONFIRM:
                if (n.notifyId == GM_CONFIRM_NAME_NOTIFY_CONFIRMED && m_selected >= 0) {
                    (void)CharCliMercenaryDelete(HeroOf((unsigned)m_selected), MissionCliGetMap() == MISSION_MAP_OUTPOST);
                    Refresh();
                }
                return;
            default:
                return;
        }
    }
};

// Every live window, for GmMercenaryGetState.
TArray<CRoster *> s_windows{ 2 };

constexpr float CONFIRM_BUTTON_WIDTH = 120;
constexpr float CONFIRM_TEXT_WIDTH = 300;

// Works downwards from the top, y growing upwards, with one text line between message and edit
// field. At height 300 with a text 60 high, a line of 16 and an edit field 24 high, the text
// starts at y 240 and the field at 200. The buttons stand at the bottom right, each at least 120
// wide and wider if its label needs it: at width 300 cancel starts at 180 and confirm at 60.
void ConfirmLayout (FrameId f, float width, float height) {
    const float line = FrameGetTextHeight(f);
    MathVec2 text = { 0, 0 }, edit = { 0, 0 }, ok = { 0, 0 }, cancel = { 0, 0 };
    FrameMeasure(&text, FrameGetChild(f, GM_CONFIRM_NAME_CHILD_TEXT), { width, height });
    float top = height - text.y;
    FrameSetRect(FrameGetChild(f, GM_CONFIRM_NAME_CHILD_TEXT), { 0, top }, { width, text.y });
    FrameMeasure(&edit, FrameGetChild(f, GM_CONFIRM_NAME_CHILD_EDIT), { width, height });
    top -= line + edit.y;
    FrameSetRect(FrameGetChild(f, GM_CONFIRM_NAME_CHILD_EDIT), { 0, top }, { width, edit.y });
    FrameMeasure(&cancel, FrameGetChild(f, GM_CONFIRM_NAME_CHILD_CANCEL), { CONFIRM_BUTTON_WIDTH, height });
    FrameMeasure(&ok, FrameGetChild(f, GM_CONFIRM_NAME_CHILD_CONFIRM), { CONFIRM_BUTTON_WIDTH, height });
    const float cw = cancel.x > CONFIRM_BUTTON_WIDTH ? cancel.x : CONFIRM_BUTTON_WIDTH;
    const float ow = ok.x > CONFIRM_BUTTON_WIDTH ? ok.x : CONFIRM_BUTTON_WIDTH;
    FrameSetRect(FrameGetChild(f, GM_CONFIRM_NAME_CHILD_CANCEL), { width - cw, 0 }, { cw, cancel.y });
    FrameSetRect(FrameGetChild(f, GM_CONFIRM_NAME_CHILD_CONFIRM), { width - cw - ow, 0 }, { ow, ok.y });
}

} // namespace

// An index out of range gives the first line instead of reading past the table.
uint32_t GmMercenaryChatterText (unsigned index) {
    return index < MERCENARY_CHATTER_LINES ? s_chatterText[index] : s_chatterText[0];
}

// Steps with wrap-around: with 14 lines, 13 plus 1 gives 0 and 0 minus 1 gives 13. The sum is
// signed, because an unsigned 0 minus 1 would not be seen as below 0. A larger step also lands on
// the first or last line; the overshoot is not carried over.
unsigned GmMercenaryStepChatter (unsigned index, int32_t step) {
    const int32_t next = (int32_t)index + step;
    if (next < 0)
        return MERCENARY_CHATTER_LINES - 1;
    if (next >= (int32_t)MERCENARY_CHATTER_LINES)
        return 0;
    return (unsigned)next;
}

// Adds up the account's counts of all mercenary features and stops at MERCENARY_SLOTS, so the
// result can be used as a bound for slot numbers.
unsigned GmMercenarySlotCount () {
    uint32_t count = 0;
    for (unsigned feature : MERCENARY_FEATURES) {
        count += AccountCliGetFeatureCount(feature);
        if (count >= MERCENARY_SLOTS)
            return MERCENARY_SLOTS;
    }
    return count;
}

// Finds the window by its frame id among the live ones. On false the state is left untouched.
bool GmMercenaryGetState (FrameId window, GmMercenaryState * state) {
    for (CRoster * w : s_windows) {
        if (w->m_frameId == window) {
            *state = { w->m_selected, w->m_chatter, w->m_count };
            return true;
        }
    }
    return false;
}

int32_t MercenaryRosterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The window leaves the list before UiCtlInstanceProc handles its destruction. Afterwards the
    // pointer could no longer be relied on, and GmMercenaryGetState would read through it.
    if (hdr.msgId == FRAME_MSG_DESTROY && hdr.param && *hdr.param) {
        CRoster * w = static_cast<CRoster *>(UiCtlInstance::Ptr(hdr));
        for (unsigned i = 0; i < s_windows.Count(); ++i)
            if (s_windows[i] == w) {
                s_windows.ArrayRemoveAtFast(i);
                break;
            }
    }
    const bool creating = hdr.msgId == FRAME_MSG_CREATE;
    const int32_t r = UiCtlInstanceProc<CRoster>(hdr, msg, result);
    // Added only after the creation has run, as the slot holds no instance before it. A creation
    // that left the slot empty adds nothing.
    if (creating && hdr.param && *hdr.param)
        s_windows.ArrayAdd(static_cast<CRoster *>(UiCtlInstance::Ptr(hdr)));
    return r;
}

int32_t MercenaryRosterPickerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPicker>(hdr, msg, result);
}

int32_t MercenaryRosterIconProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return IconProc(hdr, msg, result);
}

int32_t MercenaryPreviewProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return PreviewProc(hdr, msg, result);
}

// Sets up the children and the name, then hands every message on to GmConfirmNameDlg, including
// those handled here.
int32_t MercenaryConfirmProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
            break;
        case FRAME_MSG_CREATE: {
            // The message points to the creation parameter, which is the name's pointer. A missing
            // name is treated as an empty one, so the slot always receives a string of its own.
            const wchar_t * param = msg ? *static_cast<const wchar_t * const *>(msg) : nullptr;
            const wchar_t * name = param ? param : L"";
            *hdr.param = StrDup(name);
            const FrameId f = hdr.frameId;
            FrameCreate(f, 0, GM_CONFIRM_NAME_CHILD_TEXT, CtlTextMlProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_CONFIRM, TEXT_PARAM_LITERAL_FIRST, name, 0)), nullptr);
            const FrameId edit = FrameCreate(f, 0x2C300, GM_CONFIRM_NAME_CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
            const FrameId ok = FrameCreate(f, 0x24300, GM_CONFIRM_NAME_CHILD_CONFIRM, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_DELETE)), nullptr);
            // The delete button starts disabled, so the dialog can't be confirmed as soon as it
            // opens.
            FrameEnable(ok, 0);
            FrameCreate(f, 0x22300, GM_CONFIRM_NAME_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), nullptr);
            FrameSetFocus(edit);
            break;
        }
        case FRAME_MSG_DESTROY:
            // Frees the copy made at creation. The slot is cleared as well, because
            // GmConfirmNameDlg receives this message next and must not find a freed pointer there.
            if (hdr.param && *hdr.param) {
                MemFree(*hdr.param);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (msg) {
                const auto * layout = static_cast<const FrameMsgLayout *>(msg);
                ConfirmLayout(hdr.frameId, layout->width, layout->height);
            }
            break;
        default:
            break;
    }
    return GmConfirmNameDlg(hdr, msg, result);
}
