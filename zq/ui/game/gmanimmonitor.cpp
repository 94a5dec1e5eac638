// The animation monitor ("AnimMonitor"): a developer window listing the
// sequence and animation each monitored agent plays, a row per agent.
#include "zq/ui/game/gmview.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>

namespace {

// Messages drive one window that stays hidden until it has a row; the rows sit in a frame list
// inside a view, keyed by agent id. GmViewOnAnimMonitor finds or makes the window and sends it the
// record; GmAnimMonitorProc then passes the record to the agent's row or adds a row and shows the
// window. Removals arrive through the subscription made in Create, and the one that empties the
// list hides the window. Each row, run by GmAnimMonitorRowProc, fills its own four cells and
// remembers its height.
constexpr int32_t CHILD_SEPARATOR = 4;
constexpr int32_t CHILD_VIEW = 5;
constexpr unsigned COLUMNS = 4;
// Fractions of the width, shared by the labels and the row cells so that both line up: at width
// 800 the columns start at 0, 80, 360 and 500.
constexpr float COLUMN_X[COLUMNS] = { 0.0f, 0.1f, 0.45f, 0.625f };
constexpr uint32_t LABEL_COLOR = 0xff80ffff;
constexpr uint32_t CELL_COLOR = 0xffffffff;
constexpr uint32_t TEXT_STYLE_FLAGS = 8;
constexpr uint32_t TEXT_NUMBER = 4;
constexpr uint32_t MONITOR_DIALOG_STYLE = 25;
constexpr uint32_t MONITOR_CLASS_FLAGS = 0x20;
// Large enough not to limit a cell, so the measured height is what its text needs at the given
// width.
constexpr float MEASURE_HEIGHT = 100000.0f;

// Turns plain text into the coded form that the title, the labels and the name cell are given
// here.
const wchar_t * Literal (const wchar_t text[]) {
    return TextEncodeFormat(UI_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text, 0);
}

// The list is the view's page, not a child of the monitor, so it has to be asked for. The result
// is 0 while the view is missing or gives no page.
FrameId List (FrameId monitor) {
    FrameId list = 0;
    if (const FrameId view = FrameGetChild(monitor, CHILD_VIEW))
        FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE, nullptr, &list);
    return list;
}

// The agent id travels as the pointer value itself, not by address. A result of 0 means no row,
// which the callers use as the test for a known agent.
FrameId Row (FrameId list, unsigned agent) {
    FrameId row = 0;
    if (list)
        FrameSendMessage(list, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((uintptr_t)agent), &row);
    return row;
}

bool Empty (FrameId list) {
    // Starts as 1 so that a missing list counts as empty and the removal handler hides the window.
    uint32_t empty = 1;
    if (list)
        FrameSendMessage(list, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
    return empty != 0;
}

// Children 0 to 3 are the labels, then come the separator and the view; Layout finds them again by
// these ids, so the two must agree.
void Create (FrameId frame) {
    FrameSetTitle(frame, Literal(L"Animation Monitor"));
    static const wchar_t * const s_labels[COLUMNS] = { L"Agent", L"Name", L"Sequence", L"Animation" };
    for (unsigned c = 0; c < COLUMNS; ++c) {
        const FrameId label = FrameCreate(frame, 0x80300, (int32_t)c, CtlTextProc, const_cast<wchar_t *>(Literal(s_labels[c])), nullptr);
        // A label that can't be made is skipped and the rest are still built; Layout checks each
        // child before it uses it.
        if (!label)
            continue;
        CtlTextSetColor(label, LABEL_COLOR);
        FrameSendMessage(label, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)TEXT_STYLE_FLAGS), nullptr);
    }
    (void)FrameCreate(frame, 0x300, CHILD_SEPARATOR, UiCtlSeparatorProc, nullptr, nullptr);
    // Naming CtlFrameListProc as the page is what makes the view's page a frame list, the frame
    // that List gets back later.
    CtlViewFrameDef def = { 0, CtlFrameListProc, nullptr };
    if (const FrameId view = FrameCreate(frame, 0x20300, CHILD_VIEW, UiCtlViewProc, &def, nullptr))
        FrameSetMouseFlags(view, 0, 0xffffffff);
    FrameAddClass(frame, UiCtlDlgProc, MONITOR_DIALOG_STYLE);
    // The view hands it the updates (it makes the monitor on the first);
    // removals it hears itself.
    FrameSubscribe(frame, UI_MSG_ANIM_MONITOR_REMOVE);
    // The window starts hidden; adding the first row shows it.
    FrameShow(frame, 0);
}

