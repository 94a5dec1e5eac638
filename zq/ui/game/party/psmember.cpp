// The rows and view the party search window's member tabs share.
#include "zq/ui/game/party/psmember.h"

#include "base/rtl/err.h"
#include "engine/controls/ctl.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Keeps a tab's member rows in a frame list that is the page of one scrolling view, with the
// member id as the row code and 0 meaning none. CreateView has to run first, since List finds the
// frame list afresh through that view on each call. Selection and activation notifications come
// back up through the view and are passed to the parent in the tab's own codes.
constexpr int32_t CHILD_VIEW = 0;

} // namespace

FrameId CPsMemberList::List() const {
    return CtlViewGetPage(FrameGetChild(m_frameId, CHILD_VIEW));
}

FrameId CPsMemberList::Item(uint32_t id) const {
    return id ? CtlFrameListGetItemFrameId(List(), (int32_t)id) : 0;
}

void CPsMemberList::AddRow(uint32_t id, FrameProc proc) {
    // A second add of the same id leaves the first row as it is.
    if (id && !Item(id))
        CtlFrameListAddItem(List(), 0, (int32_t)id, proc, PsWord(id));
}

void CPsMemberList::Mark(uint32_t id, bool in) {
    if (const FrameId item = Item(id))
        FrameSendMessage(item, PS_MEMBER_MSG_IN_PARTY, PsWord(in), nullptr);
}

void CPsMemberList::ClearMarks() {
    FrameId item = 0;
    int32_t code = 0;
    CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
    while (item) {
        FrameSendMessage(item, PS_MEMBER_MSG_IN_PARTY, nullptr, nullptr);
        // The call below writes the next code into the variable that held its starting point, so
        // the start is copied out first.
        const int32_t current = code;
        CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, current, &item, &code);
    }
}

void CPsMemberList::CreateView() {
    CtlViewFrameDef page = { 0x1c000, CtlFrameListSelectProc, nullptr };
    const FrameId view = FrameCreate(m_frameId, 0x20000, CHILD_VIEW, UiCtlViewProc, &page, nullptr);
    FrameAddClass(view, UiCtlBackgroundProc, 0);
}

bool CPsMemberList::ListMessage(const FrameMsgHdr & hdr, void * result) {
    switch (hdr.msgId) {
        case PS_LIST_MSG_GET_SELECTION: {
            ASSERT(result);
            int32_t code = 0;
            *static_cast<uint32_t *>(result) = CtlFrameListGetSelection(List(), &code) ? (uint32_t)code : 0;
            return true;
        }
        // The message counts as answered though nothing is done, and result is left unwritten.
        case PS_LIST_MSG_OWN_SIZE:
            return true;
        default:
            return false;
    }
}

void CPsMemberList::OnChildNotify(const FrameNotify & n) {
    if (n.childId != CHILD_VIEW)
        return;
    if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED)
        FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_SELECTED, 0, nullptr);
    else if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED)
        FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_SELECTED, n.value, nullptr);
    else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value && reinterpret_cast<const FrameNotify *>((uintptr_t)n.value)->notifyId == PS_ENTRY_NOTIFY_ACTIVATE)
        FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_ACTIVATED, 0, nullptr);
}

void CPsMemberList::OnLayout(const FrameMsgLayout & layout) {
    FrameSetRect(FrameGetChild(m_frameId, CHILD_VIEW), { 0, 0 }, { layout.width, layout.height });
}

void CPsMemberList::OnMeasure(const FrameMsgMeasure & measure) {
    if (measure.size)
        FrameMeasure(measure.size, FrameGetChild(m_frameId, CHILD_VIEW), { measure.width, measure.height });
}
