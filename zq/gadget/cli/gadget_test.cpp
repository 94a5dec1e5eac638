#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avgadget.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avmodels.h"
#include "zq/composite/composite.h"
#include "zq/gadget/cli/gadgetcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"

#include "zq/comm/gameservertest.h"

#include "engine/agent/test/agmsgtest.h"

#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

// The agent view's models are real records of files in a test archive.
testing::Environment * const s_models = testing::AddGlobalTestEnvironment(new avtest::ModelEnvironment);

// Every call of the neighbours, spelled out.
std::vector<std::string> s_calls;
// An agent of another module's definition, for the gadget client to leave alone.
void OtherFactory (AgentId, uint32_t, const void *, AgentNotifyFunc *, void ** owner, float *, uint32_t *) {
    static int s_record;
    *owner = &s_record;
}
std::vector<std::pair<uint32_t, std::wstring>> s_broadcasts; // {value, text or "(null)"}
std::vector<uint32_t> s_broadcastIds;
FMapPropTextureProc s_textureProc;

void Call (const std::string & text) {
    s_calls.push_back(text);
}
std::string N (uint32_t value) {
    return std::to_string(value);
}

const TeamColorInfo s_colors[8] = {
    {},
    { { 0x3f800000, 0x40000000, 0, 0x3f800000, 0x3f800000 } },
    { { 2 } },
    { { 3 } },
    { { 4 } },
    { { 5 } },
    { { 6 } },
    { { 7 } },
};

} // namespace

// The cape's blit and the texture adjustment are seen through wraps (by
// their mangled names): the graphics core and the composites are linked
// with the agent view.
extern "C" void __wrap__Z20CompositeBlitTextureP12HGrTexture__jPKjj (HGrTexture, unsigned zero, const uint32_t * guild, unsigned colorId) {
    Call("cape " + N(zero) + " " + N(guild[0]) + " " + N(colorId));
}
void MapPropAnimate (unsigned propId, uint32_t sequenceId, unsigned mode) {
    char text[64];
    snprintf(text, sizeof(text), "animate %u 0x%08x %u", propId, sequenceId, mode);
    Call(text);
}
void MapPropSetColor (unsigned propId, const TeamColorInfo & color) {
    Call("color " + N(propId) + " " + N((unsigned)(&color - s_colors)));
}
void MapPropResetColor (unsigned propId, unsigned channel) {
    Call("reset color " + N(propId) + " " + N(channel));
}
void MapPropSetObstacle (unsigned propId, unsigned obstacle, bool enabled) {
    Call("obstacle " + N(propId) + " " + N(obstacle) + " " + N(enabled));
}
void MapPropSetState (unsigned propId, unsigned state) {
    Call("state " + N(propId) + " " + N(state));
}
void MapPropSetTextureProc (unsigned propId, uint32_t on, FMapPropTextureProc proc) {
    s_textureProc = proc;
    Call("texture proc " + N(propId) + " " + N(on) + (proc ? " proc" : " none"));
}
// Teams 1..3 are the map's; team t belongs to party 10 t, whose colour is
// t and whose guild is known for team 2 only (the agent view's double of
// the mission client's teams, set for each test).
bool MissionCliValidateTeam (uint32_t teamKey) {
    return teamKey >= 1 && teamKey <= 3;
}
const TeamColorInfo & ConstColorGetTeamColorInfo (unsigned colorId) {
    return s_colors[colorId < 1 ? 1 : colorId > 7 ? 7
                                                  : colorId];
}
void CharCliOnGadgetNotice (uint32_t value8, const wchar_t text[], uint32_t value32, uint32_t value16) {
    Call("notice " + N(value8) + " " + N((unsigned)std::wcslen(text)) + " " + N(value32) + " " + N(value16));
}
void FrameBroadcast (uint32_t msgId, void * msg, void *) {
    // The character client and the agent view linked with the gadget client
    // post their own messages: only the gadget client's are recorded.
    if (msgId != UI_MSG_GADGET_TEXT && msgId != UI_MSG_GADGET_LONG_TEXT)
        return;
    auto * m = static_cast<UiMsgGadgetText *>(msg);
    s_broadcastIds.push_back(msgId);
    s_broadcasts.push_back({ m->value, m->text ? m->text : L"(null)" });
}
extern "C" void __wrap__Z20GrTextureAdjustColorP12HGrTexture__fffff (HGrTexture, float brightness, float contrast, float hue, float saturation, float value) {
    char text[96];
    snprintf(text, sizeof(text), "adjust %g %g %g %g %g", brightness, contrast, hue, saturation, value);
    Call(text);
}

