// The vote window: six reason buttons with the chosen reason's
// description, and the vote about the named player.
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmission.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charvote.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <algorithm>
#include <cwchar>

namespace {

// One row of the button table: the reason value stored in the preference and sent with the vote,
// and the text ids for the button and for the description under it.
struct Reason {
    unsigned reason;
    uint32_t label;
    uint32_t description;
};
// The row index doubles as the button's child id and its position from top to bottom, so
// reordering rows moves buttons without touching stored preferences. Each reason appears once,
// which lets GmVoteButtonOfReason undo GmVoteReasonOfButton: button 2 gives reason 4, and reason 4
// gives button 2.
const Reason s_buttons[GM_VOTE_BUTTONS] = {
    { 2, 77613, 77614 },
    { 1, 77610, 77611 },
    { 4, 77617, 77618 },
    { 0, 77608, 77609 },
    { 5, 83740, 83741 },
    { CHAR_VOTE_LEECH, 77615, 77616 },
};
constexpr uint32_t TEXT_NAME = 77607;
constexpr uint32_t TEXT_NO_LEECH = 77612;
constexpr uint32_t TEXT_VOTE = 77606;
constexpr uint32_t TEXT_CANCEL = 24;

// Shared by every vote window; it lives from class init to class term, not with a single window.
HFrameImageList s_images;

// State of one window, allocated on the create message and deleted on the destroy message. The
// name is plain text and its count includes the terminator, so Ptr() can be passed on as a C
// string.
struct Vote {
    FrameId frame;
    TArray<wchar_t> name;
    bool leechAllowed;
};

void ShowName (Vote & v) {
    if (const FrameId text = FrameGetChild(v.frame, GM_VOTE_CHILD_NAME))
        CtlTextMlSetCodedText(text, TextEncodeFormat(TEXT_NAME, 7, v.name.Ptr(), 0));
}

// Copies the terminator too: "Bob" takes 4 elements, and an empty name still takes 1.
void SetName (Vote & v, const wchar_t name[]) {
    const unsigned chars = (unsigned)std::wcslen(name);
    v.name.ArraySetCount(chars + 1);
    std::wmemcpy(v.name.Ptr(), name, chars + 1);
}

// Completion of the TextDecode begun in Create. The parameter is the raw Vote pointer, so the
// request has to be cancelled before that Vote is deleted. A null text becomes an empty name.
void OnDecoded (uintptr_t param, const wchar_t text[]) {
    Vote * v = reinterpret_cast<Vote *>(param);
    SetName(*v, text ? text : L"");
    ShowName(*v);
}

// Derives the checked button and the description from the preference without writing it back. A
// stored leech reason is therefore shown as the default where leeching is barred, yet comes back
// in a window that allows it.
void Select (Vote & v) {
    const unsigned reason = GmVoteShownReason(PrefGetValue(GM_VOTE_PREF_REASON), v.leechAllowed);
    const unsigned button = GmVoteButtonOfReason(reason);
    for (unsigned b = 0; b < GM_VOTE_BUTTONS; ++b) {
        if (const FrameId f = FrameGetChild(v.frame, (int32_t)b))
            CtlBtnSetChecked(f, b == button);
    }
    if (const FrameId d = FrameGetChild(v.frame, GM_VOTE_CHILD_DESCRIPTION))
        CtlTextMlSetCodedText(d, TextEncode(s_buttons[button].description));
}

// Fills the children from the creation parameter; a null one means an empty name and no leech
// vote. ShowName and Select skip children that don't exist, so both have to run after the children
// are made.
void Create (Vote & v, const GmVoteCreate * create) {
    const FrameId frame = v.frame;
    const wchar_t * name = create && create->name ? create->name : L"";
    v.leechAllowed = create && create->leechAllowed;
    // A coded name shows and goes out as its decoded, plain text.
    SetName(v, TextValidateCoded(name) ? L"" : name);
    for (unsigned b = 0; b < GM_VOTE_BUTTONS; ++b) {
        const FrameId button = FrameCreate(frame, 0x40300, (int32_t)b, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(s_buttons[b].label)), nullptr);
        if (button && s_buttons[b].reason == CHAR_VOTE_LEECH && !v.leechAllowed) {
            FrameEnable(button, 0);
            const wchar_t * tip = TextEncode(TEXT_NO_LEECH);
            // The tip's size is in bytes and includes the terminator: 3 characters with a 2-byte
            // wchar_t give 8.
            FrameSetTooltip(button, 0, UiTipProc, tip, (unsigned)((std::wcslen(tip) + 1) * sizeof(wchar_t)));
            FrameSetTooltipPlacement(button, 10, 5, { 0, 0 });
        }
    }
    if (const FrameId image = FrameCreate(frame, 0, GM_VOTE_CHILD_IMAGE, CtlImageListProc, nullptr, nullptr))
        CtlImageListSetImage(image, s_images, 1);
    (void)FrameCreate(frame, 0x300, GM_VOTE_CHILD_NAME, CtlTextMlProc, nullptr, nullptr);
    (void)FrameCreate(frame, 0x300, GM_VOTE_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, nullptr);
    for (int32_t child : { GM_VOTE_CHILD_CANCEL, GM_VOTE_CHILD_VOTE }) {
        const FrameId button = FrameCreate(frame, child == GM_VOTE_CHILD_CANCEL ? 0x22300 : 0x20300, child, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(child == GM_VOTE_CHILD_CANCEL ? TEXT_CANCEL : TEXT_VOTE)), nullptr);
        if (button)
            FrameAddClass(button, UiCtlBtnProc, 2);
    }
    ShowName(v);
    // Starts once the name child exists, so the callback has somewhere to show its result. Until
    // it arrives the name stays empty.
    if (TextValidateCoded(name))
        (void)TextDecode(name, OnDecoded, reinterpret_cast<uintptr_t>(&v));
    Select(v);
}

