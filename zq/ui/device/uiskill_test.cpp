// The skill icons with their overlays, the skill lists in their view modes
// with the card, and the small skill controls, on the device.
#include "zq/ui/device/uidevice.h"

#include "base/rtl/math.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/ui.h"

#include <functional>
#include <set>
#include <tuple>
#include <utility>

namespace {

using namespace uidevice;

unsigned FindSkill (const std::function<bool(const SkillData &)> & fits, const std::set<unsigned> & taken = {}) {
    for (unsigned id = 1; id < SKILLS; ++id)
        if (!taken.count(id) && UiGetSkillIconFileId(id) && fits(ConstSkillGetData(id)))
            return id;
    return 0;
}

// A square of a colour with a white diagonal, so that flips show.
uint32_t IconTexel (unsigned x, unsigned y, uint32_t color) {
    return x == y || x + 1 == y ? 0xffffffffu : color;
}

// An image of w by h texels in each cell of a grid over the art; f gives
// a texel of image i at x, y inside its cell.
template <class F>
void StoreGridArt (FileId id, unsigned artW, unsigned artH, unsigned cellW, unsigned cellH, F f) {
    const unsigned columns = artW / cellW;
    StoreArt(id, artW, artH, [&] (unsigned x, unsigned y) {
        const unsigned cx = x / cellW, cy = y / cellH;
        if (cx >= columns)
            return 0u;
        return f(cy * columns + cx, x % cellW, y % cellH);
    });
}

// The art every icon and overlay reads, each drawn so that it shows which
// it is: borders by cell, marks and combo links as coloured discs, digits
// as bars of their length, animations alike in each of their images.
void StoreSkillArt (const std::vector<unsigned> & skills) {
    const uint32_t colors[] = { 0xff3060c0u, 0xffc03030u, 0xff30a040u, 0xffa040c0u, 0xffc0a030u, 0xff30a0a0u, 0xff806040u, 0xff6060a0u };
    unsigned n = 0;
    for (unsigned skill : skills)
        StoreArt(UiGetSkillIconFileId(skill), 64, 64, [&] (unsigned x, unsigned y) { return IconTexel(x, y, colors[n % 8]); }), ++n;
    StoreArt(SKILL_IMAGE_EMPTY_FILE, 64, 64, [] (unsigned x, unsigned y) { return IconTexel(x, y, 0xff404040u); });
    // The border cells: a frame 3 texels wide in the cell's colour.
    StoreArt(SKILL_IMAGE_FRAMES_FILE, 256, 256, [] (unsigned x, unsigned y) {
        const unsigned cx = x / 56, cy = y / 56, ix = x % 56, iy = y % 56;
        if (cx > 3 || cy > 2)
            return 0u;
        const bool edge = ix < 3 || iy < 3 || ix > 52 || iy > 52;
        const uint32_t cell[3][4] = { { 0xffffffffu, 0xffffd700u, 0xffe93db5u, 0xffff60e0u }, { 0xffdfb13eu, 0xffffe060u, 0xffa8d438u, 0xffd0ff60u }, { 0xff4e9c49u, 0xff80ff80u, 0xffbe9f49u, 0xff909090u } };
        return edge ? cell[cy][cx] : 0u;
    });
    // Marks 0 and 10 (images 3 and 1), mark 5, hover, highlight, selection.
    StoreGridArt(157942, 64, 64, 32, 32, [] (unsigned i, unsigned x, unsigned y) { return RingTexel(x, y, 32, 0, 0.3f, i == 3 ? 0xffff4040u : i == 1 ? 0xff40ff40u
                                                                                                                                                     : 0xff808080u); });
    StoreArt(265557, 64, 64, [] (unsigned x, unsigned y) { return x < 56 && y < 56 ? RingTexel(x, y, 56, 0.4f, 0.48f, 0xffffff00u) : 0u; });
    // The hover, the highlight and the glow double what is under them
    // (luminance art): neutral grey but for their rings.
    StoreArt(144753, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.4f, 0.5f) ? 0xffffffffu : 0xff808080u; });
    StoreArt(143776, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.3f, 0.5f) ? 0xffffe080u : 0xff808080u; });
    StoreArt(265562, 64, 64, [] (unsigned x, unsigned y) { return x < 56 && y < 56 && (x < 4 || y < 4 || x > 51 || y > 51) ? 0xff40ff40u : 0u; });
    // The charge sweep multiplies what is under it: every image a grey
    // shade below a clear (white) first row.
    StoreGridArt(143772, 256, 256, 64, 64, [] (unsigned, unsigned, unsigned y) { return y == 0 ? 0xffffffffu : 0xff707070u; });
    StoreGridArt(143774, 256, 256, 64, 64, [] (unsigned, unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.3f, 0.5f) ? 0xffffc080u : 0xff808080u; });
    // Hot-key digits: image i a white bar of i + 1 texel pairs.
    StoreGridArt(143032, 128, 128, 24, 24, [] (unsigned i, unsigned x, unsigned y) { return y >= 8 && y < 16 && x < 2 * (i + 1) ? 0xffffffffu : 0u; });
    StoreArt(257172, 64, 64, [] (unsigned x, unsigned y) { return ((x / 8 + y / 8) % 2) ? 0xa0000000u : 0x60ffffffu; });
    StoreGridArt(164476, 128, 64, 32, 32, [] (unsigned i, unsigned x, unsigned y) { return RingTexel(x, y, 32, 0, 0.35f, i == 2 ? 0xff00ffffu : 0xff008080u); });
    StoreGridArt(164477, 128, 64, 32, 32, [] (unsigned i, unsigned x, unsigned y) { return RingTexel(x, y, 32, 0.2f, 0.4f, i == 2 ? 0xffff00ffu : 0xff800080u); });
    StoreGridArt(158160, 128, 128, 21, 64, [] (unsigned i, unsigned x, unsigned y) { return x > 4 && x < 16 && y > 8 && y < 56 ? (i == 5 ? 0xffffa000u : 0xff805000u) : 0u; });
    StoreArt(158162, 64, 64, [] (unsigned, unsigned) { return 0x60ff0000u; });
    StoreArt(122685, 64, 64, [] (unsigned, unsigned) { return 0xff202020u; });
    StoreArt(85012, 256, 256, [] (unsigned x, unsigned y) { return RingTexel(x, y, 128, 0.4f, 0.5f, 0xffffffffu); });
    // The stat icons (image i a disc of its own shade) and the progress
    // bar's fills (a gradient by skin) and frame.
    StoreGridArt(9131, 128, 32, 16, 16, [] (unsigned i, unsigned x, unsigned y) { return RingTexel(x, y, 16, 0, 0.45f, 0xff000000u | (0x202020u * (i % 8 + 1))); });
    for (unsigned skin = 0; skin < 4; ++skin)
        StoreArt(205419 + skin, 256, 16, [&] (unsigned x, unsigned) { return 0xff000000u | (skin == 0 ? 0x00a0ffu : 0x40c040u) | ((x / 2) << 16); });
    StoreArt(205424, 32, 32, [] (unsigned x, unsigned y) { return x < 3 || y < 3 || x > 28 || y > 28 ? 0xffe0e0e0u : 0u; });
}

