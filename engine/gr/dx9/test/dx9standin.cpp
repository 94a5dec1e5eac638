/*
 * Answers the Ddi and Ime calls of a Direct3D 9 back end from one in-memory object, s_core, so
 * that a test decides what the back end is told and can read back what it asked for. A test starts
 * with Dx9StandinReset and fills lists through Dx9StandinGet; Dx9StandinCallbacks gives the table
 * that leads calls here. Ids are indexes into those lists, and an id past the end gets a default
 * or an empty answer. Many calls also leave a line, an id or a count in s_core. Most pointers
 * handed out lead into s_core or function statics, so changing the lists can invalidate them.
 */
#include "engine/gr/dx9/test/dx9standin.h"

#include "engine/gr/grddi.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {
Dx9Standin s_core;
} // namespace

// Assigns a fresh object in place, so references from Dx9StandinGet stay good while pointers into
// the old lists do not. Mode 2 is the highest that the metric calls accept.
void Dx9StandinReset () {
    s_core = Dx9Standin{};
    s_core.mode = 2;
    s_core.title = "Zq test";
}

// Hands out the live object, not a copy: what a test writes through it is seen by the next Ddi
// call.
Dx9Standin & Dx9StandinGet () {
    return s_core;
}

// Stores the value and marks it present with one bit per metric, so metric 5 sets bit 0x20. The
// caller must keep mode below 3 and metric below 32, since nothing is checked here.
void Dx9StandinSetMetric (unsigned mode, unsigned metric, uint32_t value) {
    s_core.metrics[mode][metric] = value;
    s_core.metricSet[mode] |= 1u << metric;
}

// Drops only the presence bit. The old number stays in metrics, but Dx9StandinGetMetric reports it
// as absent until it is set again.
void Dx9StandinClearMetric (unsigned mode, unsigned metric) {
    s_core.metricSet[mode] &= ~(1u << metric);
}

// The presence bit tells a metric set to 0 from one that was not set. On false, value is left as
// the caller had it.
bool Dx9StandinGetMetric (unsigned mode, unsigned metric, uint32_t * value) {
    if (!(s_core.metricSet[mode] & (1u << metric)))
        return false;
    *value = s_core.metrics[mode][metric];
    return true;
}

bool DdiDeviceGetMetric (uint32_t, unsigned metric, uint32_t * value) {
    // The mode test must come first: it stops the lookup from indexing the per-mode arrays with a
    // mode of 3 or more.
    return s_core.mode < 3 && Dx9StandinGetMetric(s_core.mode, metric, value);
}

// A stored mode of 3 or more means there is no mode to report, and the caller's variable is then
// left alone.
bool DdiDeviceGetMode (uint32_t, unsigned * mode) {
    if (s_core.mode >= 3)
        return false;
    *mode = s_core.mode;
    return true;
}

void * DdiDeviceGetWindowParams (uint32_t) {
    return s_core.parent;
}

const char * DdiDeviceGetTitle (uint32_t) {
    return s_core.title ? s_core.title : "Untitled";
}

// A mode outside 0 to 2 is dropped whole, with no value stored and no report. With mark set, the
// metric's number is also listed in reportedMetrics, repeats included.
void DdiDeviceSetModeMetric (uint32_t, unsigned mode, unsigned metric, uint32_t value, bool mark) {
    if (mode >= 3)
        return;
    Dx9StandinSetMetric(mode, metric, value);
    if (mark)
        s_core.reportedMetrics.push_back(metric);
}

// Takes effect at once, so the next DdiDeviceGetMetric reads the new mode's values. The mode is
// stored unchecked, and setModes keeps each request in order, even one for the current mode.
void DdiDeviceSetMode (uint32_t, unsigned mode, bool) {
    s_core.mode = mode;
    s_core.setModes.push_back(mode);
}

void DdiDeviceNotifyReset (uint32_t) {
    ++s_core.resets;
}

