// The message of the day's announcements: the player's mask, the flag
// tokens, the file's sections, the yearly windows and the rotations.
#include "zq/ui/account/act.h"

#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "zq/ui/ui.h"
#include "zq/ui/uitest.h"

#include <gtest/gtest.h>

namespace {

// Checks the announcement code from its smallest parts up to the whole list. The first tests run
// tables through the mask builder and the token parser, whose bits must agree: German in Europe is
// 0x40008 in both. The later ones pass a mask, a time and two rotation numbers to ActMotdCollect
// and compare whole lists, so order counts as much as content. With a null profile just windows
// and rotations can add entries; the section test fills a profile in memory. The last test needs
// the frame system and measures a laid-out panel.
struct MaskCase {
    int territory;
    unsigned language;
    uint32_t mask;
};
const MaskCase s_masks[] = {
    { 2, 3, 0x40000 | 0x8 }, // German in Europe
    { -1, 0, 0x10000 | 0x1 }, // none counts as territory 0
    { 6, 10, 0x400000 | 0x400 },
    { 7, 0, 0x1 }, // past the table: no location bit
    { 16, 0, 0x1 }, // would shift past 32 bits
    { -5, 1, 0x2 },
};

TEST(ActMotd, TheMaskHoldsTheTerritoryAndTheLanguage) {
    for (const MaskCase & c : s_masks) {
        SCOPED_TRACE(testing::Message() << c.territory << " " << c.language);
        EXPECT_EQ(ActMotdMask(c.territory, c.language), c.mask);
    }
}

struct FlagCase {
    const wchar_t * text;
    bool parses;
    uint32_t mask;
};
const FlagCase s_flagCases[] = {
    { L"LangGerman LocEurope", true, 0x40008 },
    { L" langgerman\tLOCEUROPE  ", true, 0x40008 },
    { L"", true, 0 },
    { L"LocCHN LangRussian LangEnglish", true, 0x400401 },
    { L"LangGerman LangKlingon", false, 0 },
};

TEST(ActMotd, FlagTokens) {
    for (const FlagCase & c : s_flagCases) {
        SCOPED_TRACE(testing::Message() << c.text);
        // Starts at a value no row expects, so the empty text must really write 0 to pass. After a
        // failed parse the mask is not looked at.
        uint32_t mask = 99;
        EXPECT_EQ(ActMotdParseFlags(c.text, &mask), c.parses);
        if (c.parses) {
            EXPECT_EQ(mask, c.mask);
        }
    }
}

// Gives the time in FILETIME ticks since the start of 1601. Month and day count from 1, so
// 1601-01-01 at hour 0 gives 0. Nothing checks the ranges.
uint64_t At (int year, unsigned month, unsigned day, unsigned hour, unsigned minute = 0) {
    // Days from 1601-01-01, counted by months of the proleptic calendar.
    static const unsigned s_days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    uint64_t days = 0;
    for (int y = 1601; y < year; ++y)
        days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    // Adds the whole months before this one. The leap day joins with February, so it counts from
    // March on: 2024-02-29 adds 31 for January and 28 for the day, 59 days into the year.
    for (unsigned m = 1; m < month; ++m)
        days += s_days[m - 1] + (m == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
    days += day - 1;
    return ((days * 24 + hour) * 60 + minute) * 60 * TIME_FILETIME_PER_SECOND;
}

// Keeps the header ids alone, in list order. The defaults of 0 for both rotation numbers add no
// entry, which leaves the windows on their own.
std::vector<uint32_t> Headers (HProfile profile, uint32_t mask, uint64_t time, uint32_t a = 0, uint32_t b = 0) {
    std::vector<ActMotdItem> items;
    ActMotdCollect(profile, mask, time, a, b, &items);
    std::vector<uint32_t> headers;
    for (const ActMotdItem & item : items)
        headers.push_back(item.headerText);
    return headers;
}

struct WindowCase {
    uint64_t time;
    std::vector<uint32_t> headers;
};

TEST(ActMotd, YearlyWindowsAreStrictOnBothEnds) {
    const WindowCase cases[] = {
        { At(2027, 1, 1, 0, 30), { 99859 } }, // window 5, though 4 began the year before
        { At(2027, 1, 1, 0), {} }, // window 5's first instant
        { At(2028, 2, 7, 19, 59), { 99835 } },
        { At(2028, 2, 7, 20), {} },
        { At(2026, 12, 20, 12), { 99859 } },
        { At(2026, 10, 20, 12), { 99855, 99853 } }, // in table order
        { At(2026, 4, 16, 0), { 99841, 99843 } },
        { At(2026, 5, 10, 0), {} },
        { At(2024, 2, 29, 12), {} },
    };
    for (const WindowCase & c : cases) {
        SCOPED_TRACE(testing::Message() << c.time);
        EXPECT_EQ(Headers(nullptr, 1, c.time), c.headers);
    }
}

TEST(ActMotd, RotationsAddTheirEntryOrNone) {
    // A moment inside no window, as the window test's row for the same date shows, so the ids
    // below come from the rotations alone.
    const uint64_t quiet = At(2026, 5, 10, 0);
    // The first number's entry stands before the second's: 24 gives 100075, then 28 gives 100057.
    EXPECT_EQ(Headers(nullptr, 1, quiet, 24, 28), (std::vector<uint32_t>{ 100075, 100057 }));
    EXPECT_EQ(Headers(nullptr, 1, quiet, 132, 30), (std::vector<uint32_t>{ 100083, 100061 }));
    EXPECT_EQ(Headers(nullptr, 1, quiet, 999, 9), (std::vector<uint32_t>{ 100065 }));
    EXPECT_EQ(Headers(nullptr, 1, quiet, 0, 0), (std::vector<uint32_t>{}));
}

TEST(ActMotd, TheFilesSectionsByMask) {
    HProfile profile = ProfileCreate();
    // Writes one section with the four keys the collector reads. Empty flag texts parse to mask 0,
    // which sets no condition.
    const auto section = [&] (const wchar_t name[], const wchar_t exact[], const wchar_t partial[], const wchar_t header[]) {
        ProfileSetStringA(profile, name, L"exact", exact, 0);
        ProfileSetStringA(profile, name, L"partial", partial, 0);
        ProfileSetStringA(profile, name, L"header", header, 0);
        ProfileSetStringA(profile, name, L"text", L"<a=https://example.test/>more</a>", 0);
    };
    section(L"German", L"LangGerman LocEurope", L"", L"Nur hier");
    section(L"ChatFilter", L"", L"", L"not an announcement");
    section(L"Everyone", L"", L"", L"For all");
    // An unknown token drops the section for every mask tried below, rather than counting as no
    // condition.
    section(L"Broken", L"LangKlingon", L"", L"never");
    section(L"Either", L"", L"LangFrench LangGerman", L"French or German");
    const uint64_t quiet = At(2026, 5, 10, 0);
    const auto listed = [&] (uint32_t mask) {
        std::vector<ActMotdItem> items;
        ActMotdCollect(profile, mask, quiet, 24, 0, &items);
        std::vector<std::wstring> headers;
        for (const ActMotdItem & item : items) {
            // Literal headers and numbered ones share one list of strings, so their order relative
            // to each other is tested too.
            headers.push_back(item.headerText == ACT_MOTD_TEXT_LITERAL ? item.header : std::to_wstring(item.headerText));
            if (item.headerText == ACT_MOTD_TEXT_LITERAL) {
                EXPECT_EQ(item.body, L"<a=https://example.test/>more</a>");
                EXPECT_EQ(item.bodyText, ACT_MOTD_TEXT_LITERAL);
            }
        }
        return headers;
    };
    // The mask is 0x40008. German finds both its bits, Either needs just one of its two languages,
    // and the rotation entry follows the file's sections.
    EXPECT_EQ(listed(ActMotdMask(2, 3)), (std::vector<std::wstring>{ L"Nur hier", L"For all", L"French or German", L"100075" }));
    // Territory 0 gives 0x10008: the language still satisfies Either, but German lacks its
    // location bit.
    EXPECT_EQ(listed(ActMotdMask(0, 3)), (std::vector<std::wstring>{ L"For all", L"French or German", L"100075" }));
    EXPECT_EQ(listed(ActMotdMask(2, 0)), (std::vector<std::wstring>{ L"For all", L"100075" }));
    HandleClose(profile);
}

} // namespace

namespace {

class MotdPanel : public uitest::Interface {};

// The title keeps its line before its text is there (the strings come
// later than the panel): the list stands under it, where it stays.
TEST_F(MotdPanel, TheListStandsUnderTheTitlesLineBeforeItsTextIsThere) {
    In([] {
        const FrameId panel = FrameCreate(UiGetRootFrame(), 0, 21, ActMotdProc, nullptr, L"Motd");
        FrameSetRect(panel, { 20, 80 }, { 186, 440 });
        // Sizes are read after a layout pass, since the rectangle has just been set.
        IFrameLayoutPass();
        const FrameId title = FrameGetChild(panel, ACT_MOTD_CHILD_TITLE);
        MathVec2 pos = {}, titleSize = {}, listSize = {}, parent = {};
        uint32_t align = 0;
        FrameGetRects(title, &pos, &titleSize, &parent, &align);
        FrameGetRects(FrameGetChild(panel, ACT_MOTD_CHILD_LIST), &pos, &listSize, &parent, &align);
        // The line height must be above 0 even with no text. At a height of 14, say, the list
        // could be at most 440 - 32 - 14 - 8 = 386 high.
        const float line = FrameGetTextHeight(title);
        ASSERT_GT(line, 0);
        EXPECT_GE(titleSize.y, line);
        // The client area is 440 less the margins of 16 on both sides.
        EXPECT_LE(listSize.y, 440 - 32 - line - 8 + 0.01f);
        FrameDestroy(panel);
    });
}

} // namespace
