// The gold entry control.
#include "zq/ui/game/gmgoldedit.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/game/gmgold.h"

#include <cwchar>

namespace {

// Keeps one amount of money and shows it as two edit boxes, one for its thousands and one for the
// rest. The amount and its bounds sit in a GoldEdit that the frame procedure allocates on creation
// and frees on destruction. Typed text, spinner steps and changes of the player's gold arrive as
// messages, are checked against the bounds, and are reported to the parent when they change
// something. What an owner sends goes through the same clamp but is not reported back. Both bounds
// start at 0, so an entry without a style bit holds 0 until its owner sends a bound.
constexpr uint32_t EDIT_STYLE = 0x800000;
constexpr uint32_t SPIN_STYLE = 0x8000;
constexpr uint32_t ICON_MOUSE_FLAGS = 16;
constexpr uint32_t TIP_PLATINUM = 766;
constexpr uint32_t TIP_GOLD = 765;

// The state behind one frame. After each message the value lies between minimum and maximum, or
// equals the minimum when the maximum is below it.
struct GoldEdit {
    FrameId frame;
    uint32_t value;
    uint32_t maximum;
    uint32_t minimum;
};

// The minimum is applied last and so wins over a smaller maximum: with maximum 0 and minimum 5, a
// value of 1000 becomes 0 and then 5.
uint32_t Clamp (const GoldEdit & e, uint32_t value) {
    const uint32_t v = value < e.maximum ? value : e.maximum;
    return v > e.minimum ? v : e.minimum;
}

void WriteBox (FrameId box, uint32_t number) {
    wchar_t text[16];
    StrPrintf(text, 16, L"%u", number);
    FrameSetUserData(box, number);
    CtlEditSetText(box, text);
}

// Splits the value for the boxes: 3456 gives 3 and 456. Without force, boxes whose user data
// already records these numbers are left alone. A refused entry needs force, because its text
// changed while the record did not.
void Show (const GoldEdit & e, bool force) {
    const FrameId plat = FrameGetChild(e.frame, GM_GOLD_EDIT_CHILD_EDIT_PLAT);
    const FrameId gold = FrameGetChild(e.frame, GM_GOLD_EDIT_CHILD_EDIT_GOLD);
    const uint32_t p = e.value / 1000, g = e.value % 1000;
    if (!force && FrameGetUserData(plat) == p && FrameGetUserData(gold) == g)
        return;
    WriteBox(plat, p);
    WriteBox(gold, g);
}

void Notify (const GoldEdit & e, uint32_t notifyId, uint32_t value) {
    FrameNotifyParent(e.frame, notifyId, value, nullptr);
}

// Stores a new value (clamped), shows it, and tells the parent when it
// changed.
void SetValue (GoldEdit * e, uint32_t value) {
    // Taken before the clamp, so that a step stopped at a bound, such as 5000 + 1000 under a
    // maximum of 5000, is not reported as a change.
    const uint32_t old = e->value;
    e->value = Clamp(*e, value);
    Show(*e, false);
    if (e->value != old)
        Notify(*e, GM_GOLD_EDIT_NOTIFY_VALUE, e->value);
}

uint32_t Limit (uint32_t style) {
    if (style & GM_GOLD_EDIT_STYLE_DEPOSIT)
        return GmGoldGetDepositMax();
    if (style & GM_GOLD_EDIT_STYLE_WITHDRAW)
        return GmGoldGetWithdrawMax();
    return ItemCliGetGold();
}

// Fits the entry to a changed amount of gold. The parent hears, in this order, the value if the
// new maximum moved it, the maximum, and that the maximum is below the minimum. A limit that stays
// the same reports nothing.
void MaxFromGold (GoldEdit * e, uint32_t style) {
    const uint32_t limit = Limit(style);
    if (limit == e->maximum)
        return;
    e->maximum = limit;
    SetValue(e, e->value);
    Notify(*e, GM_GOLD_EDIT_NOTIFY_MAX, e->maximum);
    // Sent last, since a parent may close the entry in answer, as the gold split dialog does by
    // destroying itself.
    if (e->maximum < e->minimum)
        Notify(*e, GM_GOLD_EDIT_NOTIFY_MAX_BELOW_MIN, 0);
}

// Storage changes matter only to the deposit and withdrawal limits, so the carried style listens
// to the character's gold alone. Turning this off leaves the maximum at its last amount.
void Subscribe (const GoldEdit & e, uint32_t style, bool on) {
    if (!(style & GM_GOLD_EDIT_STYLES))
        return;
    auto change = on ? FrameSubscribe : FrameUnsubscribe;
    change(e.frame, UI_MSG_GOLD_CHARACTER_CHANGED);
    if (style & (GM_GOLD_EDIT_STYLE_DEPOSIT | GM_GOLD_EDIT_STYLE_WITHDRAW))
        change(e.frame, UI_MSG_GOLD_STORAGE_CHANGED);
}

void Tip (FrameId frame, uint32_t textId) {
    const wchar_t * coded = TextEncode(textId);
    FrameSetTooltip(frame, 0, UiTipProc, coded, (unsigned)((wcslen(coded) + 1) * sizeof(wchar_t)));
}

void Create (GoldEdit * e, uint32_t style) {
    const FrameId gold = FrameCreate(e->frame, EDIT_STYLE, GM_GOLD_EDIT_CHILD_EDIT_GOLD, UiCtlEditProc, nullptr, L"EditGold");
    FrameSendMessage(gold, CTL_EDIT_MSG_SET_MAX_CHARS, (void *)(uintptr_t)4, nullptr);
    const FrameId plat = FrameCreate(e->frame, EDIT_STYLE, GM_GOLD_EDIT_CHILD_EDIT_PLAT, UiCtlEditProc, nullptr, L"EditPlat");
    FrameSendMessage(plat, CTL_EDIT_MSG_SET_MAX_CHARS, (void *)(uintptr_t)5, nullptr);
    // Boxes start showing no number.
    FrameSetUserData(gold, 0xffffffff);
    // No real number equals this mark: a platinum part is at most 4294967295 / 1000 = 4294967 and
    // a gold part at most 999.
    FrameSetUserData(plat, 0xffffffff);
    HFrameImageList coins = FrameImageListCreate(0x11, 7, 0, { 32, 32 }, { 64, 32 }, UiArtPath(GM_GOLD_ART_COINS).chars, 2);
    CtlImageListImage goldImage = { coins, 1 }, platImage = { coins, 0 };
    const FrameId iconGold = FrameCreate(e->frame, 0, GM_GOLD_EDIT_CHILD_ICON_GOLD, CtlImageListProc, &goldImage, L"IconGold");
    const FrameId iconPlat = FrameCreate(e->frame, 0, GM_GOLD_EDIT_CHILD_ICON_PLAT, CtlImageListProc, &platImage, L"IconPlat");
    if (coins)
        HandleClose(coins);
    for (const FrameId icon : { iconGold, iconPlat })
        FrameSetMouseFlags(icon, ICON_MOUSE_FLAGS, 0);
    const CtlScrollRange range = { 0, 1 };
    for (const int32_t spin : { GM_GOLD_EDIT_CHILD_SPIN_GOLD, GM_GOLD_EDIT_CHILD_SPIN_PLAT }) {
        const FrameId s = FrameCreate(e->frame, SPIN_STYLE, spin, UiCtlScrollProc, nullptr, spin == GM_GOLD_EDIT_CHILD_SPIN_GOLD ? L"SpinGold" : L"SpinPlat");
        FrameSendMessage(s, CTL_SCROLL_MSG_SET_RANGE, const_cast<CtlScrollRange *>(&range), nullptr);
    }
    FrameApplyForm(e->frame, L"GmGoldEdit");
    Tip(iconGold, TIP_GOLD);
    Tip(iconPlat, TIP_PLATINUM);
    if (style & GM_GOLD_EDIT_STYLES) {
        Subscribe(*e, style, true);
        MaxFromGold(e, style);
    }
    Show(*e, true);
}

// A spinner's step: an addition past 32 bits gives the maximum, a
// subtraction below 0 changes nothing.
void Step (GoldEdit * e, int64_t step) {
    // In 64 bits neither end wraps. 800 - 1000 is -200 and leaves the value at 800, while 100 - 1
    // = 99 goes on to SetValue, where a minimum of 100 clamps it.
    const int64_t next = (int64_t)e->value + step;
    if (next < 0)
        return;
    SetValue(e, next > 0xffffffffll ? e->maximum : (uint32_t)next);
}

// Turns the text of one box into a new value and keeps the other box's part. From 3456, platinum
// 12 gives 12 * 1000 + 456 = 12456, and gold 7 then gives 7 + 12000 = 12007. A result outside the
// bounds is refused as a whole, not clamped, and both boxes return to the old value.
void OnEditChanged (GoldEdit * e, int32_t child) {
    const FrameId box = FrameGetChild(e->frame, child);
    wchar_t text[16] = {};
    CtlEditGetText(box, 16, text);
    uint64_t n = 0;
    // Stops at the first character that is no digit, and once n reaches 2^32, so that neither n
    // nor n * 1000 can overflow 64 bits. Empty text gives 0.
    for (const wchar_t * c = text; *c >= L'0' && *c <= L'9' && n < 0x100000000ull; ++c)
        n = n * 10 + (uint64_t)(*c - L'0');
    const uint64_t candidate = child == GM_GOLD_EDIT_CHILD_EDIT_PLAT ? n * 1000 + e->value % 1000 : n + (uint64_t)(e->value / 1000) * 1000;
    if (candidate >= e->minimum && candidate <= e->maximum) {
        const uint32_t old = e->value;
        e->value = (uint32_t)candidate;
        // The box keeps the number as it is shown: a digit typed beside a
        // lone 0 takes its place, an emptied box shows 0.
        wchar_t shown[16];
        StrPrintf(shown, 16, L"%u", (uint32_t)n);
        // Text that already reads as its number stays untouched, but its record must still follow.
        // Otherwise, after 7 replaced 456, setting the old value again would find 456 on record,
        // skip the write and leave the 7 standing.
        if (wcscmp(shown, text))
            WriteBox(box, (uint32_t)n);
        else
            FrameSetUserData(box, (uint32_t)n);
        if (e->value != old)
            Notify(*e, GM_GOLD_EDIT_NOTIFY_VALUE, e->value);
    } else {
        Show(*e, true);
    }
}

void OnChild (GoldEdit * e, const FrameNotify & n) {
    switch (n.childId) {
        case GM_GOLD_EDIT_CHILD_EDIT_GOLD:
        case GM_GOLD_EDIT_CHILD_EDIT_PLAT:
            if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED)
                OnEditChanged(e, n.childId);
            else if (n.notifyId == CTL_EDIT_NOTIFY_ENTER || n.notifyId == CTL_EDIT_NOTIFY_ESCAPE)
                FrameSetFocus(0);
            break;
        case GM_GOLD_EDIT_CHILD_SPIN_GOLD:
        case GM_GOLD_EDIT_CHILD_SPIN_PLAT: {
            // NEXT lowers the value and PREV raises it; the spinner's own position is not read.
            const int64_t unit = n.childId == GM_GOLD_EDIT_CHILD_SPIN_GOLD ? 1 : 1000;
            if (n.notifyId == CTL_SCROLL_NOTIFY_NEXT)
                Step(e, -unit);
            else if (n.notifyId == CTL_SCROLL_NOTIFY_PREV)
                Step(e, unit);
            break;
        }
    }
}

} // namespace