void DdiDeviceNotifyRepaint (uint32_t) {
    ++s_core.repaints;
}

void DdiDeviceNotifyWindowChange (uint32_t) {
    ++s_core.windowChanges;
}

// Amounts add up per counter, and a negative one lowers the total. Counters from 32 up are
// ignored, which keeps the index inside the range used here.
void DdiPerfAddCounter (unsigned counter, int amount) {
    if (counter < 32)
        s_core.counters[counter] += amount;
}

// The Ime functions append a short text to imeCalls, so a test can compare both the calls and
// their order. Window handles are not part of the text; indexes are, as in "select 1 2".
void ImeInit () {
    s_core.imeCalls.push_back("init");
}
void ImeAttachWindow (HWND) {
    s_core.imeCalls.push_back("attach");
}
void ImeDetachWindow (HWND) {
    s_core.imeCalls.push_back("detach");
}
void ImeDisable (HWND) {
    s_core.imeCalls.push_back("disable");
}
void ImeEnable (HWND) {
    s_core.imeCalls.push_back("enable");
}
void ImeCloseCandidateList (HWND, uint32_t index) {
    s_core.imeCalls.push_back("close " + std::to_string(index));
}
void ImeSelectCandidate (HWND, uint32_t a, uint32_t b) {
    s_core.imeCalls.push_back("select " + std::to_string(a) + " " + std::to_string(b));
}
void ImeSelectCandidatePage (HWND, uint32_t a, uint32_t b) {
    s_core.imeCalls.push_back("page " + std::to_string(a) + " " + std::to_string(b));
}
void ImeCancelComposition (HWND) {
    s_core.imeCalls.push_back("cancel");
}
void ImeCompleteComposition (HWND) {
    s_core.imeCalls.push_back("complete");
}
// Keeps the latest state in imeFullScreen as well as the logged line, so a test can check the
// outcome without searching the calls.
void ImeSetFullScreen (bool fullScreen) {
    s_core.imeFullScreen = fullScreen;
    s_core.imeCalls.push_back(fullScreen ? "fullscreen 1" : "fullscreen 0");
}

namespace {
// Unknown ids share one static default with a single format, 0 at 32 bits, so callers can use the
// reference without a test. It is valid until the texture list changes.
const Dx9StandinTexture & Texture (uint32_t id) {
    static const Dx9StandinTexture s_none = { 0, 4, 4, 1, 0, { { 0, 32 } }, 0, {} };
    return id < s_core.textures.size() ? s_core.textures[id] : s_none;
}
// Writes one mip level row by row, stepping by the caller's pitch, which may be wider than the
// texels. Only format 0 and format 12 at level 0 write anything; otherwise the destination keeps
// its contents.
void Fill (uint32_t id, void * bits, uint32_t format, unsigned pitch, unsigned level) {
    const Dx9StandinTexture & t = Texture(id);
    // A size that shifts down to 0 becomes 1, as mip levels do: a width of 4 gives 4, 2, 1 and
    // then 1 again at level 3.
    unsigned w = t.width >> level ? t.width >> level : 1;
    unsigned h = t.height >> level ? t.height >> level : 1;
    for (unsigned y = 0; y < h; ++y) {
        auto * row = static_cast<uint8_t *>(bits) + y * pitch;
        // Format 12 takes one byte per texel from alpha, packed without padding. The size test
        // keeps the copy inside the list when a test gave too few bytes.
        if (format == 12 && level == 0 && t.alpha.size() >= size_t(w) * h) {
            memcpy(row, &t.alpha[y * w], w);
        } else if (format == 0) {
            for (unsigned x = 0; x < w; ++x) {
                // The level is added to the colour so that a test can tell levels apart: colour
                // 0x100 fills level 2 with 0x102.
                uint32_t c = t.color + level;
                memcpy(row + 4 * x, &c, 4);
            }
        }
    }
}
} // namespace

