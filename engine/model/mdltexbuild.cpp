// The material builders: one graphics material per material of a
// geometry for a set's key, layered materials first, then binary ones.
#include "engine/model/mdltexlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfilename.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatcode.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned METRIC_CAPS = 19;
constexpr uint32_t CAPS_PROGRAMS = 0x8000;
constexpr uint32_t CAPS_GLOW = 0x200;
// The four KEY_ values are reserved effect keys that IMdlTexBuildMaterial tests by value. Another
// non-zero key names an effect in the set's table, and 0 means no effect. Binary materials still
// look up keys 1 and 2 in the table.
constexpr uint32_t KEY_TRANSLUCENT = 1;
constexpr uint32_t KEY_EXTRA_LAYER = 2;
constexpr uint32_t KEY_UNIFORM = 0xfffffffe;
constexpr uint32_t KEY_MIP_LEVELS = 0xffffffff;
// In Generic, a layered material with this sort order takes no effect layers, whatever the key.
// TranslucentSort treats it as an input too and moves it to 15.
constexpr uint32_t SORT_NO_EFFECT = 11;
constexpr uint32_t SORT_TRANSLUCENT = 15;
constexpr uint32_t SORT_OPAQUE_PROGRAM = 2;

// Layer flags the graphics core takes: an operation argument with its
// colour or alpha argument (one of each pair), the identity texture and
// the DXTL texture as the core allows them. File data may combine them
// otherwise; what the core would refuse is dropped.
void CheckLayerFlags (unsigned count, uint32_t flags[]) {
    // COLOR and ALPHA each hold two alternative argument bits, so both bits of a mask set together
    // is a conflict and both go. Flags 0x2a, for example, lose 0x28, are left with 0x2 and no
    // argument, and so end as 0.
    constexpr uint32_t OP_ARG = 0x7, COLOR = 0x28, ALPHA = 0x50, IDENTITY = 0x200000;
    bool dxtl = false, constant = false;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t & f = flags[i];
        if ((f & COLOR) == COLOR)
            f &= ~COLOR;
        if ((f & ALPHA) == ALPHA)
            f &= ~ALPHA;
        // The order matters: this step can empty the operation bits, and the next one then drops
        // the arguments and the identity flag that depended on them. A DXTL layer passes through
        // both and keeps neither.
        if ((f & GR_TEXFLAG_DXTL) || !(f & (COLOR | ALPHA)))
            f &= ~(OP_ARG | COLOR | ALPHA);
        if (!(f & OP_ARG))
            f &= ~(COLOR | ALPHA | IDENTITY);
        // Both tests run on the flags as already reduced, so an argument dropped above no longer
        // counts as a constant.
        dxtl = dxtl || (f & GR_TEXFLAG_DXTL);
        constant = constant || (f & 0x18);
    }
    // One layer with a constant argument costs the whole material its DXTL flags, not just that
    // layer. The bits taken from the DXTL layers above are not put back.
    if (dxtl && constant) {
        for (unsigned i = 0; i < count; ++i)
            flags[i] &= ~GR_TEXFLAG_DXTL;
    }
}

// Whether the coordinate sets a pass material's stages read run from 0
// without a gap, as the graphics core requires of pass materials; file
// data may name any set.
bool CoordsContiguous (unsigned count, const int32_t coords[]) {
    // Collects the used sets as bits and compares them with a full mask up to the highest one.
    // Sets 1 and 0 give bits 3 and mask 3, which passes; sets 0 and 2 give bits 5 against mask 7,
    // which fails. Values outside 0 to 31, such as -1, are ignored, and no set at all passes.
    uint32_t bits = 0, range = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (coords[i] >= 0 && coords[i] < 32) {
            bits |= 1u << coords[i];
            range = std::max(range, (uint32_t)coords[i] + 1);
        }
    }
    // A range of 32 needs its own mask, because shifting a 32-bit value by 32 is undefined in C++.
    return (range == 32 ? 0xffffffffu : (1u << range) - 1) == bits;
}

} // namespace

// The data is built once, on the first call, and kept for the life of the program, so the returned
// reference may be held. A kind out of range gives kind 0, and a mode other than 1 gives the first
// column.
const std::vector<uint8_t> & IMdlTexCompiledMaterial (unsigned kind, int mode) {
    // Material files of fixed layers over the material's first textures:
    // the base texture by the vertex colour, then the further maps by the
    // texture mode's colour operation (13, or 14 with their layer flags
    // 0x24 for 0x22 in mode 1). The opaque pair draws at sort order 2; the
    // other pair blends the base by its alpha at sort order 15; the three
    // layer one exists in mode 1 only.
    auto make = [] (unsigned k, bool one) {
        const uint32_t op = one ? 14 : 13, flags = one ? 0x24 : 0x22;
        std::vector<GrMaterialDataLayer> layers = { { k == MDL_COMPILED_TWO_BLENDED ? 7u : 0u, 0, -1, 0x12, 0 }, { op, 0, -1, flags, 1 } };
        if (k == MDL_COMPILED_THREE)
            layers.push_back({ op, 0, -1, flags, 2 });
        std::vector<uint8_t> data;
        GrMaterialDataWrite((unsigned)layers.size(), layers.data(), (unsigned)layers.size(), 0, k == MDL_COMPILED_TWO_BLENDED ? SORT_TRANSLUCENT : SORT_OPAQUE_PROGRAM, &data);
        return data;
    };
    // The kinds are written here as plain numbers, so the MDL_COMPILED_ constants must keep the
    // same order as these rows. The last row holds the mode 1 form in both columns, so the mode
    // index does not matter for it.
    static const std::vector<uint8_t> s_data[MDL_COMPILED_KINDS][2] = { { make(0, false), make(0, true) }, { make(1, false), make(1, true) }, { make(2, true), make(2, true) } };
    return s_data[kind < MDL_COMPILED_KINDS ? kind : 0][mode == 1 ? 1 : 0];
}

