// The constant tables' accessors.
#include "zq/const/const.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/prop.h"
#include "base/rtl/testcatch.h"
#include "base/rtl/time.h"
#include "engine/text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A row's territory number is also its index, so a row inserted or moved in the table fails here.
// Row 0 carries version 0, row 5 a real one.
TEST(Const, EulaRowsAreTheirTerritories) {
    for (unsigned t = 0; t < CONST_EULA_TERRITORIES; ++t)
        EXPECT_EQ(ConstEulaGet(t)->territory, t);
    EXPECT_EQ(ConstEulaGet(0)->version, 0u);
    EXPECT_NE(ConstEulaGet(5)->version, 0u);
    // Past the table this accessor asserts instead of returning a fallback. The text is compared
    // as a whole, so rewording the condition in the accessor changes the expected string too.
    EXPECT_EQ(AssertionOf([] { (void)ConstEulaGet(7); }), "territory < CONST_EULA_TERRITORIES");
}

// The chapters are spelled out so that a changed table entry shows. Profession 11, the first past
// the table, gives 0 just as professions 0 to 6 do, so a result of 0 does not tell a caller that
// the profession exists.
TEST(Const, ProfessionChapters) {
    const unsigned expect[CONST_PROFESSIONS] = { 0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3 };
    for (unsigned p = 0; p < CONST_PROFESSIONS; ++p)
        EXPECT_EQ(ConstCharGetProfessionChapter(p), expect[p]) << p;
    EXPECT_EQ(ConstCharGetProfessionChapter(11), 0u);
}

// The walk yields, in table order, exactly the listed skills of its chapter
// and profession, and then 0.
TEST(ConstSkills, FindNextWalksTheListedSkillsOfAGroup) {
    const struct {
        unsigned chapter, profession;
    } groups[] = { { 0, 0 }, { 1, 3 }, { 5, 10 }, { 4, 7 } };
    for (const auto & g : groups) {
        SCOPED_TRACE(testing::Message() << g.chapter << "/" << g.profession);
        std::vector<unsigned> expected, found;
        // Ids start at 1 because 0 is what the walk returns at its end. The expected list comes
        // from a plain scan of the rows, independent of the walk under test.
        for (unsigned id = 1; id < SKILLS; ++id) {
            const SkillData & row = ConstSkillGetData(id);
            if (row.IsListed() && row.Chapter() == g.chapter && row.Profession() == g.profession)
                expected.push_back(id);
        }
        // The cursor starts at 0, before the first skill. Each call moves it to the id it returns,
        // and the next call continues after that id.
        unsigned index = 0;
        while (const unsigned id = ConstSkillFindNext(&index, g.chapter, g.profession)) {
            EXPECT_EQ(index, id);
            found.push_back(id);
        }
        // Without this, a group with no listed skills would compare two empty lists and prove
        // nothing.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(found, expected);
        // A finished walk stays finished: calling again with the same cursor must not start over.
        EXPECT_EQ(ConstSkillFindNext(&index, g.chapter, g.profession), 0u);
    }
    // Some skills are left out of the lists; none past the table is found.
    EXPECT_FALSE(ConstSkillGetData(37).IsListed());
    EXPECT_TRUE(ConstSkillGetData(38).IsListed());
    // The largest unsigned value wraps to 0 when one is added, which would restart the walk from
    // the front. The call must find nothing and bring the cursor back to SKILLS, from where a
    // further call finds nothing either.
    unsigned past = 0xffffffff;
    EXPECT_EQ(ConstSkillFindNext(&past, 0, 0), 0u);
    EXPECT_EQ(past, SKILLS);
    EXPECT_EQ(ConstSkillFindNext(&past, 0, 0), 0u);
}

} // namespace