namespace {

using Strings = std::vector<std::string>;

struct MsgSetType {
    uint32_t code, index, fileId, flags, scale;
    wchar_t name[GADGET_NAME_CHARS];
};
struct MsgValueText {
    uint32_t code, value;
    wchar_t text[GADGET_TEXT_CHARS];
};
struct MsgText {
    uint32_t code;
    wchar_t text[GADGET_TEXT_CHARS];
};
struct MsgCharNotice {
    uint32_t code, value8;
    wchar_t text[GADGET_TEXT_CHARS];
    uint32_t value32, value16;
};
struct MsgName {
    uint32_t code, agentId;
    wchar_t name[GADGET_NAME_CHARS];
};

class Gadget : public gstest::GameServerTest {
protected:
    uint32_t ContextFlags () const override { return EVENT_CTX_INTERACTIVE; }
    void SetUp () override {
        s_calls.clear();
        s_broadcasts.clear();
        s_broadcastIds.clear();
        avtest::MissionDoubleReset();
        static const uint32_t s_guild[7] = { 555 };
        for (unsigned t = 1; t <= 3; ++t)
            avtest::MissionDoubleSetTeam(t, 10 * t, t, t == 2 ? s_guild : nullptr);
        AvInstallGadgetView();
        GameServerTest::SetUp();
        ManagerInit();
        AgentMsgLink();
        In([] {
            AgentTestSetWorld();
            AgentRegisterDef(1, OtherFactory);
        });
    }
    void TearDown () override {
        In([] { AgentUpdate(true); });
        ManagerShutdown();
        GameServerTest::TearDown();
    }
    void SetType (uint32_t index, uint32_t fileId, uint32_t flags, uint32_t scale, const wchar_t name[]) {
        MsgSetType m = { GADGET_MSG_SET_TYPE, index, fileId, flags, scale, {} };
        wcscpy(m.name, name);
        Server(m);
    }
    // The server makes a gadget agent of the type (its def value).
    void MakeAgent (unsigned agentId, uint32_t typeIndex, unsigned def = ZQ_AGENTDEF_GADGET) { ServerWords(AgentTestCreateWords(agentId, def, typeIndex, 1000 + 100.0f * (agentId % 100), 1000)); }
    const GadgetAgent * Record (unsigned agentId) {
        unsigned def = 0;
        void * record = nullptr;
        In([&] { EXPECT_TRUE(AgentGetDef(agentId, &def, &record)); });
        return static_cast<const GadgetAgent *>(record);
    }
    Strings Calls () {
        Strings calls = s_calls;
        s_calls.clear();
        return calls;
    }
};

// A name as the server sends it: a coded text, the literal in string 8.
std::wstring Coded (const wchar_t name[]) {
    return TextEncodeFormat(8, 7, name, 0);
}

TEST_F(Gadget, TypesNamesAndTheAgentsOfMarkedTypes) {
    const std::wstring lever = Coded(L"Lever"), own = Coded(L"Own"), marked = Coded(L"Marked");
    SetType(2, 1234, 0x6, 150, lever.c_str());
    SetType(2, 1235, 0x4, 100, L""); // an empty name keeps the name
    SetType(2, 1235, 0x4, 100, L"Plain"); // so does one that is no coded text
    In([&] {
        ASSERT_EQ(GadgetCliContext()->types.size(), 3u);
        const GadgetType & t = GadgetCliGetType(2);
        EXPECT_EQ(t.fileId, 1235u);
        EXPECT_EQ(t.flags, 0x4u);
        EXPECT_EQ(t.name, lever);
        EXPECT_EQ(GadgetCliGetType(0).fileId, 0u); // never written: zero
    });
    // Marking replaces the whole flags word with 1.
    SetType(5, 9, 0x6, 100, L"Door");
    Server(std::array<uint32_t, 2>{ GADGET_MSG_MARK_TYPE, 5 });
    In([] { EXPECT_EQ(GadgetCliGetType(5).flags, 1u); });

    MakeAgent(100, 2);
    MakeAgent(101, 5);
    // The agent view shows the agent of the described type; the marked
    // type's has no view.
    ASSERT_NE(GadgetViewFind(100), nullptr);
    EXPECT_EQ(GadgetViewFind(100)->GetGadget(), 2u);
    EXPECT_EQ(GadgetViewFind(101), nullptr);
    In([&] {
        EXPECT_EQ(GadgetCliGetName(100), lever);
        GadgetCliAgentSetName(100, own.c_str());
        GadgetCliAgentSetName(100, L"");
        EXPECT_EQ(GadgetCliGetName(100), own);
    });
    MsgName name = { GADGET_MSG_AGENT_NAME, 101, {} };
    wcscpy(name.name, marked.c_str());
    Server(name);
    In([&] { EXPECT_EQ(GadgetCliGetName(101), marked); });
    // A name that is no coded text (the tag over the gadget and the
    // dialogue's title would stop decoding it) is refused: the name stays.
    for (const wchar_t * plain : { L"Ode Vane", L"<c=#ff0000>x</c>" }) {
        wcscpy(name.name, plain);
        Server(name);
        In([&] { EXPECT_EQ(GadgetCliGetName(101), marked) << plain; });
    }

    // The view follows the agent's state: activated by a state with bit 0
    // and shut by one without and by a reset, disabled by bit 0x20.
    const struct {
        std::vector<uint32_t> record;
        bool activated;
        bool disabled;
    } steps[] = {
        { { GADGET_MSG_AGENT_RESET, 100 }, false, false },
        { { GADGET_MSG_AGENT_VALUE, 100, 0x1ff }, false, false },
        { { GADGET_MSG_AGENT_TEAM, 100, 3 }, false, false },
        { { GADGET_MSG_AGENT_STATE, 100, 0x21 }, true, true },
        { { GADGET_MSG_AGENT_STATE, 100, 0x21 }, true, true },
        { { GADGET_MSG_AGENT_STATE, 100, 0x0 }, false, false },
        { { GADGET_MSG_AGENT_STATE, 100, 0x3 }, true, false },
        { { GADGET_MSG_AGENT_RESET, 100 }, false, false },
    };
    const IAgentView::AvGadget * view = GadgetViewFind(100);
    for (const auto & step : steps) {
        SCOPED_TRACE(&step - steps);
        std::vector<uint32_t> record = step.record;
        record.resize(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, record[0]) / 4);
        ServerWords(record);
        EXPECT_EQ(view->TestFlags(GADGET_FLAG_ACTIVATED), step.activated);
        EXPECT_EQ(view->TestFlags(GADGET_FLAG_DISABLED), step.disabled);
    }
    // The marked agent ignores the view calls but keeps its state, and a
    // change of bit 0x20 still reaches the view (which it has not).
    {
        CLogCapture log;
        Server(std::array<uint32_t, 2>{ GADGET_MSG_AGENT_RESET, 101 });
        Server(std::array<uint32_t, 3>{ GADGET_MSG_AGENT_VALUE, 101, 0x1ff });
        Server(std::array<uint32_t, 3>{ GADGET_MSG_AGENT_STATE, 101, 0x21 });
        Server(std::array<uint32_t, 3>{ GADGET_MSG_AGENT_STATE, 101, 0x3 });
        EXPECT_TRUE(log.Contains("AvGadgetSetDisabled: agent 101 has no gadget view"));
        EXPECT_FALSE(log.Contains("AvGadgetActivate: agent 101"));
        EXPECT_FALSE(log.Contains("AvGadgetSetValue: agent 101"));
    }
    EXPECT_EQ(Record(100)->stateFlags, 2u) << "the reset clears bit 0";
    EXPECT_EQ(Record(101)->stateFlags, 3u);
    {
        CLogCapture log;
        ServerWords(AgentTestRemoveWords(101));
        EXPECT_FALSE(log.Contains("AvDestroyGadget")) << "a marked agent has no view to destroy";
    }
    ServerWords(AgentTestRemoveWords(100));
    EXPECT_EQ(GadgetViewFind(100), nullptr);
    // Definition 3 makes agents the gadget client hears nothing of.
    MakeAgent(102, 2, ZQ_AGENTDEF_3);
    EXPECT_EQ(GadgetViewFind(102), nullptr);
    ServerWords(AgentTestRemoveWords(102));
}