namespace {

// A material's layers, local copies of at most 16.
struct Layers {
    unsigned count = 0;
    // The texture handles are plain copies: nothing in this struct duplicates or closes them, so
    // they must stay open until the material has been created.
    HGrTexture tex[MDL_MTL_LAYERS_MAX] = {};
    uint32_t ops[MDL_MTL_LAYERS_MAX] = {};
    uint32_t flags[MDL_MTL_LAYERS_MAX] = {};
    int32_t coords[MDL_MTL_LAYERS_MAX] = {};
    int32_t transforms[MDL_MTL_LAYERS_MAX] = {};

    // A layer that no longer fits is dropped without a sign to the caller.
    void Add (HGrTexture t, uint32_t op, uint32_t f, int32_t coord, int32_t transform) {
        if (count >= MDL_MTL_LAYERS_MAX)
            return;
        tex[count] = t;
        ops[count] = op;
        flags[count] = f;
        coords[count] = coord;
        transforms[count] = transform;
        ++count;
    }
};

// Takes over m: a material the device refuses is closed here and becomes null, so callers can
// treat a failed creation and a refused material alike and go on to their next choice.
HGrMaterial ValidatedMaterial (HGrMaterial m) {
    if (m && !GrDeviceValidateMaterial(nullptr, m)) {
        HandleClose(m);
        return nullptr;
    }
    return m;
}

// The plain material, with the texture-mode conversion.
HGrMaterial PlainMaterial (Layers l, uint32_t materialFlags, uint32_t sort) {
    const int mode = IMdlTexMode();
    // Mode 1 turns the flag pair 0x22 into 0x24 and marks the material with 0x2000 if at least one
    // layer changed. This runs before CheckLayerFlags, which may clear the very bits tested here.
    // The layers were passed by value, so the caller's flags stay as they were.
    if (mode == 1) {
        bool converted = false;
        for (unsigned i = 0; i < l.count; ++i) {
            if ((l.flags[i] & 0x22) == 0x22) {
                l.flags[i] = (l.flags[i] & ~0x2u) | 0x4;
                converted = true;
            }
        }
        if (converted)
            materialFlags |= 0x2000;
    }
    CheckLayerFlags(l.count, l.flags);
    return GrMaterialCreate(l.count, l.tex, l.ops, l.flags, l.coords, l.transforms, materialFlags, sort);
}

// Tries three forms by device capability: the glow program, a compiled material file, then a
// multi-pass material. Null means that no form fits or that creation failed, and the callers then
// choose a simpler material.
HGrMaterial ProgramMaterial (const Layers & l, uint32_t materialFlags, uint32_t sort, const MdlEffectLayers * effect, bool translucent) {
    const int mode = IMdlTexMode();
    const uint32_t caps = GrDeviceGetMetric(nullptr, METRIC_CAPS);
    // Translucent overrides the sort order: even a material sorted at 2 then gets blend 7 in place
    // of 0.
    const bool opaque = sort == SORT_OPAQUE_PROGRAM && !translucent;
    const MdlTexStatics & s = IMdlTexStatics();
    // Needs both capabilities, exactly two layers and a loaded program. If one of these fails on a
    // device with both capabilities, the compiled form below is skipped as well and the passes are
    // tried.
    if ((caps & CAPS_PROGRAMS) && (caps & CAPS_GLOW) && l.count == 2 && s.glowProgram) {
        const HGrMaterialProgram programs[1] = { s.glowProgram };
        const unsigned textures[1] = { 2 };
        const uint32_t blend[1] = { opaque ? 0u : 7u };
        return ValidatedMaterial(GrMaterialCreateProgram(1, programs, nullptr, textures, l.tex, l.flags, l.coords, l.transforms, blend, materialFlags | 0x1800000, sort));
    }
    if ((caps & CAPS_PROGRAMS) && !(caps & CAPS_GLOW)) {
        // MDL_COMPILED_KINDS stands for "no match" and lets control run on to the passes. Three
        // layers match only in mode 1 with operation 14 on the last layer.
        unsigned kind = MDL_COMPILED_KINDS;
        if (l.count == 2)
            kind = opaque ? MDL_COMPILED_TWO_OPAQUE : MDL_COMPILED_TWO_BLENDED;
        else if (l.count == 3 && l.ops[2] == 14 && mode == 1)
            kind = MDL_COMPILED_THREE;
        if (kind < MDL_COMPILED_KINDS) {
            // Layer operations, flags and sort order come from the compiled data; of the caller's
            // layers only the count and the textures are used. The result is returned as it is, so
            // a null here does not lead on to the passes.
            const std::vector<uint8_t> & data = IMdlTexCompiledMaterial(kind, mode);
            return GrMaterialCreateFromData((unsigned)data.size(), data.data(), l.count, l.tex, 0, nullptr, materialFlags);
        }
    }
    // The tables below read layer 1 at the least, so a single layer cannot be built this way.
    if (l.count < 2)
        return nullptr;
    const uint32_t b = opaque ? 0 : 7;
    const uint32_t c = mode == 1 ? 14 : 13;
    const bool e = effect && (effect->flags & 1);
    // Operation 3 is replaced by 4 where a layer's operation becomes the blend of a pass.
    auto op = [&l] (unsigned i) { return l.ops[i] == 3 ? 4u : l.ops[i]; };
    uint32_t buffer[3], args[5], colorOps[5], alphaOps[5], flags[5];
    unsigned stages[3], passes, total;
    HGrTexture tex[5];
    int32_t coords[5], transforms[5];
    // Names the source layer of each stage. The tables start at layer 1, so layer 0 supplies no
    // texture, flags or coordinate set to the passes.
    unsigned from[5];
    if (l.count == 2) {
        passes = 1;
        total = 1;
        buffer[0] = b;
        stages[0] = 1;
        const uint32_t a[] = { 0x603 }, co[] = { 14 }, ao[] = { 14 };
        const unsigned f[] = { 1 };
        memcpy(args, a, sizeof(a));
        memcpy(colorOps, co, sizeof(co));
        memcpy(alphaOps, ao, sizeof(ao));
        memcpy(from, f, sizeof(f));
    } else if (l.count == 3) {
        // The first pass draws layer 1 alone. The second blends layer 2 by its own operation and
        // reads layer 1 again in its second stage. The stage counts must add up to total, here 1 +
        // 2 = 3, since the arrays hold the stages of all passes in a row.
        passes = 2;
        total = 3;
        buffer[0] = b;
        buffer[1] = op(2);
        stages[0] = 1;
        stages[1] = 2;
        const uint32_t a[] = { 0xc03, e ? 0x303u : 3u, 2 }, co[] = { c, e ? 13u : 0u, 0x10 }, ao[] = { 14, op(2) == 7 ? 0x15u : 0x10u, 14 };
        const unsigned f[] = { 1, 2, 1 };
        memcpy(args, a, sizeof(a));
        memcpy(colorOps, co, sizeof(co));
        memcpy(alphaOps, ao, sizeof(ao));
        memcpy(from, f, sizeof(f));
    } else {
        // Four or more layers: the three-layer scheme with one more pass for layer 3, giving 1 + 2
        // + 2 = 5 stages, the full size of the arrays. Layers from index 4 on are not drawn.
        passes = 3;
        total = 5;
        buffer[0] = b;
        buffer[1] = op(2);
        buffer[2] = op(3);
        stages[0] = 1;
        stages[1] = 2;
        stages[2] = 2;
        // When bit 1 of the effect's flags is set, the first stage of the last pass takes argument
        // 0x303 and colour operation 13 instead of 3 and 0. The three-layer form does the same.
        const uint32_t a[] = { 0xc03, 3, 2, e ? 0x303u : 3u, 2 }, co[] = { c, 0, 0x10, e ? 13u : 0u, 0x10 };
        const uint32_t ao[] = { 14, op(2) == 7 ? 0x15u : 0x10u, 14, op(3) == 7 ? 0x15u : 0x10u, 14 };
        const unsigned f[] = { 1, 2, 1, 3, 1 };
        memcpy(args, a, sizeof(a));
        memcpy(colorOps, co, sizeof(co));
        memcpy(alphaOps, ao, sizeof(ao));
        memcpy(from, f, sizeof(f));
    }
    for (unsigned i = 0; i < total; ++i) {
        tex[i] = l.tex[from[i]];
        // Every stage after the first carries 0x80000 on top of its layer's flags.
        flags[i] = l.flags[from[i]] | (i ? 0x80000u : 0u);
        coords[i] = l.coords[from[i]];
        transforms[i] = l.transforms[from[i]];
    }
    // Only the copied stages count. Two layers with sets 0 and 1 leave just set 1 here, which has
    // a gap at 0, so the result is null and the caller falls back.
    if (!CoordsContiguous(total, coords))
        return nullptr;
    return ValidatedMaterial(GrMaterialCreatePasses(passes, buffer, stages, total, args, tex, colorOps, alphaOps, flags, coords, transforms, materialFlags, sort));
}

// Gives one of two orders. Sort 2 with first operation 0 becomes 11, the same sort with operation
// 7 becomes 15, and sort 11 becomes 15 for any operation.
uint32_t TranslucentSort (uint32_t sort, uint32_t firstOp) {
    return (sort == SORT_NO_EFFECT || firstOp == 1 || firstOp == 2 || firstOp == 7 || firstOp == 8) ? SORT_TRANSLUCENT : SORT_NO_EFFECT;
}

// Folds one to four layers into a single pass with blend 7. The first operation must be 0, 1, 2, 7
// or 8 and the later ones 13 or 14; anything else gives null, so that Translucent can try its next
// form.
HGrMaterial SinglePassMaterial (const Layers & l, uint32_t materialFlags, uint32_t sort) {
    const int mode = IMdlTexMode();
    if (!l.count || l.count > 4)
        return nullptr;
    const uint32_t first = l.ops[0];
    if (first != 0 && first != 1 && first != 2 && first != 7 && first != 8)
        return nullptr;
    bool dual = false;
    for (unsigned i = 0; i < l.count; ++i) {
        if (i && l.ops[i] != 13 && l.ops[i] != 14)
            return nullptr;
        // One layer with both 0x22 bits, the first included, switches the first stage to its dual
        // arguments, so all layers must be seen before the stages are filled.
        dual |= (l.flags[i] & 0x22) == 0x22;
    }
    uint32_t args[4], colorOps[4], alphaOps[4], flags[4];
    HGrTexture tex[4];
    int32_t coords[4], transforms[4];
    // First operation 0 without a dual layer gives 0x221, for example, and first operation 7 with
    // one gives 0x603.
    args[0] = (dual ? 0x601u : 0x201u) | (first == 0 ? 0x20u : 0x2u);
    colorOps[0] = dual ? (mode == 1 ? 14u : 13u) : 0u;
    alphaOps[0] = 13;
    flags[0] = l.flags[0] & ~0x4007bu;
    tex[0] = l.tex[0];
    coords[0] = l.coords[0];
    transforms[0] = l.transforms[0];
    unsigned n = 1;
    for (unsigned i = 1; i < l.count; ++i) {
        // An identity-texture layer with the 0x22 bits gets no stage of its own. Such a layer has
        // already set dual above, so it still shapes the first stage. Its coordinate set drops out
        // of the check below, and n may end lower than l.count.
        if ((l.flags[i] & 0x200022) == 0x200022)
            continue;
        args[n] = 1;
        tex[n] = l.tex[i];
        colorOps[n] = l.ops[i];
        alphaOps[n] = 0x10;
        flags[n] = l.flags[i] & ~0x4007bu;
        coords[n] = l.coords[i];
        transforms[n] = l.transforms[i];
        ++n;
    }
    const uint32_t buffer[1] = { 7 };
    const unsigned stages[1] = { n };
    if (!CoordsContiguous(n, coords))
        return nullptr;
    return ValidatedMaterial(GrMaterialCreatePasses(1, buffer, stages, n, args, tex, colorOps, alphaOps, flags, coords, transforms, materialFlags, TranslucentSort(sort, first)));
}

// Layers beyond the capacity are cut off by Add, so a large count cannot overrun the local arrays.
Layers LayersOf (unsigned count, const HGrTexture textures[], const uint32_t ops[], const uint32_t flags[], const int32_t coords[], const int32_t transforms[]) {
    Layers l;
    for (unsigned i = 0; i < count; ++i)
        l.Add(textures[i], ops[i], flags[i], coords[i], transforms[i]);
    return l;
}

} // namespace