TEST(ConstColor, AppearanceColoursUnpack) {
    const ConstAppearanceColor c = { { 128, 64, 128, 32, 128 } };
    const ConstColorAdjust a = ConstColorUnpackAppearance(c);
    EXPECT_FLOAT_EQ(a.brightness, 0);
    EXPECT_FLOAT_EQ(a.contrast, 1);
    EXPECT_FLOAT_EQ(a.hue, 3.1415927f);
    EXPECT_FLOAT_EQ(a.saturation, 0.5f);
    EXPECT_FLOAT_EQ(a.value, 1);
    // The expected values fit signed bytes in hundredths. 200 reads as -56, and a full turn of 100
    // steps brings it to 44, each step being 2 pi / 100. 0xf6 reads as -10, giving 1 - 0.10 = 0.9,
    // and 20 gives 1 + 0.20 = 1.2.
    const ConstColorAdjust h = ConstColorUnpackHsv(200, 0xf6, 20);
    EXPECT_FLOAT_EQ(h.hue, 44 * 0.06283186f);
    EXPECT_FLOAT_EQ(h.saturation, 0.9f);
    EXPECT_FLOAT_EQ(h.value, 1.2f);
    // Which colour counts as the default depends on the flag: 0 with CONST_ITEM_FLAG_ALT_DYE,
    // 57400 without it. Each value is checked under the other's flag as well and must be refused
    // there.
    EXPECT_TRUE(ConstItemColorIsDefault(0, CONST_ITEM_FLAG_ALT_DYE));
    EXPECT_TRUE(ConstItemColorIsDefault(57400, 0));
    EXPECT_FALSE(ConstItemColorIsDefault(0, 0));
    EXPECT_FALSE(ConstItemColorIsDefault(57400, CONST_ITEM_FLAG_ALT_DYE));
}