void DdiTextureBlt (uint32_t textureId, void * destBits, uint32_t destFormat, unsigned destPitch, unsigned level) {
    s_core.textureCalls.push_back("blt " + std::to_string(textureId) + " " + std::to_string(level));
    Fill(textureId, destBits, destFormat, destPitch, level);
}

// The face goes only into the log line. The texels come from the same Fill as a flat texture, so
// the faces of one level are alike.
void DdiTextureCubeBlt (uint32_t textureId, unsigned face, void * destBits, uint32_t destFormat, unsigned destPitch, unsigned level) {
    s_core.textureCalls.push_back("cube " + std::to_string(textureId) + " " + std::to_string(face) + " " + std::to_string(level));
    Fill(textureId, destBits, destFormat, destPitch, level);
}

// Records the request and writes no texels. The line holds the id, the position, the four rect
// values and the level count; pos and rect are read without a null test.
void DdiTextureBltStaging (uint32_t textureId, void *, uint32_t, const GrPoint * pos, const GrDims *, unsigned, const uint32_t rect[4], unsigned levels) {
    s_core.textureCalls.push_back("staging " + std::to_string(textureId) + " " + std::to_string(pos->x) + "," + std::to_string(pos->y) + " " + std::to_string(rect[0]) + "," + std::to_string(rect[1]) + "," + std::to_string(rect[2]) + "," + std::to_string(rect[3]) + " " + std::to_string(levels));
}

void DdiTextureReleaseBits (uint32_t textureId) {
    s_core.textureCalls.push_back("release " + std::to_string(textureId));
}

int DdiTextureGetInfo (uint32_t textureId, GrDims * dims, unsigned * levels, uint32_t * flags) {
    const Dx9StandinTexture & t = Texture(textureId);
    *dims = { t.width, t.height };
    *levels = t.levels;
    *flags = t.flags;
    return 0;
}

// fallback is an index into the texture's format list, so a caller can count up from 0 until false
// says there are no more. On false the outputs are untouched.
bool DdiTextureGetFormat (uint32_t textureId, unsigned fallback, uint32_t * format, unsigned * bitsPerPixel) {
    const Dx9StandinTexture & t = Texture(textureId);
    if (fallback >= t.formats.size())
        return false;
    *format = t.formats[fallback].first;
    *bitsPerPixel = t.formats[fallback].second;
    return true;
}

uint32_t DdiTextureGetType (uint32_t textureId) {
    return Texture(textureId).type;
}

// Sorts the reported ids into one list per kind, in call order and with repeats kept. Other kinds
// leave no trace.
void DdiIdSetResident (uint32_t, unsigned kind, uint32_t id) {
    if (kind == 10)
        s_core.resident.push_back(id);
    else if (kind == 7)
        s_core.residentShaders.push_back(id);
    else if (kind == 6)
        s_core.residentGraphs.push_back(id);
    else if (kind == 4)
        s_core.residentGeosets.push_back(id);
}

namespace {
const Dx9StandinGeoset & Geoset (uint32_t id) {
    static const Dx9StandinGeoset s_none = { 1, 0, {}, {}, 0, {} };
    return id < s_core.geosets.size() ? s_core.geosets[id] : s_none;
}
// The geoset last handed out by DdiGeosetGetVertices. DdiFvfComputePlaneValues gets no geoset id
// and finds its values through this pointer, so the vertices must be asked for first.
const Dx9StandinGeoset * s_planeGeoset;
} // namespace

void DdiGeosetGetIndices (uint32_t geosetId, unsigned * indexCount, const uint16_t ** indices, unsigned * activeVertexCount) {
    const Dx9StandinGeoset & g = Geoset(geosetId);
    *indexCount = unsigned(g.indices.size());
    *indices = g.indices.data();
    *activeVertexCount = g.rangeVertexCount;
}