TEST_F(Gadget, PropMessages) {
    Server(std::array<uint32_t, 4>{ GADGET_MSG_PROP_ANIMATE, 7, 1, 0 });
    Server(std::array<uint32_t, 4>{ GADGET_MSG_PROP_ANIMATE, 7, 25, 1 });
    Server(std::array<uint32_t, 4>{ GADGET_MSG_PROP_ANIMATE, 7, 10, 2 });
    Server(std::array<uint32_t, 4>{ GADGET_MSG_PROP_ANIMATE, 0x1ffff, 0, 3 }); // 16-bit prop id
    Server(std::array<uint32_t, 3>{ GADGET_MSG_PROP_COLOR, 8, 4 });
    Server(std::array<uint32_t, 3>{ GADGET_MSG_PROP_COLOR, 8, 0 });
    Server(std::array<uint32_t, 3>{ GADGET_MSG_PROP_COLOR, 8, 200 }); // clamps to 7
    Server(std::array<uint32_t, 4>{ GADGET_MSG_PROP_STATES, 9, 0xff, 0 });
    Server(std::array<uint32_t, 4>{ GADGET_MSG_PROP_STATES, 9, 0x4, 0x5 });
    Server(std::array<uint32_t, 4>{ GADGET_MSG_PROP_STATES, 9, 0x80000000, 0x80000000 });
    EXPECT_EQ(Calls(), (Strings{ "animate 7 0x35e6ae29 0", "animate 7 0x4312f307 3", "animate 7 0xf76334bd 4", "animate 65535 0x00000000 7", //
                           "color 8 4", "reset color 8 1", "reset color 8 2", "color 8 7", //
                           "obstacle 9 0 1", "state 9 1", "obstacle 9 2 0", "state 9 2", "obstacle 9 31 0", "state 9 2" }));

    Server(std::array<uint32_t, 3>{ GADGET_MSG_PROP_TEAM_TEXTURE, 3, 1 });
    EXPECT_EQ(Calls(), (Strings{ "texture proc 3 1 proc" }));
    ASSERT_EQ(s_textureProc, GadgetTeamTextureProc);
    In([] {
        GadgetTeamTextureProc({}, 2, 1); // team 2 has a guild: its cape
        GadgetTeamTextureProc({}, 2, 0);
        GadgetTeamTextureProc({}, 1, 1); // team 1 has none: its colours
    });
    EXPECT_EQ(Calls(), (Strings{ "cape 0 555 2", "adjust 2.8026e-45 0 0 0 0", "adjust 1 2 0 1 1" }));
    Server(std::array<uint32_t, 3>{ GADGET_MSG_PROP_TEAM_TEXTURE, 3, 0 });
    EXPECT_EQ(Calls(), (Strings{ "texture proc 3 0 none" }));
}

