// The account page: the notice, the account's display name and the
// account counters.
#include "zq/ui/game/attributes/attrib.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <cwchar>
#include <new>

namespace {

constexpr uint32_t TEXT_NOTICE = 59946;
constexpr uint32_t TEXT_NAME = 59947;
constexpr uint32_t TEXT_SECTION = 68600;
constexpr uint32_t TEXT_NO_COUNT = 63456;
constexpr uint32_t TEXT_NUMBER = 4;
// A kind is an index into s_counters, and it also serves as the list item id of the row that shows
// it.
constexpr unsigned KIND_SHOWN = 2;
constexpr unsigned KIND_NONE = 6;
constexpr unsigned KIND_TEXT_WHEN_ZERO = 3;
constexpr float SECTION_MIN_WIDTH = 120;
constexpr float TEXT_LINE = 16;

// Ties one kind of row to its label, its tooltip text and the slot it reads in the account record.
// The slot differs from the row's own position in the table.
struct Counter {
    uint32_t label;
    uint32_t tip;
    unsigned counter; // index into the record's counters
};
// The order here is the order of kinds, so moving an entry changes what a kind constant means.
// Kind 2 reads counters[5], kind 3 reads counters[3] and kind 5 reads counters[0].
const Counter s_counters[ATTRIB_COUNTER_KINDS] = {
    { 68595, 68596, 4 },
    { 61663, 63127, 1 },
    { 68598, 68599, 5 },
    { 59949, 63129, 3 },
    { 59950, 63130, 2 },
    { 61664, 63131, 0 },
};

struct Page {
    FrameId frame;
};

// State of one counter row, kept behind the frame's param slot from create to destroy. The value
// itself is not stored: ShowCounter takes it from the record it is handed each time.
struct CounterRow {
    FrameId frame;
    unsigned kind;
};

// Shows the name line, or hides it when there is no record, a null name or an empty one. A hidden
// line also gives up its space, because LayoutPage skips children that are not shown.
void FillName (FrameId page, const CharAcctNameData * record) {
    const FrameId line = FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NAME);
    if (!record || !record->name || !record->name[0]) {
        FrameShow(line, 0);
        return;
    }
    // The arguments after the text id are pairs of a slot number and a value, and the final 0 ends
    // the list. Leaving out that 0 would let the reader run past the last argument.
    CtlTextMlSetCodedText(line, TextEncodeFormat(TEXT_NAME, 10, record->name, 0));
    FrameShow(line, 1);
    FrameInvalidateLayout(page);
}

// Encodes the notice again under the same text id and asks for a new layout, since the height of
// the text takes part in LayoutPage.
void SetNotice (FrameId page) {
    CtlTextMlSetCodedText(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NOTICE), TextEncode(TEXT_NOTICE));
    FrameInvalidateLayout(page);
}

// Puts the row's value into its stat control. Without a record the control keeps what it had, so a
// message with no payload does not reset a number to zero.
void ShowCounter (const CounterRow & r, const CharAcctNameData * record) {
    if (!record)
        return;
    const FrameId stat = FrameGetChild(r.frame, ATTRIB_COUNTER_CHILD_STAT);
    // The bound check keeps a kind outside the table from indexing it; such a row shows 0.
    const int32_t value = r.kind < ATTRIB_COUNTER_KINDS ? record->counters[s_counters[r.kind].counter] : 0;
    // A zero of this one kind is shown as a text instead of a digit. Zeros of the other kinds go
    // through the number message like any other value.
    if (!value && r.kind == KIND_TEXT_WHEN_ZERO)
        FrameSendMessage(stat, UI_CTL_STAT_MSG_SET_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_NO_COUNT)), nullptr);
    else
        FrameSendMessage(stat, UI_CTL_STAT_MSG_SET_NUMBER, (void *)(intptr_t)value, nullptr);
}

