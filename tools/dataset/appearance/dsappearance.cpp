// The characters of the data set: a skeleton of each sex with its
// animations, the base body parts, faces, hair styles and an emblem as
// geometry files that the composite appearance combines onto it, a
// monster, their textures, the model effects laid over them, and the
// composite data file whose rows name them for every race row and
// profession.
#include "tools/dataset/dsfiles.h"

#include "engine/gr/img/img.h"
#include "engine/gr/writer/grwriter.h"
#include "engine/model/mdlapi.h"
#include "engine/model/writer/mdlfxwriter.h"
#include "engine/model/writer/mdlwriter.h"
#include "tools/dataset/appearance/dsshape.h"
#include "zq/composite/composite.h"
#include "zq/composite/writer/cpswriter.h"
#include "zq/const/const.h"

#include <algorithm>
#include <cmath>
#include <numbers>

const uint32_t DS_SEQUENCE_IDS[DS_SEQUENCES] = { DS_SEQUENCE_STAND, DS_SEQUENCE_WALK, DS_SEQUENCE_RUN, DS_SEQUENCE_RUN_ALERT, DS_SEQUENCE_TURN_LEFT, DS_SEQUENCE_TURN_RIGHT };

namespace {

// Each animation lasts a second of the skeleton's one timeline (model time
// counts 100000 to the second); the bone keys span all of them.
constexpr uint32_t SEQUENCE_TICKS = 100000;

// A box of the given centre and half extents, its faces outwards, bound
// whole to one bone. The centre's height is above the ground: a model's up
// is -z, as the world's.
// The characters are made at this scale of their numbers: a character
// stands about 66 units tall, its bounding spheres (by which the pre-game
// camera frames it) within the selection's view.
constexpr float CHARACTER_SCALE = 0.86f;

// The part of a texture's rows a piece of a part takes.
DsUvRect Sub (const DsUvRect & cell, float v0, float v1) {
    return { cell.u0, cell.v0 + (cell.v1 - cell.v0) * v0, cell.u1, cell.v0 + (cell.v1 - cell.v0) * v1 };
}

// A part draws from the composite texture of its layer (blit 0 for the
// skin-dyed layer 0, blit 1 for layer 1), in the cell of its component,
// where the composite copies the part's own texture: the component's
// bounding rectangle, half a texel in so that no neighbour's texels bleed
// in. Every profession and sex shares one layout.
DsUvRect Cell (unsigned blitId, unsigned compositeClass) {
    const unsigned component = ConstCompositeGetComponent(compositeClass);
    unsigned count = 0;
    const ConstCompositeRect * rects = ConstCompositeGetRects(1, 0, blitId, component, &count);
    const ConstCompositeDims dims = ConstCompositeGetDims(blitId);
    if (!count || !dims.width || !dims.height)
        return DS_UV_WHOLE;
    ConstCompositeRect b = rects[0];
    for (unsigned i = 1; i < count; ++i)
        b = { std::min(b.left, rects[i].left), std::min(b.top, rects[i].top), std::max(b.right, rects[i].right), std::max(b.bottom, rects[i].bottom) };
    const float w = (float)dims.width, h = (float)dims.height;
    return { (b.left + 0.5f) / w, (b.top + 0.5f) / h, (b.right - 0.5f) / w, (b.bottom - 0.5f) / h };
}

// The composite classes of the body parts, the faces and the hair.
constexpr unsigned BODY_CLASS = 3; // + k

// The skeleton the characters and the monster share in shape: a root, a
// hip and a chain of bones, the six animations in ascending id order (the
// loader's rule) with the walk's two footsteps.
mdlwriter::Skeleton MakeSkeleton (float radius, float height) {
    // Every bone keeps its rest pose at each key and stands at the model's
    // origin: the characters stand upright, their feet on the point they
    // are placed at, rather than twisting or hanging off it.
    mdlwriter::Skeleton s = mdlwriter::StillSkeleton();
    s.extraBones = DS_SKELETON_BONES - 2;
    s.boneTimes = { 0, DS_SEQUENCES * SEQUENCE_TICKS / 2, DS_SEQUENCES * SEQUENCE_TICKS };
    uint32_t ids[DS_SEQUENCES];
    std::copy(DS_SEQUENCE_IDS, DS_SEQUENCE_IDS + DS_SEQUENCES, ids);
    std::sort(ids, ids + DS_SEQUENCES);
    s.sequences.clear();
    for (unsigned i = 0; i < DS_SEQUENCES; ++i) {
        // Every animation but the turns loops.
        const bool loops = ids[i] != DS_SEQUENCE_TURN_LEFT && ids[i] != DS_SEQUENCE_TURN_RIGHT;
        s.sequences.push_back({ ids[i], i * SEQUENCE_TICKS, (i + 1) * SEQUENCE_TICKS, 0, 0, 1.0f, loops ? 1u : 0u });
    }
    s.sounds = { { (int32_t)SEQUENCE_TICKS / 4, DS_SEQUENCE_WALK, 0, 0, 1.0f }, { (int32_t)SEQUENCE_TICKS * 3 / 4, DS_SEQUENCE_WALK, 0, 1, 1.0f } };
    s.spawns.clear();
    s.cylinder[0] = radius;
    s.cylinder[1] = height;
    s.cylinder[2] = 0;
    return s;
}

mdlwriter::ModelFile ModelOf (const mdlwriter::Skeleton & skeleton) {
    mdlwriter::ModelFile m;
    m.skeleton = skeleton;
    m.soundNames = { DsIdPath(DS_SOUND_STEP), DsIdPath(DS_SOUND_STEP + 1) };
    m.spawnNames.clear();
    return m;
}


// A geometry file of the geosets, each of one one-layer material of the
// given texture file; a material draws blit slot blitId instead when the
// model has it (a composite's), the file's texture otherwise.
constexpr unsigned OWN_TEXTURE = ~0u;
std::vector<uint8_t> Part (const mdlwriter::Skeleton & skeleton, const std::vector<mdlwriter::Geoset> & geosets, FileId texture, unsigned blitId) {
    mdlwriter::ModelFile m = ModelOf(skeleton);
    m.geometry.layeredLayers.assign(geosets.size(), 1);
    if (blitId != OWN_TEXTURE) {
        m.geometry.typeWord = 1;
        m.geometry.layerTypes.assign(geosets.size(), (uint8_t)(blitId + 1));
    }
    // Plain materials: an effect's layers go over the skin as they are.
    m.geometry.layeredProgram = 0;
    m.geometry.geosets = geosets;
    for (size_t i = 0; i < geosets.size(); ++i) {
        m.geometry.geosets[i].material = (uint16_t)i;
        DsScale(&m.geometry.geosets[i], CHARACTER_SCALE);
    }
    m.textures = { DsIdPath(texture) };
    return m.Pack();
}

// The body parts of a sex, on bones 2 to 5: the torso in its tunic (sex 1
// a longer one, belted higher, over a narrower waist and wider hips), the
// legs in trousers, the arms in sleeves with bare hands, the feet in
// boots; faces and hair on bone 6. A character's front is its +y side (a
// model placed facing (0, 1, 0) stands as it was made): the toes, the face
// and the emblem stand out to +y, the hair falls to -y. Heights in the
// part's textures run from their top (v 0) down.
std::vector<mdlwriter::Geoset> BodyPart (unsigned k, unsigned sex) {
    constexpr unsigned SIDES = 14;
    switch (k) {
        case 0: {
            const DsUvRect cell = Cell(0, BODY_CLASS + k);
            if (sex)
                return { DsLathe({ { 24, 12.5f, 9 }, { 32, 11.5f, 8 }, { 40, 8.5f, 6 }, { 47, 9.5f, 7, 0, 0.6f }, { 51, 10, 8, 0, 1.2f }, { 56, 10.5f, 6.5f, 0, 0.4f }, { 60.5f, 10, 5.5f }, { 63, 4, 3.8f }, { 66, 2.8f, 2.8f } }, SIDES, cell, true, false, 2) };
            return { DsLathe({ { 30, 11.5f, 7.5f }, { 36, 10.5f, 7 }, { 42, 10, 6.5f }, { 50, 12, 7.5f }, { 57, 13, 7.5f }, { 61, 12, 6.5f }, { 63.5f, 5, 4.5f }, { 66, 3.2f, 3.2f } }, SIDES, cell, true, false, 2) };
        }
        case 1: {
            const DsUvRect cell = Cell(0, BODY_CLASS + k);
            const float x = sex ? 4.2f : 5.0f, w = sex ? 0.88f : 1.0f;
            std::vector<mdlwriter::Geoset> legs;
            for (float side : { -1.0f, 1.0f })
                legs.push_back(DsLathe({ { 0.5f, 3.6f * w, 3.4f * w, side * x }, { 10, 4 * w, 3.8f * w, side * x }, { 17, 4.4f * w, 4.2f * w, side * x }, { 26, 5.2f * w, 5 * w, side * x }, { 34, 5.5f * w, 5.3f * w, side * x * 0.9f } }, 10, cell, false, true, 3));
            return legs;
        }
        case 2: {
            const DsUvRect cell = Cell(0, BODY_CLASS + k);
            const float x = sex ? 12.5f : 15.0f, w = sex ? 0.85f : 1.0f;
            std::vector<mdlwriter::Geoset> arms;
            for (float side : { -1.0f, 1.0f })
                arms.push_back(DsLathe({ { 60.5f, 3.8f * w, 3.8f * w, side * (x - 0.8f) }, { 52, 3.3f * w, 3.3f * w, side * x }, { 45, 3 * w, 3 * w, side * (x + 0.3f) }, { 38, 2.6f * w, 2.6f * w, side * (x + 0.5f) }, { 36, 2.9f * w, 2.4f * w, side * (x + 0.5f), 0.3f }, { 32, 2.5f * w, 2.1f * w, side * (x + 0.4f), 0.5f }, { 30.5f, 1.2f * w, 1.1f * w, side * (x + 0.3f), 0.5f } }, 10, cell, false, true, 4));
            return arms;
        }
        default: {
            // Each boot a shaft round the lower leg and a rounded toe.
            const DsUvRect cell = Cell(0, BODY_CLASS + k);
            const float x = sex ? 4.2f : 5.0f, w = sex ? 0.88f : 1.0f, top = sex ? 14.0f : 12.0f;
            std::vector<mdlwriter::Geoset> boots;
            for (float side : { -1.0f, 1.0f }) {
                boots.push_back(DsLathe({ { 0, 4.2f * w, 4.6f * w, side * x, 0.8f }, { 2, 4.4f * w, 4.8f * w, side * x, 0.8f }, { 7, 4.4f * w, 4.4f * w, side * x, 0.3f }, { top, 4.7f * w, 4.6f * w, side * x } }, 12, Sub(cell, 0, 0.92f), true, true, 5));
                boots.push_back(DsBlob(side * x, 4.4f * w, 2.1f, 3.7f * w, 4.2f * w, 2.1f, 0, 0, Sub(cell, 0.55f, 1), 5));
            }
            return boots;
        }
    }
}

// Face k: the head, a rounded shape from the chin up to the crown, its
// front (+y) taking the middle of the face texture; face 1 is longer in
// the jaw and narrower.
mdlwriter::Geoset Face (unsigned k, unsigned sex) {
    const float centre = 69.0f, rz = 6.8f;
    const float rx = (sex ? 5.6f : 6.0f) * (k ? 0.94f : 1.0f), ry = sex ? 6.2f : 6.5f;
    std::vector<DsRing> rings;
    constexpr unsigned RINGS = 11;
    for (unsigned i = 0; i < RINGS; ++i) {
        const float polar = std::numbers::pi_v<float> * (float)i / (float)(RINGS - 1);
        // The lower half narrows to the chin, and the longer face reaches
        // further down.
        const float c = std::cos(polar), s = std::sin(polar);
        const float chin = c < 0 ? 1 - 0.22f * c * c : 1.0f;
        const float down = c < 0 && k ? 1.12f : 1.0f;
        rings.push_back({ centre + rz * c * down, std::max(0.05f, rx * s * chin), std::max(0.05f, ry * s * chin), 0, c < 0 ? 0.5f * -c : 0 });
    }
    return DsLathe(rings, 16, Cell(0, sex ? COMPOSITE_PART_FACE_SEX1 : COMPOSITE_PART_FACE_SEX0), false, false, 6);
}

// Hair style k of a sex, a shell over the head's crown and back whose
// rings sink towards the back: short (style 0) or fuller (style 1) for sex
// 0; falling to the shoulders (style 0) or tied in a knot (style 1) for
// sex 1.
std::vector<mdlwriter::Geoset> Hair (unsigned k, unsigned sex) {
    const DsUvRect cell = Cell(1, sex ? COMPOSITE_PART_HAIR_SEX1 : COMPOSITE_PART_HAIR_SEX0);
    const float w = sex ? 0.95f : 1.0f, full = k ? 0.5f : 0;
    const float fall = sex ? (k ? 7.0f : 15.0f) : (k ? 7.0f : 5.0f);
    std::vector<mdlwriter::Geoset> hair = { DsLathe({ { 76.6f + full, 0.6f, 0.6f, 0, -0.5f }, { 75.9f + full, 4.2f * w + full, 4.6f + full, 0, -0.6f }, { 74.2f, (6.4f + full) * w, 6.9f + full, 0, -0.6f, 0.8f }, { 72.6f, (6.9f + full) * w, 7.3f + full, 0, -0.8f, fall * 0.5f }, { 71.8f, (7.0f + full) * w, 7.3f + full, 0, -1.0f, fall } }, 16, cell, false, true, 6) };
    if (sex && k)
        hair.push_back(DsBlob(0, -8.2f, 70.5f, 3.2f, 3.0f, 3.2f, 0.12f, 5, Sub(cell, 0.6f, 1), 6));
    return hair;
}

// The emblem: a small round badge on the chest.
std::vector<mdlwriter::Geoset> Emblem () {
    return { DsBlob(0, 7.4f, 55, 2.6f, 1.0f, 2.6f, 0, 0, DS_UV_WHOLE, 2) };
}

uint32_t Rgb (float r, float g, float b) {
    const auto c = [] (float v) { return (uint32_t)std::lround(std::fmin(255.0f, std::fmax(0.0f, v))); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// A colour shaded by k.
uint32_t Shaded (uint32_t argb, float k) {
    return Rgb((float)(argb >> 16 & 0xFF) * k, (float)(argb >> 8 & 0xFF) * k, (float)(argb & 0xFF) * k);
}

// The skin's tone before the appearance's skin colour dyes it.
uint32_t Skin (float s, float t) {
    return Shaded(0xFFB88468u, 0.94f + 0.08f * DsNoise(s * 24, t * 24, 3));
}

// A woven cloth of a colour: fine threads and a slow mottle.
uint32_t Cloth (uint32_t color, float s, float t, unsigned seed) {
    const float threads = ((unsigned)(s * 128) + (unsigned)(t * 128)) % 2 ? 0.96f : 1.03f;
    return Shaded(color, threads * (0.88f + 0.2f * DsFractal(s * 8, t * 8, 3, seed)));
}

// A part's texel at (s, t) of its texture, and whether the skin colour
// dyes it.
struct PartTexel {
    uint32_t color;
    bool skin;
};

// The tunic's and sleeves' cloth of a sex, the trousers', the boots'.
constexpr uint32_t TUNIC[2] = { 0xFF3E6A34u, 0xFF84303Cu };
constexpr uint32_t TRIM[2] = { 0xFFC8A860u, 0xFFE0C890u };
constexpr uint32_t TROUSERS[2] = { 0xFF5E4A30u, 0xFF34324Cu };
constexpr uint32_t BOOTS[2] = { 0xFF4A3220u, 0xFF5C3426u };

PartTexel BodyTexel (unsigned k, unsigned sex, float s, float t) {
    const float front = std::fabs(s - 0.5f);
    switch (k) {
        case 0: {
            // The neck bare above the collar, a V at the front; the belt at
            // the waist with its buckle, a trimmed hem.
            const float collar = sex ? 0.09f : 0.11f;
            if (t < collar || (front < 0.07f && t < collar + 0.12f * (1 - front / 0.07f)))
                return { Skin(s, t), true };
            if (t < collar + 0.03f)
                return { TRIM[sex], false };
            const float belt = sex ? 0.62f : 0.66f;
            if (t >= belt && t < belt + 0.06f)
                return { front < 0.03f ? 0xFFD8B858u : Cloth(0xFF4A3020u, s, t, 9), false };
            if (t > 0.94f)
                return { TRIM[sex], false };
            // Sex 1's bodice laced down the front.
            if (sex && t < belt && front < 0.015f && (unsigned)(t * 64) % 2)
                return { TRIM[sex], false };
            return { Cloth(TUNIC[sex], s, t, 4 + sex), false };
        }
        case 1: {
            // Seams down the outer sides.
            const float seam = std::fmin(std::fabs(s - 0.25f), std::fabs(s - 0.75f));
            return { Shaded(Cloth(TROUSERS[sex], s, t, 6), seam < 0.015f ? 0.7f : 1.0f), false };
        }
        case 2: {
            // Sleeves to the wrist (sex 0) or the elbow (sex 1), a cuff,
            // then the bare forearm and hand.
            const float sleeve = sex ? 0.34f : 0.56f;
            if (t < sleeve)
                return { Cloth(TUNIC[sex], s, t, 4 + sex), false };
            if (t < sleeve + 0.05f)
                return { TRIM[sex], false };
            return { Skin(s, t), true };
        }
        default: {
            // Leather with a folded top, stitches and a dark sole.
            if (t > 0.86f)
                return { 0xFF22180Eu, false };
            const float fold = t < 0.14f ? 1.2f : 1.0f;
            const bool stitch = std::fabs(s - 0.5f) < 0.01f && (unsigned)(t * 40) % 2;
            return { stitch ? 0xFFB09060u : Shaded(BOOTS[sex], fold * (0.85f + 0.25f * DsFractal(s * 6, t * 6, 3, 11))), false };
        }
    }
}

// Face k of a sex: brows, eyes of the face's colour, a nose's shade and
// the mouth at the front of the head, the rest skin; face 1 of sex 0
// bearded.
PartTexel FaceTexel (unsigned k, unsigned sex, float s, float t) {
    const float x = std::fabs(s - 0.5f);
    const uint32_t iris = k ? 0xFF3A6A8Au : 0xFF4A3020u;
    const float eyeT = 0.45f;
    if (std::fabs(x - 0.068f) < 0.034f && std::fabs(t - eyeT) < 0.038f) {
        if (std::fabs(x - 0.068f) < 0.016f)
            return { std::fabs(x - 0.068f) < 0.007f ? 0xFF101014u : iris, false };
        return { 0xFFF0EEE8u, false };
    }
    if (std::fabs(x - 0.068f) < 0.04f && std::fabs(t - (eyeT - 0.075f)) < (sex ? 0.012f : 0.018f))
        return { 0xFF3A2418u, false };
    if (sex && std::fabs(x - 0.068f) < 0.036f && std::fabs(t - (eyeT - 0.044f)) < 0.007f)
        return { 0xFF201010u, false };
    if (x < 0.016f && t > eyeT && t < 0.6f)
        return { Shaded(Skin(s, t), 0.86f), true };
    if (x < 0.06f && std::fabs(t - 0.7f) < (sex ? 0.026f : 0.02f))
        return { sex ? 0xFFB83848u : 0xFF8A4A40u, false };
    if (!sex && k && x < 0.16f && t > 0.64f && !(x < 0.05f && std::fabs(t - 0.7f) < 0.02f))
        return { Shaded(0xFF3A2414u, 0.9f + 0.2f * DsNoise(s * 90, t * 90, 8)), false };
    return { Skin(s, t), true };
}

// Hair: strands down the texture, finer in the middle of each lock.
uint32_t HairTexel (unsigned sex, float s, float t) {
    const float strands = 0.7f + 0.3f * DsNoise(s * 96, t * 6, 13 + sex) + 0.1f * DsNoise(s * 24, t * 3, 17);
    return Shaded(sex ? 0xFF7A4A24u : 0xFF5A3A20u, strands);
}

// A texture of width by height and its half-size companion at id + 1.
void AddTexture (std::vector<DsFile> * files, FileId id, unsigned width, unsigned height, const DsTexel & texel) {
    // Every level down to the smaller side's single texel.
    unsigned levels = 1;
    while ((std::min(width, height) >> levels) != 0)
        ++levels;
    files->push_back({ id, DsTextureDds(GR_FORMAT_DXT5, width, height, levels, texel) });
    files->push_back({ id + 1, DsTextureDds(GR_FORMAT_DXT5, width / 2, height / 2, levels - 1, [&texel] (unsigned x, unsigned y) { return texel(x * 2, y * 2); }) });
}

// A layer-0 texture of a part from its texels, and its skin mask.
void AddPartTextures (std::vector<DsFile> * files, FileId id, const std::function<PartTexel(float, float)> & texel) {
    const float size = (float)DS_TEXTURE_SIZE;
    AddTexture(files, id, DS_TEXTURE_SIZE, DS_TEXTURE_SIZE, [&texel, size] (unsigned x, unsigned y) { return texel((x + 0.5f) / size, (y + 0.5f) / size).color; });
    AddTexture(files, id + 2, DS_TEXTURE_SIZE, DS_TEXTURE_SIZE, [&texel, size] (unsigned x, unsigned y) { return texel((x + 0.5f) / size, (y + 0.5f) / size).skin ? 0xFFFFFFFFu : 0x00FFFFFFu; });
}


// The monster: a horned, four-legged beast of its own hide, long in its
// body, its head low to the front (+y). Its hide's texture holds the fur
// (v 0 to 0.7), the hooves (0.72 to 0.84) and the horns (0.86 on).
constexpr DsUvRect MONSTER_FUR = { 0, 0, 1, 0.7f }, MONSTER_HOOF = { 0, 0.73f, 1, 0.83f }, MONSTER_HORN = { 0, 0.87f, 1, 1 };

std::vector<mdlwriter::Geoset> Monster () {
    std::vector<mdlwriter::Geoset> parts = { DsBlob(0, -2, 24, 11, 21, 10.5f, 0.07f, 21, MONSTER_FUR, 2), DsBlob(0, 21, 27, 7.5f, 8.5f, 7, 0.06f, 22, MONSTER_FUR, 6), DsBlob(0, 29, 23.5f, 4.2f, 5, 3.8f, 0.04f, 23, MONSTER_FUR, 6) };
    for (float side : { -1.0f, 1.0f }) {
        // Horns sweep out and forward from the crown.
        parts.push_back(DsLathe({ { 31, 1.9f, 1.9f, side * 4.5f, 21 }, { 35, 1.4f, 1.4f, side * 7.5f, 23 }, { 38, 0.9f, 0.9f, side * 9, 26 }, { 40, 0.15f, 0.15f, side * 9.2f, 29 } }, 8, MONSTER_HORN, true, true, 6));
        for (float end : { -13.0f, 11.0f })
            parts.push_back(DsLathe({ { 0, 2.6f, 2.8f, side * 6.5f, end }, { 4, 2.8f, 3, side * 6.5f, end }, { 5, 3, 3.2f, side * 6.6f, end }, { 16, 3.8f, 4.2f, side * 6.8f, end }, { 22, 4.6f, 5.4f, side * 6.2f, end } }, 8, { 0, 0.45f, 1, 0.83f }, true, false, 2));
    }
    // A short tail.
    parts.push_back(DsLathe({ { 28, 1.8f, 1.8f, 0, -21 }, { 24, 1.3f, 1.3f, 0, -25 }, { 18, 0.6f, 0.6f, 0, -26.5f } }, 6, MONSTER_FUR, false, true, 2));
    return parts;
}

// Rust-red fur, striped darker across the back (the top of the hide's
// rows), pale towards the belly.
uint32_t MonsterTexel (float s, float t) {
    if (t > 0.85f)
        return Shaded(0xFFD8CCA8u, 0.85f + 0.2f * (t - 0.85f) / 0.15f);
    if (t > 0.71f)
        return 0xFF241A14u;
    const float fur = 0.85f + 0.25f * DsFractal(s * 16, t * 16, 3, 31);
    const bool stripe = t < 0.3f && std::sin(s * 70) > 0.45f;
    const uint32_t base = t > 0.45f ? 0xFFB07848u : 0xFF8A3A1Eu;
    return Shaded(stripe ? 0xFF3A1A10u : base, fur);
}

// Composite rows: the skeleton, the four base parts, the faces and hair
// styles of each sex, the emblem.
constexpr uint16_t ROW_SKELETON = 1;
constexpr uint16_t ROW_BODY = 2; // + k
constexpr uint16_t ROW_FACE = 6; // + 2k + sex
constexpr uint16_t ROW_HAIR = ROW_FACE + 2 * DS_FACES; // + 2k + sex
constexpr uint16_t ROW_EMBLEM = ROW_HAIR + 2 * DS_HAIR_STYLES;

// The textures of a sex's row: layer 1 base and mask, layer 0 base and
// mask, at file entries 1-4 (6-9 for sex 1).
std::map<unsigned, uint32_t> Textures (unsigned sex, FileId layer1, FileId layer0) {
    const unsigned at = sex ? COMPOSITE_FILE_SEX1 : 0;
    std::map<unsigned, uint32_t> files;
    if (layer1) {
        files[at + 1] = layer1 + 4 * sex;
        files[at + 2] = layer1 + 4 * sex + 2;
    }
    if (layer0) {
        files[at + 3] = layer0 + 4 * sex;
        files[at + 4] = layer0 + 4 * sex + 2;
    }
    return files;
}


} // namespace

std::vector<uint8_t> DsCubeDds () {
    // Sky above, warm ground below, the same on every face.
    std::vector<uint8_t> pixels;
    for (unsigned y = 0; y < DS_CUBE_SIZE; ++y)
        for (unsigned x = 0; x < DS_CUBE_SIZE; ++x) {
            const uint32_t c = y < DS_CUBE_SIZE / 2 ? 0xFF8CB4E6u - (y << 1) : 0xFF6E5A46u;
            for (unsigned k = 0; k < 4; ++k)
                pixels.push_back((uint8_t)(c >> (8 * k)));
        }
    return GrWriterImageFile({ "DDS ", GR_FORMAT_ARGB8888, DS_CUBE_SIZE, DS_CUBE_SIZE, 1, IMG_DDS_KIND_CUBE, {}, pixels });
}

std::vector<uint8_t> DsCompositeData () {
    cpswriter::DataWriter writer(CONST_RACE_ROWS);
    writer.Row(0, cpswriter::RowFlags(COMPOSITE_CLASS_NONE, 0));
    writer.Row(ROW_SKELETON, cpswriter::RowFlags(1, 0), { { 0, DS_SKELETON }, { COMPOSITE_FILE_SEX1, DS_SKELETON + 1 } });
    for (unsigned k = 0; k < DS_BODY_PARTS; ++k) {
        std::map<unsigned, uint32_t> files = { { 0, DS_BODY + 2 * k }, { COMPOSITE_FILE_SEX1, DS_BODY + 2 * k + 1 } };
        for (unsigned sex = 0; sex < 2; ++sex)
            files.merge(Textures(sex, 0, DS_BODY_TEXTURE + 8 * k));
        writer.Row(ROW_BODY + k, cpswriter::RowFlags(3 + k, 0), files);
    }
    for (unsigned sex = 0; sex < 2; ++sex) {
        for (unsigned k = 0; k < DS_FACES; ++k) {
            std::map<unsigned, uint32_t> files = Textures(sex, DS_HAIR_TEXTURE, DS_FACE_TEXTURE + 8 * k);
            files[sex ? COMPOSITE_FILE_SEX1 : 0] = DS_FACE + 2 * k + sex;
            writer.Row(ROW_FACE + 2 * k + sex, cpswriter::RowFlags(sex ? COMPOSITE_PART_FACE_SEX1 : COMPOSITE_PART_FACE_SEX0, 0), files);
        }
        for (unsigned k = 0; k < DS_HAIR_STYLES; ++k) {
            std::map<unsigned, uint32_t> files = Textures(sex, DS_HAIR_TEXTURE, 0);
            files[sex ? COMPOSITE_FILE_SEX1 : 0] = DS_HAIR + 2 * k + sex;
            writer.Row(ROW_HAIR + 2 * k + sex, cpswriter::RowFlags(sex ? COMPOSITE_PART_HAIR_SEX1 : COMPOSITE_PART_HAIR_SEX0, 0), files);
        }
    }
    writer.Row(ROW_EMBLEM, cpswriter::RowFlags(9, 0), { { 0, DS_EMBLEM }, { COMPOSITE_FILE_SEX1, DS_EMBLEM } });
    for (unsigned row = 0; row < CONST_RACE_ROWS; ++row) {
        for (unsigned p = 0; p < COMPOSITE_PROFESSIONS; ++p) {
            writer.List(row, p, 1, { ROW_SKELETON });
            writer.List(row, p, 2, { ROW_SKELETON });
            for (unsigned k = 0; k < DS_BODY_PARTS; ++k)
                writer.List(row, p, 3 + k, { (uint16_t)(ROW_BODY + k) });
            writer.List(row, p, 9, { ROW_EMBLEM });
            for (unsigned sex = 0; sex < 2; ++sex) {
                // As many faces as the chapter of this row brings for the
                // profession and sex (at least one), the data set's few
                // faces in turn; the hair styles likewise.
                const unsigned faces = std::max(1u, ConstCharGetDefaultAppearance(0, row, p, sex));
                std::vector<uint16_t> faceIds, hairIds;
                for (unsigned i = 0; i < faces; ++i)
                    faceIds.push_back((uint16_t)(ROW_FACE + 2 * (i % DS_FACES) + sex));
                const unsigned styles = std::max(1u, ConstCharGetAppearanceCount(2, row, p ? p : 1, sex));
                for (unsigned i = 0; i < styles; ++i)
                    hairIds.push_back((uint16_t)(ROW_HAIR + 2 * (i % DS_HAIR_STYLES) + sex));
                writer.List(row, p, sex ? COMPOSITE_PART_FACE_SEX1 : COMPOSITE_PART_FACE_SEX0, faceIds);
                writer.List(row, p, sex ? COMPOSITE_PART_HAIR_SEX1 : COMPOSITE_PART_HAIR_SEX0, hairIds);
            }
        }
    }
    return writer.Build();
}

std::vector<uint8_t> DsEffectsFile () {
    mdlwriter::EffectsFile file;
    // Colour entry k (type 0) is effect k's.
    for (const DsEffect & e : DS_EFFECTS)
        file.colors.push_back(e.color);
    // The entry of effects k (by index in DS_EFFECTS, highest id first).
    const auto add = [&file] (const std::vector<unsigned> & picks) {
        mdlwriter::Effect effect;
        for (size_t i = 0; i < picks.size(); ++i) {
            effect.id |= DS_EFFECTS[picks[i]].id << 8 * i;
            effect.layers.push_back({ DS_EFFECTS[picks[i]].op, 0, picks[i], 0, 0 });
        }
        file.effects.push_back(effect);
    };
    // The character screens' highlight alone; the game view's hurt flash,
    // pointer's highlight and status filter (entries 3, 2 and 0) in every
    // combination.
    add({ 1 });
    static const unsigned s_view[] = { 3, 2, 0 };
    for (unsigned mask = 1; mask < 8; ++mask) {
        std::vector<unsigned> picks;
        for (unsigned i = 0; i < 3; ++i)
            if (mask & 1u << i)
                picks.push_back(s_view[i]);
        add(picks);
    }
    return file.Pack();
}

std::vector<DsFile> DsAppearanceFiles () {
    std::vector<DsFile> files;
    mdlwriter::Skeleton character = MakeSkeleton(18, 72);
    // The points the front-end frames a character by: the head's middle
    // (the selection's portraits, the creation's face and hair cells) and
    // the body's, at the chest (the sex page's cards frame 42 units of
    // height about it: the head and the torso).
    character.attachmentKeys = { DS_POINT_HEAD, DS_POINT_BODY };
    // The offsets are from the root bone, at the model's origin.
    character.attachmentOffsets = { { { 0, 0, -69 * CHARACTER_SCALE } }, { { 0, 0, -56 * CHARACTER_SCALE } } };
    for (unsigned sex = 0; sex < 2; ++sex) {
        mdlwriter::ModelFile skeleton = ModelOf(character);
        skeleton.withGeometry = false;
        files.push_back({ DS_SKELETON + sex, skeleton.Pack() });
        for (unsigned k = 0; k < DS_BODY_PARTS; ++k) {
            files.push_back({ DS_BODY + 2 * k + sex, Part(character, BodyPart(k, sex), DS_BODY_TEXTURE + 8 * k + 4 * sex, 0) });
            AddPartTextures(&files, DS_BODY_TEXTURE + 8 * k + 4 * sex, [k, sex] (float s, float t) { return BodyTexel(k, sex, s, t); });
        }
        for (unsigned k = 0; k < DS_FACES; ++k) {
            files.push_back({ DS_FACE + 2 * k + sex, Part(character, { Face(k, sex) }, DS_FACE_TEXTURE + 8 * k + 4 * sex, 0) });
            AddPartTextures(&files, DS_FACE_TEXTURE + 8 * k + 4 * sex, [k, sex] (float s, float t) { return FaceTexel(k, sex, s, t); });
        }
        for (unsigned k = 0; k < DS_HAIR_STYLES; ++k)
            files.push_back({ DS_HAIR + 2 * k + sex, Part(character, Hair(k, sex), DS_HAIR_TEXTURE + 4 * sex, 1) });
        const float w = (float)DS_TEXTURE_SIZE, h = 2.0f * (float)DS_TEXTURE_SIZE;
        AddTexture(&files, DS_HAIR_TEXTURE + 4 * sex, DS_TEXTURE_SIZE, 2 * DS_TEXTURE_SIZE, [sex, w, h] (unsigned x, unsigned y) { return HairTexel(sex, (x + 0.5f) / w, (y + 0.5f) / h); });
        AddTexture(&files, DS_HAIR_TEXTURE + 4 * sex + 2, DS_TEXTURE_SIZE, 2 * DS_TEXTURE_SIZE, [] (unsigned, unsigned) { return 0xFFFFFFFFu; });
    }
    files.push_back({ DS_EMBLEM, Part(character, Emblem(), DS_EMBLEM_TEXTURE, OWN_TEXTURE) });
    AddTexture(&files, DS_EMBLEM_TEXTURE, 32, 32, [] (unsigned x, unsigned y) {
        const float d = std::hypot((float)x - 15.5f, (float)y - 15.5f) / 16;
        return d > 0.8f ? 0xFF8A6A28u : Shaded(0xFFE0C060u, 1.1f - 0.4f * d);
    });
    const std::vector<mdlwriter::Geoset> beast = Monster();
    mdlwriter::ModelFile monster = ModelOf(MakeSkeleton(30, 40));
    monster.geometry.layeredLayers.assign(beast.size(), 1);
    monster.geometry.layeredProgram = 0;
    monster.geometry.geosets = beast;
    for (size_t i = 0; i < beast.size(); ++i)
        monster.geometry.geosets[i].material = (uint16_t)i;
    monster.textures = { DsIdPath(DS_MONSTER_SKIN) };
    files.push_back({ DS_MONSTER, monster.Pack() });
    files.push_back({ DS_MONSTER_SKIN, DsTextureDds(GR_FORMAT_DXT5, DS_TEXTURE_SIZE, DS_TEXTURE_SIZE, 8, [] (unsigned x, unsigned y) { return MonsterTexel((x + 0.5f) / DS_TEXTURE_SIZE, (y + 0.5f) / DS_TEXTURE_SIZE); }) });
    files.push_back({ DS_CUBE_FILE, DsCubeDds() });
    files.push_back({ MODEL_EFFECTS_FILE_ID, DsEffectsFile() });
    files.push_back({ COMPOSITE_DATA_FILE, DsCompositeData() });
    return files;
}