// This and the next two functions open the file-local builders to callers that hold loose arrays.
// Builder goes through them too, so both routes give the same material.
HGrMaterial IMdlTexCreateLayered (unsigned count, const HGrTexture textures[], const uint32_t ops[], const uint32_t flags[], const int32_t coords[], const int32_t transforms[], uint32_t materialFlags, uint32_t sort) {
    return PlainMaterial(LayersOf(count, textures, ops, flags, coords, transforms), materialFlags, sort);
}

HGrMaterial IMdlTexCreateProgramMaterial (unsigned count, const HGrTexture textures[], const uint32_t ops[], const uint32_t flags[], const int32_t coords[], const int32_t transforms[], uint32_t materialFlags, uint32_t sort, const MdlEffectLayers * effect, bool translucent) {
    return ProgramMaterial(LayersOf(count, textures, ops, flags, coords, transforms), materialFlags, sort, effect, translucent);
}

HGrMaterial IMdlTexCreateSinglePass (unsigned count, const HGrTexture textures[], const uint32_t ops[], const uint32_t flags[], const int32_t coords[], const int32_t transforms[], uint32_t materialFlags, uint32_t sort) {
    return SinglePassMaterial(LayersOf(count, textures, ops, flags, coords, transforms), materialFlags, sort);
}

