// Text over agents on the device: the game view over box agents, their
// name tags pushed up so that none overlaps, a speech bubble and rising
// numbers, one with its skill's icon.
#include "zq/ui/device/uidevwnd.h"

#include "engine/frame/frlocal.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avagent.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/agenttext/agenttext.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

using namespace uidevice;

constexpr unsigned ME = 1;

class AgentTextOnDevice : public WindowsOnDevice {
protected:
    // One frame of the loop: the camera and the floaters move, then the
    // frames draw.
    std::vector<uint32_t> Frame (float seconds) {
        In([seconds] {
            FrameMsgFrame frame = { seconds, seconds, nullptr };
            CMsg::Broadcast(FRAME_MSG_FRAME, &frame, nullptr);
            FrameMsgTick tick = { seconds, seconds };
            CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        });
        return Draw(seconds);
    }
};

// The numbers' sheets: each glyph of the 4 × 4 sheet a bar as long as
// its place (a plus a cross, a minus a dash), in the sheet's colour.
void StoreNumberArt () {
    const std::pair<FileId, uint32_t> sheets[] = { { 265565, 0xff40ff40u }, { 265566, 0xffffff40u }, { 265569, 0xff40c0ffu }, { 265567, 0xffff4040u }, { 265568, 0xffff80ffu } };
    for (const auto & [file, color] : sheets) {
        StoreArt(file, 128, 128, [color] (unsigned x, unsigned y) {
            const unsigned glyph = (y / 32) * 4 + x / 32, gx = x % 32, gy = y % 32;
            if (glyph == AT_GLYPH_PLUS)
                return (gx >= 6 && gx < 26 && gy >= 14 && gy < 18) || (gy >= 6 && gy < 26 && gx >= 14 && gx < 18) ? color : 0u;
            if (glyph == AT_GLYPH_MINUS)
                return gx >= 6 && gx < 26 && gy >= 14 && gy < 18 ? color : 0u;
            if (glyph > 9)
                return 0u;
            // Digit d: a frame with d + 1 rungs from the top.
            const bool side = gx >= 8 && gx < 24 && gy >= 4 && gy < 28 && (gx < 10 || gx >= 22);
            const bool rung = gx >= 8 && gx < 24 && gy >= 4 && gy < 4 + 2 * 2 * (glyph + 1) && (gy - 4) % 4 < 2;
            return side || rung ? color : 0u;
        });
    }
}

