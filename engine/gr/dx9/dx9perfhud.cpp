// The performance display: the core's performance graphs drawn over the
// finished frame, one at a time, each a set of coloured series sweeping
// across a grid, with value labels, a legend and a box of toggles.
#include "engine/gr/dx9/dx9local.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t GREY = 0xFF7F7F7F;
constexpr uint32_t TOGGLE_OFF = 0xFFC0C0C0;
// Both the width of each text texture and the width of the quad that shows a row, so a string
// wider than 128 pixels loses its end. It is a power of two, like the height NextPow2 gives.
constexpr unsigned TEXT_WIDTH = 128;
// The height of one text row in pixels. It equals the font height asked for in BuildText, so
// neighbouring rows do not overlap.
constexpr unsigned ROW = 16;
// The legend and toggle boxes take the right edge; the plot the rest.
constexpr unsigned SIDE = 192;

// The fields lie in the order D3DFVF_XYZRHW and D3DFVF_DIFFUSE prescribe, since the vectors go to
// DrawPrimitiveUP as they are. An added or moved field needs the matching change of FVF in
// IDxPerfDisplayDraw.
struct LineVertex {
    float x, y, z, rhw;
    uint32_t color;
};
struct TextVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// A texture of text rows, white with the text's coverage as alpha, and
// the quads that place its rows.
struct TextRows {
    // Owned here and released by FreeText. It stays null when the texture could not be made, and
    // Layout then places no rows for it.
    IDirect3DTexture9 * texture = nullptr;
    // The height of the texture, not of its text: ten rows need 160 pixels and get 256. PlaceRow
    // divides by it.
    unsigned height = 0;
    unsigned rows = 0;
    std::vector<TextVertex> quads;
};

unsigned NextPow2 (unsigned v) {
    unsigned p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Draws the strings with GDI into a bitmap of the texture's size, one string per ROW, then copies
// the brightness of each pixel into the texture's alpha. An empty list still gets a texture of one
// row's height.
void BuildText (IDirect3DDevice9 * device, const std::vector<std::wstring> & strings, TextRows * out) {
    out->rows = unsigned(strings.size());
    out->height = NextPow2(std::max(1u, out->rows) * ROW);
    // A managed texture can be locked directly and outlives a device reset, so the rows are drawn
    // once, when the graph is made.
    if (FAILED(device->CreateTexture(TEXT_WIDTH, out->height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &out->texture, nullptr))) {
        out->texture = nullptr;
        return;
    }
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = TEXT_WIDTH;
    // A negative height makes the bitmap top-down, so line y of the bitmap is line y of the
    // texture. A positive one would turn the text upside down.
    info.bmiHeader.biHeight = -LONG(out->height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void * bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Antialiased quality asks for grey edges, so the text is white on black with equal red, green
    // and blue, and one channel is enough to give the coverage.
    HFONT font = CreateFontW(16, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Verdana");
    if (bitmap && bits) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldFont = SelectObject(dc, font);
        RECT all = { 0, 0, LONG(TEXT_WIDTH), LONG(out->height) };
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, OPAQUE);
        for (unsigned i = 0; i < out->rows; ++i)
            TextOutW(dc, 0, int(ROW * i), strings[i].c_str(), int(strings[i].size()));
        // GDI may still hold the text calls in its batch; they must reach the bitmap before its
        // memory is read directly.
        GdiFlush();
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(out->texture->LockRect(0, &locked, nullptr, 0))) {
            for (unsigned y = 0; y < out->height; ++y) {
                // The texture's lines are Pitch bytes apart, which may be more than the bitmap's
                // 128 * 4, so each side steps by its own line length.
                auto * dest = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.pBits) + size_t(y) * locked.Pitch);
                auto * source = static_cast<const uint8_t *>(bits) + size_t(y) * TEXT_WIDTH * 4;
                // Byte 2 of a bitmap pixel is red. A half covered pixel of 0x80 becomes
                // 0x80FFFFFF: the colour stays white and the vertex colour can tint it.
                for (unsigned x = 0; x < TEXT_WIDTH; ++x)
                    dest[x] = 0x00FFFFFFu | (uint32_t(source[4 * x + 2]) << 24);
            }
            out->texture->UnlockRect(0);
        }
        // GDI does not delete an object that is still selected into a device context, so the old
        // ones go back in first.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
    }
    if (font)
        DeleteObject(font);
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(dc);
}

// Ends by resetting every field, so a second call finds no texture and releases nothing.
void FreeText (TextRows * text) {
    if (text->texture)
        text->texture->Release();
    *text = TextRows{};
}

