// The henchmen tab: every hireable henchman, each marked while it is in
// the own party.
#include "zq/ui/game/party/psmember.h"

#include "engine/controls/ctl.h"
#include "zq/char/cli/charagent.h"
#include "zq/ui/controls/uictl.h"

namespace {

uintptr_t Word (const void * msg, unsigned i) {
    return static_cast<const uintptr_t *>(msg)[i];
}

class CHenchmanList : public CPsMemberList {
public:
    void Add (uint32_t agentId) { AddRow(agentId, PtSearchHenchmanEntryProc); }
    void MarkAll () {
        ClearMarks();
        for (unsigned i = 0; const PartyHenchman * h = PartyCliGetHenchman(0, i); ++i)
            Mark(h->agentId, true);
    }

    void OnCreate (void *) override {
        CreateView();
        unsigned cursor = 0;
        while (const unsigned agent = CharCliHenchmanEnum(&cursor))
            Add(agent);
        MarkAll();
        for (uint32_t msgId : { UI_MSG_HENCHMAN_AVAILABLE, UI_MSG_HENCHMAN_UNAVAILABLE, UI_MSG_PARTY_RESET, UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HENCHMEN_CLEARED })
            FrameSubscribe(m_frameId, msgId);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * l = static_cast<CHenchmanList *>(Ptr(hdr));
        if (l->ListMessage(hdr, result))
            return true;
        switch (hdr.msgId) {
            case UI_MSG_HENCHMAN_AVAILABLE:
                if (msg) {
                    l->Add((uint32_t)Word(msg, 0));
                    if (InOwnParty((uint32_t)Word(msg, 0)))
                        l->Mark((uint32_t)Word(msg, 0), true);
                }
                return true;
            case UI_MSG_HENCHMAN_UNAVAILABLE:
                // A henchman the list does not hold leaves nothing to remove.
                if (msg && l->Item((uint32_t)Word(msg, 0)))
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
                if (msg && Word(msg, 0) == 0)
                    l->ClearMarks();
                return true;
            default:
                return false;
        }
    }
};

} // namespace

int32_t PtSearchHenchmanListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHenchmanList>(hdr, msg, result);
}