TEST(ConstTables, LookupsStayInTheirBounds) {
    // Starts at a value other than 0, so the check after the failed lookup shows that the call
    // itself cleared the count.
    unsigned count = 9;
    EXPECT_FALSE(ConstColorSkinGet(CONST_RACE_ROWS, 0, 1, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(ConstColorHairGet(0, 2, 1, &count));
    EXPECT_TRUE(ConstColorHairGet(2, 1, 10, &count));
    // A miss has its own value here rather than 0, so callers compare with
    // CONST_COMPOSITE_NO_COMPONENT.
    EXPECT_EQ(ConstCompositeGetComponent(20), CONST_COMPOSITE_NO_COMPONENT);
    EXPECT_EQ(ConstCompositeGetComponent(16), 4u);
    EXPECT_EQ(ConstCompositeGetDims(6).width, 0u);
    EXPECT_EQ(ConstCompositeGetFormat(1), 19u);
    EXPECT_FALSE(ConstCompositeGetRects(11, 0, 0, 0, &count));
    EXPECT_FALSE(ConstCompositeGetRects(1, 0, 0, 1, &count)); // component 1 shows nowhere on the skin
    EXPECT_EQ(ConstCharGetProfessionChapter(15), 0u);
    // An unknown cape shape falls back on shape 0, while an unknown mask or emblem gives 0. The
    // fallbacks differ from table to table, so a caller cannot treat them alike.
    EXPECT_EQ(ConstGuildCapeGetShape(99).baseFile, ConstGuildCapeGetShape(0).baseFile);
    EXPECT_EQ(ConstGuildCapeGetMask(32), 0u);
    EXPECT_EQ(ConstGuildEmblemGet(0), 0u);
    EXPECT_NE(ConstGuildEmblemGet(CONST_GUILD_EMBLEMS - 1), 0u);
    EXPECT_EQ(ConstGuildEmblemGet(CONST_GUILD_EMBLEMS), 0u);
    EXPECT_EQ(ConstGuildGetValidEmblemCount(), 172u);
    unsigned colorId = 0, brightness = 0;
    // Both values take four bits: 15 and 15 pack to 255. The extra bit 0x100 lies above that byte,
    // and unpacking must ignore it instead of letting it leak into either value.
    ConstColorGuildUnpack(ConstColorGuildPack(15, 15) | 0x100, &colorId, &brightness);
    EXPECT_EQ(ConstColorGuildPack(15, 15), 255u);
    EXPECT_EQ(colorId, 15u);
    EXPECT_EQ(brightness, 15u);
    EXPECT_EQ(ConstColorGetTeamColor(0), ConstColorGetTeamColor(1));
    // A team number past the table takes the colour of team 7 instead of 0.
    EXPECT_EQ(ConstColorGetTeamColor(99), ConstColorGetTeamColor(7));
    // A split value past every row stays in the last.
    unsigned index = 0, row = 0;
    // With 4 skin colours a row, 1000 / 4 would be row 250, so the row is held at the last one.
    ConstCharSplitSkinColor(1000, 1, &index, &row);
    EXPECT_EQ(row, CONST_RACE_ROWS - 1);
    // With 6 hair styles a row, value 7 is the second style of the second row: 7 / 6 = 1, and 7 -
    // 6 = 1.
    ConstCharSplitHairStyle(7, 1, &index, &row, 0);
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(index, 1u);
}

// Sets are numbered from 1, since 0 is the answer for no set. Looking up a set's first body part
// under the same profession index must lead back to that set, which also means that no two sets
// can share that part within a profession.
TEST(ConstCostume, SetsFindTheirParts) {
    for (unsigned set = 1; set <= COSTUME_BODY_COUNT; ++set)
        for (unsigned p = 0; p < COSTUME_PROFESSION_INDICES; ++p)
            EXPECT_EQ(ConstCostumeFindBody(ConstCostumeGetBodyPart(set, 0, p), p), set) << set << " " << p;
    // The search goes by profession: item 2801 is a part of set 1 for index 0 but belongs to no
    // set for index 1.
    EXPECT_EQ(ConstCostumeFindBody(2801, 0), 1u);
    EXPECT_EQ(ConstCostumeFindBody(2801, 1), 0u);
    for (unsigned set = 1; set <= COSTUME_HAT_COUNT; ++set)
        EXPECT_EQ(ConstCostumeFindHat(ConstCostumeGetHat(set, 3), 3), set);
    // The hat of index 3 must not be found under index 4, the same rule as for the body parts.
    EXPECT_EQ(ConstCostumeFindHat(ConstCostumeGetHat(5, 3), 4), 0u);
    EXPECT_EQ(ConstCostumeGetBodyPart(0, 0, 0), 0u);
    EXPECT_EQ(ConstCostumeGetBodyPart(1, 4, 0), 0u);
    EXPECT_EQ(ConstCostumeGetHat(COSTUME_HAT_COUNT + 1, 0), 0u);
    // The getters return 0 for a missing hat, so passing that 0 back in must not match a set.
    EXPECT_EQ(ConstCostumeFindHat(0, 0), 0u);
}

namespace {

// The rotations on the clock of a property context's time record.
class ConstRotation : public testing::Test {
protected:
    // Moves the clock from the system to the current property context, then makes a context and
    // binds it, so that the tests can choose the time.
    void SetUp () override {
        TimeUseContext();
        m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
        PropContextSet(m_context);
    }
    // The context is unbound before it is destroyed, so the current pointer never refers to a dead
    // one. The system clock comes back last, because the choice of clock would otherwise carry
    // over into later tests of the same process.
    void TearDown () override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        TimeUseSystem();
    }
    // Owned by the fixture. The test replaces it for each case, and TearDown destroys whichever
    // one is left.
    PropContext * m_context = nullptr;
};

// A moment in minutes since TIME_EPOCH_FILETIME, with the values both rotations must give then.
struct RotationCase {
    unsigned minutes;
    uint32_t a, b;
};
// The moments sit on the edges of weeks: the last minute of the first week still gives 12 and 28,
// the next minute gives 130 and 9. A time before the first week counts as that week. Six weeks on,
// B is at 28 again, and nine weeks on, A is at 12 again.
const RotationCase s_rotations[] = {
    { 0, 12, 28 }, // before the first week
    { CONST_ROTATION_FIRST_MINUTE, 12, 28 },
    { CONST_ROTATION_FIRST_MINUTE + CONST_ROTATION_WEEK_MINUTES - 1, 12, 28 },
    { CONST_ROTATION_FIRST_MINUTE + CONST_ROTATION_WEEK_MINUTES, 130, 9 },
    { CONST_ROTATION_FIRST_MINUTE + 6 * CONST_ROTATION_WEEK_MINUTES, 23, 28 },
    { CONST_ROTATION_FIRST_MINUTE + 9 * CONST_ROTATION_WEEK_MINUTES, 12, 92 },
};

TEST_F(ConstRotation, OneValueAWeek) {
    for (const RotationCase & c : s_rotations) {
        SCOPED_TRACE(c.minutes);
        // Every case gets a new context with its own time record, so nothing set for the case
        // before can affect it. As in TearDown, the old one is unbound before it goes.
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        // A file time counts units of 100 nanoseconds, so one minute is 600,000,000 of them and
        // eight minutes no longer fit 32 bits. The cast stands before the first multiplication to
        // keep the whole product in 64 bits.
        TimeContextSet(TIME_EPOCH_FILETIME + (uint64_t)c.minutes * 60 * TIME_FILETIME_PER_SECOND, 0);
        EXPECT_EQ(ConstCharWeeklyRotationA(), c.a);
        EXPECT_EQ(ConstCharWeeklyRotationB(), c.b);
    }
}

} // namespace

namespace {

// The clock text of a UTC time by the clock flags.
struct ClockCase {
    int hour, minute;
    unsigned flags;
    const wchar_t * text;
};
// The edges of the 12-hour clock are here: five past midnight reads 12:05 AM and noon 12:00 PM.
// The leading zero adds nothing to a two-digit hour, as in 11:59 PM. With neither the 24-hour nor
// the AM/PM flag, no suffix is written.
const ClockCase s_clocks[] = {
    { 0, 5, CONST_CLOCK_UTC | CONST_CLOCK_24_HOUR, L"0:05" },
    { 0, 5, CONST_CLOCK_UTC | CONST_CLOCK_24_HOUR | CONST_CLOCK_LEADING_ZERO, L"00:05" },
    { 0, 5, CONST_CLOCK_UTC | CONST_CLOCK_AM_PM, L"12:05 AM" },
    { 12, 0, CONST_CLOCK_UTC | CONST_CLOCK_AM_PM, L"12:00 PM" },
    { 23, 59, CONST_CLOCK_UTC | CONST_CLOCK_AM_PM | CONST_CLOCK_LEADING_ZERO, L"11:59 PM" },
    { 9, 30, CONST_CLOCK_UTC, L"9:30" },
};

TEST(ConstTime, ClockTexts) {
    for (const ClockCase & c : s_clocks) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << " " << c.flags);
        // The date is the same for every case, as only the hour and minute reach the text. Every
        // case sets CONST_CLOCK_UTC, so the result does not depend on the time zone of the
        // machine.
        const OsDate date{ 2026, 12, 28, 0, c.hour, c.minute, 0 };
        wchar_t text[16];
        ConstTimeFormatClockPlain(OsTimeDateToFileTime(date), c.flags, text);
        EXPECT_STREQ(text, c.text);
    }
}

