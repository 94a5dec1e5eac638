// Makes the built-in font: draws the project's own sans-serif stroke face
// for the codes 33 to 126 in an 18 x 21 cell, encodes each glyph as a
// type-1 stream and writes engine/gr/fnt/fntfont.cpp.
//
//   ZQ_BUILD=build bash -c 'source tools/wineenv.sh; wine build/bin/fntmkfont.exe engine/gr/fnt/fntfont.cpp' && tools/format.sh
//
// Each glyph is a few polylines on a design grid: x from 0, y 0 at the
// capital height and 6 on the base line, 2 the x-height, -0.5 ascenders,
// 8 descenders. A polyline of one point is a dot. The strokes are drawn
// 1.7 texels wide with 4 x 4 samples a texel, and each texel is rounded
// to the nearest grey level a stream can hold.
#include "engine/gr/fnt/tools/fntenc.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char * const s_glyphs[94] = {
    /* ! */ "1 0 1 4.2|1 5.8",
    /* " */ "0.5 0 0.5 1.5|2 0 2 1.5",
    /* # */ "1.5 0.5 1 5.5|3.5 0.5 3 5.5|0 2 4.5 2|0 4 4.5 4",
    /* $ */ "4 1 3 0 1 0 0 1 0 2 1 3 3 3 4 4 4 5 3 6 1 6 0 5|2 -0.7 2 6.7",
    /* % */ "4 0 0 6|0.8 0 1.4 0.6 0.8 1.2 0.2 0.6 0.8 0|3.2 4.8 3.8 5.4 3.2 6 2.6 5.4 3.2 4.8",
    /* & */ "4 6 0.8 2 0.8 1 1.5 0 2.5 0 3 0.8 3 1.5 0 4 0 5 1 6 2.2 6 4 3.5",
    /* ' */ "0.5 0 0.5 1.5",
    /* ( */ "2 -0.5 1 0.8 0.6 3 1 5.2 2 6.5",
    /* ) */ "0 -0.5 1 0.8 1.4 3 1 5.2 0 6.5",
    /* * */ "2 0.5 2 3|0.8 1 3.2 2.5|3.2 1 0.8 2.5",
    /* + */ "2 1.5 2 5.5|0 3.5 4 3.5",
    /* , */ "1 5.6 1 6.3 0.4 7.3",
    /* - */ "0 3.5 3 3.5",
    /* . */ "1 5.8",
    /* / */ "3.5 -0.3 0 6.3",
    /* 0 */ "1 0 3 0 4 1 4 5 3 6 1 6 0 5 0 1 1 0",
    /* 1 */ "0.8 1 2 0 2 6|0.8 6 3.2 6",
    /* 2 */ "0 1 1 0 3 0 4 1 4 2 0 6 4 6",
    /* 3 */ "0 1 1 0 3 0 4 1 4 2 3 3 1.5 3|3 3 4 4 4 5 3 6 1 6 0 5",
    /* 4 */ "3 6 3 0 0 4 4 4",
    /* 5 */ "4 0 0 0 0 2.7 3 2.7 4 3.7 4 5 3 6 1 6 0 5",
    /* 6 */ "3.5 0 1.5 0 0 1.5 0 5 1 6 3 6 4 5 4 4 3 3 0 3",
    /* 7 */ "0 0 4 0 1.5 6",
    /* 8 */ "1 0 3 0 4 1 4 2 3 3 1 3 0 4 0 5 1 6 3 6 4 5 4 4 3 3|1 3 0 2 0 1 1 0",
    /* 9 */ "0.5 6 2.5 6 4 4.5 4 1 3 0 1 0 0 1 0 2 1 3 4 3",
    /* : */ "1 2.3|1 5.8",
    /* ; */ "1 2.3|1 5.6 1 6.3 0.4 7.3",
    /* < */ "4 1 0 3.5 4 6",
    /* = */ "0 2.5 4 2.5|0 4.5 4 4.5",
    /* > */ "0 1 4 3.5 0 6",
    /* ? */ "0 1 1 0 3 0 4 1 4 2 2 3.2 2 4.2|2 5.8",
    /* @ */ "3.5 4 3.5 2 2 2 1.3 3 1.5 4 2.6 4.3 3.5 4 4.5 3.8 4.8 2.5 4.8 1 3.8 0 1 0 0 1 0 5 1 6 4 6",
    /* A */ "0 6 2 0 4 6|0.7 4 3.3 4",
    /* B */ "0 0 0 6 3 6 4 5 4 4 3 3 0 3|0 0 3 0 3.8 0.8 3.8 2.2 3 3",
    /* C */ "4 1 3 0 1 0 0 1 0 5 1 6 3 6 4 5",
    /* D */ "0 0 0 6 2.5 6 4 4.5 4 1.5 2.5 0 0 0",
    /* E */ "4 0 0 0 0 6 4 6|0 3 3 3",
    /* F */ "4 0 0 0 0 6|0 3 3 3",
    /* G */ "4 1 3 0 1 0 0 1 0 5 1 6 3 6 4 5 4 3.5 2.2 3.5",
    /* H */ "0 0 0 6|4 0 4 6|0 3 4 3",
    /* I */ "1 0 3 0|2 0 2 6|1 6 3 6",
    /* J */ "4 0 4 5 3 6 1 6 0 5",
    /* K */ "0 0 0 6|4 0 0 4|1.3 3 4 6",
    /* L */ "0 0 0 6 4 6",
    /* M */ "0 6 0 0 2.5 4 5 0 5 6",
    /* N */ "0 6 0 0 4 6 4 0",
    /* O */ "1 0 3 0 4 1 4 5 3 6 1 6 0 5 0 1 1 0",
    /* P */ "0 6 0 0 3 0 4 1 4 2.5 3 3.5 0 3.5",
    /* Q */ "1 0 3 0 4 1 4 5 3 6 1 6 0 5 0 1 1 0|2.5 4.5 4.3 6.5",
    /* R */ "0 6 0 0 3 0 4 1 4 2.5 3 3.5 0 3.5|2 3.5 4 6",
    /* S */ "4 1 3 0 1 0 0 1 0 2 1 3 3 3 4 4 4 5 3 6 1 6 0 5",
    /* T */ "0 0 4 0|2 0 2 6",
    /* U */ "0 0 0 5 1 6 3 6 4 5 4 0",
    /* V */ "0 0 2 6 4 0",
    /* W */ "0 0 1.2 6 2.5 2 3.8 6 5 0",
    /* X */ "0 0 4 6|4 0 0 6",
    /* Y */ "0 0 2 3 4 0|2 3 2 6",
    /* Z */ "0 0 4 0 0 6 4 6",
    /* [ */ "2 -0.5 0.8 -0.5 0.8 6.5 2 6.5",
    /* \ */ "0 -0.3 3.5 6.3",
    /* ] */ "0 -0.5 1.2 -0.5 1.2 6.5 0 6.5",
    /* ^ */ "0 2 2 0 4 2",
    /* _ */ "0 7.5 4.5 7.5",
    /* ` */ "0 0 1 1",
    /* a */ "0.5 2 3 2 3.5 2.5 3.5 6|3.5 3.8 1 3.8 0 4.6 0 5.3 0.8 6 2.5 6 3.5 5.2",
    /* b */ "0 -0.5 0 6|0 3 1 2 2.5 2 3.5 3 3.5 5 2.5 6 1 6 0 5",
    /* c */ "3.5 2.5 3 2 1 2 0 3 0 5 1 6 3 6 3.5 5.5",
    /* d */ "3.5 -0.5 3.5 6|3.5 3 2.5 2 1 2 0 3 0 5 1 6 2.5 6 3.5 5",
    /* e */ "0 4 3.5 4 3.5 3 2.5 2 1 2 0 3 0 5 1 6 3 6 3.5 5.5",
    /* f */ "3 -0.5 2 -0.5 1 0.5 1 6|0 2 2.8 2",
    /* g */ "3.5 2 3.5 7 2.5 8 0.5 8|3.5 3 2.5 2 1 2 0 3 0 4.5 1 5.5 2.5 5.5 3.5 4.5",
    /* h */ "0 -0.5 0 6|0 3 1 2 2.5 2 3.5 3 3.5 6",
    /* i */ "1 2 1 6|1 0.3",
    /* j */ "2 2 2 7 1 8 0 8|2 0.3",
    /* k */ "0 -0.5 0 6|3.3 2 0 4.5|1.2 3.6 3.5 6",
    /* l */ "1 -0.5 1 5.2 1.8 6",
    /* m */ "0 2 0 6|0 3 0.8 2 1.6 2 2.4 3 2.4 6|2.4 3 3.2 2 4 2 4.8 3 4.8 6",
    /* n */ "0 2 0 6|0 3 1 2 2.5 2 3.5 3 3.5 6",
    /* o */ "1 2 2.5 2 3.5 3 3.5 5 2.5 6 1 6 0 5 0 3 1 2",
    /* p */ "0 2 0 8|0 3 1 2 2.5 2 3.5 3 3.5 5 2.5 6 1 6 0 5",
    /* q */ "3.5 2 3.5 8|3.5 3 2.5 2 1 2 0 3 0 5 1 6 2.5 6 3.5 5",
    /* r */ "0 2 0 6|0 3.3 1.3 2 3 2",
    /* s */ "3.3 2.5 2.8 2 0.8 2 0.2 2.6 0.2 3.4 0.8 4 2.7 4 3.3 4.6 3.3 5.4 2.7 6 0.7 6 0.2 5.5",
    /* t */ "1 0.5 1 5.2 1.8 6 3 6|0 2 2.8 2",
    /* u */ "0 2 0 5 1 6 2.5 6 3.5 5|3.5 2 3.5 6",
    /* v */ "0 2 1.75 6 3.5 2",
    /* w */ "0 2 1.2 6 2.4 3 3.6 6 4.8 2",
    /* x */ "0 2 3.5 6|3.5 2 0 6",
    /* y */ "0 2 1.8 6|3.5 2 1.5 7 0.8 8 0 8",
    /* z */ "0 2 3.5 2 0 6 3.5 6",
    /* { */ "2.5 -0.5 1.8 -0.5 1.2 0.1 1.2 2.4 0.4 3 1.2 3.6 1.2 5.9 1.8 6.5 2.5 6.5",
    /* | */ "1 -0.5 1 7.5",
    /* } */ "0 -0.5 0.7 -0.5 1.3 0.1 1.3 2.4 2.1 3 1.3 3.6 1.3 5.9 0.7 6.5 0 6.5",
    /* ~ */ "0 3.8 0.7 3 1.5 3 2.5 4 3.3 4 4 3.2",
};

