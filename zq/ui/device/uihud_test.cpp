// The HUD's bars on the device: the skill bar with one slot recharging,
// the weapon bar and six effects.
#include "zq/ui/device/uidevice.h"

#include "engine/frame/frlocal.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuff.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/ui.h"

#include <vector>

namespace {

using namespace uidevice;

// Draws the skill bar, the weapon bar and the effects for one agent and compares them with a
// golden picture. Skills with distinct icon files are picked from the constant table and painted,
// then the agent, skill bar, items, weapon set, preferences and effects are set up before the
// frames that show them are created. The skill bar and the effects learn their agent by message.
// Ticks then run the animations on, and the recharge overlay and the number of effect icons are
// checked. The client state outlives the frames, so the test ends by resetting it.
constexpr unsigned ME = 10;

// Skills of the table with an icon file of their own, one colour each.
std::vector<uint32_t> IconSkills (unsigned count) {
    // The skills are the result; the files only record which icons are taken already.
    std::vector<uint32_t> skills;
    std::vector<uint32_t> files;
    // Starts at 1 because 0 marks an empty slot in the test's skill bar. If the table runs out
    // first, the list comes back shorter than count, which the caller has to check.
    for (uint32_t id = 1; id < SKILLS && skills.size() < count; ++id) {
        const SkillData & row = ConstSkillGetData(id);
        if (row.Id() != id || !row.IconFile() || row.Type() != 8)
            continue;
        bool seen = false;
        // Two skills sharing an icon file would be painted over each other and look alike, so only
        // the first of them is kept.
        for (uint32_t f : files)
            seen |= f == row.IconFile();
        if (seen)
            continue;
        files.push_back(row.IconFile());
        skills.push_back(id);
    }
    return skills;
}

void StoreSkillArt (const std::vector<uint32_t> & skills) {
    static const uint32_t s_colors[] = { 0xffe04040, 0xff40c040, 0xff4080ff, 0xffe0c040, 0xffc040e0, 0xff40e0e0, 0xffe08040, 0xff8080ff };
    for (size_t i = 0; i < skills.size(); ++i) {
        // The colours repeat from the ninth skill on.
        const uint32_t color = s_colors[i % 8];
        // Squares of 16 texels alternate between the colour and a darker one. The mask clears the
        // top bit of red, green and blue and keeps alpha: 0xffe04040 becomes 0xff604040. Each
        // colour in the table has a channel of 0x80 or more, so the squares always differ.
        StoreArt(ConstSkillGetData(skills[i]).IconFile(), 64, 64, [color] (unsigned x, unsigned y) { return (x / 16 + y / 16) % 2 ? color : (color & 0xff7f7f7f); });
    }
}

TEST_F(UiOnDevice, TheHudBars) {
    const std::vector<uint32_t> skills = IconSkills(6);
    // Has to stop the test here, as skills[0] to skills[5] are indexed below.
    ASSERT_EQ(skills.size(), 6u);
    StoreSkillArt(skills);
    // The icons' border cells (a thin white edge) and the empty slot's icon.
    StoreArt(SKILL_IMAGE_FRAMES_FILE, 256, 256, [] (unsigned x, unsigned y) { return x % 64 < 3 || x % 64 >= 61 || y % 64 < 3 || y % 64 >= 61 ? 0xffffffffu : 0u; });
    StoreArt(SKILL_IMAGE_EMPTY_FILE, 64, 64, [] (unsigned, unsigned) { return 0xff181818u; });
    // The overlays that multiply the icon under them (the charge sweep) or
    // double it (glow, hover, highlight), neutral: they change nothing.
    StoreArt(143772, 256, 256, [] (unsigned, unsigned) { return 0xffffffffu; });
    // Grey 0x80 is about half of full brightness, so doubling gives 2 * 128 / 255, or roughly 1,
    // and leaves the icon as it is.
    for (FileId doubling : { 143774u, 144753u, 143776u })
        StoreArt(doubling, doubling == 143774u ? 256 : 64, doubling == 143774u ? 256 : 64, [] (unsigned, unsigned) { return 0xff808080u; });
    // The bar's background, the weapon slots' background and glyphs, and
    // two item icons.
    StoreArt(143021, 64, 64, [] (unsigned x, unsigned y) { return x < 4 || y < 4 || x >= 60 || y >= 60 ? 0xffa0a0a0u : 0xff303040u; });
    // Only the left 64 texels hold the bordered background; the right half is fully transparent.
    StoreArt(144758, 128, 64, [] (unsigned x, unsigned y) { return x < 64 ? ((x < 3 || y < 3 || x >= 61 || y >= 61) ? 0xffc0c0c0u : 0xff202830u) : 0x00000000u; });
    StoreArt(143032, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 12, 0.2f, 0.45f); });
    StoreArt(3001, 64, 64, [] (unsigned x, unsigned y) { return x > 20 && x < 44 && y > 4 && y < 60 ? 0xffd0d0d0u : 0u; });
    StoreArt(3002, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.1f, 0.4f, 0xff8060ff); });
    FrameId bar = 0, weapons = 0, effects = 0;
    In([&] {
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        const float p[3] = { 0, 0, 0 };
        GmTestAgentSet(ME, p, 100);
        CharCliAgentSetControlled(ME);
        // Three skills and five empty slots, eight in all as the count passed below says.
        const uint32_t slots[] = { skills[0], skills[1], skills[2], 0, 0, 0, 0, 0 };
        ASSERT_TRUE(CharCliSkillBarSet(ME, 8, slots));
        // Index 1 is the slot whose recharge overlay is looked up after drawing.
        ASSERT_TRUE(CharCliSkillSetRecharge(ME, 1, 20000, 40));
        // The first value of each item is its icon file, painted above. Both items are defined
        // before the weapon set refers to them.
        ASSERT_TRUE(ItemCliSetData(500, { 3001, 2, 0, 0, 0, 0 }));
        ASSERT_TRUE(ItemCliSetData(501, { 3002, 12, 0, 0, 0, 0 }));
        ASSERT_TRUE(ItemCliSetWeaponSetItems(ME, 0, 500, 501));
        ASSERT_TRUE(ItemCliSetWeaponSet(ME, 0));
        PrefSetFlag(WEAPON_BAR_PREF_SET_FIRST + 0, 1);
        PrefSetFlag(WEAPON_BAR_PREF_SET_FIRST + 1, 1);
        PrefSetFlag(WEAPON_BAR_PREF_SET_FIRST + 2, 1);
        // One effect for each picked skill, with ids 700 to 705 so that none replaces another; the
        // icon count of 6 checked below depends on this loop.
        for (unsigned i = 0; i < 6; ++i)
            ASSERT_TRUE(CharCliBuffAdd(ME, { skills[i], 700 + i, 5, 0, 0, 0 }));
        HideRootChildren();
        const FrameId root = UiGetRootFrame();
        bar = FrameCreate(root, 0xc000, 13, GmSkillBarProc, nullptr, L"SkillBar");
        FrameSetPos(bar, { 136, 40 });
        // Eight slots of 48 units make the width of 384.
        FrameSetSize(bar, { 384, 48 });
        FrameSendMessage(bar, SKILL_BAR_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)ME), nullptr);
        weapons = FrameCreate(root, 0, 14, GmWeaponBarProc, nullptr, L"WeaponBar");
        FrameSetPos(weapons, { 560, 40 });
        FrameSetSize(weapons, { 3.25f * 48, 48 });
        effects = FrameCreate(root, 0x1000, 15, GmEffectProc, nullptr, L"Effects");
        FrameSetPos(effects, { 136, 300 });
        // The width of 312 is six times the height of 52, room for six square icons in a row.
        FrameSetSize(effects, { 312, 52 });
        FrameSendMessage(effects, GM_EFFECT_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)ME), nullptr);
    });
    Draw(0.016f);
    // The effects' pops play out on the frame loop's ticks.
    for (unsigned i = 0; i < 10; ++i)
        In([] {
            // Ten ticks of 0.05 add up to half a second, taken in small steps.
            FrameMsgTick tick = { 0.05f, 0.05f };
            CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        });
    Draw(0.5f);
    const std::vector<uint32_t> pixels = Draw(0.5f);
    In([&] {
        EXPECT_TRUE(FrameIsVisible(bar));
        // Zero would mean that slot 1 has no recharge overlay, although its skill was set
        // recharging.
        EXPECT_NE(FrameGetChild(FrameGetChild(FrameGetChild(bar, 1), SKILL_SLOT_CHILD_ICON), GM_CTL_SKILL_IMAGE_CHILD_RECHARGE), 0u);
        unsigned icons = 0;
        for (FrameId c = FrameGetRelative(effects, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(effects, FRAME_REL_NEXT_CHILD, c))
            ++icons;
        EXPECT_EQ(icons, 6u);
    });
    CheckGolden("hud", pixels);
    In([&] {
        // The frames go first, while the agent, items and effects they show still exist.
        FrameDestroy(bar);
        FrameDestroy(weapons);
        FrameDestroy(effects);
        // Clears the same three flags that were set before the weapon bar was created.
        for (unsigned k = 0; k < 3; ++k)
            PrefSetFlag(WEAPON_BAR_PREF_SET_FIRST + k, 0);
        CharCliBuffReset();
        CharCliBarStateReset();
        CharCliBuildReset();
        ItemCliWeaponSetsReset();
        ItemCliRemoveAllData();
        // The agent stops being the controlled one before it is removed.
        CharCliAgentSetControlled(0);
        CharCliAgentRemoveAll();
        GmTestAgentClear();
        MissionCliContext()->mapKind = 0;
    });
}

} // namespace