// The labels on the top line at their columns, the separator under them
// and the rows' view over the rest.
void Layout (FrameId frame, float w, float h) {
    const FrameId first = FrameGetChild(frame, 0);
    // The first label's text height stands for the whole heading line. Without that label it is 0
    // and the rows' view moves up to the top edge.
    const float line = first ? FrameGetTextHeight(first) : 0;
    for (unsigned c = 0; c < COLUMNS; ++c) {
        if (const FrameId label = FrameGetChild(frame, (int32_t)c)) {
            MathVec2 size = {};
            FrameMeasure(&size, label, { w, line });
            // Heights count up from the bottom edge: with h 400 and a line of 16 the labels sit at
            // 384.
            FrameSetRect(label, { COLUMN_X[c] * w, h - line }, size);
        }
    }
    // What is left of the window. The heading line comes off first, then the separator's height,
    // and the view takes the rest, so the order of these steps sets the stacking.
    MathRect area = { 0, 0, w, h };
    FrameMarginsConsume(line, FRAME_MARGINS_TOP, &area);
    if (const FrameId separator = FrameGetChild(frame, CHILD_SEPARATOR))
        FrameMarginsPlace(separator, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &area, nullptr);
    if (const FrameId view = FrameGetChild(frame, CHILD_VIEW))
        FrameSetRect(view, { area.x0, area.y0 }, { area.x1 - area.x0, area.y1 - area.y0 });
}

// A row: the agent's id, its name, sequence and animation, each cell at
// its column; the row never gets lower than it ever was.
struct RowState {
    // Starts at 0 and is only ever raised, by the measure message; the row reports this and not
    // the height of its present text.
    float tallest;
};
constexpr float CELL_WIDTH[COLUMNS] = { 0.085f, 0.335f, 0.16f, 0.0f };

// At w 1000 the columns get 85, 335, 160 and 390; the last subtracts 0.61, the point where the
// sequence cell ends (0.45 + 0.16).
float CellWidth (unsigned c, float w) {
    return c == COLUMNS - 1 ? w - 0.61f * w : CELL_WIDTH[c] * w;
}

// Serves both a new row and an update. It rewrites every cell, and a null string blanks its cell,
// so nothing of the agent's previous record stays on screen.
void SetCells (FrameId row, const UiMsgAnimMonitor & record) {
    if (const FrameId id = FrameGetChild(row, 0))
        CtlTextSetCodedText(id, TextEncodeFormat(TEXT_NUMBER, TEXT_PARAM_NUMBER_FIRST, record.agentId, 0));
    // The name is already coded text, so it must be non-empty and pass TextValidateCoded before
    // the markup control gets it; otherwise the cell is given an encoded empty text.
    if (const FrameId name = FrameGetChild(row, 1))
        FrameSendMessage(name, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t *>(record.codedName && record.codedName[0] && TextValidateCoded(record.codedName) ? record.codedName : Literal(L"")), nullptr);
    if (const FrameId sequence = FrameGetChild(row, 2))
        CtlTextSetText(sequence, record.sequence ? record.sequence : L"");
    if (const FrameId animation = FrameGetChild(row, 3))
        CtlTextSetText(animation, record.animation ? record.animation : L"");
}

} // namespace