// Places row `row` of the text with its top left corner at x, y.
void PlaceRow (TextRows * text, unsigned row, float x, float y, uint32_t color) {
    // With a texture 256 high, row 2 runs from 32 / 256 = 0.125 to 48 / 256 = 0.1875. The text's
    // height must not be zero, which holds once BuildText has run.
    float v0 = float(ROW * row) / float(text->height);
    float v1 = float(ROW * (row + 1)) / float(text->height);
    float x1 = x + TEXT_WIDTH, y1 = y + ROW;
    TextVertex a = { x, y, 0, 1, color, 0, v0 }, b = { x1, y, 0, 1, color, 1, v0 };
    TextVertex c = { x, y1, 0, 1, color, 0, v1 }, d = { x1, y1, 0, 1, color, 1, v1 };
    // Two triangles that share the edge from b to c, six vertices a row, as the triangle list in
    // IDxPerfDisplayDraw expects.
    text->quads.insert(text->quads.end(), { a, b, c, b, d, c });
}

// One graph as the core described it, with its textures and the vertices ready to draw. Layout
// rebuilds the geometry; between layouts, samples change only the y of series points.
struct DxPerfGraph {
    // The point the next sample goes to, shared by all series of the graph.
    unsigned cursor = 0;
    // The back buffer size of the last Layout. Zero means there was none yet, so the first draw of
    // the graph always lays it out.
    unsigned layoutWidth = 0, layoutHeight = 0;
    float graphLeft = 0, graphTop = 0, graphRight = 0, graphBottom = 0;
    // Three rows in fixed order: the title, "Legend" and "Toggles". Layout picks them by number.
    TextRows captions;
    uint32_t graphId = 0;
    TextRows labels;
    TextRows names;
    float minValue = 0, maxValue = 0;
    std::vector<uint32_t> seriesColor;
    unsigned seriesCount = 0;
    // Bit t is the state of toggle t, which limits a graph to 32 toggles.
    uint32_t toggleState = 0;
    // Asks for a new Layout at an unchanged size, set when a toggle flips.
    bool dirty = false;
    unsigned toggleCount = 0;
    TextRows toggleNames;
    std::vector<std::vector<LineVertex>> series;
    std::vector<LineVertex> frame;
    // Points per series. Zero until the first Layout, and samples are dropped as long as it is.
    unsigned points = 0;
};

void DeleteGraph (DxPerfGraph * graph) {
    FreeText(&graph->captions);
    FreeText(&graph->labels);
    FreeText(&graph->names);
    FreeText(&graph->toggleNames);
    delete graph;
}

void Line (std::vector<LineVertex> * lines, float x0, float y0, float x1, float y1, uint32_t color) {
    lines->push_back({ x0, y0, 0, 1, color });
    lines->push_back({ x1, y1, 0, 1, color });
}

void Box (std::vector<LineVertex> * lines, float x0, float y0, float x1, float y1, uint32_t color) {
    Line(lines, x0, y0, x1, y0, color);
    Line(lines, x1, y0, x1, y1, color);
    Line(lines, x1, y1, x0, y1, color);
    Line(lines, x0, y1, x0, y0, color);
}

// _snwprintf writes no terminator when the text fills its limit, so the last element is set by
// hand; longer numbers are cut at 15 characters.
std::wstring Label (float value, bool whole) {
    wchar_t text[16];
    _snwprintf(text, 15, whole ? L"%0.0f" : L"%0.2f", double(value));
    text[15] = 0;
    return text;
}

