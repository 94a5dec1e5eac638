// A scripted graphics core for the back end's tests: per-mode metrics,
// the current mode, title and parent window, the reports the back end
// makes, and a recording input-method layer.
#pragma once

#include "engine/gr/grstage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct HWND__;

// A texture as the core describes it; the back end's uploads write
// colour(level) into every texel of an ARGB 8888 level.
struct Dx9StandinTexture {
    uint32_t type;
    uint32_t width;
    uint32_t height;
    unsigned levels;
    uint32_t flags;
    std::vector<std::pair<uint32_t, unsigned>> formats; // candidates: format, bits per pixel
    uint32_t color;
    // Level 0 as alpha (A 8), row by row; empty: nothing written.
    std::vector<uint8_t> alpha;
};

// A geoset: its vertices (source format and bytes), indices, the vertex
// count of their range, and each vertex's distance to the view's plane.
struct Dx9StandinGeoset {
    uint32_t fvf;
    unsigned vertexCount;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    unsigned rangeVertexCount;
    std::vector<float> planeValues;
};

// A texture-stage program: per pass its versions, most stages first; the
// core answers with the first version that fits the offered count, and
// without one writes the default pair and answers false.
struct Dx9StandinPass {
    std::vector<std::vector<DdiStageDef>> versions;
    uint32_t programFlags;
};
struct Dx9StandinProgram {
    std::vector<Dx9StandinPass> passes;
    uint32_t type; // non-zero: a compiled program
};
// A compiled program's data: its DX9S chunk (empty: none), its program
// flags and its texture words.
struct Dx9StandinCompiled {
    std::vector<uint8_t> chunk;
    uint32_t flags;
    std::vector<uint32_t> textures;
    const uint8_t * at; // when set, the chunk is answered from there
};

// A pixel or vertex program of the core: its code and constant names.
struct Dx9StandinProgramCode {
    std::vector<uint32_t> code;
    std::vector<std::string> names;
    unsigned byteCount; // 0: the code's size
};

// A performance graph as the core describes it.
struct Dx9StandinGraph {
    std::wstring title;
    std::vector<std::wstring> series;
    std::vector<uint32_t> colors;
    float range[2];
    std::vector<std::wstring> toggles;
    uint32_t toggleState;
};

// A view: matrices row-major for row vectors, and the eye.
struct Dx9StandinView {
    float view[16];
    float projection[16];
    float eye[3];
};

struct Dx9Standin {
    std::vector<Dx9StandinView> views; // by view id; past the end: identity
    std::vector<float> groupMatrices; // 3 x 4 per group; empty: one identity
    std::vector<float> bumpMatrices; // 2 x 2 per coordinate
    std::vector<float> texMatrices; // 4 x 4 per coordinate
    std::vector<std::string> modelCalls;
    std::vector<Dx9StandinGraph> graphs; // by graph id; no series: dead
    std::vector<std::pair<uint32_t, uint32_t>> toggleReports; // graph, state
    std::vector<uint32_t> residentGraphs;
    std::vector<Dx9StandinProgram> programs; // by shader id
    std::vector<std::string> offers; // "shader pass offered" per request
    std::vector<std::vector<uint32_t>> materials; // texture ids by material id
    std::vector<uint32_t> residentShaders;
    std::vector<Dx9StandinGeoset> geosets; // by geoset id
    std::vector<std::string> geometryCalls;
    std::vector<Dx9StandinTexture> textures; // by texture id
    std::vector<std::string> textureCalls;
    std::vector<uint32_t> resident; // texture ids
    std::vector<uint32_t> residentGeosets;
    uint32_t metrics[3][26];
    uint32_t metricSet[3]; // bit m: metric m is set in that mode
    unsigned mode; // 3 = none
    const char * title;
    void * parent;
    unsigned resets;
    unsigned repaints;
    unsigned windowChanges;
    int64_t counters[32];
    std::vector<std::string> imeCalls;
    bool imeFullScreen;
    // Mode switches the back end made, and metric writes with report set.
    std::vector<unsigned> setModes;
    std::vector<unsigned> reportedMetrics;
    // Material constant names in registration order (the id is the index)
    // with their register counts, and the device's constant vectors.
    std::vector<std::pair<std::string, unsigned>> materialConstants;
    std::vector<std::array<uint32_t, 4>> deviceConstants;
    std::vector<Dx9StandinCompiled> compiled; // by shader id
    std::vector<Dx9StandinProgramCode> pixelPrograms; // by program id
    std::vector<Dx9StandinProgramCode> vertexPrograms; // by program id
    std::vector<std::string> programCalls; // "pixel id" or "vertex id"
};

// Empties the stand-in: no metric set, windowed mode, title "Zq test".
void Dx9StandinReset ();
Dx9Standin & Dx9StandinGet ();
void Dx9StandinSetMetric (unsigned mode, unsigned metric, uint32_t value);
void Dx9StandinClearMetric (unsigned mode, unsigned metric);
bool Dx9StandinGetMetric (unsigned mode, unsigned metric, uint32_t * value);
// The stand-in's answers as the core's callback table, for the context's
// creation (DDI_CMD_CREATE_CONTEXT); also hands the back end the stand-in's
// calls beside the table.
struct IGrDdiCallbacks;
const IGrDdiCallbacks * Dx9StandinCallbacks ();
