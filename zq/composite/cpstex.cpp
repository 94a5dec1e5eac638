// Composite textures, the blits of component textures into them, tabards
// and monster models.
#include "zq/composite/cpslocal.h"

#include "base/rtl/math.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"

#include "base/rtl/log.h"

namespace {

// Divisors of the full-size measures: resolution 0 is full size, 1 is half.
const unsigned s_scaleR[COMPOSITE_RESOLUTIONS] = { 1, 2 };

// A resolution other than 0 counts as 1, which keeps the index inside the table.
unsigned ScaleOf (unsigned resolution) {
    return s_scaleR[resolution ? 1 : 0];
}

// Divides the edges, not the width and height: (384, 0)-(512, 256) at half size is (192, 0)-(256,
// 128). Division rounds down, so odd edges would move by half a texel.
ConstCompositeRect Scaled (const ConstCompositeRect & r, unsigned resolution) {
    const unsigned s = ScaleOf(resolution);
    return { r.left / s, r.top / s, r.right / s, r.bottom / s };
}

void Adjust (HGrTexture texture, const ConstColorAdjust & c) {
    GrTextureAdjustColor(texture, c.brightness, c.contrast, c.hue, c.saturation, c.value);
}

// Row n - 1 belongs to cape pattern preset n: preset 1 takes the first row and 13 the last, while
// 0 means no pattern. CompositeBuildTabardTexture checks the range before it indexes.
const ConstColorAdjust s_patternPresets[COMPOSITE_PATTERN_PRESETS] = {
    { 0.15f, 0.6f, 0.0f, 0.0f, 1.0f },
    { 0.15f, 1.0f, 0.8f, 0.65f, 1.0f },
    { 0.15f, 1.0f, 0.6f, 0.9f, 0.4f },
    { 0.15f, 0.9f, 0.0f, 0.9f, 0.35f },
    { 0.15f, 1.0f, 3.8f, 0.8f, 0.5f },
    { 0.15f, 0.8f, 2.2f, 0.6f, 0.7f },
    { 0.15f, 0.5f, 5.0f, 1.0f, 0.2f },
    { 0.15f, 1.0f, 0.5f, 0.8f, 0.7f },
    { 0.15f, 0.0f, 0.0f, 0.0f, 0.0f },
    { 0.3f, 0.8f, 0.0f, 0.0f, 1.0f },
    { 0.15f, 1.0f, 5.8f, 0.7f, 0.6f },
    { 0.3f, 1.0f, 0.0f, 0.0f, 1.0f },
    { 0.9f, 1.0f, 2.8f, 0.9f, 1.0f },
};

// 1 << (index of the highest set bit + 1) unless already a power of two.
uint32_t PowerOfTwo (uint32_t v) {
    // Zero does not return here; it falls to the loop, which ends at once with 1. 128 stays 128,
    // while 96 becomes 128.
    if (v && !(v & (v - 1)))
        return v;
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Blends the colour by the source's alpha and leaves the target's alpha as it was.
constexpr uint32_t BLT_BLEND_KEEP_ALPHA = GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_ALPHA; // 3
// The counterpart: the target's colour stays and only its alpha takes part.
constexpr uint32_t BLT_BLEND_KEEP_RGB = GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_RGB; // 5

} // namespace

// Changes the texture in place, so a shared or cached texture must be duplicated first, as
// CompositeTextureBlitDyed does.
void CCompositeColor::Apply(HGrTexture texture) const {
    Adjust(texture, m_adjust);
}

// The dimensions and the format come from the constant tables by kind, and only the size depends
// on the resolution: kind 1 is 512x512 at resolution 0 and 256x256 at 1. The caller owns the
// returned handle.
HGrTexture CompositeTextureCreate (unsigned kind, unsigned resolution, uint32_t textureFlags) {
    const ConstCompositeDims dims = ConstCompositeGetDims(kind);
    const unsigned s = ScaleOf(resolution);
    if (resolution)
        textureFlags |= 8;
    return GrTextureCreateModifiable(ConstCompositeGetFormat(kind), { dims.width / s, dims.height / s }, 0, textureFlags);
}

// Joins the component's rectangles into one that bounds them, in full-size coordinates; callers
// scale it themselves. (0, 0)-(64, 128) and (64, 0)-(128, 128) give (0, 0)-(128, 128).
ConstCompositeRect CompositeGetComponentRect (unsigned profession, unsigned sex, unsigned blitId, unsigned component) {
    const ConstCompositeDims dims = ConstCompositeGetDims(blitId);
    // Starts inside out, so the first rectangle replaces all four edges. With no rectangles it is
    // returned that way, left beyond right, and its width must not be computed.
    ConstCompositeRect b = { dims.width, dims.height, 0, 0 };
    unsigned count = 0;
    const ConstCompositeRect * rects = ConstCompositeGetRects(profession, sex, blitId, component, &count);
    for (unsigned i = 0; i < count; ++i) {
        b.left = rects[i].left < b.left ? rects[i].left : b.left;
        b.top = rects[i].top < b.top ? rects[i].top : b.top;
        b.right = rects[i].right > b.right ? rects[i].right : b.right;
        b.bottom = rects[i].bottom > b.bottom ? rects[i].bottom : b.bottom;
    }
    return b;
}

// The source is laid out like the component's bounding rectangle with its top left corner at (0,
// 0), already at the size of the given resolution. Rectangles are cut from it at their offset in
// the bounds and put at their own place in the model's texture. With no rectangles the loop does
// not run and the inside-out bounds go unused.
void CompositeTextureBlit (HModel model, HGrTexture source, unsigned profession, unsigned sex, unsigned blitId, unsigned component, unsigned resolution, uint32_t bltFlags) {
    HGrTexture blit = nullptr;
    ModelGetTexture(model, blitId, &blit, nullptr);
    if (!blit)
        return;
    const ConstCompositeRect b = Scaled(CompositeGetComponentRect(profession, sex, blitId, component), resolution);
    unsigned count = 0;
    const ConstCompositeRect * rects = ConstCompositeGetRects(profession, sex, blitId, component, &count);
    for (unsigned i = 0; i < count; ++i) {
        const ConstCompositeRect r = Scaled(rects[i], resolution);
        // The bounds and the rectangles are scaled by the same divisor and the bounds hold the
        // smallest edges, so these unsigned differences cannot wrap. For (384, 0)-(512, 256) alone
        // the source part is (0, 0)-(128, 256).
        const uint32_t src[4] = { r.left - b.left, r.top - b.top, r.right - b.left, r.bottom - b.top };
        GrTextureBlt(blit, { (int32_t)r.left, (int32_t)r.top }, source, src, 0, bltFlags);
    }
    HandleClose(blit);
}

// Dyes a working copy and leaves the source as it is. Without a mask the copy alone is blitted.
// With one, the plain source is blitted and the dyed copy, carrying the mask as its alpha, is
// blended over it, so the dye shows where the mask is opaque.
void CompositeTextureBlitDyed (HModel model, HGrTexture source, unsigned profession, unsigned sex, unsigned blitId, unsigned component, unsigned resolution, uint32_t bltFlags, const CCompositeColor & color, HGrTexture mask) {
    HGrTexture blit = nullptr;
    ModelGetTexture(model, blitId, &blit, nullptr);
    if (!blit) {
        LogMsg(2, "Composite::ITextureBlit(): ModelGetTexture() with blit id %u failed", blitId);
        return;
    }
    unsigned count = 0;
    const ConstCompositeRect * rects = ConstCompositeGetRects(profession, sex, blitId, component, &count);
    if (!count) {
        // No rectangle: the bounding rectangle is empty and nothing shows.
        HandleClose(blit);
        return;
    }
    const ConstCompositeRect b = Scaled(CompositeGetComponentRect(profession, sex, blitId, component), resolution);
    HGrTexture work = nullptr;
    if (!mask) {
        work = GrTextureDuplicate(source);
    } else {
        // Both sides are rounded up to powers of two, then the width is raised to at least the
        // height: 64x128 becomes 128x128, while 128x64 stays. The extra room is harmless, since
        // the source parts start from the top left corner.
        uint32_t w = PowerOfTwo(b.right - b.left);
        const uint32_t h = PowerOfTwo(b.bottom - b.top);
        if (w < h)
            w = h;
        work = GrTextureCreateModifiable(GR_FORMAT_DXT5, { w, h }, 0, GR_TEXTURE_ENABLE_MODIFICATION);
        // Colour first, then the mask's alpha over it. In the other order this full copy would
        // overwrite the alpha that the mask had brought.
        GrTextureCopy(work, { 0, 0 }, source, 0);
        GrTextureCopy(work, { 0, 0 }, mask, GR_BLT_PRESERVE_DEST_RGB);
    }
    // Applied once, before the loop, as the rectangles share the one working texture; inside the
    // loop the adjustment would build up.
    color.Apply(work);
    for (unsigned i = 0; i < count; ++i) {
        const ConstCompositeRect r = Scaled(rects[i], resolution);
        const uint32_t src[4] = { r.left - b.left, r.top - b.top, r.right - b.left, r.bottom - b.top };
        const GrPoint at = { (int32_t)r.left, (int32_t)r.top };
        if (!mask) {
            GrTextureBlt(blit, at, work, src, 0, bltFlags);
        } else {
            // The undyed source has to be down first, because the next blit blends onto it. That
            // blit keeps the alpha this one left in the model's texture.
            GrTextureBlt(blit, at, source, src, 0, bltFlags);
            GrTextureBlt(blit, at, work, src, 0, BLT_BLEND_KEEP_ALPHA);
        }
    }
    HandleClose(work);
    HandleClose(blit);
}

// At full size the width is 256: 2 * 256 / 3 = 170, rounded down to a multiple of 4 is 168, less
// 64 is 104. Half size gives 52. Both are multiples of 4, the side of a DXT block.
unsigned CompositeTabardEmblemX (unsigned resolution) {
    const unsigned width = ConstCompositeGetDims(2).width;
    return (((2 * width / 3) & ~3u) - 64) / ScaleOf(resolution);
}

namespace {

// The cape's blends of its mask, pattern and emblem over its base are
// DXT5 over DXT5 only: whether none of its files' textures is of another
// format (logged). A file whose data is not there yet is blended once it
// comes, as the textures' queued changes run.
bool CapeFilesAreDxt5 (const ConstCapeShape & shape, const CompositeCape & cape, unsigned cacheFlags) {
    // Lists just the files that the tabard will blend. A preset out of range puts 0 in the
    // pattern's place, because the pattern is then left out and its format does not matter.
    const uint32_t files[] = {
        shape.baseFile,
        ConstGuildCapeGetMask(cape.maskId),
        cape.patternPreset && cape.patternPreset <= COMPOSITE_PATTERN_PRESETS ? shape.patternFile : 0,
        ConstGuildEmblemGet(cape.emblemId),
    };
    for (const uint32_t file : files) {
        if (!file)
            continue;
        bool pending = false;
        HGrTexture texture = CompositeCacheGetTexture(file, cacheFlags, &pending);
        const uint32_t format = GrTextureGetFormat(texture);
        HandleClose(texture);
        // GR_FORMATS passes too: it is no real format, and such a texture is no ground for
        // refusing the cape.
        if (format == GR_FORMAT_DXT5 || format == GR_FORMATS)
            continue;
        LogMsg(2, L"Composite: cape texture file %u is %s, not DXT5; no cape is drawn", file, ImgFmtGetName(format));
        return false;
    }
    return true;
}

} // namespace

// Paints in layers, from the bottom up: the base in its main colour, the mask in the second
// colour, the pattern, then the emblem. Without a cape only the base of shape 0 is drawn. The
// layers are adjusted in duplicates, since textures from the cache are shared with other users.
void CompositeBuildTabardTexture (HGrTexture target, unsigned resolution, unsigned teamColorId, const CompositeCape * cape) {
    const unsigned cacheFlags = resolution == 1 ? 3 : 0;
    bool pending = false;
    const ConstCapeShape & shape = ConstGuildCapeGetShape(cape ? cape->shapeId : 0);
    // Checked before anything is drawn, so a refused cape leaves the target untouched rather than
    // half painted.
    if (cape && !CapeFilesAreDxt5(shape, *cape, cacheFlags))
        return;
    HGrTexture base = CompositeCacheGetTexture(shape.baseFile, cacheFlags, &pending);
    GrTextureCopy(target, { 0, 0 }, base, 0);
    // A team colour wins over the cape's own first colour; with neither, the base keeps its
    // colours.
    Adjust(target, teamColorId ? ConstColorGetTeamColorAdjust(teamColorId) : cape ? ConstColorUnpackGuild(cape->color1)
                                                                                  : CONST_COLOR_IDENTITY);
    if (cape) {
        if (const uint32_t maskFile = ConstGuildCapeGetMask(cape->maskId)) {
            HGrTexture mask = CompositeCacheGetTexture(maskFile, cacheFlags, &pending);
            // Duplicated from the base, not from the target, which already carries the first
            // colour; the second colour would otherwise be applied on top of it.
            HGrTexture work = GrTextureDuplicate(base);
            GrTextureCopy(work, { 0, 0 }, mask, GR_BLT_PRESERVE_DEST_RGB);
            ConstColorAdjust color2 = ConstColorUnpackGuild(cape->color2);
            if (teamColorId) {
                color2 = ConstColorGetTeamColorAdjust(teamColorId);
                // The base has the same team colour, so without this darkening the masked part
                // would not stand out from it.
                color2.brightness -= 0.25f;
            }
            Adjust(work, color2);
            GrTextureCopy(target, { 0, 0 }, work, BLT_BLEND_KEEP_ALPHA);
            HandleClose(work);
            HandleClose(mask);
        }
        if (cape->patternPreset > COMPOSITE_PATTERN_PRESETS) {
            LogMsg(2, "Composite: cape pattern preset %u has no colour; the pattern is left out", cape->patternPreset);
        } else if (cape->patternPreset) {
            HGrTexture pattern = CompositeCacheGetTexture(shape.patternFile, cacheFlags, &pending);
            HGrTexture work = GrTextureDuplicate(pattern);
            // The pattern goes on twice: its alpha is blended in first, with the colours kept, and
            // after the adjustment its colours are blended in, with the alpha kept.
            GrTextureCopy(target, { 0, 0 }, work, BLT_BLEND_KEEP_RGB);
            Adjust(work, s_patternPresets[cape->patternPreset - 1]);
            GrTextureUnpack(work, 1);
            GrTextureCopy(target, { 0, 0 }, work, BLT_BLEND_KEEP_ALPHA);
            HandleClose(work);
            HandleClose(pattern);
        }
        if (const uint32_t emblemFile = ConstGuildEmblemGet(cape->emblemId)) {
            HGrTexture emblem = CompositeCacheGetTexture(emblemFile, cacheFlags, &pending);
            HGrTexture work = GrTextureDuplicate(emblem);
            // The same point serves both passes, so the emblem's alpha and colour land on the same
            // texels.
            const GrPoint at = { (int32_t)CompositeTabardEmblemX(resolution), 0 };
            GrTextureCopy(target, at, work, BLT_BLEND_KEEP_RGB);
            Adjust(work, ConstColorUnpackGuild(cape->emblemColor));
            GrTextureUnpack(work, 1);
            GrTextureCopy(target, at, work, BLT_BLEND_KEEP_ALPHA);
            HandleClose(work);
            HandleClose(emblem);
        }
    }
    HandleClose(base);
}

namespace {

// Up to 8 composite ids of the agent.
unsigned CollectAgentIds (unsigned agentId, FileId ids[8]) {
    unsigned count = 0, cursor = 0;
    uint32_t id = 0;
    // The limit is tested before the enumeration is asked, so ids has at most 8 entries written.
    // The log line comes with the eighth id, whether or not a ninth follows.
    while (count < 8 && CharCliCharacterEnumCompositeData(agentId, &cursor, &id)) {
        ids[count++] = id;
        if (count == 8)
            LogMsg(1, "CharCliCharacterEnumCompositeData() returned more than %u composite ids and the model geometry was truncated.", 7u);
    }
    return count;
}

} // namespace

unsigned CompositeCollectAgentIds (unsigned agentId, FileId ids[8]) {
    return CollectAgentIds(agentId, ids);
}

// Monsters of a class share one skin: the first one made loads and shifts it and puts it in the
// skin cache, and later ones take it as it is, whatever their own shift. The caller owns the
// returned model.
HModel CompositeCreateMonsterModel (unsigned agentId, unsigned classId, const MathVec3 & origin) {
    const uint32_t shift = CharCliAgentGetColorShift(agentId);
    // The top byte takes no part: 100 << 24 alone is no shift.
    const bool hueShift = (shift & 0xffffff) != 0;
    const CharMonsterClass monster = CharCliMonsterClassGet(classId);
    const uint32_t classFlags = CharCliAgentGetClassData(agentId).flags;
    HGrTexture skin = CompositeSkinCacheGet(classId);
    const bool cached = skin != nullptr;
    if (!skin && monster.skinFileId) {
        const CompositePath skinPath(monster.skinFileId);
        // Loaded as modifiable because the colour shift below is written into the texture itself.
        skin = GrTextureCreateFromFile(skinPath.text, GR_TEXTURE_ENABLE_MODIFICATION);
    }
    const HGrTexture blit[MODEL_NUM_TEX_BLITIDS] = { skin };
    const uint32_t modelFlags = (classFlags & CHAR_CLASS_FLAG_OUTPOST_MODEL) && MissionCliGetMap() == MISSION_MAP_OUTPOST ? 4 : 0;
    wchar_t path[FILE_ID_PATH_CHARS] = {};
    if (monster.modelFileId)
        CompositeDataMakePath(monster.modelFileId, path);
    HModel model = nullptr;
    if (classFlags & CHAR_CLASS_FLAG_COMPOSITE) {
        FileId ids[8];
        // An agent without ids, or a composite model that cannot be created, leaves model null and
        // gets the plain model below.
        if (const unsigned count = CollectAgentIds(agentId, ids)) {
            model = ModelCreateComposite(path, &origin, modelFlags, blit);
            if (model)
                ModelSetGeometryFiles(model, count, ids, nullptr);
        }
    }
    if (!model)
        model = ModelCreate(path, &origin, modelFlags, blit);
    if (classFlags & CHAR_CLASS_FLAG_OUTPOST_MODEL)
        ModelSetSequenceByKey(model, 0xd0997ae3, 1);
    ModelSetRenderFlags(model, 1);
    if (skin)
        HandleClose(skin);
    // A skin from the cache was shifted when it was added; going through here again would shift it
    // a second time for everyone who shares it.
    if (!cached && (hueShift || monster.skinFileId)) {
        HGrTexture texture = nullptr;
        ModelGetTexture(model, MODEL_TEX_BLITID_SKIN, &texture, nullptr);
        if (!texture) {
            if (hueShift)
                LogMsg(2, "Monster class %u specifies a hue shift but model does not use MODEL_TEX_BLITID_SKIN.  FileId=%x.", classId, monster.modelFileId);
        } else {
            // The low three bytes are signed steps of hue, saturation and value. A low byte of
            // 0x0a gives a hue of 10 * 0.0628 = 0.628, and 0xf6 gives -0.628. A second byte of 50
            // makes the saturation 1.5.
            if (hueShift)
                GrTextureAdjustColor(texture, 0, 1, (int8_t)shift * 0.0628f, 1 + (int8_t)(shift >> 8) * 0.01f, 1 + (int8_t)(shift >> 16) * 0.01f);
            // Added after the shift, so the cache holds the finished skin. A class with a skin
            // file but no shift is cached too, which saves loading the file again.
            CompositeSkinCacheAdd(classId, texture);
            HandleClose(texture);
        }
    }
    return model;
}

// A geometry id of 0 asks for the plain model, which is also the fallback when the composite one
// cannot be created.
HModel CompositeCreateModelFromFile (uint32_t modelFileId, uint32_t geometryId, const MathVec3 & origin) {
    const CompositePath path(modelFileId);
    HModel model = nullptr;
    if (geometryId) {
        model = ModelCreateComposite(path.text, &origin, 0, nullptr);
        if (model) {
            const FileId ids[1] = { geometryId };
            ModelSetGeometryFiles(model, 1, ids, nullptr);
        }
    }
    if (!model)
        model = ModelCreate(path.text, &origin, 0, nullptr);
    ModelSetRenderFlags(model, 1);
    return model;
}
