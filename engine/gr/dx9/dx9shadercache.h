// Shaders of the Direct3D 9 back end: the shader cache (registered
// binaries, pixel shaders, vertex shaders by key), the vertex-shader
// generator, the built-in constant names, the constant register caches,
// the light table and the binding of a pass's vertex shader. Render thread
// only.
//
// A constant map is a sequence of uint32 pairs {constant id, register
// word}: ids 0..53 are the built-in constants below, 54 + n is material
// constant n (the id IGrMaterialConstantRegister gives its name); the
// register word holds the first register in bits 0-15 and the register
// count in bits 16-31.
#pragma once

#include "engine/gr/dx9/dx9local.h"

#include <cstdint>
#include <vector>

using DxConstMap = std::vector<uint32_t>;

// Built-in constant ids.
enum : uint32_t {
    DX_CONST_PROJECTION = 0,
    DX_CONST_VIEW = 1,
    DX_CONST_VIEW_PROJ = 2,
    DX_CONST_WORLD = 3,
    DX_CONST_WORLD_VIEW = 4,
    DX_CONST_WORLD_VIEW_PROJ = 5,
    DX_CONST_LIGHT_AMBIENT = 6,
    DX_CONST_LIGHT_DIR_DIFFUSE0 = 7, // .. 14
    DX_CONST_LIGHT_DIR_DIR0 = 15, // .. 22
    DX_CONST_LIGHT_PT_DIFFUSE0 = 23, // .. 30
    DX_CONST_LIGHT_PT_POS0 = 31, // .. 38
    DX_CONST_TEX_TRANS0 = 39, // .. 46
    DX_CONST_CAMERA_POSITION = 47,
    DX_CONST_MODEL_COLOR = 48,
    DX_CONST_TIME = 49,
    DX_CONST_HAZE_COLOR = 50,
    DX_CONST_HAZE_HEIGHT = 51,
    DX_CONST_HAZE_PARAMS = 52,
    DX_CONST_BONES = 53,
    DX_CONST_BUILTIN_COUNT = 54,
};

// Vertex registers c0..c52 hold ordinary constants; the bone matrices
// start at c53.
constexpr unsigned SHADER_MAX_VS_CONST = 53;
constexpr unsigned SHADER_MAX_PS_CONST = 8;
constexpr unsigned DX_LIGHT_SLOTS = 32;

// The built-in id of a constant name, or DX_CONST_BUILTIN_COUNT when the
// name is none of them.
uint32_t IDxShaderFindConstant (const char name[]);

// One register (or a run) through the context's caches: nothing is sent
// when the cache already holds the values. Registers past the caches
// (pixel 8 and up, vertex 53 and up) are always sent.
void IDxShaderSetPixelConstant (DxContext * context, unsigned reg, const float value[4]);
void IDxShaderSetVertexConstant (DxContext * context, unsigned reg, const float value[4]);
// countFirst = count << 16 | first register.
void IDxShaderSetVertexConstants (DxContext * context, uint32_t countFirst, const float values[][4]);

// DDI_CMD_SET_LIGHT.
int IDxLightSet (DxContext * context, const DdiCmdSetLight & cmd);

// Binds the vertex shader and vertex format of a pass and sends its user
// constants; fills registers[54] with the register word of each built-in
// constant the shader reads (-1 for those it does not). False when the
// pass has no usable vertex shader: its draws are skipped (logged once per
// key by the cache).
[[nodiscard]] bool IDxShaderBindVertexShader (DxContext * context, uint32_t shaderId, uint32_t drawFlags, unsigned pass, uint32_t fvf, unsigned dirLightCount, unsigned pointLightCount, const void * materialConstants, unsigned materialConstantCount, uint32_t registers[DX_CONST_BUILTIN_COUNT]);

// A material constant of a draw or material: {user constant id, value}.
struct DxMaterialConstant {
    uint32_t id;
    float value[4];
};
static_assert(sizeof(DxMaterialConstant) == 20);

// A shader binary as it lies in a compiled material program (offsets
// relative to the field that holds them).
struct DxShaderBinary {
    uint32_t chunkId;
    uint32_t size; // bytes after this 8-byte header
    uint32_t tokenCount;
    int32_t tokenOffset;
    uint32_t constantCount;
    int32_t registerOffset;
    int32_t nameOffset;
};
static_assert(sizeof(DxShaderBinary) == 28);
// True when the binary's parts all lie within its size (at most
// available bytes from its start), its tokens start with a shader version
// token and end with the end token, and every register word has a count.
[[nodiscard]] bool IDxShaderBinaryCheck (const void * binary, uint32_t available);