class SkillOnDevice : public UiOnDevice {
protected:
    void TearDown () override {
        if (m_device)
            In([] {
                CharCliAgentSetControlled(0);
                GmTestAgentClear();
                PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, 0);
                PrefSetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE, 0);
            });
        UiOnDevice::TearDown();
    }

    static void Send (FrameId f, uint32_t id, uintptr_t value) {
        FrameSendMessage(f, id, reinterpret_cast<void *>(value), nullptr);
    }
};

// Icons in a row of 56 with a gap of 8, by column.
FrameId IconAt (unsigned column, unsigned row, uint32_t style, unsigned skill) {
    const FrameId icon = FrameCreate(UiGetRootFrame(), style, 100 + (int32_t)(row * 20 + column), GmCtlSkillImageProc, nullptr, nullptr);
    FrameSetPos(icon, { 40 + 64.0f * (float)column, 60 + 80.0f * (float)row });
    FrameSetSize(icon, { 56, 56 });
    if (skill)
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void *>((uintptr_t)skill), nullptr);
    return icon;
}

// Row 1: borders by type and elite, the empty slot, grey, the wash, the
// download veil. Row 2: each overlay alone: charge sweep, recharge clock,
// cast bar, hot key with marks 0 and 10, glow with mark 5, selection,
// hover, requirement marks of a skill needing a weapon (mark 4 and the
// failed wash). Row 3: the capture flash half way and at its end. The
// charge sweep's image list multiplies the icon under it (texture
// operation 13) and the glow's, hover's and highlight's double it (14,
// DXTL), each drawn as a pass of its own.
TEST_F(SkillOnDevice, IconsWithEveryOverlay) {
    std::set<unsigned> taken;
    auto pick = [&] (const std::function<bool(const SkillData &)> & fits) {
        const unsigned s = FindSkill(fits, taken);
        taken.insert(s);
        return s;
    };
    const unsigned type4 = pick([] (const SkillData & r) { return r.Type() == 4 && !r.IsElite() && r.Profession() != 10; });
    const unsigned type6elite = pick([] (const SkillData & r) { return r.Type() == 6 && r.IsElite() && r.Profession() != 10; });
    const unsigned type8 = pick([] (const SkillData & r) { return r.Type() == 8 && !r.IsElite(); });
    const unsigned other = pick([] (const SkillData & r) { return r.Type() == 3 && !r.IsElite() && !r.words[SKILL_WORD_WEAPON_MASK]; });
    const unsigned weapon = pick([] (const SkillData & r) { return (r.words[SKILL_WORD_WEAPON_MASK] & 0xB9) == 0xB9; });
    const unsigned absent = pick([] (const SkillData & r) { return r.Type() == 3; });
    ASSERT_TRUE(type4 && type6elite && type8 && other && weapon && absent);
    StoreSkillArt({ type4, type6elite, type8, other, weapon });
    constexpr uint32_t TYPED = GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER;
    std::vector<FrameId> icons;
    FrameId sweep = 0, glow = 0, capture = 0, captureEnd = 0;
    In([&] {
        HideRootChildren();
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(40, at, 1);
        // The icons that take word messages only: column, row, style,
        // skill and up to three {message, word} pairs.
        struct Plain {
            unsigned column, row;
            uint32_t style;
            unsigned skill;
            std::pair<uint32_t, uintptr_t> sends[3];
        };
        constexpr uint32_t WARN = GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS;
        const Plain plain[] = {
            { 0, 0, TYPED, type4, {} },
            { 1, 0, TYPED, type6elite, {} },
            { 2, 0, TYPED, type8, {} },
            { 3, 0, TYPED, other, {} },
            { 4, 0, 0, type4, {} },
            { 5, 0, TYPED, 0, {} },
            { 6, 0, TYPED, type4, { { GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, 1 } } },
            { 7, 0, TYPED, other, { { GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE, 1 } } },
            { 8, 0, TYPED, absent, {} },
            { 3, 1, TYPED, type6elite, { { GM_CTL_SKILL_IMAGE_MSG_SET_HOT_KEY, 52 }, { GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_0, 1 }, { GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_10, 1 } } },
            { 4, 1, TYPED, type4, { { GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW, 1 }, { GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_5, 1 } } },
            { 5, 1, TYPED, type8, { { GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED, 1 } } },
            { 6, 1, TYPED, other, { { GM_CTL_SKILL_IMAGE_MSG_SET_HOVER, 1 }, { GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT, 1 } } },
            { 7, 1, TYPED | WARN, weapon, { { GM_CTL_SKILL_IMAGE_MSG_SET_AGENT, 40 } } },
        };
        for (const Plain & p : plain) {
            const FrameId f = IconAt(p.column, p.row, p.style, p.skill);
            for (const auto & [id, word] : p.sends)
                if (id)
                    Send(f, id, word);
            icons.push_back(f);
            if (p.column == 4 && p.row == 1)
                glow = f;
        }
        EXPECT_TRUE(FrameGetChild(icons.back(), GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS));

        sweep = IconAt(0, 1, TYPED, type4);
        GmCtlSkillImageCharge charge = { 1, 3 };
        FrameSendMessage(sweep, GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE, &charge, nullptr);
        icons.push_back(sweep);
        FrameId f = IconAt(1, 1, TYPED, type8);
        GmCtlSkillImageTimes clock = { 7.5f, 10 };
        FrameSendMessage(f, GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE_CLOCK, &clock, nullptr);
        icons.push_back(f);
        f = IconAt(2, 1, TYPED, other);
        GmCtlSkillImageTimes cast = { 2.5f, 5 };
        FrameSendMessage(f, GM_CTL_SKILL_IMAGE_MSG_SET_CAST_BAR, &cast, nullptr);
        icons.push_back(f);

        capture = IconAt(0, 2, TYPED, type4);
        captureEnd = IconAt(1, 2, TYPED, type8);
        icons.push_back(capture);
        icons.push_back(captureEnd);
    });
    // The art loads over the first passes.
    for (int i = 0; i < 4; ++i)
        Draw(0.016f);
    In([&] {
        Send(capture, GM_CTL_SKILL_IMAGE_MSG_PLAY_CAPTURE, 0);
        Send(captureEnd, GM_CTL_SKILL_IMAGE_MSG_PLAY_CAPTURE, 0);
    });
    // The flashes run on the pre-draw's time: one a half through, the other
    // fading out.
    In([&] {
        for (auto [icon, seconds] : { std::pair{ capture, 1.5f }, std::pair{ captureEnd, 2.85f } }) {
            const FrameId flash = FrameGetChild(icon, GM_CTL_SKILL_IMAGE_CHILD_CAPTURE);
            ASSERT_TRUE(flash);
            FrameMsgPreDraw preDraw = { seconds };
            IFrameLookup(flash)->msg.Send(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
        }
    });
    // The sweep and the glow step through their images without rebuilding
    // their content: a steady frame makes no models.
    In([&] {
        for (FrameId child : { FrameGetChild(sweep, GM_CTL_SKILL_IMAGE_CHILD_CHARGE), FrameGetChild(glow, GM_CTL_SKILL_IMAGE_CHILD_GLOW) }) {
            ASSERT_TRUE(child);
            const CContent & content = IFrameLookup(child)->content;
            EXPECT_GT(content.CountModels(0), 0u);
            EXPECT_FALSE(content.m_invalidLink.IsLinked());
            for (float step : { 0.07f, 0.07f }) {
                FrameMsgTick tick = { step, step };
                IFrameLookup(child)->msg.Send(FRAME_MSG_TICK, &tick, nullptr);
                EXPECT_FALSE(content.m_invalidLink.IsLinked());
            }
        }
    });
    const std::vector<uint32_t> pixels = Draw(0.016f);
    CheckGolden("skillicons", pixels);
    In([&] {
        for (FrameId icon : icons)
            if (FrameIsValid(icon))
                FrameDestroy(icon);
    });
}

// A list of 300 by 520 in each view mode, grouped by attribute: group
// headers, entries (icons, icons with names, rows with their stats) and
// the card of the selected skill below the menus.
TEST_F(SkillOnDevice, AListInEachViewModeWithItsCard) {
    std::vector<unsigned> skills;
    for (unsigned id = 1; id < SKILLS && skills.size() < 7; ++id) {
        const SkillData & r = ConstSkillGetData(id);
        if (UiGetSkillIconFileId(id) && r.Attribute() < 3 && r.Title() == SKILL_TITLE_NONE)
            skills.push_back(id);
    }
    ASSERT_EQ(skills.size(), 7u);
    StoreSkillArt(skills);
    for (unsigned mode = 0; mode < SKILL_LIST_VIEW_MODES; ++mode) {
        SCOPED_TRACE(mode);
        FrameId list = 0;
        In([&] {
            HideRootChildren();
            PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, 0);
            PrefSetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE, mode);
            list = FrameCreate(UiGetRootFrame(), 0, 50, GmCtlSkillListProc, nullptr, L"SkillList");
            FrameSetPos(list, { 246, 8 });
            FrameSetSize(list, { 300, 520 });
            // The card's form comes with the game's data: its icon at the
            // top left, the name beside it, the description below.
            const FrameFormControl card[] = {
                { (uint32_t)GM_CTL_SKILL_CARD_CHILD_ICON, 8, 8, 56, 56, FRAME_FORM_L | FRAME_FORM_T, 0, 0 },
                { (uint32_t)GM_CTL_SKILL_CARD_CHILD_NAME, 72, 8, 220, 20, FRAME_FORM_L | FRAME_FORM_T, 0, 0 },
                { (uint32_t)GM_CTL_SKILL_CARD_CHILD_DESCRIPTION, 8, 72, 284, 65, FRAME_FORM_L | FRAME_FORM_T, 0, 0 },
            };
            FrameRegisterForm(FrameGetChild(list, GM_CTL_SKILL_LIST_CHILD_CARD), L"GmCtlSkList-Description-NoTag", { 300, 145 }, 3, card);
            for (unsigned skill : skills) {
                SkillListEntry e = { skill, skill == skills[4] ? 1u | 2u : 0u };
                FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_ADD, &e, nullptr);
            }
            Send(list, GM_CTL_SKILL_LIST_MSG_SELECT, skills[1]);
            SkillListEntry selected = {};
            FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &selected);
            EXPECT_EQ(selected.skillId, skills[1]);
        });
        for (int i = 0; i < 4; ++i)
            Draw(0.016f);
        In([&] {
            const FrameId card = FrameGetChild(list, GM_CTL_SKILL_LIST_CHILD_CARD);
            EXPECT_TRUE(FrameIsShown(card));
            EXPECT_EQ(SkillImageGetSkill(FrameGetChild(card, GM_CTL_SKILL_CARD_CHILD_ICON)), skills[1]);
        });
        const char * names[SKILL_LIST_VIEW_MODES] = { "skilllist0", "skilllist1", "skilllist2" };
        CheckGolden(names[mode], Draw(0.016f));
        In([&] { FrameDestroy(list); });
    }
}

