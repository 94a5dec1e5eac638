// The shared pieces of the game's windows on the device: the skill
// tooltip, the gold display and the effect floater.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmeffectfloater.h"
#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/game/gmtipskill.h"
#include "zq/ui/ui.h"

#include <map>

namespace {

using namespace uidevice;

// The made-up skill table's skill with every cost and time.
constexpr uint32_t EVERY_STAT_SKILL = 2000;
// The stat icons: eleven of 16 by 16 in a sheet of 128 by 32.
constexpr FileId STAT_ICONS = 9131;

class SharedOnDevice : public WindowsOnDevice {
protected:
    void SetUp () override {
        WindowsOnDevice::SetUp();
        if (!m_device)
            return;
        In([&] {
            const SkillData & row = ConstSkillGetData(EVERY_STAT_SKILL);
            std::map<uint32_t, std::wstring> strings = {
                { GM_SKILL_TEXT_NUMBER, L"%num1%" },
                { GM_SKILL_TEXT_LITERAL, L"%str1%" },
                { GM_SKILL_TEXT_RANGE, L"%num1%..%num2%" },
                { 858, L"%str1%%%" },
                { 5, L"-%num1%" },
                { 876, L"%str1%. %str2% %str3%" },
                { 877, L"%str1% %str2%" },
                { 878, L"(%str1%)" },
            };
            strings[row.NameText()] = L"Storm of Sparks";
            strings[row.DescriptionText()] = L"Strike for %str1% damage, %str2% more to foes nearby, for %str3% seconds.";
            strings[GmSkillGetTypeTextId(EVERY_STAT_SKILL, false)] = L"Spell";
            if (row.Attribute() < CHAR_ATTRIBS)
                strings[ConstAttribGetName(row.Attribute())] = L"Air";
            UseStrings(m_dir.Path(L"strings.dat"), strings);
            StorePanelArt(UI_ART_TIP_BORDER, 0xe0101820, 0xffa09060);
            // Each stat icon a disc of its own colour.
            StoreArt(STAT_ICONS, 128, 32, [] (unsigned x, unsigned y) {
                const uint32_t colors[4] = { 0xff60a0ff, 0xffffd040, 0xffff6060, 0xff80ff80 };
                return RingTexel(x, y, 16, 0, 0.4f, colors[(x / 16 + y / 16) % 4]);
            });
            StoreArt(GM_GOLD_ART_COINS, 64, 32, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0, 0.4f, x < 32 ? 0xffd0d8e0 : 0xffe0b030); });
        });
    }
};

// The tooltip of a skill with all seven stats at rank 8: the name and the
// stat row over the description.
TEST_F(SharedOnDevice, ASkillTooltipOfSevenStats) {
    FrameId tip = 0;
    In([&] {
        HideRootChildren();
        TipSkillMsgCreate create = { EVERY_STAT_SKILL, 0, TIP_SKILL_POWER_EXPLICIT, 0, 8 };
        tip = FrameCreate(UiGetRootFrame(), 0, 15, GmTipSkillProc, &create, L"Tip");
        FrameSetPos(tip, { 200, 200 });
    });
    In([&] {
        SettleText();
        MathVec2 size{};
        FrameMeasure(&size, tip, { 500, 400 });
        FrameSetSize(tip, size);
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        unsigned stats = 0;
        for (int32_t c = 0; c < TIP_SKILL_CHILD_STAT_TERM; ++c)
            stats += FrameGetChild(tip, c) != 0;
        EXPECT_EQ(stats, 7u);
    });
    CheckGolden("tipskill", pixels);
    In([&] { FrameDestroy(tip); });
}