TEST_F(AgentTextOnDevice, TagsABubbleAndRisingNumbersOverBoxAgents) {
    StoreNumberArt();
    // The bubble's art: a dark panel with a light rim.
    StoreArt(144538, 64, 64, [] (unsigned x, unsigned y) { return x < 2 || y < 2 || x >= 62 || y >= 62 ? 0xffc0c0a0u : 0xff283040u; });
    // The heal's skill icon: a yellow square with a dark cross.
    uint32_t skill = 0;
    for (uint32_t id = 1; id < SKILLS && !skill; ++id)
        if (ConstSkillGetData(id).Id() == id && ConstSkillGetData(id).IconFile())
            skill = id;
    ASSERT_NE(skill, 0u);
    StoreArt(ConstSkillGetData(skill).IconFile(), 64, 64, [] (unsigned x, unsigned y) { return (x > 28 && x < 36) || (y > 28 && y < 36) ? 0xff403000u : 0xffe0c040u; });
    FrameId view = 0;
    GmFlatMap * map = nullptr;
    In([&] {
        UseStrings(m_dir.Path(L"strings.dat"), { { 1, L"" }, { 3, L"No name" }, { 8, L"%str1%" } });
        map = new GmFlatMap;
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        PrefSetFlag(AT_PREF_TAGS_OPAQUE, 1);
        // Me (a low box the camera looks past), and three agents in front
        // of me: two side by side close together (their tags would
        // overlap), one further off to the right.
        const float me[3] = { 0, 0, 0 }, a[3] = { 500, 150, 0 }, b[3] = { 500, 185, 0 }, c[3] = { 800, -260, 0 };
        GmTestAgentSet(ME, me, 20);
        GmTestAgentSet(2, a, 100);
        GmTestAgentSet(3, b, 100);
        GmTestAgentSet(4, c, 100);
        GmTestSetFocusAgent(ME);
        GmTestAgentSetBoxes(true);
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        ASSERT_NE(view, 0u);
        // Only the view's scene and its floaters show.
        for (FrameId child = FrameGetRelative(UiGetRootFrame(), FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(UiGetRootFrame(), FRAME_REL_NEXT_CHILD, child))
            if (child != UiGetGameFrame())
                FrameShow(child, 0);
        for (FrameId child = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(view, FRAME_REL_NEXT_CHILD, child))
            FrameShow(child, 0);
    });
    ASSERT_NE(view, 0u);
    // The camera settles behind me.
    for (unsigned i = 0; i < 30; ++i)
        Frame(0.1f);
    In([&] {
        float eye[3], target[3];
        GmTestGetAvCamera(eye, target);
        EXPECT_LT(eye[0], 0.0f) << "the camera stands behind the focus agent";
        EXPECT_GT(target[0], eye[0]);
        const std::wstring names[] = { TextEncodeFormat(8, 7, L"Gwen", 0), TextEncodeFormat(8, 7, L"Rurik", 0), TextEncodeFormat(8, 7, L"Far Guard", 0) };
        const uint32_t colors[] = { 0xff80ff80u, 0xffffffffu, 0xffff8080u };
        for (unsigned agent = 2; agent <= 4; ++agent) {
            AvMsgTag tag{ agent, 0, 0, names[agent - 2].c_str(), -6, colors[agent - 2], 0, 0, nullptr, 0, 0 };
            FrameBroadcast(UI_MSG_AGENT_TAG_SHOW, &tag, nullptr);
        }
        const std::wstring hail = TextEncodeFormat(8, 7, L"Well met, traveller!", 0);
        AtMonologCreate speech{ 4, hail.c_str(), 5000, 0 };
        FrameBroadcast(UI_MSG_AGENT_MONOLOG, &speech, nullptr);
        AvMsgFloatValue damage{};
        damage.agent = 2;
        damage.amount = -123;
        FrameBroadcast(UI_MSG_AGENT_FLOAT_VALUE, &damage, nullptr);
        AvMsgFloatValue heal{};
        heal.agent = 3;
        heal.amount = 45;
        heal.skill = skill;
        heal.style = 1;
        FrameBroadcast(UI_MSG_AGENT_FLOAT_VALUE, &heal, nullptr);
        SettleText();
    });
    std::vector<uint32_t> pixels;
    for (unsigned i = 0; i < 8; ++i) {
        In([] { SettleText(); });
        pixels = Frame(0.05f);
    }
    In([&] {
        // Both near tags show, the one pushed above the other.
        const FrameId a = FrameGetChild(view, AT_CHILD_NAME + 2), b = FrameGetChild(view, AT_CHILD_NAME + 3);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(FrameIsShown(a));
        EXPECT_TRUE(FrameIsShown(b));
        MathVec2 pa{}, sa{}, pb{}, sb{};
        FrameGetRects(a, &pa, &sa, nullptr, nullptr);
        FrameGetRects(b, &pb, &sb, nullptr, nullptr);
        const bool apart = pa.y >= pb.y + sb.y - 0.5f || pb.y >= pa.y + sa.y - 0.5f || pa.x >= pb.x + sb.x || pb.x >= pa.x + sa.x;
        EXPECT_TRUE(apart) << pa.x << "," << pa.y << " " << sa.x << "x" << sa.y << " / " << pb.x << "," << pb.y << " " << sb.x << "x" << sb.y;
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, AT_CHILD_MONOLOG + 4)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, AT_CHILD_FLOAT + 2)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, AT_CHILD_FLOAT + 3)));
    });
    CheckGolden("agent_text", pixels);
    In([&] {
        UiGameSetState(UI_GAME_STATE_LOADING);
        GmTestAgentSetBoxes(false);
        GmTestAgentClear();
        PrefSetFlag(AT_PREF_TAGS_OPAQUE, 0);
        delete map;
    });
}

} // namespace