// Computes all positions from the back buffer size. For 400 by 200 the plot is 120 high, from y 40
// to 160, and runs from x 4 to 212 with 104 points per series.
void Layout (DxPerfGraph * g, unsigned width, unsigned height) {
    // Only a new size resets the series. A relayout for a flipped toggle rebuilds the lines and
    // texts but keeps the samples drawn so far.
    bool resized = width != g->layoutWidth || height != g->layoutHeight;
    g->layoutWidth = width;
    g->layoutHeight = height;
    g->dirty = false;
    float w = float(width);
    unsigned plotHeight = unsigned(0.6 * height);
    g->graphLeft = 4;
    g->graphRight = w - float(SIDE) + 4;
    g->graphTop = float((height - plotHeight) / 2);
    g->graphBottom = g->graphTop + float(plotHeight);
    if (resized) {
        // A back buffer no wider than the side boxes leaves no room for a
        // plot: the series get no points.
        g->points = width > SIDE ? (width - SIDE) / 2 : 0;
        // The old cursor could lie past the new number of points.
        g->cursor = 0;
        for (unsigned s = 0; s < g->seriesCount; ++s) {
            // The points stand two pixels apart and start on the plot's bottom edge, so a fresh
            // series is a flat line until samples lift it.
            g->series[s].assign(g->points, LineVertex{});
            for (unsigned p = 0; p < g->points; ++p)
                g->series[s][p] = { float(4 + 2 * p), g->graphBottom, 0, 1, g->seriesColor[s] };
        }
    }
    float plot = g->graphBottom - g->graphTop;
    g->frame.clear();
    Box(&g->frame, g->graphLeft, g->graphTop, g->graphRight, g->graphBottom, WHITE);
    for (unsigned i = 1; i < 10; ++i) {
        float y = g->graphTop + plot * float(i) / 10;
        // Starts at x 5 because the grey lines are drawn after the box and would otherwise break
        // its white left edge at x 4.
        Line(&g->frame, 5, y, g->graphRight, y, GREY);
    }
    g->labels.quads.clear();
    // Label i - 1 belongs to i tenths of the range, counted from the bottom, so the tenth sits at
    // the top edge. Taking 8 off y centres the row on its grid line. The minimum has no label.
    for (unsigned i = 1; i <= 10 && g->labels.texture; ++i) {
        float y = g->graphTop + plot * float(10 - i) / 10;
        PlaceRow(&g->labels, i - 1, g->graphRight + 1, y - 8, WHITE);
    }
    float boxLeft = w - 124, boxRight = w - 4;
    float legendBottom = g->graphTop + float(ROW * g->seriesCount);
    Box(&g->frame, boxLeft, g->graphTop, boxRight, legendBottom, WHITE);
    g->names.quads.clear();
    for (unsigned s = 0; s < g->seriesCount && g->names.texture; ++s)
        PlaceRow(&g->names, s, boxLeft + 2, g->graphTop + float(ROW * s), g->seriesColor[s]);
    // The gap of 20 holds the 16 pixel "Toggles" caption placed above the box.
    float toggleTop = legendBottom + 20;
    g->toggleNames.quads.clear();
    if (g->toggleCount) {
        Box(&g->frame, boxLeft, toggleTop, boxRight, toggleTop + float(20 * g->toggleCount), WHITE);
        for (unsigned t = 0; t < g->toggleCount; ++t) {
            float x = boxLeft + 2, y = toggleTop + 2 + float(20 * t);
            bool on = (g->toggleState >> t) & 1;
            Box(&g->frame, x, y, x + 16, y + 16, WHITE);
            if (on) {
                Line(&g->frame, x + 3, y + 8, x + 7, y + 13, WHITE);
                Line(&g->frame, x + 7, y + 13, x + 13, y + 3, WHITE);
            }
            if (g->toggleNames.texture)
                PlaceRow(&g->toggleNames, t, boxLeft + 20, y, on ? WHITE : TOGGLE_OFF);
        }
    }
    g->captions.quads.clear();
    if (g->captions.texture) {
        PlaceRow(&g->captions, 0, g->graphLeft + 1, g->graphTop - ROW, WHITE);
        PlaceRow(&g->captions, 1, boxLeft + 1, g->graphTop - ROW, WHITE);
        if (g->toggleCount)
            PlaceRow(&g->captions, 2, boxLeft + 1, toggleTop - ROW, WHITE);
    }
}

} // namespace

struct DxPerfDisplay {
    uint32_t selectedGraph;
    IDirect3DDevice9 * device;
    // Indexed by graph id, with null where no graph exists. The display owns the graphs.
    std::vector<DxPerfGraph *> graphs;
    bool enabled;
};

DxPerfDisplay * IDxPerfDisplayCreate (IDirect3DDevice9 * device) {
    auto * display = new DxPerfDisplay{ 0, device, {}, true };
    display->graphs.reserve(64);
    // Slot 0 exists from the start and is empty, so the table is never empty and
    // IDxPerfDisplaySelect can take an index modulo its size.
    display->graphs.push_back(nullptr);
    return display;
}

void IDxPerfDisplayDestroy (DxPerfDisplay * display) {
    for (DxPerfGraph * graph : display->graphs)
        if (graph)
            DeleteGraph(graph);
    delete display;
}

// Affects drawing alone: samples are still taken and graphs still made while the display is off.
void IDxPerfDisplayEnable (DxPerfDisplay * display, bool on) {
    display->enabled = on;
}