void DdiGeosetGetVertices (uint32_t geosetId, unsigned * vertexCount, const void ** vertices, uint32_t * fvf) {
    const Dx9StandinGeoset & g = Geoset(geosetId);
    s_planeGeoset = &g;
    *vertexCount = g.vertexCount;
    *vertices = g.vertices.data();
    *fvf = g.fvf;
}

namespace {
// Bytes per vertex for the flags known here, plus 8 for each texture coordinate set counted in
// bits 8 to 15. For example 0x20D gives 12 + 12 + 4 + 2 * 8 = 44. Bits 0x70 are not counted.
unsigned Stride (uint32_t fvf) {
    unsigned stride = (fvf & 0x1) ? 12 : 0;
    stride += (fvf & 0x2) ? 4 : 0;
    stride += (fvf & 0x4) ? 12 : 0;
    stride += (fvf & 0x8) ? 4 : 0;
    stride += 8 * ((fvf >> 8) & 0xff);
    return stride;
}
} // namespace

// Vertices of one format are copied as they are; other conversions are
// only recorded.
void DdiConvertFvf (void * dest, uint32_t destFvf, const void * source, uint32_t sourceFvf, unsigned count, const GrMatrix * matrices) {
    s_core.geometryCalls.push_back("convert " + std::to_string(destFvf) + " <- " + std::to_string(sourceFvf) + " x" + std::to_string(count) + (matrices ? " matrix" : ""));
    // Formats with any of the bits 0x70 are left out because Stride does not size them. When the
    // copy is skipped, dest stays unwritten; matrices show up only in the log line.
    if (destFvf == sourceFvf && !(destFvf & 0x70) && source)
        memcpy(dest, source, size_t(count) * Stride(destFvf));
}

// Returns the values the test listed, not a computed distance. Vertices past the end of the list,
// or a call before any geoset was fetched, get 0.
void DdiFvfComputePlaneValues (float * out, const void *, uint32_t, unsigned count, const GrPlane *) {
    for (unsigned i = 0; i < count; ++i)
        out[i] = s_planeGeoset && i < s_planeGeoset->planeValues.size() ? s_planeGeoset->planeValues[i] : 0.0f;
}

void DdiViewGetDepthRows (uint32_t, uint32_t, unsigned, const float (**rows)[4]) {
    static const float s_rows[4][4] = { { 0, 0, 1, 0 } };
    *rows = s_rows;
}

void DdiModelGetTransform (uint32_t, unsigned, const GrMatrix ** transform) {
    static const GrMatrix s_identity = {};
    *transform = &s_identity;
}

// 0x9 makes a 16-byte vertex by Stride, 12 + 4, which is the size DdiDynamicFill clears. Change
// the two together.
uint32_t DdiDynamicGetFvf (uint32_t) {
    return 0x9;
}
unsigned DdiDynamicGetIndexCount (uint32_t) {
    return 6;
}
unsigned DdiDynamicGetVertexCount (uint32_t) {
    return 4;
}
int DdiDynamicFill (unsigned vertexCount, void * vertices, uint32_t fvf, unsigned indexCount, uint16_t * indices, uint32_t, uint32_t, const void *, bool * preTransformed, uint32_t) {
    s_core.geometryCalls.push_back("dynamic " + std::to_string(vertexCount) + " " + std::to_string(fvf) + " " + std::to_string(indexCount));
    memset(vertices, 0, vertexCount * 16);
    // Six indices come out as 0, 1, 2, 3, 0, 1, which stay within the four vertices reported
    // above.
    for (unsigned i = 0; i < indexCount; ++i)
        indices[i] = uint16_t(i % 4);
    *preTransformed = true;
    return 0;
}

void DdiMaterialGetData (uint32_t collageId, unsigned * count, const uint32_t ** textureIds) {
    static const std::vector<uint32_t> s_none;
    const std::vector<uint32_t> & m = collageId < s_core.materials.size() ? s_core.materials[collageId] : s_none;
    *count = unsigned(m.size());
    *textureIds = m.data();
}

