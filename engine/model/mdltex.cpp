// Model textures and material sets: the geometry's textures loaded on
// first need, the records' six texture sources, the shared material sets
// with their cache, the effects a record carries and its shader constants.
#include "engine/model/mdltexlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grfilename.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatcode.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/img.h"

#include <algorithm>
#include <cstring>

namespace {

// Set creation flags.
constexpr uint32_t SET_REDUCED_TEXTURES = 0x2;
// Sets stay cached this many model time units after their last holder.
constexpr int32_t SET_KEEP_UNITS = 999999;

// One state shared by all geometries. fullCount counts requests and is no switch, clock is the
// model time added up by IMdlTexPurgeMtlSets, from which a cached set gets its release time, and
// the cache holds sets whose refCount is 0.
struct TexState {
    int mode = 0;
    int fullCount = 0;
    int32_t clock = 0;
    // Sets no record holds, oldest first.
    std::vector<IMdlTexMtlSet *> cache;
    MdlTexStatics statics;
};

// Built on the first call, so nothing here depends on the order in which static objects start.
TexState & State () {
    static TexState s_state;
    return s_state;
}

bool IsIdName (const wchar_t name[]) {
    unsigned stream = 0;
    return ExtractArchiveFileId(name, &stream) != 0;
}

// A drive letter or a leading separator makes a name absolute. name[0] is tested first, so that an
// empty name is not read past its end.
bool IsAbsoluteName (const wchar_t name[]) {
    return (name[0] && name[1] == L':') || name[0] == L'\\' || name[0] == L'/';
}

// Backslashes, no "." and no ".." segments that have a folder to drop.
std::wstring Normalize (const std::wstring & path) {
    std::vector<std::wstring> parts;
    std::wstring part;
    bool rooted = !path.empty() && (path[0] == L'\\' || path[0] == L'/');
    // Runs one step past the end, where a made-up backslash closes the last segment. Without it
    // "a\b" would lose its "b".
    for (size_t i = 0; i <= path.size(); ++i) {
        wchar_t ch = i < path.size() ? path[i] : L'\\';
        if (ch != L'\\' && ch != L'/') {
            part += ch;
            continue;
        }
        if (part == L"..") {
            // A ".." removes the folder before it, but neither another ".." nor a drive standing
            // alone: "a\b\..\c" gives "a\c", while "c:\..\x" and "..\x" stay as they are.
            if (!parts.empty() && parts.back() != L".." && (parts.size() > 1 || parts.back().find(L':') == std::wstring::npos))
                parts.pop_back();
            else
                parts.push_back(part);
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::wstring out = rooted ? L"\\" : L"";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += L'\\';
        out += parts[i];
    }
    return out;
}

// Sources are the same when their handles name the same texture views.
bool SameSources (const HGrTexture a[], const HGrTexture b[]) {
    for (unsigned s = 0; s < MODEL_NUM_TEX_BLITIDS; ++s) {
        // Compares the objects behind the handles, because each record holds duplicates of its
        // own. Two empty slots match; an empty and a filled one do not.
        if ((a[s] ? HandleGet(a[s], GR_KEY_TEXTURE) : nullptr) != (b[s] ? HandleGet(b[s], GR_KEY_TEXTURE) : nullptr))
            return false;
    }
    return true;
}

// The result is part of what a set is matched by, so records whose flags map differently do not
// share one. A change of fullCount to or from 0 alters it too: sets built with reduced textures
// are then no match for a request for full ones.
uint32_t CreationFlags (uint32_t modelFlags) {
    uint32_t flags = 0;
    if (!(modelFlags & MODEL_CREATE_SHOW_AT_ONCE) && !State().fullCount)
        flags |= SET_REDUCED_TEXTURES;
    if (modelFlags & 0x40)
        flags |= 0x1000;
    if (modelFlags & 0x80)
        flags |= 0x100;
    if (modelFlags & 0x100)
        flags |= 0x800;
    return flags;
}

// Needs a set without holders. The set leaves the geometry's list and the cache before it is
// deleted, and the loops that destroy the front or back set until their list is empty depend on
// that to come to an end.
void DestroySet (IMdlTexMtlSet * set) {
    ASSERT(!set->refCount);
    for (HGrMaterial m : set->mtls)
        HandleCloseSafe(m);
    for (HGrTexture t : set->sources)
        HandleCloseSafe(t);
    std::vector<IMdlTexMtlSet *> & sets = set->geom->m_mtlSets;
    sets.erase(std::remove(sets.begin(), sets.end(), set), sets.end());
    std::vector<IMdlTexMtlSet *> & cache = State().cache;
    cache.erase(std::remove(cache.begin(), cache.end(), set), cache.end());
    delete set;
}

IMdlTexMtlSet * BuildSet (ModelGeom * geom, uint32_t key, const HGrTexture sources[], uint32_t creationFlags, unsigned texTransformBase) {
    auto * set = new IMdlTexMtlSet;
    set->geom = geom;
    set->effectKey = key;
    // The record's own views: what is blitted into a source shows in the
    // set's materials.
    for (unsigned s = 0; s < MODEL_NUM_TEX_BLITIDS; ++s)
        set->sources[s] = sources[s] ? HandleDuplicateAs(sources[s]) : nullptr;
    set->creationFlags = creationFlags;
    set->root = &IMdlTexEffectTableFor(geom);
    // A layered material takes 7 words and a binary one 9, so 14 words of the first kind and 9 of
    // the second make 2 + 1 = 3 materials.
    unsigned count = (unsigned)(geom->m_layeredMaterials.size() / 7 + geom->m_binaryMaterials.size() / 9);
    set->mtls.assign(count, nullptr);
    set->constFirst.assign(count, 0);
    set->constEnd.assign(count, 0);
    set->effects.assign(count, nullptr);
    for (unsigned i = 0; i < count; ++i)
        set->mtls[i] = IMdlTexBuildMaterial(set, i, texTransformBase);
    geom->m_mtlSets.push_back(set);
    return set;
}

} // namespace

MdlTexStatics & IMdlTexStatics () {
    return State().statics;
}

int IMdlTexMode () {
    return State().mode;
}

int IMdlTexFullCount () {
    return State().fullCount;
}

int ModelGetTextureMode () {
    return State().mode;
}

void ModelSetTextureMode (int mode) {
    if (mode == State().mode)
        return;
    // Flushed so that no unheld set built in the old mode is picked up again. Sets that records
    // hold stay as they are.
    IMdlTexFlushMtlSets();
    State().mode = mode;
}

void ModelForceFullTextures (bool on) {
    // Calls come in pairs: after two with true it takes two with false before reduced textures are
    // used again.
    State().fullCount += on ? 1 : -1;
}

// Turns a name from a model file into the one to open, or into an empty string if there is none or
// it is refused. A geometry "art\tree\oak.mdl" with the name "..\Bark.dds" gives "art\bark.dds":
// the ".." removes "tree", and the result is put in lower case.
std::wstring IMdlTexResolveName (const wchar_t geomName[], const wchar_t name[]) {
    if (!name || !name[0])
        return std::wstring();
    // A served model (named by id) names files by id or inside the data
    // folder; one from a disk folder (the art tree) names files as it
    // likes, but never a share.
    const bool served = !geomName || IsIdName(geomName);
    if (FileIsShareName(name) || (served && !FileIsDataName(name))) {
        wchar_t * printable = FileNameFromRef(name);
        LogMsg(2, L"Model: the file name '%s' is not a data file name: refused", printable);
        MemFree(printable);
        return std::wstring();
    }
    // Past the refusal, ids, absolute names and the names of a served model are used as they
    // stand, with no change of case. Only the relative names of a disk model go on to be joined to
    // its folder.
    if (!geomName || IsIdName(geomName) || IsIdName(name) || IsAbsoluteName(name))
        return name;
    std::wstring folder = geomName;
    size_t slash = folder.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return name;
    std::wstring joined = Normalize(folder.substr(0, slash + 1) + name);
    StrLower(joined.data(), (unsigned)joined.size() + 1);
    return joined;
}

// The cube handle is cast so that both kinds fit the same texture arrays. The flags are passed on
// for a flat texture only.
HGrTexture IMdlTexLoadTexture (const wchar_t geomName[], const wchar_t textureName[], bool cube, uint32_t flags) {
    std::wstring name = IMdlTexResolveName(geomName, textureName);
    if (cube)
        return reinterpret_cast<HGrTexture>(GrTextureCubeCreateFromFile(name.c_str(), 0));
    return GrTextureCreateFromFile(name.c_str(), flags);
}

// Recolours the levels from 1 up in place. Level 0, the indices and the alpha are left alone, so
// the picture stays visible in shades of a colour that tells which level is drawn. Formats other
// than these three return false with nothing changed.
bool IMdlTexColorMipLevels (void * const * bits, uint32_t format, GrDims dims, unsigned levels) {
    if (format != GR_FORMAT_DXT1 && format != GR_FORMAT_DXT3 && format != GR_FORMAT_DXT5)
        return false;
    // The two colour words of each level: level 1 red, 2 green, then blue.
    static const uint16_t s_colors[3][2] = { { 0xf800, 0xf000 }, { 0x07e0, 0x07d0 }, { 0x001f, 0x001e } };
    const bool dxt1 = format == GR_FORMAT_DXT1;
    const unsigned blockBytes = dxt1 ? 8 : 16, colorAt = dxt1 ? 0 : 8;
    for (unsigned level = 1; level < levels; ++level) {
        // Sizes halve with each level but stop at 1, and blocks round up to 4 pixels: a 16 by 4
        // image is 4 by 1 at level 2 and still has one block there.
        const uint32_t w = std::max(dims.x >> level, 1u), h = std::max(dims.y >> level, 1u);
        const size_t blocks = (size_t)((w + 3) / 4) * ((h + 3) / 4);
        const uint16_t * pair = s_colors[std::min(level, 3u) - 1];
        auto * block = static_cast<uint8_t *>(bits[level]);
        for (size_t b = 0; b < blocks; ++b, block += blockBytes) {
            uint8_t * c = block + colorAt;
            uint16_t first, second;
            memcpy(&first, c, 2);
            memcpy(&second, c + 2, 2);
            // A three-colour DXT1 block keeps its mode: its first colour
            // stays not greater than its second.
            const bool swap = dxt1 && first <= second;
            const uint16_t words[2] = { pair[swap ? 1 : 0], pair[swap ? 0 : 1] };
            memcpy(c, words, 4);
        }
    }
    return true;
}

// The caller owns the returned handle on either path: it is the recoloured texture, or a duplicate
// of the plain white one when the file does not load, its sizes do not suit or its format cannot
// be recoloured.
HGrTexture IMdlTexLoadDebugTexture (const wchar_t geomName[], const wchar_t textureName[]) {
    IMdlTexInitStatics();
    const std::wstring name = IMdlTexResolveName(geomName, textureName);
    void ** bits = nullptr;
    uint32_t format = 0;
    GrDims dims = {};
    unsigned levels = 0;
    HGrTexture texture = nullptr;
    if (!GrImageLoadFile(name.c_str(), &bits, nullptr, &format, &dims, &levels) || !bits) {
        LogMsg(2, L"MdlTex: can't load texture '%s'", name.c_str());
    } else if (!dims.x || !dims.y || (dims.x & (dims.x - 1)) || (dims.y & (dims.y - 1))) {
        // A power of two shares no bit with the number below it: 16 & 15 is 0, but 12 & 11 is 8.
        // Zero would pass that test, so it is ruled out on its own.
        LogMsg(2, L"MdlTex: Invalid texture dimensions for '%s'", name.c_str());
    } else if (dims.x >= 4 && dims.y >= 4 && levels && IMdlTexColorMipLevels(bits, format, dims, levels)) {
        texture = GrTextureCreate({ bits, format, dims, levels, GR_TEXTURE_TRANSFER_OWNERSHIP });
        // The texture has taken over the pixel memory. Clearing the pointer keeps it from being
        // freed again below.
        bits = nullptr;
    }
    if (bits)
        GrImageFree(bits);
    return texture ? texture : GrTextureDuplicate(IMdlTexStatics().white);
}

// Each texture is loaded once and kept by the geometry, so the caller only borrows the handle and
// must not close it.
HGrTexture IMdlTexDebugTexture (ModelGeom * geom, uint32_t index) {
    const uint32_t texIndex = index & 0x7f;
    if (texIndex >= geom->m_textureNames.size())
        return IMdlTexStatics().missing;
    if (geom->m_debugTexs.size() != geom->m_textureNames.size())
        geom->m_debugTexs.resize(geom->m_textureNames.size(), nullptr);
    if (!geom->m_debugTexs[texIndex])
        geom->m_debugTexs[texIndex] = IMdlTexLoadDebugTexture(geom->m_name.c_str(), geom->m_textureNames[texIndex].c_str());
    return geom->m_debugTexs[texIndex];
}

HGrTexture IMdlTexCreatePlaceholder (uint32_t flags) {
    // One white DXT1 block (both colours white, every index 2) for each
    // of the three levels.
    static const uint8_t s_block[8] = { 0xff, 0xff, 0xff, 0xff, 0xaa, 0xaa, 0xaa, 0xaa };
    void ** bits = ImgMemAlloc(GR_FORMAT_DXT1, { 4, 4 }, 3, nullptr);
    for (unsigned l = 0; l < 3; ++l)
        memcpy(bits[l], s_block, sizeof(s_block));
    // The pixels are freed right after this call, so the texture must not take them over, whatever
    // the caller's flags say. The levels of 4 by 4, 2 by 2 and 1 by 1 pixels each take one block
    // of 8 bytes.
    HGrTexture texture = GrTextureCreate({ bits, GR_FORMAT_DXT1, { 4, 4 }, 3, flags & ~GR_TEXTURE_TRANSFER_OWNERSHIP });
    MemFree(bits);
    return texture;
}

// A source the record already has is left alone, and the geometry's texture for that slot is not
// loaded on its account. What is loaded stays with the geometry, and later records only duplicate
// it.
void IMdlTexLoadGeometryTextures (ModelGeom * geom, uint32_t textureFlag, HGrTexture sources[MODEL_NUM_TEX_BLITIDS], uint32_t modelFlags) {
    const unsigned names = (unsigned)geom->m_textureNames.size();
    if (geom->m_baseTexs.size() != names)
        geom->m_baseTexs.resize(names, nullptr);
    // In index the low seven bits are the texture and 0x80 marks a cube; in type the low five bits
    // are the slot and 0x20 asks for a second texture. Index 0x83 with type 0x21 is cube texture 3
    // for slot 1, with texture 4 as its second.
    auto one = [&] (uint32_t index, uint32_t type, bool layered, uint32_t second) {
        const uint32_t texIndex = index & 0x7f;
        const bool cube = (index & 0x80) != 0;
        if (texIndex >= names)
            return;
        const uint32_t slot = type & 0x1f;
        if (slot < MODEL_NUM_TEX_BLITIDS) {
            if (sources[slot])
                return;
            if (!geom->m_slotTexs[slot] && !(modelFlags & MODEL_CREATE_COMPOSITE)) {
                uint32_t flags = (layered && (second & 0x8)) ? 0x20 : 0;
                if (!cube)
                    flags |= GR_TEXTURE_ENABLE_MODIFICATION;
                if (textureFlag)
                    flags |= 0x80;
                geom->m_slotTexs[slot] = IMdlTexLoadTexture(geom->m_name.c_str(), geom->m_textureNames[texIndex].c_str(), cube, flags);
                if ((type & 0x20) && !geom->m_secondTexs[slot] && texIndex + 1 < names)
                    geom->m_secondTexs[slot] = IMdlTexLoadTexture(geom->m_name.c_str(), geom->m_textureNames[texIndex + 1].c_str(), cube, 0);
            }
            // A composite's slot the geometry never loaded stays empty:
            // its layers show the base texture instead.
            if (geom->m_slotTexs[slot])
                sources[slot] = GrTextureDuplicate(geom->m_slotTexs[slot]);
            return;
        }
        // A slot number past the sources belongs to no record, so the texture is kept under its
        // own index and sources stays unchanged.
        if (!geom->m_baseTexs[texIndex])
            geom->m_baseTexs[texIndex] = IMdlTexLoadTexture(geom->m_name.c_str(), geom->m_textureNames[texIndex].c_str(), cube, (layered && (second & 0x8)) ? 0x20 : 0);
    };
    unsigned first = 0;
    for (size_t m = 0; m + 7 <= geom->m_layeredMaterials.size(); m += 7) {
        const uint32_t second = geom->m_layeredMaterials[m + 1];
        const uint32_t layers = geom->m_layeredMaterials[m + 2];
        // The layers of all materials lie in one run, and first is where the current material's
        // begin: layer counts of 2 and 3 give layers 0 to 1 and 2 to 4. The second bound stops at
        // the end of the list if the counts claim more.
        for (uint32_t l = first; l < first + layers && l < geom->m_layers[MODEL_LAYER_TEX_INDEX].size(); ++l)
            one((uint32_t)geom->m_layers[MODEL_LAYER_TEX_INDEX][l], (uint32_t)geom->m_layers[MODEL_LAYER_TEX_TYPE][l], true, second);
        first += layers;
    }
    for (size_t r = 0; r + 3 <= geom->m_textureRefs.size(); r += 3)
        one(geom->m_textureRefs[r + 1], geom->m_textureRefs[r + 2], false, 0);
}

HGrTexture IMdlTexLayerTexture (const ModelGeom * geom, uint32_t index, uint32_t type, const HGrTexture sources[MODEL_NUM_TEX_BLITIDS]) {
    const uint32_t texIndex = index & 0x7f;
    if (texIndex >= geom->m_textureNames.size())
        return IMdlTexStatics().missing;
    const uint32_t slot = type & 0x1f;
    if (slot < MODEL_NUM_TEX_BLITIDS && sources[slot])
        return sources[slot];
    // The const is cast away because the geometry's texture list is filled here on first need. The
    // handle returned stays the geometry's.
    auto * g = const_cast<ModelGeom *>(geom);
    if (g->m_baseTexs.size() != g->m_textureNames.size())
        g->m_baseTexs.resize(g->m_textureNames.size(), nullptr);
    // A slot layer without a source shows the texture by its index.
    if (!g->m_baseTexs[texIndex])
        g->m_baseTexs[texIndex] = IMdlTexLoadTexture(g->m_name.c_str(), g->m_textureNames[texIndex].c_str(), (index & 0x80) != 0, 0);
    return g->m_baseTexs[texIndex];
}

// Sets are matched by their sources, so a changed source means finding sets anew. A null texture
// empties the slot, and IMdlTexLoadGeometryTextures then puts the geometry's own texture back
// where it has one to give.
void IMdlTexSetTextureSource (IModel * model, unsigned slot, HGrTexture texture) {
    ASSERT(slot < MODEL_NUM_TEX_BLITIDS);
    if (slot >= MODEL_NUM_TEX_BLITIDS)
        return;
    IModelReleaseSets(model);
    HandleCloseSafe(model->m_blit[slot]);
    model->m_blit[slot] = texture ? GrTextureDuplicate(texture) : nullptr;
    IMdlTexLoadGeometryTextures(model->m_geom, model->m_flags & MODEL_CREATE_TEXTURE_FLAG, model->m_blit, model->m_flags);
    const unsigned base = IMdlTexTransformBase(model);
    IMdlTexAcquireMtlSet(model->m_geom, IMdlTexEffectKey(model), model->m_blit, base, &model->m_iOpaqueMtls, &model->m_flags);
    // The alpha set works on a copy, so that its result flags do not reach the record: there they
    // speak for the opaque set alone.
    uint32_t copy = model->m_flags;
    IMdlTexAcquireMtlSet(model->m_geom, 1, model->m_blit, base, &model->m_iAlphaMtls, &copy);
    IModelApplyMaterials(model);
}

bool IMdlTexAreTexturesReady (IModel * model) {
    if (State().fullCount)
        return true;
    bool ready = true;
    const ModelGeom * geom = model->m_geom;
    // Does not stop at the first material that is not ready, so the materials of the remaining
    // geosets are asked as well. A null material does not count against the result.
    for (unsigned g = 0; g < geom->GeosetCount(); ++g) {
        HGrMaterial m = IMdlTexSetMaterial(model->m_iOpaqueMtls, geom->GeosetMaterial(g));
        ASSERT(m);
        if (m && !GrMaterialIsReady(m))
            ready = false;
    }
    return ready;
}

// IMdlTexGlowCode reads registers 0, 3 and 4 by number, so moving a name in this list changes what
// the program multiplies by.
const char * const MDL_GLOW_CONSTANTS[MDL_GLOW_CONSTANT_COUNT] = { "grConstColor", "mdlGlowExtrude", "grCamera", "mdlGlowAnim", "mdlGlowColor", "grZhot", "grViewProjT0", "grViewProjT1", "grViewProjT2", "grViewProjT3", "grOne", "grHalf" };

const std::vector<uint32_t> & IMdlTexGlowCode () {
    // Shader model 1.1, which every device with programs runs: the base
    // map by the constant colour, plus the glow map by the glow colour
    // and its animation. The constants stand in the registers of their
    // place in the list (c0 the colour, c3 the animation, c4 the glow
    // colour).
    auto op = [] (uint32_t code) { return GrCodeOp(code, 0); };
    auto r = [] (unsigned i) { return GrCodeSrc(GR_REG_TEMP, i); };
    auto t = [] (unsigned i) { return GrCodeSrc(GR_REG_TEXTURE, i); };
    auto c = [] (unsigned i) { return GrCodeSrc(GR_REG_CONST, i); };
    // The result is t0 * c0 + t1 * c4 * c3. The last add writes colour only, so the alpha in r0
    // stays that of t0 * c0.
    static const std::vector<uint32_t> s_code = {
        GR_CODE_PS_1_1,
        op(GR_CODE_TEX),
        GrCodeDst(GR_REG_TEXTURE, 0),
        op(GR_CODE_TEX),
        GrCodeDst(GR_REG_TEXTURE, 1),
        op(GR_CODE_MUL),
        GrCodeDst(GR_REG_TEMP, 0),
        t(0),
        c(0),
        op(GR_CODE_MUL),
        GrCodeDst(GR_REG_TEMP, 1),
        t(1),
        c(4),
        op(GR_CODE_MUL),
        GrCodeDst(GR_REG_TEMP, 1),
        r(1),
        c(3),
        op(GR_CODE_ADD),
        GrCodeDst(GR_REG_TEMP, 0, GR_MASK_RGB),
        r(0),
        r(1),
        GR_CODE_END,
    };
    return s_code;
}

HGrMaterialProgram IMdlTexCreateGlowProgram () {
    const std::vector<uint32_t> & code = IMdlTexGlowCode();
    // The size is given in bytes, four for each code word.
    return GrMaterialProgramCreate(0, (unsigned)(4 * code.size()), code.data(), MDL_GLOW_CONSTANT_COUNT, MDL_GLOW_CONSTANTS);
}

void IMdlTexInitStatics () {
    MdlTexStatics & s = IMdlTexStatics();
    if (s.initialized)
        return;
    auto solid = [] (uint32_t color) { return GrTextureCreateSolid(&color); };
    s.transparent = solid(0x00000000);
    s.missing = solid(0xff300000);
    s.red = solid(0xffff0000);
    s.green = solid(0xff00ff00);
    s.white = solid(0xffffffff);
    const uint32_t translucent[3] = { 0x60ff0000, 0x6000ff00, 0x600000ff };
    for (unsigned i = 0; i < 3; ++i)
        s.translucent[i] = solid(translucent[i]);
    auto one = [] (HGrTexture texture, uint32_t op, uint32_t texFlags, uint32_t materialFlags) { return GrMaterialCreate(1, &texture, &op, &texFlags, nullptr, nullptr, materialFlags, 0); };
    s.redMtl = one(s.red, 0, 0, 0x80);
    s.greenMtl = one(s.green, 0, 0, 0x80);
    s.whiteMtl = one(s.white, 0, 0, 0x80);
    s.whiteFlagMtl = one(s.white, 0, 0x400000, 0x80);
    s.fallbackMtl = one(s.white, 0, 0x400062, 0x80);
    for (unsigned i = 0; i < 3; ++i)
        s.translucentMtl[i] = one(s.translucent[i], 7, 0, 0x80);
    s.uniformMtl = one(s.white, 7, 0x1a, 0);
    s.glowProgram = IMdlTexCreateGlowProgram();
    s.initialized = true;
}

// Gives the record a set for its key, flags and sources, shared if one matches, and lets go of its
// former one. The new set is taken before the old is released: if both are the same, its count
// goes 1, 2, 1 and the set does not pass through the cache. *current must be null or a held set of
// this geometry.
void IMdlTexAcquireMtlSet (ModelGeom * geom, uint32_t effectKey, const HGrTexture sources[MODEL_NUM_TEX_BLITIDS], unsigned texTransformBase, IMdlTexMtlSet ** current, uint32_t * modelFlags) {
    IMdlTexInitStatics();
    const uint32_t creation = CreationFlags(*modelFlags);
    IMdlTexMtlSet * found = nullptr;
    for (IMdlTexMtlSet * set : geom->m_mtlSets) {
        if (set->effectKey == effectKey && set->creationFlags == creation && SameSources(set->sources, sources)) {
            found = set;
            break;
        }
    }
    if (found) {
        // True only if the count was 0, which means the set lies in the cache. It has to leave it,
        // or a purge would destroy a set in use.
        if (!found->refCount++) {
            std::vector<IMdlTexMtlSet *> & cache = State().cache;
            cache.erase(std::remove(cache.begin(), cache.end(), found), cache.end());
        }
    } else {
        found = BuildSet(geom, effectKey, sources, creation, texTransformBase);
    }
    // The old set's result flags are cleared before the new ones are added, so a flag that both
    // sets have stays on. A freshly built set is used as it comes, without raising its count here.
    if (*current) {
        *modelFlags &= ~(*current)->resultFlags;
        IMdlTexReleaseMtlSet(geom, *current);
    }
    *current = found;
    *modelFlags |= found->resultFlags;
}

void IMdlTexReleaseMtlSet (ModelGeom * geom, IMdlTexMtlSet * set) {
    ASSERT(set && set->refCount && set->geom == geom);
    if (!set || !set->refCount)
        return;
    if (--set->refCount)
        return;
    // Stamped and put at the back, which keeps the cache in order of release, so that the purge
    // needs to look only at its front.
    set->releaseTime = State().clock;
    State().cache.push_back(set);
}

void IMdlTexPurgeMtlSets (int32_t elapsed) {
    TexState & s = State();
    // Added in 64 bits so that an overflow is seen. If the sum leaves the range, the clock starts
    // again at 0. Release times taken from the old clock cannot be compared with it, so the cache
    // is emptied.
    int64_t sum = (int64_t)s.clock + elapsed;
    if (sum < 0 || sum > INT32_MAX) {
        s.clock = 0;
        IMdlTexFlushMtlSets();
        return;
    }
    s.clock = (int32_t)sum;
    // A set released at 500000 stays while the clock shows 1499999, a difference of 999999, and
    // goes at 1500000.
    while (!s.cache.empty() && s.clock - s.cache.front()->releaseTime > SET_KEEP_UNITS)
        DestroySet(s.cache.front());
}

void IMdlTexFlushMtlSets () {
    while (!State().cache.empty())
        DestroySet(State().cache.front());
}

void IMdlTexDestroyGeomSets (ModelGeom * geom) {
    // Held and cached sets go alike. DestroySet edits this same list through the set's geometry,
    // so the geometry must still exist at this point.
    while (!geom->m_mtlSets.empty()) {
        IMdlTexMtlSet * set = geom->m_mtlSets.back();
        // A geometry goes only when nothing holds it.
        set->refCount = 0;
        DestroySet(set);
    }
}

unsigned IMdlTexCachedSetCount () {
    return (unsigned)State().cache.size();
}

// The handle stays the set's own. A null set or an index past its materials gives null.
HGrMaterial IMdlTexSetMaterial (const IMdlTexMtlSet * set, unsigned index) {
    return set && index < set->mtls.size() ? set->mtls[index] : nullptr;
}

unsigned IMdlTexSetMaterialCount (const IMdlTexMtlSet * set) {
    return set ? (unsigned)set->mtls.size() : 0;
}

uint32_t IMdlTexSetRefCount (const IMdlTexMtlSet * set) {
    return set ? set->refCount : 0;
}

uint32_t IMdlTexSetResultFlags (const IMdlTexMtlSet * set) {
    return set ? set->resultFlags : 0;
}

// Packs the first four effect ids into one number. IMdlTexAddEffect keeps the ids in falling
// order, so effects 3 and 7 give the same key whichever was added first, and such records can
// share a set.
uint32_t IMdlTexEffectKey (const IModel * model) {
    uint32_t key;
    memcpy(&key, model->m_effectIds, 4);
    return key;
}

// Effect transforms are numbered after the skeleton's texture animations, and from 0 when there is
// no skeleton.
unsigned IMdlTexTransformBase (const IModel * model) {
    return model->m_skel ? model->m_skel->m_textureAnimationCount : 0;
}

namespace {

// Only the opaque set follows the effects. The alpha set is acquired elsewhere under the fixed key
// 1.
void AfterEffectChange (IModel * model) {
    IMdlTexAcquireMtlSet(model->m_geom, IMdlTexEffectKey(model), model->m_blit, IMdlTexTransformBase(model), &model->m_iOpaqueMtls, &model->m_flags);
    IMdlTexApplyConstants(model, model->m_iOpaqueMtls);
}

} // namespace

// The ids are kept in falling order in single bytes, with 0 for an empty place. That is why 0 and
// anything above 255 are turned away.
void IMdlTexAddEffect (IModel * model, uint32_t id) {
    if (!(model->m_flags & MODEL_FLAG_READY) || !id || id > 255)
        return;
    uint8_t * ids = model->m_effectIds;
    unsigned place = 0;
    while (place < MODEL_EFFECT_SLOTS && ids[place] > id)
        ++place;
    if (place == MODEL_EFFECT_SLOTS || ids[place] == id)
        return;
    // Opens a gap and lets the last place drop off: 9, 5 with 7 added becomes 9, 7, 5. On a full
    // list a new id pushes out the smallest, unless it is smaller than all of them, in which case
    // the method has already returned.
    memmove(ids + place + 1, ids + place, MODEL_EFFECT_SLOTS - 1 - place);
    ids[place] = (uint8_t)id;
    AfterEffectChange(model);
    if (model->m_flags & MODEL_FLAG_FIXED_MATERIALS)
        IMdlTexApplyColor(model);
    if ((model->m_flags & MODEL_FLAG_EFFECT_TRANSFORM) && !(model->m_geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM) && model->m_grModel) {
        // With two texture animations and a reserved identity transform, slots 0 to 2 are taken
        // and the effect's is 3. The push and the pop leave the transform stack as it was.
        unsigned slot = IMdlTexTransformBase(model) + ((model->m_geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM) ? 1 : 0);
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, { 0.5f, 0.5f, 0 });
        GrTransformScale3(GR_TRANSFORM_TEXTURE, { 0.5f, -0.5f, 1 });
        GrModelSetTextureTransform(model->m_grModel, slot);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    }
    IModelApplyMaterials(model);
}