void Notify (Vote & v, const FrameNotify & n) {
    if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
        return;
    // The range check lets the child id index the table directly, and the preference is written
    // first because Select reads it back.
    if (n.childId >= 0 && n.childId < (int32_t)GM_VOTE_BUTTONS) {
        PrefSetValue(GM_VOTE_PREF_REASON, s_buttons[n.childId].reason);
        Select(v);
    } else if (n.childId == GM_VOTE_CHILD_VOTE) {
        (void)CharCliSendVote(v.name.Ptr(), GmVoteShownReason(PrefGetValue(GM_VOTE_PREF_REASON), v.leechAllowed));
        // The destroy message deletes the Vote, so nothing may use v after this. The window closes
        // whatever the send returned.
        FrameDestroy(v.frame);
    } else if (n.childId == GM_VOTE_CHILD_CANCEL) {
        FrameDestroy(v.frame);
    }
}

// Carries one margins rectangle from call to call, so the order of Place and Consume decides where
// each child lands. A missing child is skipped, but the gaps around it are still consumed.
struct Walk {
    FrameId frame;
    bool measure;
    MathRect margins;
    MathVec2 occupied;
    void Place (int32_t child, uint32_t flags) {
        const FrameId f = FrameGetChild(frame, child);
        if (!f)
            return;
        FrameMarginsParams p = {};
        if (measure)
            FrameMarginsPlaceMeasure(f, flags, &margins, &occupied, &p);
        else
            FrameMarginsPlace(f, flags, &margins, &p);
    }
    void Consume (float amount, uint32_t edge) {
        if (measure)
            FrameMarginsConsumeMeasure(amount, edge, &margins, &occupied);
        else
            FrameMarginsConsume(amount, edge, &margins);
    }
};

// Gaps are half the text height. With a height of 20, two gaps of 10 are consumed between the name
// and the first button, then one before each further button. Cancel is placed before Vote, with a
// gap consumed from the right between them.
void Layout (FrameId frame, float w, float h) {
    const float th = FrameGetTextHeight(frame), m = th / 2;
    Walk walk = { frame, false, { 0, 0, w, h }, { 0, 0 } };
    walk.Place(GM_VOTE_CHILD_IMAGE, 0x86);
    walk.Consume(th, FRAME_MARGINS_LEFT);
    walk.Place(GM_VOTE_CHILD_NAME, 0x130);
    walk.Consume(m, FRAME_MARGINS_TOP);
    for (unsigned b = 0; b < GM_VOTE_BUTTONS; ++b) {
        walk.Consume(m, FRAME_MARGINS_TOP);
        walk.Place((int32_t)b, 0x130);
    }
    walk.Consume(m, FRAME_MARGINS_TOP);
    walk.Place(GM_VOTE_CHILD_DESCRIPTION, 0x130);
    walk.Consume(m, FRAME_MARGINS_TOP);
    walk.Place(GM_VOTE_CHILD_CANCEL, 0x89);
    walk.Consume(m, FRAME_MARGINS_RIGHT);
    walk.Place(GM_VOTE_CHILD_VOTE, 0x89);
}

// A missing child counts as zero size.
MathVec2 Size (FrameId frame, int32_t child, float width) {
    MathVec2 size = { 0, 0 };
    if (const FrameId f = FrameGetChild(frame, child))
        FrameMeasure(&size, f, { width, 0 });
    return size;
}