// Steps round the table past empty slots and looks at the starting slot last. With graphs in slots
// 3 and 7 of 8, going back from 3 passes 2, 1 and 0 and wraps to 7. If no graph exists the
// selection stays as it was.
void IDxPerfDisplaySelect (DxPerfDisplay * display, bool backwards) {
    size_t count = display->graphs.size();
    uint32_t start = display->selectedGraph;
    uint32_t index = start;
    do {
        if (backwards)
            index = index ? index - 1 : uint32_t(count - 1);
        else
            index = uint32_t((index + 1) % count);
        if (display->graphs[index]) {
            display->selectedGraph = index;
            return;
        }
    } while (index != start);
}

uint32_t IDxPerfDisplayGetSelected (const DxPerfDisplay * display) {
    return display->selectedGraph;
}

void IDxPerfDisplayKey (DxPerfDisplay * display, uint32_t character) {
    if (display->selectedGraph >= display->graphs.size())
        return;
    DxPerfGraph * graph = display->graphs[display->selectedGraph];
    if (!graph)
        return;
    unsigned toggle;
    // '0' to '9' are toggles 0 to 9 and 'a' to 'v' are 10 to 31, which uses up the 32 bits. The
    // number is not compared with toggleCount.
    if (character >= '0' && character <= '9')
        toggle = character - '0';
    else if (character >= 'a' && character <= 'v')
        toggle = 10 + (character - 'a');
    else
        return;
    graph->toggleState ^= 1u << toggle;
    graph->dirty = true;
    IDxCore().DdiPerfGraphSetToggles(graph->graphId, graph->toggleState);
}

// Makes the graph when its first samples arrive, then writes one sample per series at the cursor.
// The command must bring as many samples as the graph has series.
int IDxPerfGraphAddSamples (DxContext * context, const DdiCmdPerfGraph & cmd) {
    DxPerfDisplay * display = context->perfDisplay;
    if (!display)
        return DDI_OK;
    // Widened before adding one, so the highest id does not wrap round to zero.
    if (display->graphs.size() < size_t(cmd.graphId) + 1)
        display->graphs.resize(size_t(cmd.graphId) + 1, nullptr);
    // A reference into the table, so assigning it fills the slot. Nothing may resize the table
    // while it is in use.
    DxPerfGraph *& graph = display->graphs[cmd.graphId];
    if (!graph) {
        const wchar_t * title = nullptr;
        unsigned seriesCount = 0, toggleCount = 0;
        const wchar_t * const * seriesNames = nullptr;
        const wchar_t * const * toggleNames = nullptr;
        const uint32_t * colors = nullptr;
        const float * range = nullptr;
        uint32_t toggles = 0;
        IDxCore().DdiPerfGraphGetData(cmd.graphId, &title, &seriesCount, &seriesNames, &colors, &range, &toggleCount, &toggleNames, &toggles);
        // The slot stays null, so the core is asked again at the next samples, and the id is not
        // reported as resident.
        if (!seriesCount)
            return DDI_OK;
        graph = new DxPerfGraph;
        graph->graphId = cmd.graphId;
        graph->minValue = range ? range[0] : 0;
        graph->maxValue = range ? range[1] : 1;
        graph->seriesCount = seriesCount;
        graph->seriesColor.assign(colors, colors + seriesCount);
        graph->toggleCount = std::min(toggleCount, 32u);
        graph->toggleState = toggles;
        graph->series.resize(seriesCount);
        std::vector<std::wstring> names(seriesNames, seriesNames + seriesCount);
        BuildText(display->device, names, &graph->names);
        if (graph->toggleCount) {
            std::vector<std::wstring> t(toggleNames, toggleNames + graph->toggleCount);
            BuildText(display->device, t, &graph->toggleNames);
        }
        BuildText(display->device, { title ? title : L"", L"Legend", L"Toggles" }, &graph->captions);
        float span = graph->maxValue - graph->minValue;
        // A range that divides by ten gives whole steps: 0 to 100 is labelled 10, 20 and so on. A
        // range of 25 leaves 5, so its labels carry two decimals, from 2.50 up.
        bool whole = std::fmod(span, 10.0f) < 0.01f;
        std::vector<std::wstring> labels;
        for (unsigned i = 1; i <= 10; ++i)
            labels.push_back(Label(graph->minValue + float(i) / 10 * span, whole));
        BuildText(display->device, labels, &graph->labels);
        IDxCore().DdiIdSetResident(context->deviceSlot, DDI_ID_PERF_GRAPH, cmd.graphId);
    }
    if (!graph->points)
        return DDI_OK;
    if (graph->cursor >= graph->points)
        graph->cursor = 0;
    float span = graph->maxValue - graph->minValue;
    for (unsigned s = 0; s < graph->seriesCount; ++s) {
        // An empty range would divide by zero; its samples lie on the bottom edge instead.
        float t = span != 0 ? (cmd.samples[s] - graph->minValue) / span : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        // Screen y grows downwards, so the maximum maps to graphTop. With a range of 0 to 100 and
        // a plot from 40 to 160, a sample of 25 lands at 0.75 * 120 + 40 = 130.
        graph->series[s][graph->cursor].y = (1 - t) * (graph->graphBottom - graph->graphTop) + graph->graphTop;
    }
    // After the last point the sweep starts again at the left and overwrites the oldest samples.
    if (++graph->cursor >= graph->points)
        graph->cursor = 0;
    return DDI_OK;
}

