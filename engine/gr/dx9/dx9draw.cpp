// Draw batches: the draws of one call of the core's model renderer,
// ordered by vertex format within each group and drawn run by run, pass
// by pass, with the draw state cache keeping device calls few; and the
// constants each draw feeds its vertex and pixel shaders.
#include "engine/gr/dx9/dx9local.h"
#include "engine/gr/dx9/dx9shadercache.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/time.h"
#include "engine/gr/grperf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// All ones marks an absent value throughout: a shader constant without a register, a sampler
// without a layer, a texture source or view not set. Zero can't serve, since register 0 and layer
// 0 are real.
constexpr uint32_t NONE = 0xFFFFFFFF;
// Twelve words of four bytes, so the last field, DRAW_CONSTANT_COUNT at word 11, is still inside.
// IDxDrawBuildList skips shorter draw records, which lets the code after it read any field without
// a check.
constexpr uint32_t DRAW_RECORD_BYTES = 48;
constexpr uint32_t GR_LIGHT_DIRECTIONAL = 0;
constexpr uint32_t GR_LIGHT_OMNI = 1;

// Fields of a draw record (types 23 and 24), in words.
enum : unsigned {
    // Starts at 2 because word 0 of each record is its size in bytes and word 1 its type.
    DRAW_MODEL = 2,
    DRAW_SUBMODEL,
    DRAW_GEOMETRY,
    DRAW_VIEW,
    DRAW_FLAGS,
    DRAW_COLOR,
    DRAW_GROUP,
    DRAW_LIGHTS,
    DRAW_CONSTANTS,
    DRAW_CONSTANT_COUNT
};

// One draw of the batch. The three record pointers point into the batch's own memory, so an entry
// is good only as long as that memory stands.
struct DrawEntry {
    const uint32_t * draw;
    const uint32_t * material;
    const uint32_t * shader;
    // Set when the buffer fill reports world-space vertices; the draw then gets an identity world
    // matrix and no bones.
    bool worldSpace;
    // Null when the fill failed or gave nothing. The entry stays in the list, and IDxDrawBatch
    // passes over it.
    IDx9::DxBufferAlloc * vertices;
    IDx9::DxBufferAlloc * indices;
    uint32_t vertexCount;
    // Index into s_list of the entry drawn after this one, -1 at the end. An index, not a pointer,
    // because the vector may move its entries as it grows.
    int32_t next;
};

// Storage in record order; the draw order is the chain that starts at s_first and follows next.
// Both are shared by the whole module and rebuilt by each IDxDrawBuildList, so one batch must be
// finished before another is built.
std::vector<DrawEntry> s_list;
int32_t s_first = -1;

// Direct3D takes float render states as a DWORD with the float's bits; a plain cast would convert
// the value instead.
uint32_t FloatBits (float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}

// In a flat 4 x 4 array the diagonal is at 0, 5, 10 and 15, the multiples of 5.
void Identity (float m[16]) {
    for (unsigned i = 0; i < 16; ++i)
        m[i] = (i % 5) ? 0.0f : 1.0f;
}

// Gives the channels in shader order, red first and alpha last: 0x80FF0000 becomes (1, 0, 0,
// 0.502).
void ColorVector (uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xff) / 255.0f;
    out[1] = float((argb >> 8) & 0xff) / 255.0f;
    out[2] = float(argb & 0xff) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// The register word of a 4 x 4 matrix: at most four registers.
uint32_t MatrixWord (uint32_t word) {
    // A register word holds the register count in its high half and the first register in its low
    // half. 0x00030010 means three registers from 16. A count above 4 is cut, because the callers'
    // array has only four rows to read.
    uint32_t count = std::min(word >> 16, 4u);
    return (count << 16) | (word & 0xffff);
}

// After the transpose each register holds one column of the row-vector matrix, so a shader gets
// each output component by one dot product. A shader that takes only three registers therefore
// loses the w column, not the translation.
void SetMatrix (DxContext * context, uint32_t word, const float m[16]) {
    if (word == NONE)
        return;
    float t[16];
    IDxMatrixTranspose(m, t);
    IDxShaderSetVertexConstants(context, MatrixWord(word), reinterpret_cast<const float(*)[4]>(t));
}

// Only the register number is used; the count in the high half is ignored, since one vector fills
// one register.
void SetVector (DxContext * context, uint32_t word, const float v[4]) {
    if (word != NONE)
        IDxShaderSetVertexConstant(context, word & 0xffff, v);
}

// Appends the chains, in order 0 to 3, to the end of the draw order and empties them. lastEmitted
// is the tail of what has been linked so far and is read only once s_first is set. With chains 0
// -> 2 and 1 the order becomes 0, 2, 1.
void FlushChains (std::vector<DrawEntry> & list, int32_t chains[4][2], uint32_t keys[4], int32_t * lastEmitted) {
    for (unsigned c = 0; c < 4; ++c) {
        if (chains[c][0] < 0)
            continue;
        if (s_first < 0)
            s_first = chains[c][0];
        else
            list[size_t(*lastEmitted)].next = chains[c][0];
        *lastEmitted = chains[c][1];
        chains[c][0] = chains[c][1] = -1;
        keys[c] = 0;
    }
}