uint32_t GmGoldGetDepositMax () {
    const uint32_t stored = ItemCliGetStorageGold();
    // Tested before the unsigned subtraction, which would wrap to a huge room if more than the
    // limit were stored.
    if (stored >= ITEM_GOLD_STORAGE_MAX)
        return 0;
    const uint32_t room = ITEM_GOLD_STORAGE_MAX - stored;
    const uint32_t carried = ItemCliGetGold();
    return carried < room ? carried : room;
}

uint32_t GmGoldGetWithdrawMax () {
    const uint32_t carried = ItemCliGetGold();
    if (carried >= ITEM_GOLD_CHARACTER_MAX)
        return 0;
    const uint32_t room = ITEM_GOLD_CHARACTER_MAX - carried;
    const uint32_t stored = ItemCliGetStorageGold();
    return stored < room ? stored : room;
}

int32_t GmGoldEditProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * e = static_cast<GoldEdit *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!e);
            // Stored in the frame's slot before Create runs, because a notification from a child
            // made there comes back through this procedure and needs it.
            e = new GoldEdit{ hdr.frameId, 0, 0, 0 };
            *hdr.param = e;
            Create(e, hdr.style);
            break;
        case FRAME_MSG_DESTROY:
            delete e;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_ENABLE:
            if (!msg) {
                const FrameId focus = FrameGetFocus();
                if (focus && (focus == FrameGetChild(hdr.frameId, GM_GOLD_EDIT_CHILD_EDIT_GOLD) || focus == FrameGetChild(hdr.frameId, GM_GOLD_EDIT_CHILD_EDIT_PLAT)))
                    FrameSetFocus(0);
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (e && msg)
                OnChild(e, *static_cast<const FrameNotify *>(msg));
            break;
        case GM_GOLD_EDIT_MSG_SUBSCRIBE:
            if (e)
                Subscribe(*e, hdr.style, msg != nullptr);
            return 0;
        case GM_GOLD_EDIT_MSG_GET_VALUE:
            if (e && result)
                *static_cast<uint32_t *>(result) = e->value;
            return 0;
        case GM_GOLD_EDIT_MSG_GET_MAX:
            if (e && result)
                *static_cast<uint32_t *>(result) = e->maximum;
            return 0;
        // Changes the value without telling the parent, as the three messages after it do. A
        // sender that depends on the new value has to react by itself.
        case GM_GOLD_EDIT_MSG_SET_VALUE:
            if (e) {
                e->value = Clamp(*e, (uint32_t)(uintptr_t)msg);
                Show(*e, false);
            }
            return 0;
        case GM_GOLD_EDIT_MSG_SET_TO_MAX:
            if (e) {
                e->value = Clamp(*e, e->maximum);
                Show(*e, false);
            }
            return 0;
        case GM_GOLD_EDIT_MSG_SET_MAX:
            if (e) {
                e->maximum = (uint32_t)(uintptr_t)msg;
                e->value = Clamp(*e, e->value);
                Show(*e, false);
            }
            return 0;
        case GM_GOLD_EDIT_MSG_SET_MIN:
            if (e) {
                e->minimum = (uint32_t)(uintptr_t)msg;
                e->value = Clamp(*e, e->value);
                Show(*e, false);
            }
            return 0;
        case UI_MSG_GOLD_CHARACTER_CHANGED:
        case UI_MSG_GOLD_STORAGE_CHANGED:
            if (e)
                MaxFromGold(e, hdr.style);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
