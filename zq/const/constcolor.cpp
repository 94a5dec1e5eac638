// Appearance colours, guild and team colours and item dyes.
#include "zq/const/const.h"

namespace {

// Sizes the lists and both flag arrays, and is the count handed to callers. If it grows, flags
// left out of the initialisers become 0.
constexpr unsigned COLORS_PER_LIST = 4;
constexpr float TWO_PI = 6.2831853f;

// One list per (race row, sex); every profession shares them.
struct ColorLists {
    // The profession is not an index here, so GetList only checks its range.
    ConstAppearanceColor colors[CONST_RACE_ROWS][CONST_SEXES][COLORS_PER_LIST];
};

// The two palettes differ only in byte 0, which starts at base and rises by 8 per entry. Skin runs
// 160, 168, 176, 184 and hair 96, 104, 112, 120. As ConstColorUnpackAppearance subtracts 128 from
// that byte, skin entries brighten and hair entries darken.
ColorLists MakeLists (uint8_t base) {
    ColorLists lists = {};
    for (unsigned r = 0; r < CONST_RACE_ROWS; ++r)
        for (unsigned s = 0; s < CONST_SEXES; ++s)
            for (unsigned i = 0; i < COLORS_PER_LIST; ++i) {
                ConstAppearanceColor & c = lists.colors[r][s][i];
                c.bytes[0] = (uint8_t)(base + 8 * i);
                c.bytes[1] = (uint8_t)(64 + 4 * r);
                c.bytes[2] = (uint8_t)(16 * i + 8 * s);
                c.bytes[3] = (uint8_t)(64 - 4 * i);
                c.bytes[4] = (uint8_t)(128 - 8 * r);
            }
    return lists;
}

const ColorLists s_skin = MakeLists(160);
const ColorLists s_hair = MakeLists(96);

// The entries' flags: the last of each list is offered to the player but
// never drawn for a random appearance.
constexpr uint32_t s_skinFlags[COLORS_PER_LIST] = { 0x1, 0x1, 0x1, 0x0 };
constexpr uint32_t s_hairFlags[COLORS_PER_LIST] = { 0x1, 0x1, 0x1, 0x0 };

// Writes count on both paths, so it must not be null. The list returned is static storage: callers
// read count entries and never free it.
const ConstAppearanceColor * GetList (const ColorLists & lists, unsigned raceRow, unsigned sex, unsigned profession, unsigned * count) {
    if (raceRow >= CONST_RACE_ROWS || sex >= CONST_SEXES || profession >= CONST_PROFESSIONS) {
        *count = 0;
        return nullptr;
    }
    *count = COLORS_PER_LIST;
    return lists.colors[raceRow][sex];
}

constexpr unsigned TEAM_COLORS = 7;
const uint32_t s_teamColor[TEAM_COLORS] = { 0xff2040c0, 0xffc02020, 0xff20a020, 0xffc0c020, 0xff8020c0, 0xff20c0c0, 0xffc08020 };

// Keeps ids in 1 to TEAM_COLORS, so 0 becomes 1 and 9 becomes 7. The lookup in s_teamColor relies
// on this to stay inside the array.
unsigned ClampTeam (unsigned colorId) {
    return colorId < 1 ? 1 : colorId > TEAM_COLORS ? TEAM_COLORS
                                                   : colorId;
}

// Rows of the alternate dye packing, by dye byte (past the table: row 0).
constexpr unsigned DYE_ROWS = 64;

} // namespace

const ConstAppearanceColor * ConstColorSkinGet (unsigned raceRow, unsigned sex, unsigned profession, unsigned * count) {
    return GetList(s_skin, raceRow, sex, profession, count);
}

const ConstAppearanceColor * ConstColorHairGet (unsigned raceRow, unsigned sex, unsigned profession, unsigned * count) {
    return GetList(s_hair, raceRow, sex, profession, count);
}

// An index past the list gets 0, the same flags as the last entry.
uint32_t ConstColorSkinGetFlags (unsigned index) {
    return index < COLORS_PER_LIST ? s_skinFlags[index] : 0;
}

