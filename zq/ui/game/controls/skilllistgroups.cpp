// The skill lists' groupings by sort method, their order, and the grid of
// the icon views.
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/gmskhelpers.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/const/const.h"
#include "zq/ui/game/controls/skillctl.h"

#include <algorithm>
#include <cmath>

namespace {

// Groups skills for the list's sort methods and does the arithmetic for laying them out.
// SkillListGroupOf turns a sort method and a skill into a key, a sort code and an encoded header,
// and SkillListGroupBefore orders two groups by those sort codes, then by header. The grid helpers
// take the item width that a view mode implies and work out columns and margin. Nothing here keeps
// changing state, so calls may come in any order.
constexpr unsigned CHAPTER_GROUPING_CHAPTER_TERM = 6;
constexpr uint32_t TYPE_VARIANT_BIT = 23;

} // namespace

SkillListGroupInfo SkillListGroupOf (unsigned sortMethod, unsigned skillId, unsigned agent) {
    ASSERT(sortMethod < SKILL_LIST_SORT_METHODS);
    const SkillData & row = ConstSkillGetData(skillId);
    switch (sortMethod) {
        case 0: {
            // Attributes share sort code 0, titles 1 and the rest 2, so within each band the
            // header text decides the order. Title keys start at 52: title 3 gives 55.
            if (row.Attribute() < CHAR_ATTRIBS)
                return { row.Attribute(), 0, GmSkillGetAttribText(skillId) };
            if (row.Title() < TITLES)
                return { 52 + row.Title(), 1, TextEncode(ConstTitleGetClientData(row.Title()).nameText) };
            return { CHAR_ATTRIBS, 2, TextEncode(886) };
        }
        case 1: {
            // Chapter 5 keeps its own group, while 6 and above fold into group 0 with its plain
            // header.
            const uint32_t chapter = row.Chapter() < CHAPTER_GROUPING_CHAPTER_TERM ? row.Chapter() : 0;
            return { chapter, chapter, chapter ? TextEncode(ConstChapterGetValueAlt(chapter)) : TextEncode(888) };
        }
        case 2: {
            // Energy is tested first, so a skill with both costs is grouped by energy. The high
            // bits keep the bands apart: no cost is 0, 4 strikes 0x10004, 5 energy 0x20005.
            if (const uint32_t energy = ConstSkillGetEnergyCost(row.EnergyIndex()))
                return { 0x20000 + energy, 0x20000 + energy, TextEncodeFormat(58916, 1, energy, 0) };
            if (row.Adrenaline()) {
                const uint32_t strikes = SkillStatStrikes(row.Adrenaline());
                return { 0x10000 + strikes, 0x10000 + strikes, TextEncodeFormat(58915, 1, strikes, 0) };
            }
            return { 0, 0, TextEncodeFormat(892, 1, 0u, 0) };
        }
        case 3:
            return row.IsElite() ? SkillListGroupInfo{ 0, 0, TextEncode(59869) } : SkillListGroupInfo{ 1, 1, TextEncode(59870) };
        case 4: {
            static const uint32_t s_texts[5] = { 57818, 57820, 57822, 57819, 57821 };
            const uint32_t p = row.Profession();
            uint32_t sort = 4;
            // Without an agent a nonzero profession keeps sort 4 and is headed by its name. With
            // one, primary ranks 1, secondary 2 and others 3; those others share a header but keep
            // separate keys through p.
            if (!p)
                sort = 0;
            else if (agent) {
                uint8_t primary = 0, secondary = 0;
                AvGetProfessions(agent, &primary, &secondary);
                sort = p == primary ? 1 : p == secondary ? 2
                                                         : 3;
            }
            const wchar_t * title = sort == 4 ? TextEncodeFormat(s_texts[4], 10, TextEncode(ConstCharGetProfessionName(p)), 0) : TextEncode(s_texts[sort]);
            return { p, sort, title };
        }
        case 5: {
            const uint32_t r = row.Recharge();
            const wchar_t * title = !r ? TextEncodeFormat(58917, 1, 0u, 0) : r == SKILL_RECHARGE_NONE ? TextEncodeFormat(58918, 1, 0u, 0)
                                                                                                      : TextEncodeFormat(58919, 1, r, 0);
            return { r, r, title };
        }
        case 6: {
            uint32_t type = row.Type() == 16 ? 10 : row.Type();
            uint32_t d = 0, c = 4, b = 11;
            if (row.Type() == 6)
                d = (row.Flags() >> TYPE_VARIANT_BIT) & 1;
            else if (row.Type() == SKILL_TYPE_ATTACK) {
                d = row.words[SKILL_WORD_WEAPON_MASK] & 0xff;
                c = row.Combo() & 0xf;
            } else if (row.Type() == SKILL_TYPE_GLOBAL)
                b = row.Profession() & 0xff;
            // The key packs c in the top four bits, d from bit 16, the type in the second byte and
            // b in the lowest. Type 10 with the defaults gives 0x40000A0B. The sort code stays 0,
            // so the header alone orders these groups.
            return { c << 28 | d << 16 | (type & 0xff) << 8 | b, 0, GmSkillGetTypeText(skillId) };
        }
        default: {
            const float activation = row.Activation();
            // Seconds become rounded milliseconds, 0.25 giving 250. Negative, NaN and infinite
            // times become 0 before lround could see them.
            const uint32_t ms = activation > 0 && std::isfinite(activation) ? (uint32_t)std::lround(activation * 1000) : 0;
            return { ms, ms, ms ? TextEncodeFormat(58921, 10, GmFormatQuarters(activation), 0) : TextEncode(58920) };
        }
    }
}

bool SkillListGroupBefore (uint32_t sortCodeA, const wchar_t headerA[], uint32_t sortCodeB, const wchar_t headerB[]) {
    if (sortCodeA != sortCodeB)
        return sortCodeA < sortCodeB;
    return StrCmp(headerA ? headerA : L"", headerB ? headerB : L"") < 0;
}

unsigned SkillListGridColumns (float available, float itemWidth) {
    // The negated comparisons also catch NaN. A width of 200 holds two items of 84; a width of 50
    // still gets one column.
    if (!(itemWidth > 0) || !(available > 0))
        return 1;
    return std::max(1u, (unsigned)std::floor(available / itemWidth));
}

float SkillListGridOffset (float width, float itemWidth, unsigned columns) {
    // Half the leftover width centres the grid: 200 with two columns of 84 leaves 32, so 16. It is
    // negative when the columns are wider than the space.
    return (width - (float)columns * itemWidth) * 0.5f;
}

MathVec2 SkillListEntrySize (unsigned viewMode, float availableWidth) {
    switch (viewMode) {
        case 0:
            return { 84, 84 };
        case 1:
            return { 44, 44 };
        case 2:
            return { availableWidth, 26 };
        default:
            return { 0, 0 };
    }
}

uint32_t SkillListCopyCode (uint32_t skillId, unsigned copy) {
    ASSERT(skillId && skillId < SKILL_LIST_ENTRY_ID_LIMIT);
    ASSERT(copy < SKILL_LIST_ENTRY_ID_LIMIT);
    // Copy 0 equals the plain skill id. Since the id stays below the limit, remainder and quotient
    // by the limit give back id and copy.
    return skillId + copy * SKILL_LIST_ENTRY_ID_LIMIT;
}