// The slot behind hdr.param holds the row's state from create to destroy. Updates and layout work
// on the child cells alone and don't need it; measuring does, and checks for it.
int32_t GmAnimMonitorRowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    RowState * s = hdr.param ? static_cast<RowState *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            if (!hdr.param)
                break;
            s = new RowState{};
            *hdr.param = s;
            for (unsigned c = 0; c < COLUMNS; ++c) {
                // Only the name cell is a markup control, because its text comes coded from the
                // record. That is also why its colour goes through a different message below.
                const FrameId cell = FrameCreate(hdr.frameId, 0x300, (int32_t)c, c == 1 ? CtlTextMlProc : CtlTextProc, nullptr, nullptr);
                if (!cell)
                    continue;
                FrameSetMouseFlags(cell, 0, 0xffffffff);
                if (c == 1) {
                    const uint32_t white = CELL_COLOR;
                    FrameSendMessage(cell, CTL_TEXTML_MSG_SET_TEXT_COLOR, const_cast<uint32_t *>(&white), nullptr);
                } else {
                    CtlTextSetColor(cell, CELL_COLOR);
                    FrameSendMessage(cell, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)TEXT_STYLE_FLAGS), nullptr);
                }
            }
            // At creation msg points to the create parameter, which is the record handed to
            // CtlFrameListAddItem, hence the extra dereference. In the update message msg is the
            // record itself.
            const UiMsgAnimMonitor * record = msg ? static_cast<const UiMsgAnimMonitor *>(*static_cast<void **>(msg)) : nullptr;
            if (record)
                SetCells(hdr.frameId, *record);
            break;
        }
        case FRAME_MSG_DESTROY:
            delete s;
            // Clearing the slot keeps a later message from finding the deleted state.
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        case UI_MSG_ANIM_MONITOR_UPDATE:
            if (msg)
                SetCells(hdr.frameId, *static_cast<const UiMsgAnimMonitor *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg)) {
                for (unsigned c = 0; c < COLUMNS; ++c)
                    if (const FrameId cell = FrameGetChild(hdr.frameId, (int32_t)c))
                        FrameSetRect(cell, { COLUMN_X[c] * layout->width, 0 }, { std::max(0.0f, CellWidth(c, layout->width)), layout->height });
            }
            return 0;
        case FRAME_MSG_MEASURE:
            if (const FrameMsgMeasure * measure = static_cast<const FrameMsgMeasure *>(msg); measure && s) {
                float tallest = 0;
                for (unsigned c = 0; c < COLUMNS; ++c) {
                    if (const FrameId cell = FrameGetChild(hdr.frameId, (int32_t)c)) {
                        MathVec2 size = {};
                        // Measured at the width the layout will give the cell, so that wrapped
                        // text gets the height it really needs.
                        FrameMeasure(&size, cell, { std::max(0.0f, CellWidth(c, measure->width)), MEASURE_HEIGHT });
                        tallest = std::max(tallest, size.y);
                    }
                }
                // If the cells need 16, then 32, then 16 again, the row reports 16, 32 and 32.
                s->tallest = std::max(s->tallest, tallest);
                if (measure->size)
                    *measure->size = { measure->width, s->tallest };
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmAnimMonitorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (FrameClassQuery * query = static_cast<FrameClassQuery *>(msg))
                *query->baseFlags = MONITOR_CLASS_FLAGS;
            break;
        case FRAME_MSG_CREATE:
            Create(hdr.frameId);
            break;
        case FRAME_MSG_CLOSE_QUERY:
            // Closing hides the window; it lives with the view.
            FrameShow(hdr.frameId, 0);
            // The 1 vetoes the close, and returning here keeps the default handling out, so the
            // rows survive and go on being updated while hidden.
            if (result)
                *static_cast<uint32_t *>(result) = 1;
            return 0;
        case UI_MSG_ANIM_MONITOR_UPDATE: {
            const UiMsgAnimMonitor * record = static_cast<const UiMsgAnimMonitor *>(msg);
            const FrameId list = List(hdr.frameId);
            if (!record || !list)
                return 0;
            // A known agent's row is updated in place without showing the window, so one the user
            // has closed stays closed until an agent without a row turns up.
            if (const FrameId row = Row(list, record->agentId)) {
                FrameSendMessage(row, UI_MSG_ANIM_MONITOR_UPDATE, msg, nullptr);
                return 0;
            }
            (void)CtlFrameListAddItem(list, 0x300, (int32_t)record->agentId, GmAnimMonitorRowProc, msg);
            FrameShow(hdr.frameId, 1);
            return 0;
        }
        case UI_MSG_ANIM_MONITOR_REMOVE: {
            const FrameId list = List(hdr.frameId);
            if (!msg || !list)
                return 0;
            // The removal message carries a pointer to the bare agent id, not a record.
            const unsigned agent = *static_cast<const uint32_t *>(msg);
            if (Row(list, agent))
                FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, reinterpret_cast<void *>((uintptr_t)agent), nullptr);
            // Visibility follows the list after every removal, even for an agent that had no row:
            // shown while rows remain, hidden once none do.
            FrameShow(hdr.frameId, !Empty(list));
            return 0;
        }
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                Layout(hdr.frameId, layout->width, layout->height);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Returns the monitor's frame, or 0 if it could not be made, in which case the record is dropped.
FrameId GmViewOnAnimMonitor (FrameId view, const UiMsgAnimMonitor & record) {
    // Child 0 is the monitor once made; a title label may hold the id too.
    FrameId monitor = 0;
    // The child id alone doesn't identify the monitor, so the class is tested as well and the walk
    // goes on past other children with that id.
    for (FrameId f = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); f && !monitor; f = FrameGetRelative(view, FRAME_REL_NEXT_CHILD, f))
        if (FrameGetChildId(f) == GM_VIEW_CHILD_ANIM_MONITOR && FrameHasClass(f, GmAnimMonitorProc))
            monitor = f;
    if (!monitor) {
        monitor = FrameCreate(view, 0x20, GM_VIEW_CHILD_ANIM_MONITOR, GmAnimMonitorProc, nullptr, L"AnimMonitor");
        if (!monitor)
            return 0;
        // Applied only when the monitor has just been made, not on each update.
        FrameApplyForm(view, L"GmView");
    }
    FrameSendMessage(monitor, UI_MSG_ANIM_MONITOR_UPDATE, const_cast<UiMsgAnimMonitor *>(&record), nullptr);
    return monitor;
}
