// For the composite tests: the data file of a player's parts and the
// texture files they use.
#pragma once

#include "zq/composite/test/cpstestdata.h"

#include "zq/char/cli/charappear.h"

#include "engine/gr/img/img.h"

namespace cpstest {

constexpr FileId PLAYER_DATA_FILE = 900010;

// Composite ids of the fixture.
enum : uint16_t {
    SKELETON = 10,
    FACE0 = 20, // sex 0
    FACE1 = 21,
    FACE_SEX1 = 22,
    HAIR0 = 30,
    HAIR1 = 31,
    HAIR_SEX1 = 32,
    BASE3 = 40,
    BASE4 = 41,
    BASE5 = 42,
    BASE6 = 43,
    EMBLEM = 50,
    ARMOUR = 60, // component 4, profession 3
    OVERLAY = 61, // component 4, overlay
    MASKED = 62, // component 3, with its layer-1 mask
    ARMOUR5 = 63, // component 4, profession 5
    PART1 = 64, // component 1
    PART2 = 65, // component 2
    DEV = 66,
    WAITING = 67, // component 4, its texture not yet downloaded
    COSTUME = 2801,
    HEADGEAR = 2784,
};

// Texture files: body parts' layer-0 bases are grey; the masked item's
// layer-1 base grey with a mask opaque on its left half.
constexpr FileId GREY_FILE = 8000;
constexpr FileId MASK_FILE = 8002;
constexpr FileId LATE_FILE = 8004; // only its half-size companion at first

inline uint32_t Geometry (unsigned id) {
    return 100000 + id;
}

inline std::vector<uint8_t> PlayerData () {
    DataWriter w(3);
    for (unsigned p : { 3u, 5u }) {
        w.List(1, p, 1, { SKELETON });
        // Faces and hair styles by the row their values fall in (row 0 for
        // the low values); the base parts only for race 1.
        w.List(0, p, 11, { FACE0, FACE1 });
        w.List(0, p, 10, { FACE_SEX1 });
        w.List(0, p, 13, { HAIR0, HAIR1 });
        w.List(0, p, 12, { HAIR_SEX1 });
        w.List(1, p, 3, { BASE3 });
        w.List(1, p, 4, { BASE4 });
        w.List(1, p, 5, { BASE5 });
        w.List(1, p, 6, { BASE6 });
        w.List(1, p, 9, { EMBLEM });
    }
    // Item skeletons: chapter 1's race row 0.
    w.List(0, 3, 1, { SKELETON });
    auto body = [&] (unsigned id, unsigned cls, bool sex1) {
        std::map<unsigned, uint32_t> files = { { 0, Geometry(id) }, { 3, GREY_FILE } };
        if (sex1) {
            files[5] = Geometry(id) + 50000;
            files[8] = GREY_FILE;
        }
        w.Row(id, RowFlags(cls, 0), files);
    };
    w.Row(SKELETON, RowFlags(1, 0), { { 0, 1000 }, { 5, 1005 } });
    body(FACE0, 11, false);
    body(FACE1, 11, false);
    body(FACE_SEX1, 10, true);
    body(HAIR0, 13, false);
    body(HAIR1, 13, false);
    body(HAIR_SEX1, 12, true);
    for (unsigned id : { BASE3, BASE4, BASE5, BASE6 })
        body(id, id - BASE3 + 3, true);
    body(EMBLEM, 9, true);
    w.Row(ARMOUR, RowFlags(16, 3), { { 0, Geometry(ARMOUR) }, { 1, GREY_FILE } });
    w.Row(OVERLAY, RowFlags(16, 3) | COMPOSITE_FLAG_OVERLAY, { { 0, Geometry(OVERLAY) } });
    w.Row(MASKED, RowFlags(15, 3), { { 0, Geometry(MASKED) }, { 1, GREY_FILE }, { 2, MASK_FILE } });
    w.Row(ARMOUR5, RowFlags(16, 5), { { 0, Geometry(ARMOUR5) } });
    w.Row(PART1, RowFlags(19, 3), { { 0, Geometry(PART1) } });
    w.Row(PART2, RowFlags(17, 3), { { 0, Geometry(PART2) } });
    w.Row(DEV, RowFlags(16, 3) | COMPOSITE_FLAG_DEV, { { 0, Geometry(DEV) } });
    w.Row(WAITING, RowFlags(16, 3), { { 0, Geometry(WAITING) }, { 1, LATE_FILE } });
    w.Row(COSTUME, RowFlags(14, 3), { { 0, Geometry(COSTUME) } });
    w.Row(HEADGEAR, RowFlags(14, 3), { { 0, Geometry(HEADGEAR) } });
    return w.Build();
}

inline uint32_t Word (unsigned profession, unsigned race, unsigned sex, int height = 0, unsigned face = 0) {
    const int32_t values[CHAR_APPEARANCE_SLOTS] = { (int32_t)face, 0, 0, (int32_t)profession, (int32_t)race, height, (int32_t)sex, 0 };
    uint32_t word = 0;
    for (unsigned slot = 0; slot < CHAR_APPEARANCE_SLOTS; ++slot)
        word |= CharCliAppearancePack(slot, values[slot]);
    return word;
}

// Writes the data file and the texture files into the default archive.
inline bool WritePlayerFiles () {
    return WriteArchiveFile(PLAYER_DATA_FILE, PlayerData()) && WriteTexture(GREY_FILE, 128, 256, 0xff808080, 1, 0, GR_FORMAT_DXT5) && WriteTexture(GREY_FILE + 1, 64, 128, 0xff808080, 1, 0, GR_FORMAT_DXT5) &&
        WriteTexture(MASK_FILE, 128, 256, 0xffffffff, 1, 0x00ffffff, GR_FORMAT_DXT5) && WriteTexture(MASK_FILE + 1, 64, 128, 0xffffffff, 1, 0x00ffffff, GR_FORMAT_DXT5);
}

} // namespace cpstest