namespace {

// Holds borrowed pointers for the length of one build. The methods are const, yet several write to
// the set through its pointer: result flags, effect entries and constant bindings. The base is the
// transform slot given to effect layers that ask for one.
struct Builder {
    IMdlTexMtlSet * set;
    const ModelGeom * geom;
    unsigned base;
    int mode;

    // Hands out a duplicate, so the caller may close its material like any other while the shared
    // one stays open.
    HGrMaterial Fallback () const { return HandleDuplicateAs(IMdlTexStatics().fallbackMtl); }

    HGrMaterial Validated (HGrMaterial m) const { return ValidatedMaterial(m); }

    HGrMaterial Plain (const Layers & l, uint32_t materialFlags, uint32_t sort) const { return IMdlTexCreateLayered(l.count, l.tex, l.ops, l.flags, l.coords, l.transforms, materialFlags, sort); }

    HGrMaterial Program (const Layers & l, uint32_t materialFlags, uint32_t sort, const MdlEffectLayers * effect, bool translucent) const { return IMdlTexCreateProgramMaterial(l.count, l.tex, l.ops, l.flags, l.coords, l.transforms, materialFlags, sort, effect, translucent); }

    HGrMaterial SinglePass (const Layers & l, uint32_t materialFlags, uint32_t sort) const { return IMdlTexCreateSinglePass(l.count, l.tex, l.ops, l.flags, l.coords, l.transforms, materialFlags, sort); }

    // Handles just one pattern: operation 0 followed by operation 5 with both 0x22 bits. The
    // stages run in reverse, layer 1 first and layer 0 second, and textures, flags, coordinate
    // sets and transforms must all be swapped together.
    HGrMaterial DualTwo (const Layers & l, uint32_t materialFlags, uint32_t sort) const {
        if (l.count != 2 || l.ops[0] != 0 || l.ops[1] != 5 || (l.flags[1] & 0x22) != 0x22)
            return nullptr;
        const uint32_t buffer[1] = { 7 };
        const unsigned stages[1] = { 2 };
        const uint32_t args[2] = { 0xc03, 9 };
        const HGrTexture tex[2] = { l.tex[1], l.tex[0] };
        const uint32_t colorOps[2] = { mode == 1 ? 14u : 13u, 19 };
        const uint32_t alphaOps[2] = { 0, 0 };
        const uint32_t flags[2] = { l.flags[1] & ~0x7bu, l.flags[0] & ~0x7bu };
        const int32_t coords[2] = { l.coords[1], l.coords[0] };
        const int32_t transforms[2] = { l.transforms[1], l.transforms[0] };
        if (!CoordsContiguous(2, coords))
            return nullptr;
        return Validated(GrMaterialCreatePasses(1, buffer, stages, 2, args, tex, colorOps, alphaOps, flags, coords, transforms, materialFlags, TranslucentSort(sort, l.ops[0])));
    }

