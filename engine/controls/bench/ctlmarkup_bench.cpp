// The markup layout cost per text: the walk with a measuring run callback
// on texts of 200 to 2,000 characters, 300 units wide. Run by run.sh
// beside Pango's markup layout of the same texts.
#include "engine/controls/bench/markupgen.h"
#include "engine/controls/ctlmarkup.h"

#include "engine/frame/frdrawtest.h"
#include "engine/frame/frtext.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void RunProc (const CtlTextMl::Style & style, const MathRect & runRect, MathVec2 * pen, MathRect * bounds, unsigned * chars, const wchar_t text[], void * param) {
    const FrameId frame = *static_cast<const FrameId *>(param);
    FrameTextParams params = { FRAME_TEXT_WANT_BOUNDS | FRAME_TEXT_WANT_CHARS | FRAME_TEXT_START_POS, {}, 0, nullptr, { pen->x, pen->y } };
    FrameMeasureText(frame, text, (int32_t)*chars, &runRect.x0, 0, style.font, style.inAnchor ? style.anchorStyleFlags : style.textStyleFlags, &params);
    *chars = params.chars;
    *pen = { params.startPos[0], params.startPos[1] };
    *bounds = { params.bounds[0], params.bounds[1], params.bounds[2], params.bounds[3] };
}

class Bench : public frtest::FrameDrawTest {
public:
    void TestBody () override {}
    void Start () { SetUp(); }
    void Stop () { TearDown(); }
};

} // namespace

int main (int argc, char ** argv) {
    const double seconds = argc > 1 && !std::strcmp(argv[1], "--quick") ? 0.02 : 0.1;
    Bench bench;
    bench.Start();
    const markupgen::Texts texts = markupgen::Make(10, 200, 2000);
    const FrameId frame = FrameCreate(0, 0, 0, nullptr, nullptr, nullptr);
    const float lh = FrameGetTextHeight(frame);
    LARGE_INTEGER freq, a, b;
    QueryPerformanceFrequency(&freq);
    for (const std::wstring & text : texts.zq) {
        FrameId f = frame;
        MathRect bounds = {};
        const CtlTextMl::Style base = CtlTextMl::DefaultStyle();
        // Warm the font cache, then time enough walks for a tenth of a second
        // (a fiftieth with --quick).
        CtlTextMl::Markup(base, lh, { 0, 0, 300, 100000 }, &bounds, text.c_str(), nullptr, 0, nullptr, RunProc, &f);
        unsigned runs = 0;
        QueryPerformanceCounter(&a);
        do {
            CtlTextMl::Markup(base, lh, { 0, 0, 300, 100000 }, &bounds, text.c_str(), nullptr, 0, nullptr, RunProc, &f);
            ++runs;
            QueryPerformanceCounter(&b);
        } while ((double)(b.QuadPart - a.QuadPart) / (double)freq.QuadPart < seconds);
        const double us = (double)(b.QuadPart - a.QuadPart) * 1e6 / (double)freq.QuadPart / runs;
        printf("zq     %5u chars  %9.1f us per layout  (%.0f units high)\n", (unsigned)text.size(), us, 100000 - bounds.y0);
    }
    FrameDestroy(frame);
    bench.Stop();
    return 0;
}