// stageCounts[passIndex] goes in as the number of stages offered and comes out as the number used.
// The offer is logged before it is overwritten.
bool DdiProgramGetPassData (uint32_t shaderId, unsigned passIndex, unsigned stageCounts[], DdiStageDef * stageDefs, uint32_t * shaderFlags, bool * lastPass) {
    unsigned offered = stageCounts[passIndex];
    s_core.offers.push_back(std::to_string(shaderId) + " " + std::to_string(passIndex) + " " + std::to_string(offered));
    if (shaderId < s_core.programs.size() && passIndex < s_core.programs[shaderId].passes.size()) {
        const Dx9StandinProgram & program = s_core.programs[shaderId];
        const Dx9StandinPass & pass = program.passes[passIndex];
        // The first version that fits wins, so a test should list larger ones first: with 3
        // offered, versions of 4 and 2 stages yield the one of 2.
        for (const std::vector<DdiStageDef> & defs : pass.versions) {
            if (defs.size() > offered)
                continue;
            std::copy(defs.begin(), defs.end(), stageDefs);
            stageCounts[passIndex] = unsigned(defs.size());
            *shaderFlags = pass.programFlags;
            *lastPass = passIndex + 1 == program.passes.size();
            return true;
        }
    }
    // An unknown shader or pass, or one with no version that fits, gets this two-stage default
    // whatever was offered, so stageDefs needs room for two. The false result marks it, and
    // shaderFlags is not written.
    stageCounts[passIndex] = 2;
    stageDefs[0] = { 0x30, 0, 16, 0, -1, 0, -1, -1, -1 };
    stageDefs[1] = { 0, 0, 24, 0, -1, 0, -1, -1, -1 };
    *lastPass = true;
    return false;
}

namespace {

void ProgramCode (const std::vector<Dx9StandinProgramCode> & list, uint32_t programId, unsigned * byteCount, const void ** code, unsigned * constantCount, const char * const ** constantNames) {
    // Shared by pixel and vertex programs, so the name array from one call lasts only until the
    // next call of either kind.
    static std::vector<const char *> s_names;
    s_names.clear();
    *byteCount = 0;
    *code = nullptr;
    *constantCount = 0;
    *constantNames = nullptr;
    if (programId >= list.size())
        return;
    // A byteCount set by the test overrides the real length; 0 means four bytes per token, so five
    // tokens report 20.
    const Dx9StandinProgramCode & p = list[programId];
    *byteCount = p.byteCount ? p.byteCount : unsigned(4 * p.code.size());
    *code = p.code.data();
    for (const std::string & name : p.names)
        s_names.push_back(name.c_str());
    *constantCount = unsigned(s_names.size());
    *constantNames = s_names.empty() ? nullptr : s_names.data();
}

} // namespace

void DdiPixelProgramGetCode (uint32_t programId, unsigned * byteCount, const void ** code, unsigned * constantCount, const char * const ** constantNames) {
    s_core.programCalls.push_back("pixel " + std::to_string(programId));
    ProgramCode(s_core.pixelPrograms, programId, byteCount, code, constantCount, constantNames);
}

void DdiVertexProgramGetCode (uint32_t programId, unsigned * byteCount, const void ** code, unsigned * constantCount, const char * const ** constantNames) {
    s_core.programCalls.push_back("vertex " + std::to_string(programId));
    ProgramCode(s_core.vertexPrograms, programId, byteCount, code, constantCount, constantNames);
}

uint32_t DdiProgramGetType (uint32_t shaderId) {
    return shaderId < s_core.programs.size() ? s_core.programs[shaderId].type : 0;
}