// The small controls: a progress bar with its icon part way through 2.5
// seconds (100 by 40) and without the icon (40 by 40 icon alone), and the
// stat controls of one skill.
TEST_F(SkillOnDevice, ProgressAndStatControls) {
    const unsigned skill = FindSkill([] (const SkillData & r) { return r.Recharge() > 0 && r.Activation() > 0 && ConstSkillGetEnergyCost(r.EnergyIndex()); });
    ASSERT_TRUE(skill);
    StoreSkillArt({ skill });
    std::vector<FrameId> frames;
    In([&] {
        HideRootChildren();
        const FrameId root = UiGetRootFrame();
        auto place = [&] (FrameId f, MathVec2 pos, MathVec2 size) {
            FrameSetPos(f, pos);
            FrameSetSize(f, size);
            frames.push_back(f);
            return f;
        };
        const float seconds = 2.5f;
        for (auto [style, pos, size] : { std::tuple{ 0u, MathVec2{ 100, 300 }, MathVec2{ 100, 40 } }, std::tuple{ GM_CTL_SKILL_PROGRESS_STYLE_NO_ICON, MathVec2{ 240, 300 }, MathVec2{ 100, 40 } },
                 std::tuple{ 0u, MathVec2{ 380, 300 }, MathVec2{ 40, 40 } } }) {
            const FrameId p = place(FrameCreate(root, style, (int32_t)(60 + frames.size()), GmCtlSkillProgressProc, nullptr, nullptr), pos, size);
            Send(p, GM_CTL_SKILL_PROGRESS_MSG_SET_SKILL, skill);
            FrameSendMessage(p, GM_CTL_SKILL_PROGRESS_MSG_START, const_cast<float *>(&seconds), nullptr);
        }
        float x = 100;
        for (uint32_t kind : { SKILL_STAT_ENERGY, SKILL_STAT_ACTIVATION, SKILL_STAT_RECHARGE }) {
            GmCtlSkillStatParam param = { skill, kind };
            place(FrameCreate(root, 0, (int32_t)(60 + frames.size()), GmCtlSkillStatProc, &param, nullptr), { x, 200 }, { 60, 20 });
            x += 70;
        }
    });
    for (int i = 0; i < 4; ++i)
        Draw(0.016f);
    CheckGolden("skillcontrols", Draw(0.016f));
    In([&] {
        for (FrameId f : frames)
            FrameDestroy(f);
    });
}

} // namespace
