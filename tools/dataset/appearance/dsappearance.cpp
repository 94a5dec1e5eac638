// The characters of the data set: a skeleton of each sex with its
// animations, the base body parts, faces, hair styles and an emblem as
// geometry files that the composite appearance combines onto it, a
// monster, their textures, the model effects laid over them, and the
// composite data file whose rows name them for every race row and
// profession.
#include "tools/dataset/dsfiles.h"

#include "engine/gr/grtest/grtestfiles.h"
#include "engine/gr/img/img.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdltesteffects.h"
#include "engine/model/mdltestwriter.h"
#include "zq/composite/composite.h"
#include "zq/composite/test/cpstestdata.h"
#include "zq/const/const.h"

#include <algorithm>

const uint32_t DS_SEQUENCE_IDS[DS_SEQUENCES] = { DS_SEQUENCE_STAND, DS_SEQUENCE_WALK, DS_SEQUENCE_RUN, DS_SEQUENCE_RUN_ALERT, DS_SEQUENCE_TURN_LEFT, DS_SEQUENCE_TURN_RIGHT };

namespace {

// Each animation lasts a second of the skeleton's one timeline (model time
// counts 100000 to the second); the bone keys span all of them.
constexpr uint32_t SEQUENCE_TICKS = 100000;

// A box of the given centre and half extents, its faces outwards, bound
// whole to one bone. The centre's height is above the ground: a model's up
// is -z, as the world's.
mdltest::Geoset Box (float cx, float cy, float height, float hx, float hy, float hz, uint8_t bone, uint16_t material) {
    const float cz = -height;
    mdltest::Geoset g;
    g.material = material;
    static const float s_faces[6][3] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    for (const auto & n : s_faces) {
        // Two axes across the face.
        const float u[3] = { n[1] != 0 || n[2] != 0 ? 1.0f : 0.0f, n[0] != 0 ? 1.0f : 0.0f, 0 };
        const float v[3] = { n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0] };
        const uint16_t first = (uint16_t)g.VertexCount();
        for (unsigned corner = 0; corner < 4; ++corner) {
            const float a = corner & 1 ? 1.0f : -1.0f, b = corner & 2 ? 1.0f : -1.0f;
            g.positions.push_back(cx + hx * (n[0] + a * u[0] + b * v[0]));
            g.positions.push_back(cy + hy * (n[1] + a * u[1] + b * v[1]));
            g.positions.push_back(cz + hz * (n[2] + a * u[2] + b * v[2]));
            g.normals.insert(g.normals.end(), { n[0], n[1], n[2] });
            g.uvs.insert(g.uvs.end(), { (a + 1) * 0.5f, (b + 1) * 0.5f });
        }
        g.indices.insert(g.indices.end(), { first, (uint16_t)(first + 1), (uint16_t)(first + 2), (uint16_t)(first + 2), (uint16_t)(first + 1), (uint16_t)(first + 3) });
    }
    g.groupVertices = { (uint16_t)g.VertexCount() };
    g.boneCounts = { 1 };
    g.boneIndices = { bone };
    return g;
}

// The characters' boxes are drawn at this scale of their numbers: a
// character stands about 66 units tall, its bounding spheres (by which the
// pre-game camera frames it) within the selection's view.
constexpr float CHARACTER_SCALE = 0.86f;

mdltest::Geoset CharBox (float cx, float cy, float height, float hx, float hy, float hz, uint8_t bone, uint16_t material) {
    const float k = CHARACTER_SCALE;
    return Box(cx * k, cy * k, height * k, hx * k, hy * k, hz * k, bone, material);
}