// An unknown graph gets zero counts and nothing else written, so callers must look at the counts
// before the pointers. The name arrays are statics, rebuilt for each known graph.
void DdiPerfGraphGetData (uint32_t graphId, const wchar_t ** title, unsigned * seriesCount, const wchar_t * const ** seriesNames, const uint32_t ** seriesColors, const float ** range, unsigned * toggleCount, const wchar_t * const ** toggleNames, uint32_t * toggles) {
    static std::vector<const wchar_t *> s_series, s_toggles;
    *seriesCount = 0;
    *toggleCount = 0;
    if (graphId >= s_core.graphs.size())
        return;
    const Dx9StandinGraph & g = s_core.graphs[graphId];
    s_series.clear();
    for (const auto & n : g.series)
        s_series.push_back(n.c_str());
    s_toggles.clear();
    for (const auto & n : g.toggles)
        s_toggles.push_back(n.c_str());
    *title = g.title.c_str();
    *seriesCount = unsigned(g.series.size());
    *seriesNames = s_series.data();
    *seriesColors = g.colors.data();
    *range = g.range;
    *toggleCount = unsigned(g.toggles.size());
    *toggleNames = s_toggles.data();
    *toggles = g.toggleState;
}

void DdiPerfGraphSetToggles (uint32_t graphId, uint32_t toggles) {
    s_core.toggleReports.push_back({ graphId, toggles });
}

// The returned handle is the name's index, counting from 0 in order of first use. Registering a
// name again gives the same handle and keeps the smaller count: 4 and then 2 leaves 2.
uint32_t IGrMaterialConstantRegister (const char * name, unsigned registerCount) {
    auto & list = s_core.materialConstants;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].first == name) {
            list[i].second = std::min(list[i].second, registerCount);
            return uint32_t(i);
        }
    }
    list.push_back({ name, registerCount });
    return uint32_t(list.size() - 1);
}

// Hands the list out as rows of four uint32_t, so each element must be exactly 16 bytes for the
// count and the rows to agree.
void DdiDeviceGetShaderConstants (uint32_t, unsigned * count, const uint32_t (**vectors)[4]) {
    *count = unsigned(s_core.deviceConstants.size());
    *vectors = reinterpret_cast<const uint32_t(*)[4]>(s_core.deviceConstants.data());
}

// Answers only for this one chunk key. The address of the texture list is returned in a uint32_t,
// which requires 32-bit pointers. Flags and textures are filled in even when the result is null
// for an empty chunk.
const void * DdiProgramGetBinary (uint32_t shaderId, uint32_t chunkKey, uint32_t * shaderFlags, uint32_t * textureCount, uint32_t * textures) {
    if (shaderId >= s_core.compiled.size() || chunkKey != 0x53395844)
        return nullptr;
    Dx9StandinCompiled & p = s_core.compiled[shaderId];
    *shaderFlags = p.flags;
    *textureCount = uint32_t(p.textures.size());
    *textures = uint32_t(uintptr_t(p.textures.data()));
    // A pointer set by the test takes precedence over the chunk bytes.
    if (p.at)
        return p.at;
    return p.chunk.empty() ? nullptr : p.chunk.data();
}

void DdiViewGetViewProjection (uint32_t viewId, float view[16], float projection[16], float eye[3]) {
    s_core.modelCalls.push_back("view " + std::to_string(viewId));
    if (viewId < s_core.views.size()) {
        const Dx9StandinView & v = s_core.views[viewId];
        memcpy(view, v.view, sizeof(v.view));
        memcpy(projection, v.projection, sizeof(v.projection));
        memcpy(eye, v.eye, sizeof(v.eye));
        return;
    }
    // Every fifth element, 0, 5, 10 and 15, is the diagonal of a 4x4 matrix, so an unknown view
    // gets two identities.
    for (unsigned i = 0; i < 16; ++i)
        view[i] = projection[i] = (i % 5) ? 0.0f : 1.0f;
    eye[0] = eye[1] = eye[2] = 0;
}