// Gold displays, one a row from the top: 999 gold, 12 platinum 345 gold,
// 5 gold with the platinum shown, and a price of 1,500 the player's 1,200
// cannot pay, in red.
TEST_F(SharedOnDevice, GoldDisplays) {
    std::vector<FrameId> displays;
    In([&] {
        HideRootChildren();
        ItemCliSetGold(1200);
        const struct {
            uint32_t style, amount;
        } rows[] = { { 0, 999 }, { 0, 12345 }, { GM_GOLD_STYLE_ALWAYS_PLATINUM, 5 }, { GM_GOLD_STYLE_AFFORD, 1500 } };
        float y = 330;
        for (const auto & row : rows) {
            const FrameId gold = FrameCreate(UiGetRootFrame(), row.style, 20 + (int32_t)displays.size(), GmGoldProc, nullptr, nullptr);
            FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, reinterpret_cast<void *>((uintptr_t)row.amount), nullptr);
            FrameSetPos(gold, { 340, y });
            FrameSetSize(gold, { 160, 32 });
            displays.push_back(gold);
            y -= 40;
        }
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        uint32_t color = 0;
        FrameSendMessage(FrameGetChild(displays.back(), GM_GOLD_CHILD_GOLD_TEXT), CTLTEXT_MSG_GET_COLOR, nullptr, &color);
        EXPECT_EQ(color, GM_GOLD_COLOR_UNAFFORDABLE);
    });
    CheckGolden("gold", pixels);
    In([&] {
        for (FrameId gold : displays)
            FrameDestroy(gold);
        ItemCliSetGold(0);
    });
}

// Four floaters on one track, started a quarter second apart: each moves
// from the left to the right of the outlined parent while it grows from 1
// to 2 times its size (sizes and places are fractions of the parent);
// the newest is still fading in. Each is a square
// of its own colour.
TEST_F(SharedOnDevice, EffectFloatersAlongTheirTracks) {
    static const GmFloaterScalarKey s_opacity[] = { { 0, GM_FLOATER_INTERP_HOLD, 0 }, { 0.2f, GM_FLOATER_INTERP_CUBE_ROOT, 1 } };
    static const GmFloaterPointKey s_position[] = { { 0, GM_FLOATER_INTERP_HOLD, 0.1f, 0.5f }, { 1, GM_FLOATER_INTERP_LINEAR, 0.9f, 0.5f } };
    static const GmFloaterScalarKey s_scale[] = { { 0, GM_FLOATER_INTERP_HOLD, 1 }, { 1, GM_FLOATER_INTERP_LINEAR, 2 } };
    FrameId parent = 0;
    std::vector<FrameId> floaters;
    In([&] {
        HideRootChildren();
        parent = FrameCreate(UiGetRootFrame(), 0, 15, OutlineProc, nullptr, L"Parent");
        FrameSetPos(parent, { 246, 218 });
        FrameSetSize(parent, { 300, 100 });
    });
    for (const float step : { 0.25f, 0.25f, 0.25f, 0.05f }) {
        In([&] {
            // The icons' models: squares of a colour each, textured and
            // blended as the icons' art is.
            const uint32_t colors[] = { 0xff4080ff, 0xff40e040, 0xffffc040, 0xffff4040 };
            HGrTexture texture = GrTextureCreateSolidEx(&colors[floaters.size()], 0);
            const uint32_t texOp = 7, texFlags = 0x19a;
            HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0x3e0, 0);
            HandleClose(texture);
            HGrModel model = GrModelCreateQuad({ 0, 0, 1, 1 }, 0, 1, material);
            HandleClose(material);
            ASSERT_TRUE(model);
            GmEffectFloaterCreate create = { model, { 0, 0, 1, 1 }, { 0.08f, 0.24f }, s_opacity, 2, s_position, 2, s_scale, 2 };
            const FrameId floater = FrameCreate(parent, GM_FLOATER_STYLE_PARENT_FRACTIONS | 0x80, (int32_t)floaters.size(), GmEffectFloaterProc, &create, nullptr);
            HandleClose(model);
            FrameSetRect(floater, { 0, 0 }, { 1, 1 });
            floaters.push_back(floater);
            FrameMsgTick tick = { step, step };
            CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        });
    }
    const std::vector<uint32_t> pixels = Draw(0.016f);
    In([&] {
        const float elapsed[] = { 0.8f, 0.55f, 0.3f, 0.05f };
        for (size_t i = 0; i < floaters.size(); ++i) {
            GmEffectFloaterState state{};
            ASSERT_TRUE(GmEffectFloaterGetState(floaters[i], &state));
            EXPECT_NEAR(state.elapsed, elapsed[i], 1e-4f) << i;
            EXPECT_NEAR(state.position.x, 0.1f + 0.8f * elapsed[i], 1e-4f) << i;
        }
    });
    CheckGolden("floater", pixels);
    In([&] { FrameDestroy(parent); });
}

} // namespace