    // Accepts a material only if all its layers use operation 3 and have no operation bits in
    // their flags. They become operation 4 with flags 0x12, and the sort order becomes 11, or 15
    // if it was 11 already.
    HGrMaterial AllAdditive (Layers l, uint32_t materialFlags, uint32_t sort) const {
        if (!l.count)
            return nullptr;
        for (unsigned i = 0; i < l.count; ++i) {
            if (l.ops[i] != 3 || (l.flags[i] & 0x7))
                return nullptr;
        }
        for (unsigned i = 0; i < l.count; ++i) {
            l.ops[i] = 4;
            l.flags[i] |= 0x12;
        }
        CheckLayerFlags(l.count, l.flags);
        return GrMaterialCreate(l.count, l.tex, l.ops, l.flags, l.coords, l.transforms, materialFlags, TranslucentSort(sort, 3));
    }

    // The layers of layered material m.
    Layers Gather (unsigned m) const {
        // Layers of all materials lie in one flat list, and a row of seven values holds its layer
        // count at index 2. The start is the sum of the counts before m: with counts 2, 3 and 1,
        // material 2 starts at layer 5.
        unsigned first = 0;
        for (unsigned k = 0; k < m; ++k)
            first += geom->m_layeredMaterials[7 * k + 2];
        Layers l;
        const unsigned count = geom->m_layeredMaterials[7 * m + 2];
        // Stops one short of the capacity so that ExtraLayer can still add its layer. The size
        // test covers rows that claim more layers than the geometry has.
        for (unsigned i = first; i < first + count && i < geom->m_layers[MODEL_LAYER_TEX_OP].size() && l.count < MDL_MTL_LAYERS_MAX - 1; ++i) {
            // The slot list may be shorter than the layer list; layers past its end use slot 0.
            int32_t transform = i < geom->m_layerSlots.size() ? geom->m_layerSlots[i] : 0;
            l.Add(IMdlTexLayerTexture(geom, (uint32_t)geom->m_layers[MODEL_LAYER_TEX_INDEX][i], (uint32_t)geom->m_layers[MODEL_LAYER_TEX_TYPE][i], set->sources), (uint32_t)geom->m_layers[MODEL_LAYER_TEX_OP][i], (uint32_t)geom->m_layers[MODEL_LAYER_TEX_FLAGS][i], geom->m_layers[MODEL_LAYER_TEX_ARRAY][i], transform);
        }
        return l;
    }

    // Builds the record's own layers, followed by those of the effect when a key applies. Of the
    // row it uses the flags at 0, the sort order at 3 and the program number at 6.
    HGrMaterial Generic (unsigned m, uint32_t key) const {
        const uint32_t * row = &geom->m_layeredMaterials[7 * m];
        Layers l = Gather(m);
        const uint32_t materialFlags = row[0] | set->creationFlags;
        const uint32_t sort = row[3], program = row[6];
        const MdlEffectLayers * effectLayers = nullptr;
        // Sort order 11 or a first operation of 3 keeps the material free of effect layers, and
        // then a key without an effect is not noticed either.
        if (key && sort != SORT_NO_EFFECT && !(l.count && l.ops[0] == 3)) {
            const MdlEffect * effect = set->root->Find(key);
            if (!effect) {
                LogMsg(1, "no effect found for 0x%x", key);
                // An unknown key replaces the whole material with the fallback rather than drawing
                // it without its effect.
                return Fallback();
            }
            effectLayers = &effect->layers;
            if (effect->layers.flags & 1)
                set->resultFlags |= MODEL_FLAG_FIXED_MATERIALS;
            if (effect->layers.flags & 2)
                set->resultFlags |= MODEL_FLAG_EFFECT_TRANSFORM;
            const MdlTexStatics & s = IMdlTexStatics();
            // Effect layers go after the material's own until the capacity is reached. An index
            // beyond its table shows the missing texture; a type other than colour or texture
            // leaves the handle null.
            for (size_t i = 0; i < effect->layers.ops.size() && l.count < MDL_MTL_LAYERS_MAX; ++i) {
                HGrTexture t = nullptr;
                uint32_t index = effect->layers.texIndices[i];
                if (effect->layers.texTypes[i] == MDL_EFFECT_TEX_COLOR)
                    t = index < set->root->colors.size() ? set->root->colors[index] : s.missing;
                else if (effect->layers.texTypes[i] == MDL_EFFECT_TEX_TEXTURE)
                    t = index < set->root->textures.size() ? set->root->textures[index] : s.missing;
                // Flag 2 of the effect ties its layers to the transform slot passed in as base;
                // otherwise they use slot 0.
                l.Add(t, effect->layers.ops[i], effect->layers.texFlags[i], effect->layers.coords[i], (effect->layers.flags & 2) ? (int32_t)base : 0);
            }
        }
        HGrMaterial made = nullptr;
        if (program == 1 || program == 2)
            made = Program(l, materialFlags, sort, effectLayers, false);
        return made ? made : Plain(l, materialFlags, sort);
    }