// Serves both the measure and the layout message, so the size asked for and the placement follow
// the same steps. The rectangle is a by-value copy that shrinks as children take space from the
// top. The used pointer is touched only while measuring, which is why the layout call may pass
// null.
void LayoutPage (FrameId page, MathRect m, bool measuring, MathVec2 * used) {
    float width = 0;
    // Places one text child and then a gap of TEXT_LINE below it. A missing or hidden child
    // returns before both steps, so it leaves no empty line behind.
    auto text = [&] (int32_t child) {
        const FrameId id = FrameGetChild(page, child);
        if (!id || !FrameIsShown(id))
            return;
        if (measuring) {
            // Each text is measured into a fresh size so that the widest child can be picked; a
            // shared total could not tell the children apart.
            MathVec2 size = {};
            FrameMarginsPlaceMeasure(id, 0x130, &m, &size, nullptr);
            width = width > size.x ? width : size.x;
            FrameMarginsConsumeMeasure(TEXT_LINE, FRAME_MARGINS_TOP, &m, used);
        } else {
            FrameMarginsPlace(id, 0x130, &m, nullptr);
            FrameMarginsConsume(TEXT_LINE, FRAME_MARGINS_TOP, &m);
        }
    };
    // Space is taken from the top by lowering y1, so the height used so far is top minus the
    // current y1.
    const float top = m.y1;
    text(ATTRIB_ACCOUNT_CHILD_NAME);
    text(ATTRIB_ACCOUNT_CHILD_NOTICE);
    FrameMarginsParams section = { 4, SECTION_MIN_WIDTH, 0, 0, 0, 0, 0 };
    const FrameId sectionId = FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_SECTION);
    float sectionHeight = 0;
    if (measuring) {
        MathVec2 size = {};
        FrameMarginsPlaceMeasure(sectionId, 0x94, &m, &size, &section);
        width = width > size.x ? width : size.x;
        sectionHeight = size.y;
    } else {
        FrameMarginsPlace(sectionId, 0x94, &m, &section);
        sectionHeight = section.outHeight;
    }
    // A negative height would pull the total below what the texts above already use, so it counts
    // as zero.
    if (sectionHeight < 0)
        sectionHeight = 0;
    if (measuring) {
        // These assignments replace whatever the consume calls gathered in used. If y1 fell from
        // 200 to 118 over the texts and the section is 50 high, the result is 82 + 50 + 16 = 148.
        used->x = width;
        used->y = (top - m.y1) + sectionHeight + TEXT_LINE;
    } else {
        FrameMarginsConsume(sectionHeight + TEXT_LINE, FRAME_MARGINS_TOP, &m);
    }
}

} // namespace

// Owns a Page held in the frame's param slot. The slot is null before create and again after
// destroy, so the handlers that need the page test p first. Layout and measure return 1 at once,
// while the other messages go on to FrameDefProc.
int32_t AttribAccountPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Page * p = hdr.param ? static_cast<Page *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!p);
            *hdr.param = new (ALLOC(sizeof(Page))) Page{ hdr.frameId };
            FrameCreate(hdr.frameId, 0x300, ATTRIB_ACCOUNT_CHILD_NOTICE, CtlTextMlProc, nullptr, nullptr);
            // The name line starts hidden and stays so until FillName receives a record with a
            // non-empty name.
            FrameCreate(hdr.frameId, 0x300 | FRAME_STYLE_HIDDEN, ATTRIB_ACCOUNT_CHILD_NAME, CtlTextMlProc, nullptr, nullptr);
            FrameCreate(hdr.frameId, 0x300, ATTRIB_ACCOUNT_CHILD_SECTION, AttribAccountSectionProc, (void *)(uintptr_t)1, nullptr);
            SetNotice(hdr.frameId);
            // The record may already be there when the page opens; if not, the subscriptions below
            // deliver it later through FillName.
            if (const CharAcctNameData * record = CharCliGetAcctNameData())
                FillName(hdr.frameId, record);
            for (uint32_t id : { UI_MSG_ACCOUNT_NAME_DATA_SET, UI_MSG_ACCOUNT_NAME_CHANGED, UI_MSG_HERO_ADDED, UI_MSG_CHAR_UNLOCK_SET, UI_MSG_CHAR_UNLOCKS_LOADED })
                FrameSubscribe(hdr.frameId, id);
            break;
        case FRAME_MSG_DESTROY:
            if (p) {
                // Page has a trivial destructor, so freeing the block is enough. Clearing the slot
                // keeps later messages from reaching the freed page.
                FREE(p);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (n->childId == ATTRIB_ACCOUNT_CHILD_OFFER && n->notifyId == FRAME_NOTIFY_EX) {
                // The frame is disabled before the broadcast, so it is already off when the
                // receivers run.
                FrameEnable(n->frameId, 0);
                FrameBroadcast(UI_MSG_ACCOUNT_PAGE_OFFER, nullptr, nullptr);
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            LayoutPage(hdr.frameId, { 0, 0, l->width, l->height }, false, nullptr);
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            auto * m = static_cast<FrameMsgMeasure *>(msg);
            MathVec2 used = {};
            LayoutPage(hdr.frameId, { 0, 0, m->width, m->height }, true, &used);
            *m->size = used;
            return 1;
        }
        case UI_MSG_ACCOUNT_NAME_DATA_SET:
        case UI_MSG_ACCOUNT_NAME_CHANGED:
            // The payload is the record itself and may be null, in which case FillName hides the
            // line.
            if (p)
                FillName(hdr.frameId, static_cast<const CharAcctNameData *>(msg));
            break;
        case UI_MSG_CHAR_UNLOCK_SET:
            // The payload starts with the number of the unlock that was set. Other unlocks leave
            // the notice alone, whereas a full load of unlocks always resets it.
            if (p && msg && static_cast<const uint32_t *>(msg)[0] == ATTRIB_UNLOCK_NOTICE_BIT)
                SetNotice(hdr.frameId);
            break;
        case UI_MSG_HERO_ADDED:
        case UI_MSG_CHAR_UNLOCKS_LOADED:
            if (p)
                SetNotice(hdr.frameId);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Keeps no state of its own: both children are found again by child id whenever the section is
// laid out or measured.
int32_t AttribAccountSectionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const FrameId header = FrameCreate(hdr.frameId, 0x4300, ATTRIB_SECTION_CHILD_HEADER, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_SECTION)), nullptr);
            FrameSetTextStyle(header, 8);
            const FrameId list = FrameCreate(hdr.frameId, 0x4300, ATTRIB_SECTION_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
            // Kind 2 is passed twice, as the item id and as the create parameter that
            // AttribAccountCounterProc turns back into a table index.
            CtlFrameListAddItem(list, 0, (int32_t)KIND_SHOWN, AttribAccountCounterProc, (void *)(uintptr_t)KIND_SHOWN);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            MathRect m = { 0, 0, l->width, l->height };
            // Both calls share one rectangle, so the header takes its part first and the list gets
            // what remains. Measuring below keeps the same order.
            FrameMarginsPlace(FrameGetChild(hdr.frameId, ATTRIB_SECTION_CHILD_HEADER), 0x130, &m, nullptr);
            FrameMarginsPlace(FrameGetChild(hdr.frameId, ATTRIB_SECTION_CHILD_LIST), 0x130, &m, nullptr);
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            auto * r = static_cast<FrameMsgMeasure *>(msg);
            MathRect m = { 0, 0, r->width, r->height };
            MathVec2 used = {};
            FrameMarginsPlaceMeasure(FrameGetChild(hdr.frameId, ATTRIB_SECTION_CHILD_HEADER), 0x112, &m, &used, nullptr);
            FrameMarginsPlaceMeasure(FrameGetChild(hdr.frameId, ATTRIB_SECTION_CHILD_LIST), 0x112, &m, &used, nullptr);
            *r->size = used;
            return 1;
        }
    }
    return FrameDefProc(hdr, msg, result);
}