// Each matrix takes 12 floats, so 24 floats report a count of 2. The same matrices serve all
// models; with none set, the answer is one identity.
void DdiModelGetTransforms3x4 (uint32_t modelId, unsigned, unsigned * count, const float ** matrices) {
    static const float s_identity[12] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 };
    s_core.modelCalls.push_back("groups " + std::to_string(modelId));
    if (s_core.groupMatrices.empty()) {
        *count = 1;
        *matrices = s_identity;
    } else {
        *count = unsigned(s_core.groupMatrices.size() / 12);
        *matrices = s_core.groupMatrices.data();
    }
}

const float * DdiModelGetBumpEnvMatrices (uint32_t modelId, unsigned count, const uint32_t *, const float ** out) {
    s_core.modelCalls.push_back("bump " + std::to_string(modelId) + " " + std::to_string(count));
    // Grows the list to four floats per matrix asked for and does not shrink it, so values set by
    // a test survive. Growth can move the storage and invalidate pointers from earlier calls.
    s_core.bumpMatrices.resize(std::max<size_t>(s_core.bumpMatrices.size(), size_t(count) * 4));
    *out = s_core.bumpMatrices.data();
    return *out;
}

// Works like the bump matrices, but with 16 floats per matrix.
void DdiModelGetTextureMatrices (uint32_t modelId, unsigned count, const uint32_t *, const uint32_t *, const float ** out) {
    s_core.modelCalls.push_back("texture " + std::to_string(modelId) + " " + std::to_string(count));
    s_core.texMatrices.resize(std::max<size_t>(s_core.texMatrices.size(), size_t(count) * 16));
    *out = s_core.texMatrices.data();
}

const IGrDdiCallbacks * Dx9StandinCallbacks () {
    // Entries are matched by position, so their order must follow the struct. The compiler would
    // not catch a swap of two with the same signature, such as the pixel and vertex code getters.
    static const IGrDdiCallbacks s_table = {
        DdiMaterialGetData,
        nullptr, // Unused1: the back end never asks
        DdiDeviceGetShaderConstants,
        DdiDeviceGetMetric,
        DdiDeviceGetMode,
        DdiDeviceGetWindowParams,
        DdiDeviceGetTitle,
        DdiDeviceSetModeMetric,
        DdiDeviceSetMode,
        DdiDeviceNotifyReset,
        DdiDynamicGetFvf,
        DdiDynamicGetIndexCount,
        DdiDynamicGetVertexCount,
        DdiDynamicFill,
        DdiFvfComputePlaneValues,
        DdiConvertFvf,
        DdiGeosetGetIndices,
        DdiGeosetGetVertices,
        DdiIdSetResident,
        nullptr, // DdiModelGetDebugId: the back end never asks
        DdiPerfAddCounter,
        DdiPerfGraphGetData,
        DdiPerfGraphSetToggles,
        DdiProgramGetPassData,
        IGrMaterialConstantRegister,
        nullptr, // IGrMaterialConstantGetName: the back end never asks
        DdiProgramGetBinary,
        DdiPixelProgramGetCode,
        DdiVertexProgramGetCode,
        DdiProgramGetType,
        DdiTextureReleaseBits,
        DdiTextureBlt,
        DdiTextureBltStaging,
        DdiTextureCubeBlt,
        DdiTextureGetInfo,
        DdiTextureGetFormat,
        DdiTextureGetType,
        nullptr, // DdiTextureExists: the back end never asks
        DdiViewGetViewProjection,
        DdiViewGetDepthRows,
        DdiModelGetTransform,
        nullptr, // DdiModelGetTransformEx: the back end never asks
        DdiModelGetBumpEnvMatrices,
        DdiModelGetTextureMatrices,
    };
    static const IGrDdiDirectCalls s_direct = { DdiModelGetTransforms3x4, DdiDeviceNotifyRepaint, DdiDeviceNotifyWindowChange };
    // Asking for the table also installs the three calls that bypass it. Both objects are static,
    // so they outlive this function.
    IDx9DdiSetDirectCalls(s_direct);
    return &s_table;
}