    // Tries the forms from the most specific to the most general and keeps the first that
    // succeeds. A form that does not fit returns null and leaves the layers unchanged for the next
    // one.
    HGrMaterial Translucent (unsigned m) const {
        const uint32_t * row = &geom->m_layeredMaterials[7 * m];
        const Layers l = Gather(m);
        const uint32_t materialFlags = row[0] | set->creationFlags;
        const uint32_t sort = row[3], program = row[6];
        HGrMaterial made = nullptr;
        if (program == 1 || program == 2)
            made = Program(l, materialFlags, SORT_TRANSLUCENT, nullptr, true);
        if (!made)
            made = SinglePass(l, materialFlags, sort);
        if (!made)
            made = DualTwo(l, materialFlags, sort);
        if (!made)
            made = AllAdditive(l, materialFlags, sort);
        // Key 0 keeps Generic from looking up the reserved translucent key as an effect. The
        // record's own sort order applies again here.
        return made ? made : Generic(m, 0);
    }

    // Uses the set's creation flags with 0x10 and leaves out the record's own material flags.
    HGrMaterial ExtraLayer (unsigned m) const {
        const uint32_t * row = &geom->m_layeredMaterials[7 * m];
        Layers l = Gather(m);
        const uint32_t materialFlags = set->creationFlags | 0x10;
        const uint32_t program = row[6];
        Layers extra = l;
        // The transparent layer reads no coordinate set, hence -1. Gather left one place free, so
        // this layer is not dropped.
        extra.Add(IMdlTexStatics().transparent, 1, 0, -1, 0);
        HGrMaterial made = nullptr;
        if (program == 1 || program == 2)
            made = Program(extra, materialFlags, row[3], nullptr, false);
        if (made)
            return made;
        // Without a program material, a first operation of 0 reduces the material to a single
        // white layer with the flags and coordinates of layer 0. Other materials keep their layers
        // plus the transparent one. Both are drawn at sort order 0.
        if (l.count && l.ops[0] == 0) {
            Layers white;
            white.Add(IMdlTexStatics().white, l.ops[0], l.flags[0], l.coords[0], l.transforms[0]);
            return Plain(white, materialFlags, 0);
        }
        return Plain(extra, materialFlags, 0);
    }

    // The debug display's layered material: every layer shows the
    // mip-coloured texture of its texture index, with the record's own
    // flags and sort order.
    HGrMaterial MipLevels (unsigned m) const {
        const uint32_t * row = &geom->m_layeredMaterials[7 * m];
        Layers l = Gather(m);
        unsigned first = 0;
        for (unsigned k = 0; k < m; ++k)
            first += geom->m_layeredMaterials[7 * k + 2];
        for (unsigned i = 0; i < l.count; ++i) {
            // Gather skips no layer within its range, so its layer i is the flat layer first + i,
            // and the index found here belongs to the same layer.
            l.tex[i] = IMdlTexDebugTexture(set->geom, (uint32_t)geom->m_layers[MODEL_LAYER_TEX_INDEX][first + i]);
            l.flags[i] |= 0x10000;
        }
        CheckLayerFlags(l.count, l.flags);
        return GrMaterialCreate(l.count, l.tex, l.ops, l.flags, l.coords, l.transforms, row[0], row[3]);
    }

    // The debug display's binary material: its own file, transforms and
    // flags over the mip-coloured textures of its references.
    HGrMaterial MipLevelsBinary (unsigned index, unsigned b) const {
        // A row of nine values: flags at 0, file name index at 2, texture count at 3, constant
        // rows from 6 up to but not including 7, and transform count at 8.
        const uint32_t * row = &geom->m_binaryMaterials[9 * b];
        uint32_t transforms[MDL_MTL_LAYERS_MAX];
        const unsigned trCount = Transforms(b, transforms);
        unsigned first = 0;
        for (unsigned k = 0; k < b; ++k)
            first += geom->m_binaryMaterials[9 * k + 3];
        HGrTexture tex[MDL_MTL_LAYERS_MAX];
        unsigned n = 0;
        for (unsigned t = first; t < first + row[3] && 3 * t + 2 < geom->m_textureRefs.size() && n < MDL_MTL_LAYERS_MAX; ++t)
            tex[n++] = IMdlTexDebugTexture(set->geom, geom->m_textureRefs[3 * t + 1]);
        // A name index past the table gives an empty name, for which IMdlTexCreateFromFile returns
        // null. The conditional yields a temporary string, which the reference keeps alive to the
        // end of the method.
        const std::wstring & fileName = row[2] < geom->m_materialNames.size() ? geom->m_materialNames[row[2]] : std::wstring();
        HGrMaterial made = IMdlTexCreateFromFile(geom->m_name.c_str(), fileName.c_str(), n, tex, trCount, transforms, row[0]);
        set->effects[index] = nullptr;
        // This key is not among those BindRows singles out, so with a null entry the material gets
        // all its own constant rows.
        BindRows(index, b, KEY_MIP_LEVELS, nullptr);
        return made ? made : Fallback();
    }

    // The texture-transform slots of binary material b's entries.
    unsigned Transforms (unsigned b, uint32_t out[MDL_MTL_LAYERS_MAX]) const {
        // Entries are triples with the slot in the middle, found by summing the counts of the
        // earlier materials. The return value says how many were written; elements of out beyond
        // it are left unset.
        unsigned first = 0;
        for (unsigned k = 0; k < b; ++k)
            first += geom->m_binaryMaterials[9 * k + 8];
        unsigned count = geom->m_binaryMaterials[9 * b + 8], n = 0;
        for (unsigned t = first; t < first + count && 3 * t + 2 < geom->m_transformEntries.size() && n < MDL_MTL_LAYERS_MAX; ++t)
            out[n++] = geom->m_transformEntries[3 * t + 1];
        return n;
    }

