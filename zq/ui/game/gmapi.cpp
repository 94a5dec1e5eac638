// The game view's entry points for other subsystems: preference value
// tables, the skill icons' cache, the camera, skill texts and the display
// kind of a mission.
#include "zq/ui/game/gm.h"

#include "base/rtl/math.h"
#include "zq/char/cli/charmission.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmskhelpers.h"

namespace {

// Byte 42 of a skill's row: the character '0' gives the numbers over the
// attribute ranks (0..12), anything else over every rank (0..15).
constexpr unsigned SKILL_BYTE_HELP_MODE = 42;

// Callers get a pointer to the rows and see the pairs in this order. The row counts are written
// out in GmPrefEnumTable, so a row added here needs its count raised there.
const uint32_t s_kind16[][2] = { { 2, 2 }, { 0, 0 }, { 1, 1 } };
// The two columns differ from the fourth pair on: 3 goes with 7, and 4 to 7 go with 3 to 6.
const uint32_t s_kind17[][2] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 7 }, { 4, 3 }, { 5, 4 }, { 6, 5 }, { 7, 6 } };
const uint32_t s_kind18[][2] = { { 2, 2 }, { 0, 0 }, { 1, 1 } };

// A null or too short array reads as a clear bit. Bit 118 is bit 22 of word 3, so it needs at
// least four words.
bool ArrayHasBit (const uint32_t * words, unsigned count, unsigned bit) {
    return words && bit / 32 < count && (words[bit / 32] >> (bit % 32) & 1);
}

} // namespace

// The outputs are cleared first, so an unknown kind gives a null table and a count of 0. The
// tables are static, so the pointer stays valid.
void GmPrefEnumTable (unsigned kind, const uint32_t (**table)[2], unsigned * count) {
    *table = nullptr;
    *count = 0;
    switch (kind) {
        case 16:
            *table = s_kind16;
            *count = 3;
            break;
        case 17:
            *table = s_kind17;
            *count = 8;
            break;
        case 18:
            *table = s_kind18;
            *count = 3;
            break;
        default:
            break;
    }
}

// Kind 0 stays empty without a lookup; any other kind gives the same pairs as GmPrefEnumTable.
void GmPrefEnumValues (unsigned kind, const uint32_t (**table)[2], unsigned * count) {
    *table = nullptr;
    *count = 0;
    if (kind)
        GmPrefEnumTable(kind, table, count);
}

void GmSkillIconCacheAddRef () {
    SkillImageCacheAcquire();
}

void GmSkillIconCacheRelease () {
    SkillImageCacheRelease();
}

void GmSkillIconCacheTrim () {
    SkillImageCacheTrim();
}

void GmSkillIconCachePreload (unsigned count, const uint32_t iconFileIds[]) {
    SkillImageCachePreload(count, iconFileIds);
}

void GmCamSetFov (float degrees) {
    GmCamSetFovDegrees(degrees);
}

void GmCamSetRotateSpeed (float speed) {
    GmCamSetRotationSpeed(speed);
}

void GmCamDefaultView (const MathVec2 & point, float yaw, MathVec3 * eye, MathVec3 * lookAt) {
    GmCamGetDefaultView(point, yaw, eye, lookAt);
}

const wchar_t * GmSkillText (unsigned skillId, uint32_t flag) {
    // The help mode is addressed as a single byte of the row, so the words are viewed as raw
    // bytes.
    const auto * bytes = reinterpret_cast<const uint8_t *>(ConstSkillGetData(skillId).words);
    const unsigned highRank = bytes[SKILL_BYTE_HELP_MODE] == '0' ? GM_SKILL_RANK_ATTRIB_RANGE : GM_SKILL_RANK_MAX;
    return GmSkillGetDescription(skillId, 0, highRank, flag != 0);
}

uint32_t GmMissionGetNameText (unsigned missionId) {
    return ConstMissionGetClientData(missionId).nameTextId;
}

// A result of 10 stands for a mission whose condition is not met yet; otherwise the kind is 5 for
// the split mission and the row's own word for the rest.
unsigned GmMissionGetDisplayKind (unsigned missionId) {
    const MissionClientData & row = ConstMissionGetClientData(missionId);
    if (missionId == GM_MISSION_SPLIT_KIND) {
        unsigned count1 = 0, count3 = 0;
        const uint32_t * a1 = CharCliGetMissionBitArray1(&count1);
        const uint32_t * a3 = CharCliGetMissionBitArray3(&count3);
        for (unsigned bit = GM_MISSION_SPLIT_BITS; bit < GM_MISSION_SPLIT_BITS + 3; ++bit) {
            // Each bit may come from either array, so 116 and 117 in one and 118 in the other
            // still give 5; a single bit missing from both gives 10.
            if (!ArrayHasBit(a1, count1, bit) && !ArrayHasBit(a3, count3, bit))
                return 10;
        }
        return 5;
    }
    const uint32_t required = row.words[MISSION_WORD_REQUIRED];
    // The gate applies only when all of these hold; a nonzero alternate state or the
    // no-requirement mark lifts it. The required word is then a bit number in array 4: 70 means
    // bit 6 of word 2.
    if ((row.missionType == 4 || row.missionType == 5) && (row.missionFlags & MISSION_FLAG_DISPLAY_GATED) && !CharCliMissionGetStateAlt() && required != GM_MISSION_NO_REQUIREMENT) {
        unsigned count4 = 0;
        const uint32_t * a4 = CharCliGetMissionBitArray4(&count4);
        if (!ArrayHasBit(a4, count4, required))
            return 10;
    }
    return row.words[MISSION_WORD_DISPLAY_KIND];
}