// One row of the section's list. It fills itself from the current record at create and afterwards
// from the record that comes with each subscribed message.
int32_t AttribAccountCounterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CounterRow * r = hdr.param ? static_cast<CounterRow *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!r);
            // At create, msg points to the parameter rather than being it, hence the extra
            // dereference. The kind was packed into the pointer value and is not an address.
            const unsigned kind = msg ? (unsigned)(uintptr_t) * static_cast<void **>(msg) : KIND_NONE;
            r = new (ALLOC(sizeof(CounterRow))) CounterRow{ hdr.frameId, kind };
            *hdr.param = r;
            const FrameId stat = FrameCreate(hdr.frameId, 0x300, ATTRIB_COUNTER_CHILD_STAT, UiCtlStatProc, nullptr, nullptr);
            if (kind < ATTRIB_COUNTER_KINDS) {
                FrameSendMessage(stat, UI_CTL_STAT_MSG_SET_NAME, const_cast<wchar_t *>(TextEncode(s_counters[kind].label)), nullptr);
                const wchar_t * tip = TextEncode(s_counters[kind].tip);
                // The size is in bytes and includes the terminating null: a tip of 9 characters
                // gives 10 * sizeof(wchar_t).
                FrameSetTooltip(stat, 0, UiTipProc, tip, (unsigned)((std::wcslen(tip) + 1) * sizeof(wchar_t)));
                FrameSetTooltipPlacement(stat, 12, 3, { 0, 0 });
            }
            // Has to follow the creation of the stat child, which ShowCounter looks up by its
            // child id.
            ShowCounter(*r, CharCliGetAcctNameData());
            FrameSubscribe(hdr.frameId, UI_MSG_ACCOUNT_NAME_DATA_SET);
            FrameSubscribe(hdr.frameId, UI_MSG_ACCOUNT_COUNTERS_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (r) {
                FREE(r);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            MathRect m = { 0, 0, l->width, l->height };
            FrameMarginsPlace(FrameGetChild(hdr.frameId, ATTRIB_COUNTER_CHILD_STAT), 0x60, &m, nullptr);
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            auto * q = static_cast<FrameMsgMeasure *>(msg);
            MathRect m = { 0, 0, q->width, q->height };
            MathVec2 used = {};
            FrameMarginsPlaceMeasure(FrameGetChild(hdr.frameId, ATTRIB_COUNTER_CHILD_STAT), 0x14, &m, &used, nullptr);
            *q->size = used;
            return 1;
        }
        case UI_MSG_ACCOUNT_NAME_DATA_SET:
        case UI_MSG_ACCOUNT_COUNTERS_CHANGED:
            if (r)
                ShowCounter(*r, static_cast<const CharAcctNameData *>(msg));
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