    // The textures of binary material b's own references.
    unsigned OwnTextures (unsigned b, HGrTexture out[MDL_MTL_LAYERS_MAX]) const {
        // Same scheme as Transforms, over triples whose second value is the texture index and
        // third its type.
        unsigned first = 0;
        for (unsigned k = 0; k < b; ++k)
            first += geom->m_binaryMaterials[9 * k + 3];
        unsigned count = geom->m_binaryMaterials[9 * b + 3], n = 0;
        for (unsigned t = first; t < first + count && 3 * t + 2 < geom->m_textureRefs.size() && n < MDL_MTL_LAYERS_MAX; ++t)
            out[n++] = IMdlTexLayerTexture(geom, geom->m_textureRefs[3 * t + 1], geom->m_textureRefs[3 * t + 2], set->sources);
        return n;
    }

    HGrMaterial FromFile (const std::wstring & name, unsigned texCount, const HGrTexture tex[], unsigned trCount, const uint32_t tr[], uint32_t recordFlags) const {
        uint32_t flags = recordFlags | set->creationFlags | (mode == 0 ? 0x4000u : 0u);
        return IMdlTexCreateFromFile(geom->m_name.c_str(), name.c_str(), texCount, tex, trCount, tr, flags);
    }

    // Appends this material's constant rows to the list shared by the whole set and records them
    // as the range from constFirst up to but not including constEnd. Both ends must be written
    // even when nothing is bound, so that the range is empty rather than stale.
    void BindRows (unsigned index, unsigned b, uint32_t key, const MdlEffectMaterial * entry) const {
        const uint32_t * row = &geom->m_binaryMaterials[9 * b];
        const uint32_t first = row[6], end = row[7];
        const uint32_t rows = (uint32_t)(geom->m_constantRows.size() / 5);
        set->constFirst[index] = (uint32_t)set->constBindings.size();
        // These two keys bind no rows, so the range stays empty.
        if (key == KEY_EXTRA_LAYER || key == KEY_UNIFORM) {
        } else if (key == KEY_TRANSLUCENT) {
            for (size_t p = 0; entry && p < entry->paramTypes.size(); ++p) {
                // Parameter values count from the material's first row: first 10 and value 3 name
                // row 13. The sum is taken in 64 bits so that a large value cannot wrap round to a
                // low row.
                uint64_t r = (uint64_t)first + entry->paramValues[p];
                if (entry->paramTypes[p] == MDL_EFFECT_PARAM_ANIMATED && r < rows)
                    set->constBindings.push_back((uint32_t)r);
            }
        } else if (!entry) {
            // Without an entry the material's own rows are bound, cut at the end of the table:
            // first 4, end 7 and 6 rows in all give rows 4 and 5.
            for (uint32_t r = first; r < end && r < rows; ++r)
                set->constBindings.push_back(r);
        } else {
            for (size_t p = 0; p < entry->paramTypes.size(); ++p) {
                uint64_t r = (uint64_t)first + entry->paramValues[p];
                // Unlike the translucent case, a row out of range is bound as row 0 instead of
                // being skipped, so the number of bindings stays equal to the number of animated
                // parameters.
                if (entry->paramTypes[p] == MDL_EFFECT_PARAM_ANIMATED)
                    set->constBindings.push_back(r < rows ? (uint32_t)r : 0);
            }
        }
        set->constEnd[index] = (uint32_t)set->constBindings.size();
    }

    HGrMaterial Binary (unsigned index, unsigned b, uint32_t key) const {
        const uint32_t * row = &geom->m_binaryMaterials[9 * b];
        const MdlEffectTable & table = *set->root;
        uint32_t transforms[MDL_MTL_LAYERS_MAX];
        const unsigned trCount = Transforms(b, transforms);
        const std::wstring & fileName = row[2] < geom->m_materialNames.size() ? geom->m_materialNames[row[2]] : std::wstring();
        HGrMaterial made = nullptr;
        const MdlEffectMaterial * entry = nullptr;
        // No key or an empty table means the material's own file and textures. Otherwise the
        // effect must name a replacement file; a missing effect, entry or file ends in the
        // fallback.
        if (!key || table.effects.empty()) {
            HGrTexture tex[MDL_MTL_LAYERS_MAX];
            const unsigned texCount = OwnTextures(b, tex);
            // A file that is missing or damaged gives no material that
            // draws: the fallback stands in, logged.
            made = Validated(FromFile(fileName, texCount, tex, trCount, transforms, row[0]));
            if (!made) {
                wchar_t * printable = FileNameFromRef(geom->m_name.c_str());
                LogMsg(2, L"Model %s: binary material %u yields no material", printable, b);
                MemFree(printable);
            }
        } else if (const MdlEffect * effect = table.Find(key)) {
            entry = Lookup(effect, fileName, key);
            if (entry) {
                HGrTexture own[MDL_MTL_LAYERS_MAX];
                const unsigned ownCount = OwnTextures(b, own);
                HGrTexture tex[MDL_MTL_LAYERS_MAX];
                unsigned texCount = 0;
                // The entry decides the order and number of textures, each taken from the effect
                // table or from the material's own references. An index out of range shows the
                // missing texture, so later textures keep their positions.
                for (size_t t = 0; t < entry->texTypes.size() && texCount < MDL_MTL_LAYERS_MAX; ++t) {
                    uint32_t i = entry->texIndices[t];
                    if (entry->texTypes[t] == MDL_EFFECT_MTLTEX_TABLE)
                        tex[texCount++] = i < table.textures.size() ? table.textures[i] : IMdlTexStatics().missing;
                    else
                        tex[texCount++] = i < ownCount ? own[i] : IMdlTexStatics().missing;
                }
                std::wstring replacement;
                // A non-zero id takes precedence over the stored path. The path is joined to the
                // art root without a separator being added.
                if (entry->replacementId) {
                    wchar_t idPath[FILE_ID_PATH_CHARS];
                    FileMakeIdPath(entry->replacementId, idPath);
                    replacement = idPath;
                } else {
                    replacement = std::wstring(IMdlTexArtRoot()) + entry->replacement;
                }
                made = FromFile(replacement, texCount, tex, trCount, transforms, row[0]);
                if (made && key != KEY_TRANSLUCENT && key != KEY_EXTRA_LAYER && key != KEY_UNIFORM && (effect->layers.flags & 1))
                    set->resultFlags |= MODEL_FLAG_FIXED_MATERIALS;
                // Clearing the entry makes the set record no effect for this material. For an
                // ordinary key, BindRows then binds the material's own rows instead of the
                // effect's parameters.
                if (!made)
                    entry = nullptr;
            }
        } else {
            LogMsg(2, "no effect found for 0x%x", key);
        }
        // The set keeps a pointer into the effect's material list, not a copy, so that list must
        // outlive it unchanged.
        set->effects[index] = entry;
        BindRows(index, b, key, entry);
        return made ? made : Fallback();
    }