uint32_t ConstColorHairGetFlags (unsigned index) {
    return index < COLORS_PER_LIST ? s_hairFlags[index] : 0;
}

// Each byte has a neutral value: 128 gives 0 for byte 0, 64 gives 1 for bytes 1 and 3, 128 gives 1
// for byte 4. Byte 2 is a fraction of a full turn in radians. Skin entry 1 of row 0, sex 0 holds
// 168, 64, 16, 60, 128 and unpacks to about 0.157, 1, 0.393, 0.9375, 1.
ConstColorAdjust ConstColorUnpackAppearance (const ConstAppearanceColor & color) {
    const uint8_t * b = color.bytes;
    return { (b[0] - 128) / 255.0f, b[1] * 4 / 256.0f, b[2] * TWO_PI / 256.0f, b[3] * 4 / 256.0f, b[4] * 2 / 256.0f };
}

ConstColorAdjust ConstColorUnpackHsv (uint8_t hue, uint8_t saturation, uint8_t value) {
    // Hue counts hundredths of a turn. Bytes from 128 up stand for negative hues moved on by one
    // turn: 255 is -1 and becomes 99, 156 is -100 and becomes 0.
    const float h = (float)(hue < 128 ? hue : hue - 156) * 0.06283186f;
    // The int8_t casts make these signed percentages around 1, so byte 0xCE is -50 and gives 0.5.
    return { 0, 1, h, 1 + (int8_t)saturation * 0.01f, 1 + (int8_t)value * 0.01f };
}

// From the low byte up: hue, saturation, value, brightness. The first three go through
// ConstColorUnpackHsv; brightness is a signed percentage around 0. A packed 0 therefore changes
// nothing.
ConstColorAdjust ConstColorUnpackGuild (uint32_t packed) {
    ConstColorAdjust c = ConstColorUnpackHsv((uint8_t)packed, (uint8_t)(packed >> 8), (uint8_t)(packed >> 16));
    c.brightness = (int8_t)(packed >> 24) * 0.01f;
    return c;
}

ConstColorAdjust ConstColorGetTeamColorAdjust (unsigned colorId) {
    const unsigned id = ClampTeam(colorId);
    // Dividing by one more than the number of teams keeps the hues off 0 and off the full turn. Id
    // 2 gives 2/8 of a turn, about 1.571.
    return { 0, 1, (float)id * TWO_PI / (float)(TEAM_COLORS + 1), 1.5f, 1.0f };
}

uint32_t ConstColorGetTeamColor (unsigned colorId) {
    return s_teamColor[ClampTeam(colorId) - 1];
}

// The two packings have different undyed values, so the flag must be the item's own: 0 counts as
// default only with the alternate packing, 57400 only without it.
bool ConstItemColorIsDefault (uint32_t dyeColor, uint32_t flags) {
    return (flags & CONST_ITEM_FLAG_ALT_DYE) ? dyeColor == 0 : dyeColor == 57400;
}

ConstColorAdjust ConstItemColorUnpack (uint32_t dyeColor, uint32_t flags, uint32_t dyeByte) {
    if (flags & CONST_ITEM_FLAG_ALT_DYE) {
        const unsigned row = dyeByte < DYE_ROWS ? dyeByte : 0;
        // The row shifts the hue by 5 steps of 64 and also sets saturation and value. Row 10 with
        // dyeColor 5 gives step 55, saturation 1.2 and value 0.95.
        return { 0, 1, (float)((row * 5 + (dyeColor & 0x7fff)) % 64) * TWO_PI / 64, 1 + (float)(row % 8) * 0.1f, 1 - (float)(row / 8) * 0.05f };
    }
    // The ordinary packing is four 4-bit fields, and dyeByte is ignored. 8 is neutral in the upper
    // three, so 0x8880 gives brightness 0, hue 0, saturation 1 and value 1.
    const float hue = (float)(dyeColor & 15) * TWO_PI / 16;
    const float saturation = (float)((dyeColor >> 4) & 15) / 8;
    const float value = (float)((dyeColor >> 8) & 15) / 8;
    const float brightness = ((float)((dyeColor >> 12) & 15) - 8) / 32;
    return { brightness, 1, hue, saturation, value };
}