// Minutes and seconds in two digits; the hours join from one hour on.
TEST(ConstTime, DurationTexts) {
    // A null hours text means that the form without hours is expected.
    struct Case {
        unsigned seconds;
        const wchar_t * hours;
        const wchar_t * minutes;
        const wchar_t * secs;
    };
    // 3599 and 3600 lie on both sides of the switch to the form with hours. The last case is
    // 360,061 seconds, or 100 hours, 1 minute and 1 second: hours may grow past two digits and do
    // not roll over into days.
    const Case cases[] = {
        { 0, nullptr, L"00", L"00" },
        { 45, nullptr, L"00", L"45" },
        { 3599, nullptr, L"59", L"59" },
        { 3600, L"01", L"00", L"00" },
        { 100 * 3600 + 61, L"100", L"01", L"01" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::wstring got = ConstTimeFormatDuration(c.seconds);
        // The expected text is built with the same encoder: the format's id, then pairs of a slot
        // number and its text, closed by a 0. Slots 7, 8 and 9 take hours, minutes and seconds.
        const std::wstring want = c.hours ? TextEncodeFormat(CONST_TIME_TEXT_HOURS, 7, c.hours, 8, c.minutes, 9, c.secs, 0)
                                          : TextEncodeFormat(CONST_TIME_TEXT_MINUTES, 8, c.minutes, 9, c.secs, 0);
        EXPECT_EQ(got, want);
    }
}

} // namespace
// The default key map holds each key's own code or a command; every
// command has a name and a description, and the key names stay.
TEST(ConstKeys, TheDefaultMapAndTheCommands) {
    const uint32_t * table = ConstKeyGetTable();
    for (uint32_t key = 0; key < CONST_KEY_TABLE_ENTRIES; ++key) {
        SCOPED_TRACE(key);
        // A key without a command maps to itself. This checks only the range of command codes,
        // which can have gaps; the later loop asks ConstKeyIsCommand about each bound value.
        EXPECT_TRUE(table[key] == key || (table[key] >= CONST_COMMAND_FIRST && table[key] <= CONST_COMMAND_LAST));
    }
    // Every command has a name and a description of the data set's texts;
    // the default map binds commands only.
    unsigned commands = 0;
    for (uint32_t command = CONST_COMMAND_FIRST; command <= CONST_COMMAND_LAST; ++command) {
        SCOPED_TRACE(command);
        // Key names and command names are separate lookups, so a command code has no key name.
        EXPECT_FALSE(ConstKeyGetName(command));
        // A code in the range that is no command must be empty in both lookups, so that a caller
        // cannot show a name for something that does nothing.
        if (!ConstKeyIsCommand(command)) {
            EXPECT_FALSE(ConstKeyGetCommandName(command));
            EXPECT_EQ(ConstKeyGetCommandText(command), 0u);
            continue;
        }
        ++commands;
        EXPECT_NE(ConstKeyGetCommandText(command), 0u);
        ASSERT_TRUE(ConstKeyGetCommandName(command));
        EXPECT_TRUE(ConstKeyGetDescription(command));
    }
    // Keeps the loop above honest: if ConstKeyIsCommand refused nearly everything, the checks on
    // names and texts would pass without having looked at much.
    EXPECT_GT(commands, 150u);
    for (uint32_t key = 0; key < CONST_KEY_TABLE_ENTRIES; ++key)
        EXPECT_TRUE(table[key] == key || ConstKeyIsCommand(table[key])) << key;
    // The leaving keys, and the names of the keys by the platform's codes.
    EXPECT_EQ(table[9], 133u); // Escape: close the windows, else the game menu
    EXPECT_EQ(table[41], 135u); // F10: the game menu
    EXPECT_STREQ(ConstKeyGetName(9), L"Esc");
    EXPECT_STREQ(ConstKeyGetName(20), L"Enter");
    EXPECT_STREQ(ConstKeyGetName(29), L"Left");
    EXPECT_FALSE(ConstKeyGetCommandName(CONST_COMMAND_LAST + 1));
    EXPECT_FALSE(ConstKeyGetDescription(CONST_COMMAND_FIRST - 1));
    EXPECT_STREQ(ConstKeyGetName('Q'), L"Q");
    EXPECT_STREQ(ConstKeyGetName(36), L"F5");
    EXPECT_TRUE(ConstTxtStyleGet(CONST_TXT_STYLES - 1));
    EXPECT_FALSE(ConstTxtStyleGet(CONST_TXT_STYLES));
}

