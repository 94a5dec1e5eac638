// Inside the texture and material module: the effects tables, the
// material sets, the built-in materials and the builders.
#pragma once

#include "engine/model/mdlmodel.h"

#include <cstdint>
#include <string>
#include <vector>

// The most effects, material keys, textures, colours, constants and layers
// an effects file may hold (the file is a download).
constexpr unsigned MDL_EFFECTS_MAX = 255;
constexpr unsigned MDL_EFFECT_KEYS_MAX = 4096;
constexpr unsigned MDL_EFFECT_TEXTURES_MAX = 1024;
constexpr unsigned MDL_EFFECT_COLORS_MAX = 1024;
constexpr unsigned MDL_EFFECT_CONSTANTS_MAX = 4096;
constexpr unsigned MDL_EFFECT_PARAMS_MAX = 64;
constexpr unsigned MDL_EFFECT_MATERIAL_TEXTURES_MAX = 16;
// Layers a material holds with its effect layers.
constexpr unsigned MDL_MTL_LAYERS_MAX = 16;

constexpr uint32_t MDL_EFFECT_TEX_COLOR = 0;
constexpr uint32_t MDL_EFFECT_TEX_TEXTURE = 1;
constexpr uint32_t MDL_EFFECT_TEX_NONE = 2;
constexpr uint32_t MDL_EFFECT_MTLTEX_TABLE = 1;
constexpr uint32_t MDL_EFFECT_MTLTEX_OWN = 2;
constexpr uint32_t MDL_EFFECT_PARAM_FIXED = 3;
constexpr uint32_t MDL_EFFECT_PARAM_ANIMATED = 4;

// The layers an effect appends to layered materials, converted to the
// engine's codes.
struct MdlEffectLayers {
    uint32_t flags = 0;
    std::vector<uint32_t> ops;
    std::vector<uint32_t> texTypes;
    std::vector<uint32_t> texIndices;
    std::vector<uint32_t> texFlags;
    std::vector<int32_t> coords;
};

// What an effect does to a binary material of one key.
struct MdlEffectMaterial {
    // The replacement material: a name, or an archive file id; none when
    // both are empty.
    std::wstring replacement;
    FileId replacementId = 0;
    std::vector<uint32_t> texTypes;
    std::vector<uint32_t> texIndices;
    std::vector<uint32_t> paramNames;
    std::vector<uint32_t> paramTypes;
    std::vector<uint32_t> paramValues;

    bool HasReplacement () const { return replacementId || !replacement.empty(); }
};

struct MdlEffect {
    uint32_t id = 0;
    MdlEffectLayers layers;
    // One per material key, in key order.
    std::vector<MdlEffectMaterial> materials;
};

// A loaded effects file, every offset, count and index checked when it
// was read.
struct MdlEffectTable {
    bool byId = false;
    std::vector<MdlEffect> effects;
    // Material keys, ascending: lower-case names, or archive file ids.
    std::vector<std::wstring> keys;
    std::vector<FileId> keyIds;
    std::vector<std::string> constantNames;
    std::vector<float> constants; // four a row
    std::vector<uint32_t> colorValues;
    std::vector<HGrTexture> textures;
    std::vector<HGrTexture> colors;

    const MdlEffect * Find (uint32_t id) const;
    // The index of a material key, or -1.
    int FindKey (const std::wstring & key) const;
    int FindKeyId (FileId id) const;
    void Clear ();
};

// The table a geometry uses.
const MdlEffectTable & IMdlTexEffectTableFor (const ModelGeom * geom);
MdlEffectTable & IMdlTexEffectTable (unsigned index);
// Reads and checks an effects file's bytes into a table (textures not yet
// loaded); false for any inconsistency.
bool IMdlTexParseEffects (const uint8_t * bytes, unsigned count, MdlEffectTable * table);
// The layer entries of a table read from a file turned into the engine's
// codes in place (operations, texture flags, special coordinate words);
// false for a code past the conversion tables.
bool IMdlConvertMaterialTextures (MdlEffectTable * table);
// Loads a file into a table with its textures; on failure the table is
// empty and the failure logged.
bool ModelEffectsInitialize (MdlEffectTable * table, const wchar_t fileName[]);
const wchar_t * IMdlTexArtRoot ();