constexpr int CELL_W = 18;
constexpr int CELL_H = 21;
constexpr double HALF_STROKE = 0.85;
constexpr double DOT_RADIUS = 1.15;

struct Point {
    double x;
    double y;
};

double DistSegment (double px, double py, const Point & a, const Point & b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len = dx * dx + dy * dy;
    double t = len > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

std::vector<std::vector<Point>> Parse (const char * text) {
    std::vector<std::vector<Point>> lines;
    std::stringstream all(text);
    std::string part;
    while (std::getline(all, part, '|')) {
        std::stringstream s(part);
        std::vector<Point> line;
        double x, y;
        while (s >> x >> y)
            line.push_back({ 1.5 + 2 * x, 4 + 2 * y });
        lines.push_back(line);
    }
    return lines;
}

// The nearest value a type-1 stream holds.
uint8_t Quantise (double coverage) {
    static const int s_grey[16] = { 0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255 };
    double v = coverage * 255;
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if (std::fabs(s_grey[i] - v) < std::fabs(s_grey[best] - v))
            best = i;
    return (uint8_t)s_grey[best];
}

std::vector<uint8_t> Glyph (const char * text) {
    std::vector<std::vector<Point>> lines = Parse(text);
    uint8_t cell[CELL_H][CELL_W] = {};
    for (int y = 0; y < CELL_H; ++y) {
        for (int x = 0; x < CELL_W; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    bool hit = false;
                    for (const std::vector<Point> & line : lines) {
                        if (line.size() == 1) {
                            hit = hit || DistSegment(px, py, line[0], line[0]) <= DOT_RADIUS;
                        } else {
                            for (size_t i = 1; i < line.size() && !hit; ++i)
                                hit = DistSegment(px, py, line[i - 1], line[i]) <= HALF_STROKE;
                        }
                    }
                    inside += hit;
                }
            }
            cell[y][x] = Quantise(inside / 16.0);
        }
    }
    int x0 = CELL_W, x1 = -1, y0 = CELL_H, y1 = -1;
    for (int y = 0; y < CELL_H; ++y)
        for (int x = 0; x < CELL_W; ++x)
            if (cell[y][x]) {
                x0 = x < x0 ? x : x0;
                x1 = x > x1 ? x : x1;
                y0 = y < y0 ? y : y0;
                y1 = y > y1 ? y : y1;
            }
    std::vector<uint8_t> bitmap;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            bitmap.push_back(cell[y][x]);
    return FntEncodeGlyph((unsigned)y0, (unsigned)(x1 - x0 + 1), (unsigned)(y1 - y0 + 1), 1, bitmap.data());
}

} // namespace

