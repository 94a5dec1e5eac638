// Costume sets and guild cape and emblem files.
#include "zq/const/const.h"

namespace {

// Body set s (1-based), part p, profession index i: 4000 + 40 (s - 1) +
// 4 i + p, except that set 1 starts with the costume 2801 itself. Hat set
// s, profession index i: 6000 + 10 (s - 1) + i.
constexpr uint32_t COSTUME_BODY_FIRST = 2801;

// Callers check the ranges first; set 0 would wrap in the subtraction. Set 2, part 1, index 3
// gives 4000 + 40 + 12 + 1 = 4053. Ids of neighbouring sets stay apart only while part is below 4
// and index below 10.
uint32_t BodyPart (unsigned set, unsigned part, unsigned index) {
    if (set == 1 && part == 0 && index == 0)
        return COSTUME_BODY_FIRST;
    return 4000 + 40 * (set - 1) + 4 * index + part;
}

// Texture files are even: each has its half-size companion at id + 1.
const ConstCapeShape s_shapes[CONST_CAPE_SHAPES] = {
    { 70000, 70100 },
    { 70002, 70102 },
    { 70004, 70104 },
    { 70006, 70106 },
    { 70008, 70108 },
    { 70010, 70110 },
    { 70012, 70112 },
    { 70014, 70114 },
    { 70016, 70116 },
};

} // namespace

// Matches on part 0 alone, so the id of another part finds no set. 0 means none, which is why sets
// count from 1.
unsigned ConstCostumeFindBody (unsigned compositeId, unsigned professionIndex) {
    if (!compositeId || professionIndex >= COSTUME_PROFESSION_INDICES)
        return 0;
    // Searching through BodyPart, not inverting the formula, lets the irregular id 2801 be found
    // as set 1.
    for (unsigned set = 1; set <= COSTUME_BODY_COUNT; ++set)
        if (BodyPart(set, 0, professionIndex) == compositeId)
            return set;
    return 0;
}

unsigned ConstCostumeGetBodyPart (unsigned set, unsigned part, unsigned professionIndex) {
    if (set < 1 || set > COSTUME_BODY_COUNT || part >= 4 || professionIndex >= COSTUME_PROFESSION_INDICES)
        return 0;
    return BodyPart(set, part, professionIndex);
}

// The inverse of ConstCostumeGetHat. An id that belongs to another profession index gives 0, not
// its set.
unsigned ConstCostumeFindHat (unsigned compositeId, unsigned professionIndex) {
    if (!compositeId || professionIndex >= COSTUME_PROFESSION_INDICES || compositeId < 6000)
        return 0;
    // The check against 6000 above keeps this unsigned subtraction from wrapping. Id 6023 has
    // offset 23: set 3, and only profession index 3 matches.
    const unsigned offset = compositeId - 6000;
    const unsigned set = offset / 10 + 1;
    return set <= COSTUME_HAT_COUNT && offset % 10 == professionIndex ? set : 0;
}

unsigned ConstCostumeGetHat (unsigned set, unsigned professionIndex) {
    if (set < 1 || set > COSTUME_HAT_COUNT || professionIndex >= COSTUME_PROFESSION_INDICES)
        return 0;
    return 6000 + 10 * (set - 1) + professionIndex;
}

// An unknown shape falls back to the first one, so the reference is valid for every id.
const ConstCapeShape & ConstGuildCapeGetShape (unsigned shapeId) {
    return s_shapes[shapeId < CONST_CAPE_SHAPES ? shapeId : 0];
}

// Mask 0 means no mask and gives no file. Ids step by 2 to leave room for the half-size
// companions: mask 3 is file 71006.
uint32_t ConstGuildCapeGetMask (unsigned maskId) {
    return maskId && maskId < CONST_CAPE_MASKS ? 71000 + 2 * maskId : 0;
}

uint32_t ConstGuildEmblemGet (unsigned emblemId) {
    return emblemId && emblemId < CONST_GUILD_EMBLEMS ? 72000 + 2 * emblemId : 0;
}

unsigned ConstGuildGetValidEmblemCount () {
    return CONST_GUILD_EMBLEMS - 2;
}

unsigned ConstGuildGetPatternCount () {
    return CONST_CAPE_SHAPES;
}

unsigned ConstGuildGetPatternVariantCount () {
    return CONST_CAPE_MASKS;
}

// Brightness is the low digit and colour the high one, in base COLOR_COUNT_GUILD_BRIGHTNESS.
// Values out of range wrap around and are not refused.
uint32_t ConstColorGuildPack (unsigned colorId, unsigned brightness) {
    return (colorId % COLOR_COUNT_GUILD) * COLOR_COUNT_GUILD_BRIGHTNESS + brightness % COLOR_COUNT_GUILD_BRIGHTNESS;
}

// Either output may be null when the caller wants just the other. The colour is taken from the low
// byte alone.
void ConstColorGuildUnpack (uint32_t packed, unsigned * colorId, unsigned * brightness) {
    if (colorId)
        *colorId = (packed & 0xff) / COLOR_COUNT_GUILD_BRIGHTNESS;
    if (brightness)
        *brightness = packed % COLOR_COUNT_GUILD_BRIGHTNESS;
}

void ConstColorGuildGetAdjustment (unsigned colorId, unsigned brightness, ConstColorAdjust * out) {
    if (!out)
        return;
    const unsigned id = colorId % COLOR_COUNT_GUILD;
    // The cast to int comes before the subtraction so that steps below 8 turn negative: step 0
    // gives -0.5, step 8 gives 0.
    const float b = (float)((int)(brightness % COLOR_COUNT_GUILD_BRIGHTNESS) - 8) / 16.0f;
    // Colour 0 is the colourless one, with saturation 0. The others share the turn evenly,
    // starting from hue 0 at id 1.
    const float hue = id ? (float)(id - 1) * 6.2831853f / (float)(COLOR_COUNT_GUILD - 1) : 0.0f;
    *out = { b, 1.0f, hue, id ? 1.5f : 0.0f, 1.0f };
}