// The skeleton the characters and the monster share in shape: a root, a
// hip and a chain of bones, the six animations in ascending id order (the
// loader's rule) with the walk's two footsteps.
mdltest::Skeleton MakeSkeleton (float radius, float height) {
    mdltest::Skeleton s;
    s.extraBones = DS_SKELETON_BONES - 2;
    // Every bone keeps its rest pose at each key (a word of 32768 is the
    // angle 0): the characters stand upright rather than twisting.
    s.rotationWords.assign(9, 32768);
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

mdltest::ModelFile ModelOf (const mdltest::Skeleton & skeleton) {
    mdltest::ModelFile m;
    m.skeleton = skeleton;
    m.soundNames = { DsIdPath(DS_SOUND_STEP), DsIdPath(DS_SOUND_STEP + 1) };
    m.spawnNames.clear();
    return m;
}

// A geometry file of boxes, each of one one-layer material, textured by
// the given file.
std::vector<uint8_t> Part (const mdltest::Skeleton & skeleton, const std::vector<mdltest::Geoset> & boxes, FileId texture) {
    mdltest::ModelFile m = ModelOf(skeleton);
    m.geometry.layeredLayers.assign(boxes.size(), 1);
    // Plain materials: an effect's layers go over the skin as they are.
    m.geometry.layeredProgram = 0;
    m.geometry.geosets = boxes;
    for (size_t i = 0; i < boxes.size(); ++i)
        m.geometry.geosets[i].material = (uint16_t)i;
    m.textures = { DsIdPath(texture) };
    return m.Pack();
}

// The body parts of a sex: torso, legs, arms and feet (sex 1 a little
// narrower), on bones 2 to 5; faces and hair on bone 6. A character's
// front is its +y side (a model placed facing (0, 1, 0) stands as it was
// made): the toes, the face and the emblem stand out to +y, the hair
// falls to -y.
std::vector<mdltest::Geoset> BodyPart (unsigned k, unsigned sex) {
    const float w = sex ? 0.85f : 1.0f;
    switch (k) {
        case 0:
            return { CharBox(0, 0, 48, 12 * w, 7, 14, 2, 0) };
        case 1:
            return { CharBox(-6 * w, 0, 17, 4 * w, 4, 15, 3, 0), CharBox(6 * w, 0, 17, 4 * w, 4, 15, 3, 0) };
        case 2:
            return { CharBox(-17 * w, 0, 48, 3, 3, 13, 4, 0), CharBox(17 * w, 0, 48, 3, 3, 13, 4, 0) };
        default:
            // Each foot in a heel and a toe box: a box's bounding sphere
            // reaches past its ends by its width, and the pre-game camera
            // frames the character by those spheres.
            return { CharBox(-6 * w, 0, 1, 4 * w, 3, 1, 5, 0), CharBox(-6 * w, 6, 1, 4 * w, 3, 1, 5, 0), CharBox(6 * w, 0, 1, 4 * w, 3, 1, 5, 0), CharBox(6 * w, 6, 1, 4 * w, 3, 1, 5, 0) };
    }
}

// A hair style k: a cap over the head's top, in four quarter boxes (their
// bounding spheres stay close over the head's top, as the feet's).
std::vector<mdltest::Geoset> Hair (unsigned k, unsigned sex) {
    const float height = 75.0f + (float)k, hz = 2.0f + (float)(k + sex);
    std::vector<mdltest::Geoset> quarters;
    for (float x : { -3.5f, 3.5f })
        for (float y : { -4.5f, 2.5f })
            quarters.push_back(CharBox(x, y, height, 3.5f, 3.5f, hz, 6, 0));
    return quarters;
}

uint32_t Skin (unsigned x, unsigned y, unsigned sex) {
    const uint32_t shade = 0xB0 + ((x / 16 + y / 16) % 2) * 0x10 - sex * 0x10;
    return 0xFF000000u | shade << 16 | (shade - 0x30) << 8 | (shade - 0x50);
}

// A face: the head's box with its front (+y) side taking the middle of
// the face texture, eyes and a mouth, and its other sides the plain skin
// of the texture's corner. Texture rows run up the face.
mdltest::Geoset FaceBox (float height) {
    mdltest::Geoset g = CharBox(0, 1, height, 6, 6, 7, 6, 0);
    // The box's sides in order +x, -x, +y, -y, +z, -z, four corners each.
    constexpr unsigned FRONT = 2;
    for (unsigned v = 0; v < g.VertexCount(); ++v) {
        if (v / 4 != FRONT) {
            g.uvs[2 * v] *= 0.2f;
            g.uvs[2 * v + 1] *= 0.2f;
        }
    }
    return g;
}

uint32_t FaceTexel (unsigned x, unsigned y, unsigned sex) {
    const float u = (float)x / DS_TEXTURE_SIZE, v = (float)y / DS_TEXTURE_SIZE;
    const bool eye = v >= 0.55f && v < 0.7f && ((u >= 0.22f && u < 0.4f) || (u >= 0.6f && u < 0.78f));
    const bool pupil = eye && v < 0.66f && ((u >= 0.28f && u < 0.36f) || (u >= 0.64f && u < 0.72f));
    const bool brow = v >= 0.76f && v < 0.81f && ((u >= 0.2f && u < 0.42f) || (u >= 0.58f && u < 0.8f));
    const bool mouth = v >= 0.24f && v < 0.31f && u >= 0.34f && u < 0.66f;
    if (pupil)
        return 0xFF202838u;
    if (eye)
        return 0xFFF0F0E8u;
    if (brow)
        return 0xFF40241Cu;
    if (mouth)
        return 0xFF8A3A34u;
    return Skin(x, y, sex);
}

// A texture and its half-size companion at id + 1.
void AddTexture (std::vector<DsFile> * files, FileId id, const DsTexel & texel) {
    files->push_back({ id, DsTextureDds(GR_FORMAT_DXT5, DS_TEXTURE_SIZE, DS_TEXTURE_SIZE, 8, texel) });
    const unsigned scale = 2;
    files->push_back({ id + 1, DsTextureDds(GR_FORMAT_DXT5, DS_TEXTURE_SIZE / scale, DS_TEXTURE_SIZE / scale, 7, [&texel] (unsigned x, unsigned y) { return texel(x * scale, y * scale); }) });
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
    return GrTestImageFile({ "DDS ", GR_FORMAT_ARGB8888, DS_CUBE_SIZE, DS_CUBE_SIZE, 1, IMG_DDS_KIND_CUBE, {}, pixels });
}

std::vector<uint8_t> DsCompositeData () {
    cpstest::DataWriter writer(CONST_RACE_ROWS);
    writer.Row(0, cpstest::RowFlags(COMPOSITE_CLASS_NONE, 0));
    writer.Row(ROW_SKELETON, cpstest::RowFlags(1, 0), { { 0, DS_SKELETON }, { COMPOSITE_FILE_SEX1, DS_SKELETON + 1 } });
    for (unsigned k = 0; k < DS_BODY_PARTS; ++k) {
        std::map<unsigned, uint32_t> files = { { 0, DS_BODY + 2 * k }, { COMPOSITE_FILE_SEX1, DS_BODY + 2 * k + 1 } };
        for (unsigned sex = 0; sex < 2; ++sex)
            files.merge(Textures(sex, 0, DS_SKIN));
        writer.Row(ROW_BODY + k, cpstest::RowFlags(3 + k, 0), files);
    }
    for (unsigned sex = 0; sex < 2; ++sex) {
        for (unsigned k = 0; k < DS_FACES; ++k) {
            std::map<unsigned, uint32_t> files = Textures(sex, DS_HAIR_TEXTURE, DS_SKIN);
            files[sex ? COMPOSITE_FILE_SEX1 : 0] = DS_FACE + 2 * k + sex;
            writer.Row(ROW_FACE + 2 * k + sex, cpstest::RowFlags(sex ? COMPOSITE_PART_FACE_SEX1 : COMPOSITE_PART_FACE_SEX0, 0), files);
        }
        for (unsigned k = 0; k < DS_HAIR_STYLES; ++k) {
            std::map<unsigned, uint32_t> files = Textures(sex, DS_HAIR_TEXTURE, 0);
            files[sex ? COMPOSITE_FILE_SEX1 : 0] = DS_HAIR + 2 * k + sex;
            writer.Row(ROW_HAIR + 2 * k + sex, cpstest::RowFlags(sex ? COMPOSITE_PART_HAIR_SEX1 : COMPOSITE_PART_HAIR_SEX0, 0), files);
        }
    }
    writer.Row(ROW_EMBLEM, cpstest::RowFlags(9, 0), { { 0, DS_EMBLEM }, { COMPOSITE_FILE_SEX1, DS_EMBLEM } });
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
    mdltest::EffectsFile file;
    // Colour entry k (type 0) is effect k's.
    for (const DsEffect & e : DS_EFFECTS)
        file.colors.push_back(e.color);
    // The entry of effects k (by index in DS_EFFECTS, highest id first).
    const auto add = [&file] (const std::vector<unsigned> & picks) {
        mdltest::Effect effect;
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
    mdltest::Skeleton character = MakeSkeleton(18, 72);
    // The points the front-end frames a character by: the head's middle
    // (the selection's portraits, the creation's face and hair cells) and
    // the body's, at the chest (the sex page's cards frame 42 units of
    // height about it: the head and the torso).
    character.attachmentKeys = { DS_POINT_HEAD, DS_POINT_BODY };
    // The offsets are from the root bone, which the skeleton's writer keys
    // at (9, 8, 7).
    character.attachmentOffsets = { { { -9, -8, -7 - 69 * CHARACTER_SCALE } }, { { -9, -8, -7 - 56 * CHARACTER_SCALE } } };
    for (unsigned sex = 0; sex < 2; ++sex) {
        mdltest::ModelFile skeleton = ModelOf(character);
        skeleton.withGeometry = false;
        files.push_back({ DS_SKELETON + sex, skeleton.Pack() });
        for (unsigned k = 0; k < DS_BODY_PARTS; ++k)
            files.push_back({ DS_BODY + 2 * k + sex, Part(character, BodyPart(k, sex), DS_SKIN + 4 * sex) });
        for (unsigned k = 0; k < DS_FACES; ++k)
            files.push_back({ DS_FACE + 2 * k + sex, Part(character, { FaceBox(69.0f - (float)k) }, DS_FACE_TEXTURE + 4 * sex) });
        for (unsigned k = 0; k < DS_HAIR_STYLES; ++k)
            files.push_back({ DS_HAIR + 2 * k + sex, Part(character, Hair(k, sex), DS_HAIR_TEXTURE + 4 * sex) });
        AddTexture(&files, DS_SKIN + 4 * sex, [sex] (unsigned x, unsigned y) { return Skin(x, y, sex); });
        AddTexture(&files, DS_SKIN + 4 * sex + 2, [] (unsigned, unsigned y) { return y < DS_TEXTURE_SIZE / 2 ? 0xFFFFFFFFu : 0xFF000000u; });
        AddTexture(&files, DS_FACE_TEXTURE + 4 * sex, [sex] (unsigned x, unsigned y) { return FaceTexel(x, y, sex); });
        AddTexture(&files, DS_FACE_TEXTURE + 4 * sex + 2, [] (unsigned, unsigned y) { return y < DS_TEXTURE_SIZE / 2 ? 0xFFFFFFFFu : 0xFF000000u; });
        AddTexture(&files, DS_HAIR_TEXTURE + 4 * sex, [sex] (unsigned x, unsigned) { return x % 8 < 4 ? 0xFF402010u + sex * 0x202020u : 0xFF301808u; });
        AddTexture(&files, DS_HAIR_TEXTURE + 4 * sex + 2, [] (unsigned, unsigned) { return 0xFFFFFFFFu; });
    }
    files.push_back({ DS_EMBLEM, Part(character, { CharBox(0, 8, 50, 8, 0.5f, 10, 2, 0) }, DS_SKIN) });
    // The monster: a squat beast of its own skeleton and skin, its head to
    // the front.
    const mdltest::Skeleton beast = MakeSkeleton(30, 40);
    mdltest::ModelFile monster = ModelOf(beast);
    monster.geometry.layeredLayers = { 1, 1 };
    monster.geometry.layeredProgram = 0;
    monster.geometry.geosets = { Box(0, 0, 22, 14, 28, 12, 2, 0), Box(0, 30, 30, 9, 9, 9, 6, 1) };
    monster.textures = { DsIdPath(DS_MONSTER_SKIN), DsIdPath(DS_MONSTER_SKIN) };
    files.push_back({ DS_MONSTER, monster.Pack() });
    files.push_back({ DS_MONSTER_SKIN, DsTextureDds(GR_FORMAT_DXT5, DS_TEXTURE_SIZE, DS_TEXTURE_SIZE, 8, [] (unsigned x, unsigned y) { return (x ^ y) & 16 ? 0xFF506020u : 0xFF304010u; }) });
    files.push_back({ DS_CUBE_FILE, DsCubeDds() });
    files.push_back({ MODEL_EFFECTS_FILE_ID, DsEffectsFile() });
    files.push_back({ COMPOSITE_DATA_FILE, DsCompositeData() });
    return files;
}
