// The sex page: two cards, one per sex.
#include "zq/ui/game/charcreate/crcards.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/err.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/uicardselect.h"

namespace {

struct SexCard {
    uint32_t picture;
    uint32_t caption;
};
const SexCard s_sexCards[CR_SEXES] = {
    { 0x28273, 421 },
    { 0x28271, 420 },
};

class CrSexPage : public UiCtlInstance {
public:
    CrContext * m_context = nullptr;

    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId != CR_MSG_PROFESSION_CHANGED)
            return false;
        static_cast<CrSexPage *>(UiCtlInstance::Ptr(hdr))->UpdateModels();
        return true;
    }

    void OnCreate (void * createParam) override {
        ASSERT(createParam);
        m_context = static_cast<CrContext *>(createParam);
        const UiCardSelectParams params = { 0.4f, 0.4f * 512 / 256, -0.2f, 0, 1.0f, 4 };
        const FrameId carousel = CrCardsCreate(m_frameId, params);
        const float rect[4] = { 0, 0, 1, 1 };
        for (uint32_t sex = 0; sex < CR_SEXES; ++sex)
            CrCardsAdd(carousel, sex, s_sexCards[sex].picture, 0, 0x1c0, rect, 0, s_sexCards[sex].caption);
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)m_context->GetSex()), nullptr);
        UpdateModels();
        FrameSubscribe(m_frameId, CR_MSG_PROFESSION_CHANGED);
    }

    // Both cards stay offered whatever the profession.
    void UpdateModels () {
        for (uint32_t sex = 0; sex < CR_SEXES; ++sex)
            FrameSendMessage(FrameGetChild(m_frameId, 0), UI_CARDSELECT_MSG_ENABLE, reinterpret_cast<void *>((uintptr_t)sex), nullptr);
    }

    void OnChildNotify (const FrameNotify & n) override {
        const UiCardSelectNote * picked = CrCardsPicked(n);
        if (!picked)
            return;
        const UiCardSelectNote & note = *picked;
        if (note.index >= CR_SEXES)
            return;
        m_context->SetSex(note.index);
        if (note.value)
            FrameNotifyParent(m_frameId, CR_NOTIFY_NEXT, 0, nullptr);
    }

    void OnShow (bool shown) override { CrCardsShown(m_frameId, shown); }
};

} // namespace

int32_t CrSexProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CrSexPage>(hdr, msg, result);
}