// Settles the width first, from sizes asked for at width 0, then measures the name, reasons and
// description at that width. With text height 20 the width is at least 450 + 10 + 56 = 516. If
// name, buttons and Vote are each 20 high and the description 50, the height is 30 + 6 * 30 + 10 +
// 80 + 20 + 20 = 340, the description being raised to 80.
MathVec2 Measure (FrameId frame) {
    const float th = FrameGetTextHeight(frame), m = th / 2;
    float widest = 0;
    for (unsigned b = 0; b < GM_VOTE_BUTTONS; ++b)
        widest = std::max(widest, Size(frame, (int32_t)b, 0).x);
    const MathVec2 cancel = Size(frame, GM_VOTE_CHILD_CANCEL, 0), vote = Size(frame, GM_VOTE_CHILD_VOTE, 0);
    float width = std::max({ 450.0f, widest + 2 * th, cancel.x + vote.x + m });
    width += m + 56;
    float height = Size(frame, GM_VOTE_CHILD_NAME, width).y + m;
    for (unsigned b = 0; b < GM_VOTE_BUTTONS; ++b)
        height += m + Size(frame, (int32_t)b, width).y;
    height += m + std::max(Size(frame, GM_VOTE_CHILD_DESCRIPTION, width).y, 80.0f) + 2 * m + vote.y;
    return { width, height };
}

} // namespace

unsigned GmVoteReasonOfButton (unsigned button) {
    return button < GM_VOTE_BUTTONS ? s_buttons[button].reason : GM_VOTE_REASON_DEFAULT;
}

// A reason that isn't in the table falls back to button 0.
unsigned GmVoteButtonOfReason (unsigned reason) {
    for (unsigned b = 0; b < GM_VOTE_BUTTONS; ++b) {
        if (s_buttons[b].reason == reason)
            return b;
    }
    return 0;
}

// Both display and sending go through here, so the vote carries the reason the window shows.
// Stored 3, the leech reason, gives 2 when leeching is barred; an out-of-range 17 gives 2 as well.
unsigned GmVoteShownReason (uint32_t stored, bool leechAllowed) {
    if (stored >= CHAR_VOTES)
        return GM_VOTE_REASON_DEFAULT;
    if (stored == CHAR_VOTE_LEECH && !leechAllowed)
        return GM_VOTE_REASON_DEFAULT;
    return stored;
}

// The class check comes first because the window procedure answers FRAME_MSG_EX by writing a
// pointer through the message argument. The returned text belongs to the window and must not be
// kept past a name change or the window's destruction.
const wchar_t * GmVoteGetName (FrameId window) {
    if (!FrameIsValid(window) || !FrameHasClass(window, GmVoteProc))
        return nullptr;
    const wchar_t * name = nullptr;
    FrameSendMessage(window, FRAME_MSG_EX, &name, nullptr);
    return name;
}

int32_t GmVoteProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Class messages are answered before the instance lookup, since they concern the shared images
    // and not one window.
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT: {
            ASSERT(!s_images);
            s_images = FrameImageListCreate(0, 7, 18, { 64, 64 }, { 256, 64 }, UiArtPath(GM_VOTE_ART).chars, 3);
            return 0;
        }
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_images);
            s_images = nullptr;
            return 0;
        default:
            break;
    }
    // Without an instance, only the create message is handled here; others take the default path,
    // so the cases below can rely on v.
    Vote * v = GmInstanceOf<Vote>(hdr);
    if (!v && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!v);
            v = new Vote;
            v->frame = hdr.frameId;
            v->leechAllowed = false;
            *hdr.param = v;
            // The instance is already stored in the frame's slot, so messages that reach this
            // window while its children are being created find it. The message holds a pointer to
            // the creation parameter, hence the double dereference.
            Create(*v, msg ? static_cast<const GmVoteCreate *>(*static_cast<void **>(msg)) : nullptr);
            return 0;
        case FRAME_MSG_DESTROY:
            // Cancelling comes before the delete, or a late decode would write into freed memory.
            // The slot is then cleared before the default procedure runs.
            TextDecodeCancel(OnDecoded, reinterpret_cast<uintptr_t>(v));
            delete v;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_EX:
            *static_cast<const wchar_t **>(msg) = v->name.Ptr();
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (msg)
                Notify(*v, *static_cast<const FrameNotify *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            Layout(hdr.frameId, m->width, m->height);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure * m = static_cast<const FrameMsgMeasure *>(msg);
            *m->size = Measure(hdr.frameId);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