void IDxPerfGraphFree (DxContext * context, uint32_t graphId) {
    DxPerfDisplay * display = context->perfDisplay;
    if (!display || graphId >= display->graphs.size() || !display->graphs[graphId])
        return;
    DeleteGraph(display->graphs[graphId]);
    // Cleared before the selection moves on, so that IDxPerfDisplaySelect cannot settle on the
    // freed slot.
    display->graphs[graphId] = nullptr;
    if (display->selectedGraph == graphId) {
        IDxPerfDisplaySelect(display, false);
        // No graph was left, so the selection did not move; zero means none.
        if (!display->graphs[display->selectedGraph])
            display->selectedGraph = 0;
    }
}

// Draws the selected graph in a scene of its own, so the caller's scene must have ended. Blending,
// the pixel shader and the texture stages are used as the caller left them.
void IDxPerfDisplayDraw (DxPerfDisplay * display, DxContext * context) {
    if (!display->enabled)
        return;
    if (!display->selectedGraph || display->selectedGraph >= display->graphs.size() || !display->graphs[display->selectedGraph])
        IDxPerfDisplaySelect(display, false);
    DxPerfGraph * graph = display->selectedGraph < display->graphs.size() ? display->graphs[display->selectedGraph] : nullptr;
    if (!graph)
        return;
    IDirect3DDevice9 * device = context->device;
    IDirect3DSurface9 * back = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
        return;
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    // GetBackBuffer added a reference, and one left on the back buffer would make a later device
    // reset fail.
    back->Release();
    if (desc.Width != graph->layoutWidth || desc.Height != graph->layoutHeight || graph->dirty)
        Layout(graph, desc.Width, desc.Height);
    if (FAILED(device->BeginScene()))
        return;
    device->SetVertexShader(nullptr);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetTexture(0, nullptr);
    if (!graph->frame.empty())
        device->DrawPrimitiveUP(D3DPT_LINELIST, UINT(graph->frame.size() / 2), graph->frame.data(), sizeof(LineVertex));
    // A strip of n points has n - 1 segments, so below two points there is nothing to draw and the
    // count must not be formed.
    for (const auto & strip : graph->series)
        if (strip.size() >= 2)
            device->DrawPrimitiveUP(D3DPT_LINESTRIP, UINT(strip.size() - 1), strip.data(), sizeof(LineVertex));
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    for (TextRows * text : { &graph->labels, &graph->names, &graph->captions, &graph->toggleNames }) {
        if (!text->texture || text->quads.empty())
            continue;
        device->SetTexture(0, text->texture);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(text->quads.size() / 3), text->quads.data(), sizeof(TextVertex));
    }
    device->SetTexture(0, nullptr);
    device->EndScene();
}

// False for an id without a graph. Before the graph's first draw the positions and points are
// still zero. The toggle names do not count towards the texts, as a graph may have no toggles.
bool IDxPerfGraphGetLayout (const DxPerfDisplay * display, uint32_t graphId, DxPerfGraphLayout * out) {
    if (graphId >= display->graphs.size() || !display->graphs[graphId])
        return false;
    const DxPerfGraph * g = display->graphs[graphId];
    *out = { g->graphLeft, g->graphTop, g->graphRight, g->graphBottom, g->points, g->toggleState, g->captions.texture && g->labels.texture && g->names.texture };
    return true;
}

// Checks nothing: the graph must exist, and the series and point must lie within its counts, the
// points being those IDxPerfGraphGetLayout reports.
float IDxPerfGraphGetPointY (const DxPerfDisplay * display, uint32_t graphId, unsigned series, unsigned point) {
    const DxPerfGraph * g = display->graphs[graphId];
    return g->series[series][point].y;
}
