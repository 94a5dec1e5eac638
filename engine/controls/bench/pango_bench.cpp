// Pango's markup layout of the benchmark's texts, 300 pixels wide:
// native, built by run.sh against the system's Pango.
#include "markupgen.h"

#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>

// Times Pango on the ten generated texts, one printed line each: a fresh layout is built, measured
// and released repeatedly until a tenth of a second has passed, and the mean is reported.
int main () {
    const markupgen::Texts texts = markupgen::Make(10, 200, 2000);
    PangoFontMap * map = pango_cairo_font_map_get_default();
    PangoContext * context = pango_font_map_create_context(map);
    PangoFontDescription * font = pango_font_description_from_string("Sans 10");
    for (size_t i = 0; i < texts.pango.size(); ++i) {
        const std::string & text = texts.pango[i];
        auto layoutOnce = [&] {
            PangoLayout * layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_width(layout, 300 * PANGO_SCALE);
            pango_layout_set_markup(layout, text.c_str(), (int)text.size());
            int w = 0, h = 0;
            // Pango lays out lazily, so asking for the size is what makes the timed work happen.
            pango_layout_get_pixel_size(layout, &w, &h);
            g_object_unref(layout);
            return h;
        };
        // Untimed first pass, so that font loading does not count.
        layoutOnce();
        unsigned runs = 0;
        int h = 0;
        const auto start = std::chrono::steady_clock::now();
        double seconds = 0;
        do {
            h = layoutOnce();
            ++runs;
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (seconds < 0.1);
        // The length is that of the zq text, tags included, so rows pair up with the other
        // benchmark's.
        printf("pango  %5u chars  %9.1f us per layout  (%d pixels high)\n", (unsigned)texts.zq[i].size(), seconds * 1e6 / runs, h);
    }
    pango_font_description_free(font);
    // The default font map belongs to Pango and is not released here.
    g_object_unref(context);
    return 0;
}
