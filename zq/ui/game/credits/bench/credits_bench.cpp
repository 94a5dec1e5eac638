// Chapter 3's credits roll (85 categories, twelve names each in two
// columns): the layout of the whole list, a rolling frame and its
// allocations. Not a test: run it by hand; creditsimgui.sh runs the native
// reference on the same names.
#include "zq/ui/game/credits/credits.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "zq/ui/game/bench/benchalloc.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Times the layout of a full chapter over ten fresh windows, then the average frame and its
// allocations on the last of them. Each round fills the categories by sending them made-up decoded
// text, so the names do not depend on the text tables. Creation and filling stay outside the
// layout clock, and warm-up passes stay outside the frame figures.
double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

constexpr unsigned NAMES = 12;

class CreditsBench : public uitest::RootInterface {
protected:
    CreditsBench() { m_noFrameLimit = true; }
};

TEST_F(CreditsBench, ChapterThreeRolls) {
    constexpr unsigned ROUNDS = 10, FRAMES = 200;
    double layout = 0;
    FrameId w = 0;
    for (unsigned round = 0; round < ROUNDS; ++round) {
        In([&] {
            // The window of the last round is kept, since the rolling frames are measured on it.
            if (w)
                FrameDestroy(w);
            w = FrameCreate(UiGetRootFrame(), 0, 46, CreditsProc, nullptr, nullptr);
            FrameSetPos(w, { 0, 0 });
            FrameSetSize(w, { 800, 600 });
            // The chapter number is carried in the pointer value itself.
            FrameSendMessage(w, CREDITS_MSG_SHOW, reinterpret_cast<void *>((uintptr_t)3), nullptr);
            const FrameId list = FrameGetChild(w, CREDITS_CHILD_LIST);
            unsigned category = 0;
            for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c), ++category) {
                std::wstring names;
                // Numbers run on across categories: category 2 holds Name 24 to Name 35. The
                // semicolon is the separator that the category splits on.
                for (unsigned n = 0; n < NAMES; ++n)
                    names += (n ? L";" : L"") + std::wstring(L"Name ") + std::to_wstring(category * NAMES + n);
                FrameMsgDecodedText m = { (uint32_t)CREDITS_NAMES_TWO_FIRST, names.c_str() };
                IFrameLookup(c)->msg.Send(FRAME_MSG_DECODED_TEXT, &m, nullptr);
            }
            const Clock::time_point start = Clock::now();
            // Filling the categories has already updated their layout, so the window is
            // invalidated again to give the timed pass work to do.
            FrameInvalidateLayout(w);
            IFrameLayoutPass();
            layout += Ms(Clock::now() - start);
        });
    }
    // Ten passes settle the new window before the counter and the clock are read.
    for (unsigned i = 0; i < 10; ++i)
        Pass(16);
    const unsigned before = s_allocations.load();
    const Clock::time_point start = Clock::now();
    for (unsigned i = 0; i < FRAMES; ++i)
        Pass(16);
    const double frame = Ms(Clock::now() - start) / FRAMES;
    // Layout is averaged over the rounds and the rest over FRAMES. The 85 is part of the text and
    // not counted from the loop above.
    std::printf("credits chapter 3 (85 categories, %u names each): layout %.3f ms, frame %.3f ms, %.1f allocations a frame\n", NAMES, layout / ROUNDS, frame, (double)(s_allocations.load() - before) / FRAMES);
    In([&] { FrameDestroy(w); });
}

} // namespace