// Works out the depth states this draw wants from the flags, then sends only those that differ
// from the values remembered in s. It holds only while nobody else sets these states on the device
// without updating s.
void IDxDrawApplyDepthStates (DxContext * context, DxSelected & s, unsigned pass, uint32_t passFlags, uint32_t shaderFlags, uint32_t drawFlags) {
    uint32_t func, write;
    if (context->depthDisabled) {
        func = D3DCMP_ALWAYS;
        write = 0;
    } else {
        // Passes after the first compare for equal depth, so they touch just the pixels whose
        // depth the earlier pass left there. Pass flag 0x10 or draw flag 0x40 keeps the ordinary
        // test for them.
        func = (pass == 0 || (passFlags & 0x10) || (drawFlags & 0x40)) ? D3DCMP_LESSEQUAL : D3DCMP_EQUAL;
        write = 1;
        // Any one of three shader bits stops depth writes. Bit 0x4000000 stops them too, unless
        // 0x400000 is also set and the draw has none of the bits 0xE0000.
        if (shaderFlags & 0x3800000)
            write = 0;
        else if ((shaderFlags & 0x4000000) && (!(shaderFlags & 0x400000) || (drawFlags & 0xE0000)))
            write = 0;
    }
    // These flags come after both branches and so have the last word on writing, whatever was
    // chosen above.
    if ((shaderFlags & 0x100) || (passFlags & 0x40))
        write = 0;
    uint32_t test = ((shaderFlags & 0x80) || (passFlags & 0x20)) ? 0 : 1;
    // Overrides each earlier choice of function, even the ALWAYS of a context with depth disabled.
    if (drawFlags & 0x4)
        func = D3DCMP_EQUAL;
    IDirect3DDevice9 * device = context->device;
    if (func != s.depthFunc) {
        s.depthFunc = func;
        device->SetRenderState(D3DRS_ZFUNC, func);
    }
    if (write != s.depthWrite) {
        s.depthWrite = write;
        device->SetRenderState(D3DRS_ZWRITEENABLE, write);
    }
    if (test != s.depthTest) {
        s.depthTest = test;
        device->SetRenderState(D3DRS_ZENABLE, test);
    }
    // Moves each later pass a little nearer: pass 2 gets -2/65535. Pass 0, and shaders without the
    // flag, get 0, which is also the bit pattern of 0.0f.
    uint32_t bias = (pass && (shaderFlags & 0x40000000)) ? FloatBits(-float(pass) / 65535.0f) : 0;
    if (bias != s.depthBias) {
        s.depthBias = bias;
        device->SetRenderState(D3DRS_DEPTHBIAS, bias);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Matrices (row-major, for row vectors: p' = p x M)

void IDxMatrixMultiply (const float a[16], const float b[16], float out[16]) {
    // The product is built aside and copied at the end, so out may be a or b.
    // IDxDrawApplyTransforms relies on this when it multiplies the projection in place.
    float r[16];
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    memcpy(out, r, sizeof(r));
}

void IDxMatrixTranspose (const float m[16], float out[16]) {
    // Built aside as well, so out may be m itself.
    float r[16];
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            r[4 * j + i] = m[4 * i + j];
    memcpy(out, r, sizeof(r));
}

// By cofactors; a determinant of size not above 1e-8 gives the zero
// matrix. A mirrored matrix has a negative determinant and an inverse
// all the same.
void IDxMatrixInverse (const float m[16], float out[16]) {
    // The cofactors are all computed from m before out is written, so a matrix can be inverted in
    // place.
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row of m, using the cofactors already found for the first column of
    // the inverse.
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The limit is on the determinant, not on the scale: a uniform scale of 0.002 has determinant
    // 8e-9 and gives the zero matrix, while 0.01 has 1e-6 and is inverted.
    if (std::fabs(det) <= 1e-8) {
        std::fill(out, out + 16, 0.0f);
        return;
    }
    for (unsigned i = 0; i < 16; ++i)
        out[i] = float(inv[i] / det);
}

// ---------------------------------------------------------------------------
// Per-draw constants

void IDxDrawApplyTransforms (DxContext * context, DxSelected * s, const uint32_t * draw, bool worldSpace) {
    // View, projection and eye are fetched only when the view id changes, and kept in s for the
    // draws that follow. IDxDrawBatch sets the id to NONE at its end, so a view changed between
    // batches is read again.
    uint32_t viewId = draw[DRAW_VIEW];
    if (viewId != s->viewId) {
        s->viewId = viewId;
        float view[16], projection[16], eye[3];
        IDxCore().DdiViewGetViewProjection(viewId, view, projection, eye);
        s->eye[0] = eye[0];
        s->eye[1] = eye[1];
        s->eye[2] = eye[2];
        s->eye[3] = 1;
        if (context->clipPlanes && !context->clipPlaneArray.empty()) {
            // Only one user plane is supported; the code below reads the first of the array and no
            // other.
            ASSERT(context->clipPlanes == 1);
            // The plane in clip space; the projection's depth column
            // becomes it, so the near plane cuts along the user plane.
            float vp[16], inverse[16], m[16];
            // A plane goes through a matrix by the inverse transpose, so that a point's distance
            // to it stays the same in clip space as before the transform.
            IDxMatrixMultiply(view, projection, vp);
            IDxMatrixInverse(vp, inverse);
            IDxMatrixTranspose(inverse, m);
            const GrPlane & plane = context->clipPlaneArray[0];
            const float c[4] = { plane.nx, plane.ny, plane.nz, plane.d };
            float clip[4];
            for (unsigned j = 0; j < 4; ++j)
                clip[j] = c[0] * m[j] + c[1] * m[4 + j] + c[2] * m[8 + j] + c[3] * m[12 + j];
            float oblique[16];
            Identity(oblique);
            // With clip as the third column, the z a vertex gets is its signed distance to the
            // user plane. For the plane (0, 0, 1, -5) a point at z = 7 gets 2 and one at z = 3
            // gets -2, which Direct3D cuts because clip-space z must not be below 0.
            for (unsigned i = 0; i < 4; ++i)
                oblique[4 * i + 2] = clip[i];
            IDxMatrixMultiply(projection, oblique, projection);
        }
        memcpy(s->view, view, sizeof(view));
        memcpy(s->projection, projection, sizeof(projection));
        // Uses the projection as changed above, so world-view-projection matrices built from it
        // cut along the plane too.
        IDxMatrixMultiply(view, projection, s->viewProj);
    }
    // Registers are set for each draw even if the view is the same, since another vertex shader
    // may keep them elsewhere. SetMatrix skips those the shader doesn't have.
    SetMatrix(context, s->regs[DX_CONST_VIEW], s->view);
    SetMatrix(context, s->regs[DX_CONST_PROJECTION], s->projection);
    SetMatrix(context, s->regs[DX_CONST_VIEW_PROJ], s->viewProj);

    float world[16];
    if (worldSpace) {
        Identity(world);
    } else {
        unsigned groups = 0;
        const float * g = nullptr;
        IDxCoreDirect().DdiModelGetTransforms3x4(draw[DRAW_MODEL], draw[DRAW_SUBMODEL], &groups, &g);
        ASSERT(groups);
        // The bones go up as the core stores them, three registers for each transform: 20 groups
        // take 60 registers. Unlike SetMatrix, nothing cuts this to the count in the register
        // word.
        if (s->regs[DX_CONST_BONES] != NONE)
            IDxShaderSetVertexConstants(context, ((3 * groups) << 16) | (s->regs[DX_CONST_BONES] & 0xffff), reinterpret_cast<const float(*)[4]>(g));
        // The core's 3 x 4 transform has the translation in its fourth column; it is transposed
        // here into the row-vector form, with the translation in the last row. Only the first
        // group makes the world matrix.
        for (unsigned i = 0; i < 3; ++i) {
            world[4 * i] = g[i];
            world[4 * i + 1] = g[4 + i];
            world[4 * i + 2] = g[8 + i];
            world[4 * i + 3] = 0;
        }
        world[12] = g[3];
        world[13] = g[7];
        world[14] = g[11];
        world[15] = 1;
    }
    SetVector(context, s->regs[DX_CONST_CAMERA_POSITION], s->eye);
    SetMatrix(context, s->regs[DX_CONST_WORLD], world);
    // The combined matrices are multiplied out only for shaders that have a register for them.
    if (s->regs[DX_CONST_WORLD_VIEW] != NONE) {
        float wv[16];
        IDxMatrixMultiply(world, s->view, wv);
        SetMatrix(context, s->regs[DX_CONST_WORLD_VIEW], wv);
    }
    if (s->regs[DX_CONST_WORLD_VIEW_PROJ] != NONE) {
        float wvp[16];
        IDxMatrixMultiply(world, s->viewProj, wvp);
        SetMatrix(context, s->regs[DX_CONST_WORLD_VIEW_PROJ], wvp);
    }
}

// Expects the light lists and ambient that IDxDrawBatch gathers for the draw, and the registers of
// the vertex shader just bound. Called before that binding, it would write to the previous
// shader's registers.
void IDxDrawApplyLights (DxContext * context, const DxSelected * s) {
    static const float s_zero[4] = {};
    SetVector(context, s->regs[DX_CONST_LIGHT_AMBIENT], s->ambient);
    for (unsigned i = 0; i < s->dirCount; ++i) {
        uint32_t slot = s->dirLights[i];
        ASSERT(slot < DX_LIGHT_SLOTS);
        const DxLight & light = context->lights[slot];
        // w is 0 because this is a direction, which a translation must not move.
        const float dir[4] = { light.vector[0], light.vector[1], light.vector[2], 0 };
        const float color[4] = { light.color[0], light.color[1], light.color[2], 0 };
        SetVector(context, s->regs[DX_CONST_LIGHT_DIR_DIR0 + i], dir);
        SetVector(context, s->regs[DX_CONST_LIGHT_DIR_DIFFUSE0 + i], color);
    }
    for (unsigned i = 0; i < s->omniCount; ++i) {
        uint32_t slot = s->omniLights[i];
        ASSERT(slot < DX_LIGHT_SLOTS);
        const DxLight & light = context->lights[slot];
        const float pos[4] = { light.vector[0], light.vector[1], light.vector[2], 1.0f / light.rangeScale };
        const float color[4] = { light.color[0], light.color[1], light.color[2], light.range };
        SetVector(context, s->regs[DX_CONST_LIGHT_PT_POS0 + i], pos);
        SetVector(context, s->regs[DX_CONST_LIGHT_PT_DIFFUSE0 + i], color);
    }
    // Constants keep their value from draw to draw. Without this, a shader that reads the first
    // directional light would still see the one of an earlier draw.
    if (!s->dirCount) {
        SetVector(context, s->regs[DX_CONST_LIGHT_DIR_DIR0], s_zero);
        SetVector(context, s->regs[DX_CONST_LIGHT_DIR_DIFFUSE0], s_zero);
    }
}

// Sets the matrix of each texture coordinate set that has a source. The core's array has 16 floats
// for every set, including those without a source, so set i is always at 16 * i.
void IDxDrawApplyTexCoordMatrices (DxContext * context, const uint32_t * draw, const DxSelected * s, const uint32_t texGen[], const uint32_t sources[]) {
    unsigned count = s->texCoordCount;
    // The local array has room for seven sets, so a larger count would write past it.
    ASSERT(count <= 7);
    uint32_t is3d[7] = {};
    for (unsigned i = 0; i < count; ++i)
        is3d[i] = (texGen[i] >> 16) & 1;
    const float * matrices = nullptr;
    IDxCore().DdiModelGetTextureMatrices(draw[DRAW_MODEL], count, sources, is3d, &matrices);
    for (unsigned i = 0; i < count && matrices; ++i)
        if (sources[i] != NONE)
            SetMatrix(context, s->regs[DX_CONST_TEX_TRANS0 + i], matrices + 16 * i);
}

// Loads the 2 x 2 bump matrices into the texture stages, four floats for each set. Sets whose
// source lacks bit 0x100 are passed over, and their stages keep the matrix they had.
void IDxDrawApplyPerturbation (IDirect3DDevice9 * device, const uint32_t * draw, unsigned texCoordCount, const uint32_t sources[]) {
    const float * matrices = nullptr;
    IDxCore().DdiModelGetBumpEnvMatrices(draw[DRAW_MODEL], texCoordCount, sources, &matrices);
    for (unsigned j = 0; j < texCoordCount && matrices; ++j) {
        if (sources[j] == NONE || !(sources[j] & 0x100))
            continue;
        const float * m = matrices + 4 * j;
        // All ones is a NaN, so no matrix the core really filled in can start with it.
        ASSERT(FloatBits(m[0]) != 0xFFFFFFFF);
        for (unsigned k = 0; k < 4; ++k)
            ASSERT(std::fabs(m[k]) <= 1.0f);
        DX_CHECK(device->SetTextureStageState(j, D3DTSS_BUMPENVMAT00, FloatBits(m[0])));
        DX_CHECK(device->SetTextureStageState(j, D3DTSS_BUMPENVMAT01, FloatBits(m[1])));
        DX_CHECK(device->SetTextureStageState(j, D3DTSS_BUMPENVMAT10, FloatBits(m[2])));
        DX_CHECK(device->SetTextureStageState(j, D3DTSS_BUMPENVMAT11, FloatBits(m[3])));
    }
}

// Goes through pairs of constant id and pixel shader register, finding each value in the selected
// state, the draw or the device. A constant that has an id handled here but no value at present is
// set to zero, not left as it was.
void IDxDrawApplyPixelConstants (DxContext * context, const DxSelected * s, const uint32_t * pairs, unsigned pairCount, const uint32_t * draw) {
    static const float s_zero[4] = {};
    unsigned deviceCount = 0;
    const uint32_t(*deviceVectors)[4] = nullptr;
    bool deviceRead = false;
    for (unsigned i = 0; i < pairCount; ++i) {
        uint32_t id = pairs[2 * i];
        unsigned reg = pairs[2 * i + 1] & 0xffff;
        float value[4];
        const float * v = s_zero;
        switch (id) {
            case DX_CONST_LIGHT_AMBIENT:
                v = s->ambient;
                break;
            case DX_CONST_LIGHT_DIR_DIFFUSE0:
                // Draw flag 0x1000 turns off directional light for the draw, so its colour stays
                // zero here.
                if (s->dirCount && !(draw[DRAW_FLAGS] & 0x1000))
                    v = context->lights[s->dirLights[0]].color;
                break;
            case DX_CONST_LIGHT_DIR_DIR0:
                if (s->dirCount) {
                    const DxLight & l = context->lights[s->dirLights[0]];
                    value[0] = l.vector[0];
                    value[1] = l.vector[1];
                    value[2] = l.vector[2];
                    value[3] = 0;
                    v = value;
                }
                break;
            case DX_CONST_MODEL_COLOR:
                ColorVector(draw[DRAW_COLOR], value);
                v = value;
                break;
            case DX_CONST_HAZE_COLOR:
                v = context->fogColor;
                break;
            default: {
                // A built-in id without a case above is skipped altogether: the continue goes on
                // to the next pair and the register keeps its old value.
                if (id < DX_CONST_BUILTIN_COUNT)
                    continue;
                uint32_t u = id - DX_CONST_BUILTIN_COUNT;
                // The record word carries an address, so the array must be reachable by a 32-bit
                // pointer and stay alive until the batch has been drawn.
                auto * overrides = reinterpret_cast<const DxMaterialConstant *>(uintptr_t(draw[DRAW_CONSTANTS]));
                unsigned overrideCount = overrides ? draw[DRAW_CONSTANT_COUNT] : 0;
                // A binary search, so the draw's constants must be sorted by ascending id. Without
                // an array both ends are null, nothing is found, and the device's value is used.
                const DxMaterialConstant * found = std::lower_bound(overrides, overrides + overrideCount, u, [] (const DxMaterialConstant & c, uint32_t key) { return c.id < key; });
                if (found != overrides + overrideCount && found->id == u) {
                    v = found->value;
                } else {
                    // The device's table is fetched at most once per call, and only if some
                    // constant isn't given by the draw.
                    if (!deviceRead) {
                        IDxCore().DdiDeviceGetShaderConstants(context->deviceSlot, &deviceCount, &deviceVectors);
                        deviceRead = true;
                    }
                    // An id past the table's end gives zeros: with 8 device constants, number 9 is
                    // (0, 0, 0, 0).
                    if (u < deviceCount)
                        v = reinterpret_cast<const float *>(deviceVectors[u]);
                }
                break;
            }
        }
        IDxShaderSetPixelConstant(context, reg, v);
    }
}

// ---------------------------------------------------------------------------
// The batch

void IDxDrawResetSelected (DxContext * context) {
    // Makes the cache agree with a device fresh from a reset. A value here that differs from the
    // device's would make a later draw skip a state change it needs.
    DxSelected & s = context->selected;
    s = DxSelected{};
    s.eye[3] = 1;
    // No draw wants this value, as the masks used are 0, 8 and 15, so the first draw always sends
    // its own.
    s.colorWriteEnable = NONE;
    s.textureFactor = NONE;
    s.depthBias = 0;
    s.depthFunc = D3DCMP_LESSEQUAL;
    s.depthWrite = 1;
    s.depthTest = 1;
    s.viewId = NONE;
    // Until a vertex shader is bound there are no registers, and SetMatrix and SetVector do
    // nothing.
    std::fill(std::begin(s.regs), std::end(s.regs), NONE);
    context->selectedVertexBuffer = nullptr;
    context->selectedIndexBuffer = nullptr;
    context->selectedStride = 0;
    context->pixelShaderSet = nullptr;
    s.vertexShader = nullptr;
    s.fvf = 0;
    // The device after a reset holds the states the template says: fog on
    // (render flag 0x100 clear) and no ambient colour.
    context->ambientColor = 0;
    if (context->device)
        context->device->SetRenderState(D3DRS_FOGENABLE, TRUE);
}

// Puts the remembered format back to the 0 that IDxDrawResetSelected gives it and leaves the rest
// of the selection alone.
void IDxDrawForgetVertexFormat (DxContext * context) {
    context->selected.fvf = 0;
}

// Turns the batch's records into the linked draw order and fills the buffers each draw needs.
// Returns the number of entries, counting those whose fill failed, so a result above 0 doesn't
// mean that something will be drawn.
unsigned IDxDrawBuildList (DxContext * context, const uint32_t * header) {
    s_list.clear();
    if (s_list.capacity() < 256)
        s_list.reserve(256);
    s_first = -1;
    int32_t chains[4][2] = { { -1, -1 }, { -1, -1 }, { -1, -1 }, { -1, -1 } };
    uint32_t keys[4] = {};
    uint32_t previousGroup = 0;
    int32_t lastEmitted = -1;
    const uint32_t * shader = nullptr;
    const uint32_t * material = nullptr;
    auto * at = reinterpret_cast<const uint8_t *>(header) + 16;
    auto * end = reinterpret_cast<const uint8_t *>(header) + header[3];
    // A record needs at least its size and type, 8 bytes. A batch whose stated length is under its
    // 16-byte header leaves a negative rest and gives an empty list.
    while (end - at >= 8) {
        auto * record = reinterpret_cast<const uint32_t *>(at);
        uint32_t size = record[0];
        // A size below 8 must stop the walk too: at 0 it would never move on. The draws found
        // before the bad record are kept.
        if (size < 8 || size > uint32_t(end - at)) {
            LogMsg(2, "Draw batch record of %u bytes runs past its batch", size);
            break;
        }
        at += size;
        uint32_t type = record[1];
        // Shader and material records draw nothing; each holds for the draws after it until the
        // next of its kind. At least 16 bytes are asked for because word 3 is read later.
        if (type == DDI_CMD_SET_SHADER && size >= 16) {
            shader = record;
            continue;
        }
        if (type == DDI_CMD_SET_COLLAGE && size >= 16) {
            material = record;
            continue;
        }
        if ((type != DDI_CMD_DRAW_DYNAMIC && type != DDI_CMD_DRAW_GEOSET) || size < DRAW_RECORD_BYTES)
            continue;
        // Draws are reordered only within a group, so everything gathered is linked before the
        // next group starts.
        if (record[DRAW_GROUP] != previousGroup) {
            FlushChains(s_list, chains, keys, &lastEmitted);
            previousGroup = record[DRAW_GROUP];
        }
        DrawEntry entry = { record, material, shader, false, nullptr, nullptr, 0, -1 };
        DxBufferFill fill{};
        bool filled = type == DDI_CMD_DRAW_GEOSET
            ? IDxBufferFillGeoset(context, record[DRAW_GEOMETRY], record[DRAW_MODEL], record[DRAW_SUBMODEL], record[DRAW_VIEW], record[DRAW_FLAGS], shader ? shader[3] : 0, &fill)
            : IDxBufferFillDynamic(context, record[DRAW_GEOMETRY], record[DRAW_MODEL], record[DRAW_SUBMODEL], record[DRAW_VIEW], record[DRAW_FLAGS], &fill);
        // A failed fill leaves the entry without buffers, under format 0, so the other draws of
        // the batch still go ahead.
        if (filled && fill.vertices) {
            entry.vertices = fill.vertices;
            entry.indices = fill.indices;
            entry.vertexCount = fill.vertexCount;
            entry.worldSpace = fill.worldSpace;
        }
        uint32_t fvf = entry.vertices ? uint32_t(entry.vertices->fvf) : 0;
        int32_t index = int32_t(s_list.size());
        s_list.push_back(entry);
        unsigned chain = 3;
        // The first three chains hold one vertex format each and the fourth takes whatever is
        // left, mixed. Formats A B A C D E give A A, B, C and D E. Chains fill from the lowest up,
        // so a free one is reached only after every format in use has been compared.
        for (unsigned c = 0; c < 3; ++c) {
            if (chains[c][0] < 0 || keys[c] == fvf) {
                chain = c;
                break;
            }
        }
        keys[chain] = fvf;
        if (chains[chain][0] < 0)
            chains[chain][0] = index;
        else
            s_list[size_t(chains[chain][1])].next = index;
        chains[chain][1] = index;
    }
    FlushChains(s_list, chains, keys, &lastEmitted);
    if (lastEmitted >= 0)
        s_list[size_t(lastEmitted)].next = -1;
    return unsigned(s_list.size());
}

// Walks the links from the start, so order 0 is the first draw and an order past the end gives
// null. The result points into the batch last built.
const uint32_t * IDxDrawListRecord (unsigned order) {
    int32_t index = s_first;
    while (order-- && index >= 0)
        index = s_list[size_t(index)].next;
    return index >= 0 ? s_list[size_t(index)].draw : nullptr;
}

// Draws a batch. The list is split into runs of neighbouring entries with the same shader record,
// and each run is walked once per pass before the next begins. With two passes, draws 0 and 1 go
// 0, 1, 0, 1. States are compared with context->selected, so only changes reach the device.
int IDxDrawBatch (DxContext * context, const uint32_t * header) {
    if (!context->device) {
        LogMsg(2, "Draw batch without a device");
        return DDI_NO_DEVICE;
    }
    if (int result = IDxDeviceBeginScene(context))
        return result;
    if (context->devLost)
        return DDI_DEVICE_LOST;
    IDirect3DDevice9 * device = context->device;
    // Word 2 of the header is the ambient colour of the whole batch.
    if (header[2] != context->ambientColor) {
        context->ambientColor = header[2];
        DX_CHECK(device->SetRenderState(D3DRS_AMBIENT, header[2]));
    }
    if (!IDxDrawBuildList(context, header))
        return DDI_OK;
    // Asked after the list is built, so a reset wanted by then stops the batch before anything is
    // selected or drawn.
    if (context->needsReset)
        return DDI_DEVICE_RESET;

    context->drawInBatch = 1;
    DxSelected & s = context->selected;
    unsigned draws = 0, binds = 0, firstPassBinds = 0;
    // True at the start so that the first entry opens a run; false would mean going back to a run
    // that doesn't exist yet.
    bool lastPass = true;
    unsigned pass = 0;
    int32_t runStart = -1;
    DxPassInfo info{};
    int32_t index = s_first;
    while (!context->devLost) {
        DrawEntry * entry = index >= 0 ? &s_list[size_t(index)] : nullptr;
        s.item = entry ? entry->draw : nullptr;
        ASSERT(!entry || entry->shader);
        bool setup = false;
        // The end of the list counts as the end of a run, so the last run gets its remaining
        // passes too. Shaders are compared by record, so the same shader set twice makes two runs.
        if (!entry || entry->shader != s.shader) {
            if (lastPass) {
                if (!entry)
                    break;
                s.shader = entry->shader;
                pass = 0;
                runStart = index;
            } else {
                ++pass;
                // Back to the first draw of the run for its next pass.
                index = runStart;
                entry = &s_list[size_t(index)];
                s.item = entry->draw;
            }
            setup = true;
            info = DxPassInfo{};
            if (!IDxShaderBeginPass(context, s.shader[2], pass, &info, &lastPass)) {
                // Both settings are needed to get past the failure: lastPass stops the loop from
                // going back to this run, and the null shader makes the next entry open a run of
                // its own, even with the same shader.
                lastPass = true;
                s.shader = nullptr;
                index = entry->next;
                continue;
            }
            // The counts are cut to the size of the per-stage arrays, such as textures below.
            s.samplerCount = std::min(info.samplerCount, SHADER_MAX_STAGES);
            s.texCoordCount = std::min(info.texCoordCount, SHADER_MAX_STAGES);
        }
        const uint32_t * draw = entry->draw;
        uint32_t drawFlags = draw[DRAW_FLAGS];
        uint32_t shaderFlags = s.shader[3];
        // A loop that runs once, so that a break gives up this draw only and still reaches the
        // step to the next entry.
        do {
            if (!entry->vertices)
                break;
            if (setup || entry->material != s.material || pass != s.materialPass) {
                s.material = entry->material;
                s.materialPass = pass;
                // Without a material this stays 0, so every layer a sampler asks for fails the
                // test below and layerTextures is never read.
                unsigned layerCount = 0;
                const uint32_t * layerTextures = nullptr;
                if (entry->material)
                    IDxCore().DdiMaterialGetData(entry->material[2], &layerCount, &layerTextures);
                uint32_t textures[SHADER_MAX_STAGES];
                for (unsigned i = 0; i < s.samplerCount; ++i) {
                    uint32_t layer = info.layers ? info.layers[i] : NONE;
                    textures[i] = DDI_INVALID_ID;
                    if (layer == NONE)
                        continue;
                    // The layer comes from the material's file: one the
                    // material lacks binds nothing.
                    if (layer >= layerCount) {
                        LogMsgThrottled(2, __FILE__, __LINE__, "Material %u has no layer %u", entry->material ? entry->material[2] : NONE, layer);
                        continue;
                    }
                    textures[i] = layerTextures[layer];
                }
                // Word 3 of the material record holds the bits of a float, not an integer.
                IDxTextureBind(context, s.samplerCount, textures, entry->material ? MathBitsFloat(entry->material[3]) : 0.0f);
                ++binds;
                if (!pass)
                    ++firstPassBinds;
            }
            uint32_t fvf = uint32_t(entry->vertices->fvf);
            // Vertices that carry their own diffuse colour are not lit, even if the shader asks
            // for light.
            bool lit = (shaderFlags & 0x80000) && !(fvf & D3DFVF_DIFFUSE);
            s.dirCount = s.omniCount = 0;
            std::fill(std::begin(s.ambient), std::end(s.ambient), 0.0f);
            if (lit) {
                uint32_t mask = draw[DRAW_LIGHTS];
                // Goes from the highest slot down, so if more than eight lights of a kind are in
                // the mask the highest slots win. Ten omni lights in slots 22 to 31 leave 24 to 31
                // in the list.
                for (int bit = 31; bit >= 0; --bit) {
                    if (!(mask & (1u << bit)))
                        continue;
                    const DxLight & light = context->lights[bit];
                    if (light.type == GR_LIGHT_DIRECTIONAL) {
                        if (s.dirCount < 8 && !(drawFlags & 0x1000))
                            s.dirLights[s.dirCount++] = uint32_t(bit);
                    } else if (light.type == GR_LIGHT_OMNI) {
                        if (s.omniCount < 8)
                            s.omniLights[s.omniCount++] = uint32_t(bit);
                    } else {
                        FATAL("(light.type == GR_LIGHT_DIRECTIONAL) || (light.type == GR_LIGHT_OMNI)");
                    }
                    // Every light in the mask adds its second colour to the ambient, also one that
                    // found no room in the list or that flag 0x1000 left out.
                    for (unsigned k = 0; k < 3; ++k)
                        s.ambient[k] += light.secondColor[k];
                }
            }
            // Must follow the light count, which it takes as input, and come before all constants,
            // because s.regs tells where this shader keeps them.
            if (!IDxShaderBindVertexShader(context, s.shader[2], drawFlags, pass, fvf, s.dirCount, s.omniCount, reinterpret_cast<const void *>(uintptr_t(draw[DRAW_CONSTANTS])), draw[DRAW_CONSTANT_COUNT], s.regs))
                break;
            if (lit)
                IDxDrawApplyLights(context, &s);
            // Pass flag 0x4 writes no colour at all and wins over 0x8, which writes alpha only; 15
            // is all four channels.
            uint32_t colorWrite = (info.passFlags & 0x4) ? 0 : (info.passFlags & 0x8) ? 8
                                                                                      : 15;
            if (colorWrite != s.colorWriteEnable) {
                s.colorWriteEnable = colorWrite;
                device->SetRenderState(D3DRS_COLORWRITEENABLE, colorWrite);
            }
            // A shader with neither flag leaves the texture factor as the last draw set it.
            if (shaderFlags & 0x40000) {
                if (s.textureFactor != 0) {
                    s.textureFactor = 0;
                    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
                }
            } else if (shaderFlags & 0x20000) {
                if (draw[DRAW_COLOR] != s.textureFactor) {
                    s.textureFactor = draw[DRAW_COLOR];
                    device->SetRenderState(D3DRS_TEXTUREFACTOR, s.textureFactor);
                }
            }
            if (s.regs[DX_CONST_MODEL_COLOR] != NONE) {
                float color[4];
                ColorVector(draw[DRAW_COLOR], color);
                SetVector(context, s.regs[DX_CONST_MODEL_COLOR], color);
            }
            // Here bit 0x100 means no fog. It is set if the context has fog off, if the pass
            // refuses it, or if the draw itself carries the flag.
            uint32_t renderFlags = drawFlags | (context->fogEnabled && !(info.passFlags & DX_PASS_NO_FOG) ? 0 : 0x100);
            if (renderFlags != s.renderFlags) {
                // The exclusive or leaves just the bits that differ from the last draw, so fog and
                // multisampling are each sent only on a change.
                uint32_t changed = renderFlags ^ s.renderFlags;
                s.renderFlags = renderFlags;
                if (changed & 0x100)
                    DX_CHECK(device->SetRenderState(D3DRS_FOGENABLE, (renderFlags & 0x100) ? FALSE : TRUE));
                if ((changed & 0x200) && context->multisampleType)
                    DX_CHECK(device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, (renderFlags & 0x200) ? FALSE : TRUE));
            }
            IDxDrawApplyDepthStates(context, s, pass, info.passFlags, shaderFlags, drawFlags);
            SetVector(context, s.regs[DX_CONST_HAZE_COLOR], context->fogColor);
            SetVector(context, s.regs[DX_CONST_HAZE_HEIGHT], context->hazeParams);
            SetVector(context, s.regs[DX_CONST_HAZE_PARAMS], context->fogParams);
            IDxDrawApplyTransforms(context, &s, draw, entry->worldSpace);
            if (info.constantCount)
                IDxDrawApplyPixelConstants(context, &s, info.constants, info.constantCount, draw);
            if (s.regs[DX_CONST_TIME] != NONE) {
                float t = IDxDrawTimeConstant(IDxDrawTimeOfDay());
                const float time[4] = { t, t, t, t };
                SetVector(context, s.regs[DX_CONST_TIME], time);
                // What this draws changes with time: the next frame too.
                IDxCoreDirect().DdiDeviceNotifyRepaint(context->deviceSlot);
            }
            if (info.passFlags & 0x800)
                IDxDrawApplyTexCoordMatrices(context, draw, &s, info.texGen, info.texSources);
            if (info.passFlags & 0x400)
                IDxDrawApplyPerturbation(device, draw, s.texCoordCount, info.texSources);
            IDxBufferSelectVertices(context, entry->vertices);
            uint32_t firstVertex = 0, vertexCount = 0;
            IDxBufferAllocGetRange(entry->vertices, &firstVertex, &vertexCount);
            HRESULT hr;
            if (entry->indices) {
                IDxBufferSelectIndices(context, entry->indices);
                uint32_t firstIndex = 0, indexCount = 0;
                IDxBufferAllocGetRange(entry->indices, &firstIndex, &indexCount);
                // The allocation's first vertex is passed as the base, so the indices count from
                // the allocation's own start and not from that of the shared buffer.
                hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, INT(firstVertex), 0, entry->vertexCount, firstIndex, indexCount / 3);
            } else {
                // Without indices each three vertices in a row are a triangle.
                hr = device->DrawPrimitive(D3DPT_TRIANGLELIST, firstVertex, entry->vertexCount / 3);
            }
            if (hr == D3DERR_DRIVERINTERNALERROR)
                IDxDeviceMarkReset(context);
            ++draws;
        } while (false);
        // Reached by skipped draws as well; without it the loop would stay on the same entry.
        index = entry->next;
        if (context->needsReset)
            break;
    }

    // Nothing stays bound after a batch, and the matching cache fields are cleared with it so that
    // the next batch selects its own. Depth, colour write and fog states stay on the device, and
    // their cached values stay valid.
    DX_CHECK(device->SetStreamSource(0, nullptr, 0, 0));
    DX_CHECK(device->SetIndices(nullptr));
    context->drawInBatch = 0;
    IDxTextureUnbindAll(context);
    device->SetPixelShader(nullptr);
    device->SetVertexShader(nullptr);
    s.material = nullptr;
    s.shader = nullptr;
    context->selectedIndexBuffer = nullptr;
    context->selectedVertexBuffer = nullptr;
    context->selectedStride = 0;
    context->pixelShaderSet = nullptr;
    s.vertexShader = nullptr;
    // Forces the next batch to fetch its view even if the id is the same.
    s.viewId = NONE;
    IDxCore().DdiPerfAddCounter(GR_COUNTER_DRAW_CALLS, int(draws));
    // Counts texture binds in first passes only, while the next counter takes those of all passes.
    IDxCore().DdiPerfAddCounter(GR_COUNTER_MATERIALS, int(firstPassBinds));
    IDxCore().DdiPerfAddCounter(GR_COUNTER_MATERIAL_PASSES, int(binds));
    return context->needsReset ? DDI_DEVICE_RESET : DDI_OK;
}

namespace {
// Null, as at the start, means the system's file time.
uint64_t (*s_timeOfDay)();
} // namespace

// File time counts 100 ns steps, so this is seconds within a span of 8 hours: 288015000000 gives
// 1.5. The remainder is taken on the integer first, because a float can't hold a full file time
// finely enough to animate; below 28800 its steps are about 2 ms or less.
float IDxDrawTimeConstant (uint64_t fileTime) {
    return float(double(fileTime % 288000000000ull) / 10000000.0);
}

uint64_t IDxDrawTimeOfDay () {
    return s_timeOfDay ? s_timeOfDay() : TimeGetFileTime();
}

// Replaces the clock behind the shaders' time constant; null puts the system's back.
void IDxDrawSetTimeSource (uint64_t (*clock)()) {
    s_timeOfDay = clock;
}