void IMdlTexRemoveEffect (IModel * model, uint32_t id) {
    if (!(model->m_flags & MODEL_FLAG_READY) || !id || id > 255)
        return;
    uint8_t * ids = model->m_effectIds;
    unsigned place = 0;
    while (place < MODEL_EFFECT_SLOTS && ids[place] != id)
        ++place;
    if (place == MODEL_EFFECT_SLOTS)
        return;
    // Closes the gap, so the order holds and the zeros stay at the end: 9, 7, 5 without 7 becomes
    // 9, 5.
    memmove(ids + place, ids + place + 1, MODEL_EFFECT_SLOTS - 1 - place);
    ids[MODEL_EFFECT_SLOTS - 1] = 0;
    AfterEffectChange(model);
    IModelApplyMaterials(model);
}

void IMdlTexApplyConstants (IModel * model, const IMdlTexMtlSet * set) {
    if (!set || !model->m_grModel)
        return;
    const ModelGeom * geom = model->m_geom;
    const MdlEffectTable & table = *set->root;
    // Sets only the parameters of the fixed type, and nothing for a material without an effect.
    // paramValues counts constants of four words, so the value 2 reads words 8 to 11 of the table.
    auto apply = [&] (unsigned submodel, uint32_t material) {
        if (material >= set->effects.size() || !set->effects[material])
            return;
        const MdlEffectMaterial & e = *set->effects[material];
        for (size_t p = 0; p < e.paramTypes.size(); ++p) {
            if (e.paramTypes[p] != MDL_EFFECT_PARAM_FIXED)
                continue;
            uint32_t values[4];
            memcpy(values, &table.constants[4 * (size_t)e.paramValues[p]], 16);
            GrModelSetConstant(model->m_grModel, submodel, GrMaterialConstantGetId(table.constantNames[e.paramNames[p]].c_str()), values);
        }
    };
    // Submodels are numbered geosets first, then components. The number moves on even where apply
    // sets nothing; otherwise later constants would land on the wrong submodel.
    unsigned submodel = 0;
    for (unsigned g = 0; g < model->m_groupCounts[0]; ++g)
        apply(submodel++, geom->GeosetMaterial(g));
    for (uint32_t m : IModelComponentMaterials(model))
        apply(submodel++, m);
}