TEST_F(Gadget, TextsAndLongTexts) {
    MsgValueText text = { GADGET_MSG_TEXT, 4, {} };
    wcscpy(text.text, L"hello");
    Server(text);
    // Without a piece: a null text.
    Server(std::array<uint32_t, 2>{ GADGET_MSG_LONG_TEXT, 5 });
    MsgText piece = { GADGET_MSG_TEXT_PIECE, {} };
    std::wstring whole;
    for (unsigned i = 0; i < 3; ++i) {
        const std::wstring part(121, (wchar_t)(L'a' + i)); // a piece at its limit
        wcscpy(piece.text, part.c_str());
        Server(piece);
        whole += part;
    }
    Server(std::array<uint32_t, 2>{ GADGET_MSG_LONG_TEXT, 6 });
    Server(std::array<uint32_t, 2>{ GADGET_MSG_LONG_TEXT, 7 }); // the text went with the last
    EXPECT_EQ(s_broadcastIds, (std::vector<uint32_t>{ UI_MSG_GADGET_TEXT, UI_MSG_GADGET_LONG_TEXT, UI_MSG_GADGET_LONG_TEXT, UI_MSG_GADGET_LONG_TEXT }));
    EXPECT_EQ(s_broadcasts, (std::vector<std::pair<uint32_t, std::wstring>>{ { 4, L"hello" }, { 5, L"(null)" }, { 6, whole }, { 7, L"(null)" } }));

    MsgCharNotice notice = { GADGET_MSG_CHAR_NOTICE, 0x1fe, {}, 0x12345678, 0x1abcd };
    wcscpy(notice.text, L"abc");
    Server(notice);
    EXPECT_EQ(Calls(), (Strings{ "notice 254 3 305419896 43981" }));
}