// Every chunk of every world has a file of its own; past a world's chunks,
// or past the worlds, there is none.
TEST(ConstWorldMap, ChunkFilesAreDistinctAndBounded) {
    std::vector<FileId> ids;
    wchar_t name[CONST_WORLD_CHUNK_NAME_CHARS];
    for (unsigned world = 0; world < CONST_WORLDS; ++world)
        for (int32_t y = 0; y < (int32_t)CONST_WORLD_CHUNKS_Y; ++y)
            for (int32_t x = 0; x < (int32_t)CONST_WORLD_CHUNKS_X; ++x) {
                // The result is the caller's own buffer, not a string of the table's. A null here
                // ends the test, because the name is used right after.
                ASSERT_EQ(ConstWorldMapGetChunkFile(world, x, y, name), name);
                // Starts at 1 so that the 0 expected below must have been written by the call.
                unsigned stream = 1;
                ids.push_back(ExtractArchiveFileId(name, &stream));
                EXPECT_NE(ids.back(), 0u);
                EXPECT_EQ(stream, 0u);
            }
    std::sort(ids.begin(), ids.end());
    // std::unique drops equal neighbours only, hence the sort before it. If it returns the old
    // end, nothing was dropped and every id is distinct.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    struct Outside {
        unsigned world;
        int32_t x, y;
    };
    // Each entry breaks a single bound and keeps the rest valid, so a missing check cannot hide
    // behind another. The bounds are tried at -1 and at the count itself, the first value past the
    // end.
    const Outside outside[] = { { CONST_WORLDS, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 }, { 1, (int32_t)CONST_WORLD_CHUNKS_X, 0 }, { 1, 0, (int32_t)CONST_WORLD_CHUNKS_Y }, { ~0u, 2, 2 } };
    for (const Outside & o : outside)
        EXPECT_EQ(ConstWorldMapGetChunkFile(o.world, o.x, o.y, name), nullptr) << o.world << " " << o.x << " " << o.y;
}

