// The chapter page: a carousel of the three chapters.
#include "zq/ui/game/charcreate/crcards.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/uicardselect.h"

#include <iterator>

namespace {

struct ChapterCard {
    uint32_t texture;
    uint32_t caption;
};
// Row i is card i and chapter i + 1, so the order here decides which chapter a pick sets.
const ChapterCard s_chapterTexture[CR_CHAPTERS] = {
    { 0x2824D, 41845 },
    { 0x2824F, 41846 },
    { 0x32290, 41847 },
};

// Cards count from 0 and the context's chapters from 1: OnCreate and OnChildNotify convert between
// them.
class CChapterPage : public UiCtlInstance {
public:
    CrContext * m_context = nullptr;

    void OnCreate (void * createParam) override {
        ASSERT(createParam);
        m_context = static_cast<CrContext *>(createParam);
        const UiCardSelectParams params = { 0.5f, 0.5f, 0, 0.5f, 1.0f, 5 };
        const FrameId carousel = CrCardsCreate(m_frameId, params);
        const float rect[4] = { 0, 0, 1, 1 };
        for (uint32_t i = 0; i < std::size(s_chapterTexture); ++i)
            CrCardsAdd(carousel, i, s_chapterTexture[i].texture, 0x40, 0x100, rect, 0, s_chapterTexture[i].caption);
        // The index itself travels in the pointer. Card CR_CHAPTERS - 1 is chapter CR_CHAPTERS,
        // which the next line sets directly so that context and carousel start out agreeing.
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)(CR_CHAPTERS - 1)), nullptr);
        m_context->SetChapter(CR_CHAPTERS);
    }

    void OnChildNotify (const FrameNotify & n) override {
        const UiCardSelectNote * picked = CrCardsPicked(n);
        if (!picked)
            return;
        const UiCardSelectNote & note = *picked;
        // Checked here because SetChapter asserts its range: index 3 would ask for a fourth
        // chapter.
        if (note.index >= CR_CHAPTERS) {
            LogMsg(1, "Creation: no chapter card %u", note.index);
            return;
        }
        // The chapter is set before the parent hears CR_NOTIFY_NEXT, so the step forward already
        // finds the new choice. A zero note.value changes the chapter and stays on the page.
        m_context->SetChapter(note.index + 1);
        if (note.value)
            FrameNotifyParent(m_frameId, CR_NOTIFY_NEXT, 0, nullptr);
    }

    void OnShow (bool shown) override { CrCardsShown(m_frameId, shown); }
};

} // namespace

int32_t CrChapterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CChapterPage>(hdr, msg, result);
}