// Messages the server should not send: nothing asserts, the connection
// stays up, and nothing changes but what the message may change.
TEST_F(Gadget, CorruptMessages) {
    SetType(1, 1, 0, 100, Coded(L"One").c_str());
    SetType(GADGET_TYPES_MAX - 1, 1, 0, 100, Coded(L"Last").c_str());
    MakeAgent(200, 1);
    s_calls.clear();
    const struct {
        const char * name;
        std::vector<uint32_t> record;
        Strings calls;
    } cases[] = {
        { "type index past the bound", { GADGET_MSG_SET_TYPE, GADGET_TYPES_MAX, 1, 0, 100 }, {} },
        { "huge type index", { GADGET_MSG_SET_TYPE, 0xffffffff, 1, 0, 100 }, {} },
        { "mark past the bound", { GADGET_MSG_MARK_TYPE, 0x40000000 }, {} },
        { "animation 26", { GADGET_MSG_PROP_ANIMATE, 7, 26, 0 }, {} },
        { "animation 255", { GADGET_MSG_PROP_ANIMATE, 7, 255, 0 }, {} },
        { "team token of no team", { GADGET_MSG_AGENT_TEAM, 200, 9 }, {} },
        { "unknown agent", { GADGET_MSG_AGENT_STATE, 999, 0x20 }, {} },
        { "unknown agent's value", { GADGET_MSG_AGENT_VALUE, 999, 1 }, {} },
        { "unknown agent's reset", { GADGET_MSG_AGENT_RESET, 999 }, {} },
    };
    for (const auto & c : cases) {
        std::vector<uint32_t> record = c.record;
        record.resize(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, record[0]) / 4);
        ServerWords(record);
        EXPECT_EQ(Calls(), c.calls) << c.name;
        In([&] { EXPECT_EQ(GadgetCliContext()->types.size(), GADGET_TYPES_MAX) << c.name; });
    }
    In([] {
        GadgetTeamTextureProc({}, 0, 1);
        GadgetTeamTextureProc({}, 4, 0);
    });
    EXPECT_TRUE(Calls().empty());
    // An agent of a type never described lives without a view.
    MakeAgent(201, GADGET_TYPES_MAX + 5);
    Server(std::array<uint32_t, 3>{ GADGET_MSG_AGENT_VALUE, 201, 1 });
    EXPECT_TRUE(Calls().empty());
    In([] { EXPECT_EQ(GadgetCliGetName(201), nullptr); });
    // The agent of a non-gadget definition is left alone.
    MakeAgent(300, 0, 1);
    Server(std::array<uint32_t, 2>{ GADGET_MSG_AGENT_RESET, 300 });
    EXPECT_TRUE(Calls().empty());
    // Pieces without an end: the long text stops growing at its bound.
    MsgText piece = { GADGET_MSG_TEXT_PIECE, {} };
    wcscpy(piece.text, std::wstring(121, L'x').c_str());
    const unsigned fit = GADGET_LONG_TEXT_MAX_CHARS / 121;
    for (unsigned i = 0; i < fit + 3; ++i)
        Server(piece);
    In([] { EXPECT_EQ(GadgetCliContext()->longText.size(), GADGET_LONG_TEXT_MAX_CHARS / 121 * 121 + 1); });
    s_broadcasts.clear();
    Server(std::array<uint32_t, 2>{ GADGET_MSG_LONG_TEXT, 8 });
    ASSERT_EQ(s_broadcasts.size(), 1u);
    EXPECT_EQ(s_broadcasts[0].second.size(), fit * 121);
    EXPECT_EQ(s_broadcasts[0].second.find_first_not_of(L'x'), std::wstring::npos);
    In([this] { EXPECT_FALSE(MsgConnIsEnded(m_client)); });
}

} // namespace

// Every server message of the channels this program registers, with random
// fields and damaged bytes: refused or handled, never a failed check.
TEST_F(Gadget, RandomServerMessagesNeverReachACheck) {
    ServerMutations(93, TestMutationCount(2000));
}