struct IMdlTexMtlSet {
    ModelGeom * geom = nullptr;
    uint32_t effectKey = 0;
    HGrTexture sources[MODEL_NUM_TEX_BLITIDS] = {};
    uint32_t creationFlags = 0;
    uint32_t resultFlags = 0;
    std::vector<HGrMaterial> mtls;
    std::vector<uint32_t> constFirst;
    std::vector<uint32_t> constEnd;
    std::vector<const MdlEffectMaterial *> effects;
    const MdlEffectTable * root = nullptr;
    std::vector<uint32_t> constBindings;
    uint32_t refCount = 1;
    int32_t releaseTime = 0;
};

// Built-in materials and fallback colour textures.
struct MdlTexStatics {
    bool initialized = false;
    HGrTexture transparent = nullptr;
    HGrTexture missing = nullptr;
    HGrTexture red = nullptr;
    HGrTexture green = nullptr;
    HGrTexture white = nullptr;
    HGrTexture translucent[3] = {};
    HGrMaterial redMtl = nullptr;
    HGrMaterial greenMtl = nullptr;
    HGrMaterial whiteMtl = nullptr;
    HGrMaterial whiteFlagMtl = nullptr;
    HGrMaterial fallbackMtl = nullptr;
    HGrMaterial translucentMtl[3] = {};
    HGrMaterial uniformMtl = nullptr;
    HGrMaterialProgram glowProgram = nullptr;
};
MdlTexStatics & IMdlTexStatics ();
void IMdlTexInitStatics ();
// The built-in compiled materials of the program path on devices with
// programs but without the glow program: two textures drawn opaque or
// blended, three textures (texture mode 1); by texture mode.
constexpr unsigned MDL_COMPILED_TWO_OPAQUE = 0;
constexpr unsigned MDL_COMPILED_TWO_BLENDED = 1;
constexpr unsigned MDL_COMPILED_THREE = 2;
constexpr unsigned MDL_COMPILED_KINDS = 3;
const std::vector<uint8_t> & IMdlTexCompiledMaterial (unsigned kind, int mode);
// The glow pixel program: its byte code and its twelve constants.
constexpr unsigned MDL_GLOW_CONSTANT_COUNT = 12;
extern const char * const MDL_GLOW_CONSTANTS[MDL_GLOW_CONSTANT_COUNT];
const std::vector<uint32_t> & IMdlTexGlowCode ();
HGrMaterialProgram IMdlTexCreateGlowProgram ();

// The global texture state.
int IMdlTexMode ();
int IMdlTexFullCount ();

// The builders of one layered material from its layers (textures,
// operations, texture flags, coordinate words, texture-transform indices):
// the plain material; the program path's material by the device's
// capabilities (null when the device has none for these layers); the
// single-pass translucent material (null when the layers do not fit it).
HGrMaterial IMdlTexCreateLayered (unsigned count, const HGrTexture textures[], const uint32_t ops[], const uint32_t flags[], const int32_t coords[], const int32_t transforms[], uint32_t materialFlags, uint32_t sort);
HGrMaterial IMdlTexCreateProgramMaterial (unsigned count, const HGrTexture textures[], const uint32_t ops[], const uint32_t flags[], const int32_t coords[], const int32_t transforms[], uint32_t materialFlags, uint32_t sort, const MdlEffectLayers * effect, bool translucent);
HGrMaterial IMdlTexCreateSinglePass (unsigned count, const HGrTexture textures[], const uint32_t ops[], const uint32_t flags[], const int32_t coords[], const int32_t transforms[], uint32_t materialFlags, uint32_t sort);

// A material from a material file named relative to the geometry's
// folder; null for no name.
HGrMaterial IMdlTexCreateFromFile (const wchar_t geomName[], const wchar_t materialName[], unsigned texCount, const HGrTexture textures[], unsigned trCount, const uint32_t transforms[], uint32_t flags);

// Builds material i of a new set (layered first, then binary) for the
// set's key; never null.
HGrMaterial IMdlTexBuildMaterial (IMdlTexMtlSet * set, unsigned index, unsigned texTransformBase);