int main (int argc, char ** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fntmkfont OUTPUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> block;
    for (const char * text : s_glyphs) {
        std::vector<uint8_t> g = Glyph(text);
        block.insert(block.end(), g.begin(), g.end());
    }
    FILE * out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "fntmkfont: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out,
        "// The built-in font: the program's own sans-serif stroke face, drawn\n"
        "// and encoded by engine/gr/fnt/tools/fntmkfont.cpp (see there for the\n"
        "// command that remakes this file). Codes 33 to 126 in an 18 x 21 cell,\n"
        "// one type-1 glyph stream each, back to back.\n"
        "#include \"engine/gr/fnt/fnt.h\"\n"
        "\n"
        "namespace {\n"
        "\n"
        "const uint8_t s_builtin[%u] = {\n",
        (unsigned)block.size());
    for (size_t i = 0; i < block.size(); i += 16) {
        std::fprintf(out, "   ");
        for (size_t j = i; j < i + 16 && j < block.size(); ++j)
            std::fprintf(out, " 0x%02X,", block[j]);
        std::fprintf(out, "\n");
    }
    std::fprintf(out,
        "};\n"
        "\n"
        "} // namespace\n"
        "\n"
        "void FntGetBuiltinFont (uint16_t * first, const uint8_t ** data, uint32_t * bytes, FntDims * cell) {\n"
        "    *first = FNT_BUILTIN_FIRST;\n"
        "    *data = s_builtin;\n"
        "    *bytes = (uint32_t)sizeof(s_builtin);\n"
        "    *cell = FNT_BUILTIN_CELL;\n"
        "}\n");
    std::fclose(out);
    return 0;
}
