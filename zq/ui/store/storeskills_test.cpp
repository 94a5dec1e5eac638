// The skill list of the skill-unlocking products: its groups and counts
// from the skill table, rows of two filled once a group's names are all
// decoded and sorted by name.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/uitest.h"

#include "base/os/win32/ostestfiles.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/texttest.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// A skill's name: a letter that does not follow the id, then the id.
std::wstring NameOf (unsigned skillId) {
    return std::wstring(1, (wchar_t)(L'A' + skillId * 7 % 26)) + std::to_wstring(skillId);
}

// The skills the table gives a group, by name.
std::vector<unsigned> Expected (unsigned chapter, unsigned profession) {
    std::vector<unsigned> ids;
    for (unsigned id = 1; id < SKILLS; ++id) {
        const SkillData & row = ConstSkillGetData(id);
        if (row.IsListed() && row.Chapter() == chapter && row.Profession() == profession && !(row.Flags() & (SKILLFLAG_LIMITED | SKILLFLAG_RULE_FORBIDDEN)))
            ids.push_back(id);
    }
    return ids;
}

class StoreSkills : public uitest::Interface {
protected:
    FrameId m_list = 0;
    CFileTestDir m_dir{ L"zq-storeskills" };
    // The string file ends before the names of the skills from this one on.
    unsigned m_namesEnd = SKILLS;

    void SetUp () override {
        uitest::Interface::SetUp();
        std::string strings;
        for (unsigned id = 0; id < 10000 + m_namesEnd; ++id)
            strings += TextWriterPlain(id >= 10000 ? NameOf(id - 10000) : std::wstring());
        const std::wstring path = m_dir.Path(L"strings.dat");
        ASSERT_TRUE(TestWriteFile(path, strings));
        In([&] {
            TextSetDownloadFunc(nullptr, 65536);
            const wchar_t * paths[] = { path.c_str() };
            TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
            m_list = FrameCreate(UiGetRootFrame(), 0x300, 7, StoreSkillListProc, nullptr, nullptr);
            FrameSetRect(m_list, { 100, 100 }, { 400, 300 });
        });
    }
    StoreSkillCounts Show (uint32_t product) const {
        StoreSkillCounts counts = { 99, 99 };
        FrameSendMessage(m_list, STORE_SKILLS_MSG_SHOW, reinterpret_cast<void *>((uintptr_t)product), &counts);
        return counts;
    }
    FrameId Page () const { return CtlViewGetPage(FrameGetChild(m_list, 0)); }
    // The list in item order: per header its rows' skill pairs.
    struct Group {
        bool shown;
        std::vector<std::pair<uint32_t, uint32_t>> rows;
    };
    std::vector<Group> Items () const {
        std::vector<Group> groups;
        for (int32_t code = 0;; ++code) {
            const FrameId item = CtlFrameListGetItemFrameId(Page(), code);
            if (!item)
                break;
            if (FrameHasClass(item, StoreSkillGroupProc)) {
                groups.push_back({ CtlFrameListIsItemShown(Page(), code), {} });
                continue;
            }
            uint32_t skills[2] = { 0xffff, 0xffff };
            FrameSendMessage(item, STORE_SKILLROW_MSG_GET_SKILLS, nullptr, skills);
            if (!groups.empty())
                groups.back().rows.push_back({ skills[0], skills[1] });
        }
        return groups;
    }
    // The skills of a group's rows in order; a zero right half only last.
    static std::vector<unsigned> Flatten (const Group & g) {
        std::vector<unsigned> ids;
        for (size_t r = 0; r < g.rows.size(); ++r) {
            ids.push_back(g.rows[r].first);
            if (g.rows[r].second)
                ids.push_back(g.rows[r].second);
            else
                EXPECT_EQ(r + 1, g.rows.size()) << "an empty right half before the last row";
        }
        return ids;
    }
};

TEST_F(StoreSkills, ProductsListTheirGroupsSortedByName) {
    const struct {
        uint32_t product;
        unsigned chapter, professions;
        bool withChapter0;
    } cases[] = {
        { 27, 1, 7, true },
        { 28, 2, 9, true },
        { 49, 0, 7, false },
        { 53, 4, 11, false },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.product);
        StoreSkillCounts counts = {};
        In([&] { counts = Show(c.product); });
        Settle();
        Advance(100);
        In([&] {
            uint32_t a = 0, b = 0;
            const std::vector<Group> groups = Items();
            ASSERT_EQ(groups.size(), c.professions);
            bool sawOdd = false;
            for (unsigned p = 0; p < c.professions; ++p) {
                SCOPED_TRACE(p);
                std::vector<unsigned> ids = Expected(c.chapter, p);
                b += (uint32_t)ids.size();
                if (c.withChapter0) {
                    const std::vector<unsigned> first = Expected(0, p);
                    a += (uint32_t)first.size();
                    ids.insert(ids.end(), first.begin(), first.end());
                }
                std::sort(ids.begin(), ids.end(), [] (unsigned x, unsigned y) { return NameOf(x) < NameOf(y); });
                EXPECT_EQ(groups[p].rows.size(), (ids.size() + 1) / 2);
                EXPECT_EQ(Flatten(groups[p]), ids);
                EXPECT_EQ(groups[p].shown, !ids.empty() || c.withChapter0);
                sawOdd |= ids.size() % 2 == 1;
            }
            EXPECT_TRUE(sawOdd) << "no group with a half row";
            EXPECT_EQ(counts.a, a);
            EXPECT_EQ(counts.b, b);
        });
    }
    // Any other product empties the list.
    In([&] {
        const StoreSkillCounts counts = Show(30);
        EXPECT_EQ(counts.a, 0u);
        EXPECT_EQ(counts.b, 0u);
        EXPECT_TRUE(CtlFrameListIsEmpty(Page()));
    });
}

// Names arriving for a group whose last name never comes leave its rows
// empty, while the other groups fill.
class StoreSkillsPending : public StoreSkills {
protected:
    void SetUp () override {
        // The last skill of chapter 0, profession 0 has no name.
        m_namesEnd = Expected(0, 0).back();
        StoreSkills::SetUp();
    }
};

TEST_F(StoreSkillsPending, AGroupFillsOnlyOnceAllItsNamesArrived) {
    In([&] { (void)Show(49); });
    Settle();
    Advance(100);
    In([&] {
        const std::vector<Group> groups = Items();
        ASSERT_EQ(groups.size(), 7u);
        ASSERT_FALSE(groups[0].rows.empty());
        for (const auto & row : groups[0].rows) {
            EXPECT_EQ(row.first, 0u);
            EXPECT_EQ(row.second, 0u);
        }
        EXPECT_EQ(Flatten(groups[1]).size(), Expected(0, 1).size());
    });
}

} // namespace