    // The effect's entry for a binary material's file, or null (logged).
    const MdlEffectMaterial * Lookup (const MdlEffect * effect, const std::wstring & fileName, uint32_t key) const {
        const MdlEffectTable & table = *set->root;
        int found = -1;
        // A table is keyed either by file id or by path, and the position found in its keys also
        // indexes the effect's materials, so the two must stay in the same order. An entry without
        // a replacement counts as not found.
        if (table.byId) {
            unsigned stream = 0;
            FileId id = ExtractArchiveFileId(fileName.c_str(), &stream);
            found = table.FindKeyId(id);
            if (found < 0 || !effect->materials[(size_t)found].HasReplacement()) {
                LogMsg(1, "binary material 0x%x lacks effect entry for for 0x%x", (unsigned)id, key);
                return nullptr;
            }
            return &effect->materials[(size_t)found];
        }
        std::wstring effectKey;
        if (!MakeKey(fileName, &effectKey)) {
            LogMsg(1, L"unable to create effect key for model %s", geom->m_name.c_str());
            return nullptr;
        }
        found = table.FindKey(effectKey);
        if (found < 0 || !effect->materials[(size_t)found].HasReplacement()) {
            LogMsg(1, L"binary material '%s' lacks effect entry for 0x%x", effectKey.c_str(), key);
            return nullptr;
        }
        return &effect->materials[(size_t)found];
    }

    // The material file's name relative to the art root, lower case.
    bool MakeKey (const std::wstring & fileName, std::wstring * out) const {
        if (fileName.empty())
            return false;
        std::wstring resolved = IMdlTexResolveName(geom->m_name.c_str(), fileName.c_str());
        // The length passed includes the terminating null.
        StrLower(resolved.data(), (unsigned)resolved.size() + 1);
        std::wstring root = IMdlTexArtRoot();
        StrLower(root.data(), (unsigned)root.size() + 1);
        for (wchar_t & ch : resolved) {
            if (ch == L'/')
                ch = L'\\';
        }
        bool absolute = (resolved.size() > 1 && resolved[1] == L':') || resolved[0] == L'\\';
        if (absolute) {
            if (resolved.compare(0, root.size(), root))
                return false;
            resolved.erase(0, root.size());
        }
        *out = resolved;
        // A name equal to the root leaves nothing to look up.
        return !resolved.empty();
    }
};

} // namespace

HGrMaterial IMdlTexCreateFromFile (const wchar_t geomName[], const wchar_t materialName[], unsigned texCount, const HGrTexture textures[], unsigned trCount, const uint32_t transforms[], uint32_t flags) {
    // A null or empty material name gives null before the name is resolved.
    if (!materialName || !materialName[0])
        return nullptr;
    std::wstring name = IMdlTexResolveName(geomName, materialName);
    return GrMaterialCreateFromFile(name.c_str(), texCount, textures, trCount, transforms, flags);
}

// Builds one material of the set. Indices count the layered materials first, so with 3 of them
// index 4 is binary material 1. The index must lie within the two lists, as it is not checked
// here.
HGrMaterial IMdlTexBuildMaterial (IMdlTexMtlSet * set, unsigned index, unsigned texTransformBase) {
    const Builder b = { set, set->geom, texTransformBase, IMdlTexMode() };
    const unsigned layered = (unsigned)(set->geom->m_layeredMaterials.size() / 7);
    const uint32_t key = set->effectKey;
    if (key == KEY_UNIFORM) {
        // All materials share the uniform one under this key, but a binary material still needs
        // its empty constant range recorded.
        if (index >= layered)
            b.BindRows(index, index - layered, key, nullptr);
        return HandleDuplicateAs(IMdlTexStatics().uniformMtl);
    }
    if (key == KEY_MIP_LEVELS)
        return index >= layered ? b.MipLevelsBinary(index, index - layered) : b.MipLevels(index);
    if (index >= layered) {
        // The recolour flag is set for the translucent key whether or not the material itself can
        // be built.
        if (key == KEY_TRANSLUCENT)
            set->resultFlags |= MODEL_FLAG_RECOLOR;
        return b.Binary(index, index - layered, key);
    }
    HGrMaterial made;
    if (key == KEY_TRANSLUCENT) {
        set->resultFlags |= MODEL_FLAG_RECOLOR;
        made = b.Translucent(index);
    } else if (key == KEY_EXTRA_LAYER) {
        made = b.ExtraLayer(index);
    } else {
        made = b.Generic(index, key);
    }
    // Generic and ExtraLayer can pass on a null from the graphics core, and the fallback takes its
    // place here. Binary has done this itself.
    return made ? made : b.Fallback();
}