// Worlds 0 to 6 have a parchment and a satellite file for each cell of
// their grids, all distinct; worlds 7 and 8, cells past a grid and worlds
// past the table have none.
TEST(ConstWorldMap, TileFilesFollowEachWorldsGrid) {
    std::vector<FileId> ids;
    for (unsigned world = 0; world < CONST_WORLDS; ++world) {
        const ConstWorldData & row = ConstWorldGetData(world);
        EXPECT_EQ(row.parchmentSize, 512);
        EXPECT_LT(row.left, row.right);
        // Pairs an accessor with the size of its grid, so that the parchment and satellite files
        // go through the same checks.
        struct Grid {
            const wchar_t * (*file)(unsigned, int32_t, int32_t);
            int32_t cx, cy;
        };
        const Grid grids[] = { { ConstWorldMapGetParchmentFile, row.parchmentCX, row.parchmentCY }, { ConstWorldMapGetSatelliteFile, row.satelliteCX, row.satelliteCY } };
        for (const Grid & g : grids) {
            for (int32_t y = 0; y < g.cy; ++y)
                for (int32_t x = 0; x < g.cx; ++x) {
                    const wchar_t * name = g.file(world, x, y);
                    // Worlds 7 and up have no files whatever grid size their rows give, so a
                    // caller must test the name and not rely on the size alone.
                    if (world >= 7) {
                        EXPECT_EQ(name, nullptr);
                        continue;
                    }
                    ASSERT_NE(name, nullptr);
                    unsigned stream = 1;
                    ids.push_back(ExtractArchiveFileId(name, &stream));
                }
            // The first cell past each edge, and the one before the first. These hold for every
            // world, with files or without.
            EXPECT_EQ(g.file(world, g.cx, 0), nullptr);
            EXPECT_EQ(g.file(world, 0, g.cy), nullptr);
            EXPECT_EQ(g.file(world, -1, 0), nullptr);
        }
    }
    EXPECT_EQ(ConstWorldMapGetParchmentFile(CONST_WORLDS, 0, 0), nullptr);
    // Distinct, and apart from the chunk files.
    wchar_t name[CONST_WORLD_CHUNK_NAME_CHARS];
    unsigned stream = 0;
    // The first chunk of the first world and the last chunk of the last stand for the chunk files
    // here; that the chunks differ among themselves is shown by the test before.
    ids.push_back(ExtractArchiveFileId(ConstWorldMapGetChunkFile(0, 0, 0, name), &stream));
    ids.push_back(ExtractArchiveFileId(ConstWorldMapGetChunkFile(CONST_WORLDS - 1, CONST_WORLD_CHUNKS_X - 1, CONST_WORLD_CHUNKS_Y - 1, name), &stream));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    // The satellite tile is one eighth of the chunks' map units a pixel,
    // and the explored map's blocks fit it: 4 pixels a block.
    for (unsigned world = 0; world < CONST_WORLDS; ++world) {
        const ConstWorldData & row = ConstWorldGetData(world);
        // A chunk is 512 map units wide, so the world is chunkCX * 512 / 8 pixels across, and its
        // tiles must divide that evenly. Eight chunks make 512 pixels, which four tiles would
        // split into 128 each, while three would leave a rest.
        EXPECT_EQ(row.chunkCX * 512 / 8 % row.satelliteCX, 0) << world;
    }
}

// The standard item colours and the armour sets' items: eight distinct
// colours; an item for every profession's four slots of every set, none
// past the table's edges or for a character without a profession.
TEST(ConstArmorSets, ColoursAndItems) {
    for (unsigned i = 0; i < CONST_ITEM_STANDARD_COLORS; ++i) {
        EXPECT_NE(ConstItemColorGetStandard(i), 0u) << i;
        // Comparing with the earlier colours only covers each pair once.
        for (unsigned j = 0; j < i; ++j)
            EXPECT_NE(ConstItemColorGetStandard(i), ConstItemColorGetStandard(j));
    }
    EXPECT_EQ(ConstItemColorGetStandard(CONST_ITEM_STANDARD_COLORS), 0u);
    for (unsigned set = 1; set <= CONST_ARMOR_SETS; ++set)
        for (unsigned profession = 1; profession < 11; ++profession)
            for (unsigned slot = 0; slot < CONST_ARMOR_SET_SLOTS; ++slot)
                EXPECT_NE(ConstArmorSetGetItem(set, profession, slot), 0u) << set << " " << profession << " " << slot;
    // Each row breaks one rule: set 0, a set past the last, a profession past the last, a slot
    // past the last, and profession 0.
    const unsigned none[][3] = { { 0, 1, 0 }, { CONST_ARMOR_SETS + 1, 1, 0 }, { 1, 11, 0 }, { 1, 1, CONST_ARMOR_SET_SLOTS }, { 1, 0, 0 } };
    for (const auto & c : none)
        EXPECT_EQ(ConstArmorSetGetItem(c[0], c[1], c[2]), 0u) << c[0] << " " << c[1] << " " << c[2];
}
