// The henchmen tab: every hireable henchman, each marked while it is in
// the own party.
#include "zq/ui/game/party/pslocal.h"

#include "base/rtl/err.h"
#include "engine/controls/ctl.h"
#include "zq/char/cli/charagent.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

namespace {

constexpr int32_t CHILD_VIEW = 0;

uintptr_t Word (const void * msg, unsigned i) {
    return static_cast<const uintptr_t *>(msg)[i];
}

class CHenchmanList : public UiCtlInstance {
public:
    FrameId List () const { return CtlViewGetPage(FrameGetChild(m_frameId, CHILD_VIEW)); }

    void Add (uint32_t agentId) {
        if (agentId && !CtlFrameListGetItemFrameId(List(), (int32_t)agentId))
            CtlFrameListAddItem(List(), 0, (int32_t)agentId, PtSearchHenchmanEntryProc, PsWord(agentId));
    }
    void Mark (uint32_t agentId, bool in) {
        if (const FrameId item = agentId ? CtlFrameListGetItemFrameId(List(), (int32_t)agentId) : 0)
            FrameSendMessage(item, PS_MEMBER_MSG_IN_PARTY, PsWord(in), nullptr);
    }
    void MarkAll () {
        FrameId item = 0;
        int32_t code = 0;
        CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
        while (item) {
            FrameSendMessage(item, PS_MEMBER_MSG_IN_PARTY, nullptr, nullptr);
            const int32_t current = code;
            CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, current, &item, &code);
        }
        for (unsigned i = 0; const PartyHenchman * h = PartyCliGetHenchman(0, i); ++i)
            Mark(h->agentId, true);
    }

    void OnCreate (void *) override {
        CtlViewFrameDef page = { 0x1c000, CtlFrameListSelectProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0x20000, CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        FrameAddClass(view, UiCtlBackgroundProc, 0);
        unsigned cursor = 0;
        while (const unsigned agent = CharCliHenchmanEnum(&cursor))
            Add(agent);
        MarkAll();
        for (uint32_t msgId : { UI_MSG_HENCHMAN_AVAILABLE, UI_MSG_HENCHMAN_UNAVAILABLE, UI_MSG_PARTY_RESET, UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HENCHMEN_CLEARED })
            FrameSubscribe(m_frameId, msgId);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * l = static_cast<CHenchmanList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PS_LIST_MSG_GET_SELECTION: {
                ASSERT(result);
                int32_t code = 0;
                *static_cast<uint32_t *>(result) = CtlFrameListGetSelection(l->List(), &code) ? (uint32_t)code : 0;
                return true;
            }
            case PS_LIST_MSG_OWN_SIZE:
                return true;
            case UI_MSG_HENCHMAN_AVAILABLE:
                if (msg) {
                    l->Add((uint32_t)Word(msg, 0));
                    if (InOwnParty((uint32_t)Word(msg, 0)))
                        l->Mark((uint32_t)Word(msg, 0), true);
                }
                return true;
            case UI_MSG_HENCHMAN_UNAVAILABLE:
                // A henchman the list does not hold leaves nothing to remove.
                if (msg && Word(msg, 0) && CtlFrameListGetItemFrameId(l->List(), (int32_t)Word(msg, 0)))
                    FrameSendMessage(l->List(), CTL_FRAMELIST_MSG_REMOVE_ITEM, PsWord(Word(msg, 0)), nullptr);
                return true;
            case UI_MSG_PARTY_RESET:
                l->MarkAll();
                return true;
            case UI_MSG_PARTY_HENCHMAN_ADDED:
                if (msg && Word(msg, 0) == 0 && Word(msg, 1))
                    l->Mark(reinterpret_cast<const PartyHenchman *>(Word(msg, 1))->agentId, true);
                return true;
            case UI_MSG_PARTY_HENCHMAN_REMOVED:
                if (msg && Word(msg, 0) == 0)
                    l->Mark((uint32_t)Word(msg, 1), false);
                return true;
            case UI_MSG_PARTY_HENCHMEN_CLEARED:
                if (msg && Word(msg, 0) == 0) {
                    FrameId item = 0;
                    int32_t code = 0;
                    CtlFrameListGetItem(l->List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
                    while (item) {
                        FrameSendMessage(item, PS_MEMBER_MSG_IN_PARTY, nullptr, nullptr);
                        const int32_t current = code;
                        CtlFrameListGetItem(l->List(), CTL_FRAMELIST_REL_AFTER, current, &item, &code);
                    }
                }
                return true;
            default:
                return false;
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != CHILD_VIEW)
            return;
        if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED)
            FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_SELECTED, 0, nullptr);
        else if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED)
            FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_SELECTED, n.value, nullptr);
        else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value && reinterpret_cast<const FrameNotify *>((uintptr_t)n.value)->notifyId == PS_ENTRY_NOTIFY_ACTIVATE)
            FrameNotifyParent(m_frameId, PS_LIST_NOTIFY_ACTIVATED, 0, nullptr);
    }

    void OnLayout (const FrameMsgLayout & layout) override { FrameSetRect(FrameGetChild(m_frameId, CHILD_VIEW), { 0, 0 }, { layout.width, layout.height }); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            FrameMeasure(measure.size, FrameGetChild(m_frameId, CHILD_VIEW), { measure.width, measure.height });
    }
};

} // namespace

int32_t PtSearchHenchmanListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHenchmanList>(hdr, msg, result);
}