void IMdlTexApplyColor (IModel * model) {
    if (!model->m_grModel)
        return;
    // Cuts off the fraction and does not round: 0.5 * 255 = 127.5 becomes 127, so the colour (1,
    // 0.5, 0) gives 0xffff7f00.
    auto byte = [] (float v) { return (uint32_t)(uint8_t)(int)(v * 255); };
    const float * c = model->m_constants[0];
    uint32_t color = 0xff000000 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
    for (unsigned g = 0; g < model->m_groupCounts[0]; ++g)
        GrModelSetSubmodelColor(model->m_grModel, g, &color);
    // The third group starts after the first two. The second group is passed over and keeps its
    // colour.
    unsigned first = model->m_groupCounts[0] + model->m_groupCounts[1];
    for (unsigned k = 0; k < model->m_groupCounts[2]; ++k)
        GrModelSetSubmodelColor(model->m_grModel, first + k, &color);
}

void IMdlTexSetConstant (IModel * model, uint32_t slot, const float values[4]) {
    if (slot >= MODEL_CONSTANT_SLOTS)
        FATAL("No valid case for switch variable 'param'");
    // Stored before the test for readiness, so that a value set early is kept in the record
    // although nothing is drawn with it yet.
    memcpy(model->m_constants[slot], values, 16);
    if (!(model->m_flags & MODEL_FLAG_READY))
        return;
    if (slot == 0 && (model->m_flags & MODEL_FLAG_FIXED_MATERIALS))
        IMdlTexApplyColor(model);
    else if (slot == 3)
        model->m_flags |= MODEL_FLAG_RECOLOR;
}

void IMdlTexShutdown () {
    MdlTexStatics & s = IMdlTexStatics();
    for (HGrTexture t : { s.transparent, s.missing, s.red, s.green, s.white, s.translucent[0], s.translucent[1], s.translucent[2] })
        HandleCloseSafe(t);
    for (HGrMaterial m : { s.redMtl, s.greenMtl, s.whiteMtl, s.whiteFlagMtl, s.fallbackMtl, s.translucentMtl[0], s.translucentMtl[1], s.translucentMtl[2], s.uniformMtl })
        HandleCloseSafe(m);
    HandleCloseSafe(s.glowProgram);
    // Clears the closed handles and the initialized flag together, so that the next
    // IMdlTexInitStatics builds everything anew.
    s = MdlTexStatics();
    IMdlTexEffectTable(0).Clear();
    IMdlTexEffectTable(1).Clear();
    // Reaches only the sets that nobody holds. Those still held go with their geometry, through
    // IMdlTexDestroyGeomSets.
    IMdlTexFlushMtlSets();
}