struct DxShaderCache;

DxShaderCache * IDxShaderCacheCreate (IDirect3DDevice9 * device);
// The context's cache, made when the context has none.
DxShaderCache * IDxShaderCacheOf (DxContext * context);
void IDxShaderCacheDestroy (DxShaderCache * cache);
// Registers a binary (checked with IDxShaderBinaryCheck by its caller) or
// finds it registered, and takes a reference; answers its shader data id.
uint32_t IDxShaderCacheRegister (DxShaderCache * cache, const DxShaderBinary * binary);
void IDxShaderCacheRelease (DxShaderCache * cache, uint32_t id);
// The live references of an id (0 for a free one); for tests.
int32_t IDxShaderCacheGetRefCount (const DxShaderCache * cache, uint32_t id);
// True when the id holds a pixel-shader binary.
bool IDxShaderCacheIsPixelShader (const DxShaderCache * cache, uint32_t id);
// The pixel shader of a registered pixel binary (made on first use; null
// when Direct3D refused it, retried next time) and its constant map.
IDirect3DPixelShader9 * IDxShaderCacheGetPixelShader (DxShaderCache * cache, uint32_t pixelShaderId, const DxConstMap ** map);
// The vertex shader of a key: made from the registered binary
// vertexShaderId, or generated when it is -1, simplifying a generated key
// (point lights, then directional lights, then haze) while Direct3D
// refuses it. Null when nothing was accepted, which is logged once: a key
// is never tried again.
IDirect3DVertexShader9 * IDxShaderCacheGetVertexShader (DxShaderCache * cache, const DxConstMap ** map, uint32_t vertexShaderId, uint32_t flags, uint32_t fvf, unsigned texGenCount, const uint32_t texGen[], unsigned boneCount);
// The token buffer of the last generation; for tests.
const std::vector<uint32_t> & IDxShaderCacheGetTokens (const DxShaderCache * cache);

// Vertex-shader key flags.
constexpr uint32_t DX_VSKEY_DIR_LIGHTS = 0x7;
constexpr uint32_t DX_VSKEY_POINT_LIGHTS = 0x38;
constexpr uint32_t DX_VSKEY_HAZE_SHIFT = 6;
constexpr uint32_t DX_VSKEY_HAZE_MASK = 0xC0;
constexpr uint32_t DX_HAZE_DEPTH = 0;
constexpr uint32_t DX_HAZE_HEIGHT = 1;
constexpr uint32_t DX_HAZE_NONE = 2;

// Writes a vs_1_1 shader for the key into tokens (emptied first) and
// appends its constant placements to map. False when the shader cannot
// be placed: ordinary constants past c52, or literals that would cover the
// bone matrices from c53; the cache then simplifies the key.
[[nodiscard]] bool IDxShaderGenerate (std::vector<uint32_t> * tokens, DxConstMap * map, uint32_t flags, uint32_t fvf, unsigned texGenCount, const uint32_t texGen[], unsigned boneCount);

// Compiled material programs (the DX9S chunk of a program's data).
constexpr uint32_t AMAT_DATA_CHUNK_DX9S = 0x53395844;
constexpr uint32_t AMAT_DATA_CHUNK_TECHNIQUE = 0x48434554;
constexpr uint32_t AMAT_DATA_CHUNK_PASS = 0x53534150;
// True when every item of the chunk lies whole inside it and is usable:
// tables, sampler blocks, shader binaries, techniques and passes with
// their blocks, indices, kinds and counts.
[[nodiscard]] bool IDxProgramShaderValidate (const void * chunk);
// Builds the shader of a compiled program into the context's shader
// array; it has no passes when the program has no usable data.
DxShader * IDxProgramShaderCreate (DxContext * context, uint32_t programId);
// The chosen technique of a program shader (-1: none), and the sampler
// program of one of its passes; for tests.
uint32_t IDxProgramShaderGetTechnique (const DxShader * shader);
const std::vector<uint32_t> * IDxProgramShaderGetSamplerProgram (const DxShader * shader, unsigned pass);
