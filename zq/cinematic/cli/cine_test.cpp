#include "engine/frame/frame.h"
#include "engine/sound/snd.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/test/avmapdouble.h"
#include "zq/agentview/test/avmodels.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/cinematic/cli/cineextern.h"
#include "zq/download/download.h"

#include "zq/comm/gameservertest.h"

#include "engine/agent/test/agmsgtest.h"
#include "zq/net/cli/gc.h"

#include "engine/map/map.h"
#include "engine/services/postproc/postproc.h"
#include "engine/text/textshowtest.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/testmutate.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Every call of the neighbours, spelled out.
std::vector<std::string> s_calls;
std::vector<uint32_t> s_posts; // interface message ids
std::vector<std::wstring> s_texts; // UI_MSG_CINE_TEXT texts
std::vector<uint32_t> s_startedArgs;

using texttest::Coded;
using texttest::Show;
std::map<uint32_t, FSndCallback> s_soundCallbacks;
std::map<uint32_t, uint32_t> s_soundUsers;
std::map<uint32_t, int32_t> s_keyValues;
unsigned s_soundsOpen;
// The game camera: eye, field of view and look-at point.
CineVec s_eye = { 10, 0, 0 }, s_look = { 0, 0, 0 };
float s_fov = 1.0f;
// The agent view's models are real records of files in a test archive.
testing::Environment * const s_models = testing::AddGlobalTestEnvironment(new avtest::ModelEnvironment);
// Agents 5 and 6 of another definition: the cinematic client leaves them
// to the agent view, which shows them as characters.
void OtherFactory (AgentId, uint32_t, const void *, AgentNotifyFunc *, void ** owner, float *, uint32_t *) {
    static int s_record;
    *owner = &s_record;
}
constexpr unsigned OTHER_DEF = 1;

void Call (const std::string & text) {
    s_calls.push_back(text);
}
std::string N (double value) {
    char text[32];
    snprintf(text, sizeof(text), "%g", value);
    return text;
}

// A sound is open while any handle of it is (the agent view keeps a
// duplicate of a sound it moves a character's lips with).
struct TestSound : HandleObject {
    ~TestSound() override { --s_soundsOpen; }
};

HSound NewSound () {
    ++s_soundsOpen;
    return HandleCreateAs<HSound>(new TestSound, "HSound", SND_HANDLE_KEY);
}
std::string Path (const wchar_t path[]) {
    unsigned stream = 0;
    return N(ExtractArchiveFileId(path, &stream));
}

} // namespace

// The map core, post-processing and the other neighbours record their
// calls: the real ones need a loaded map or a device to show them.
void MapCinematicBegin () {
    Call("map enter");
}
void MapCinematicEnd () {
    Call("map leave");
}
uint32_t MapGetMissionId () {
    return 42;
}
float MapGetTerrainAltitude (const MathVec2 & point, float) {
    return point.x + point.y + 0.5f;
}
void MapSetTerrainOption (uint32_t value) {
    Call("terrain " + N(value));
}
void EnvFade (uint32_t tag, uint32_t target, float seconds) {
    Call("envfade " + N(tag) + " " + N(target) + " " + N(seconds));
}
void PostProcBlendBloom (float amount) {
    Call("bloom " + N(amount));
}
void PostProcBlendContrast (float strength, float contrast) {
    Call("contrast " + N(strength) + " " + N(contrast));
}
void PostProcBlendTint (float amount, const uint8_t rgb[3], float saturation) {
    Call("tint " + N(amount) + (rgb ? " " + N(rgb[0]) + "," + N(rgb[1]) + "," + N(rgb[2]) : std::string(" none")) + " " + N(saturation));
}
void PostProcFadeIn (float seconds) {
    Call("ppfadein " + N(seconds));
}
void PostProcFadeOut (float seconds) {
    Call("ppfadeout " + N(seconds));
}
void DownloadSetCinematicMode (unsigned flag) {
    Call("download " + N(flag));
}
void FrameBroadcast (uint32_t msgId, void * msg, void *) {
    if (msgId == UI_MSG_CAMERA_QUERY) {
        auto * q = static_cast<UiMsgCameraQuery *>(msg);
        *q->eye = s_eye;
        *q->fov = s_fov;
        *q->lookAt = s_look;
        return;
    }
    s_posts.push_back(msgId);
    switch (msgId) {
        case UI_MSG_CINE_TEXT: {
            auto * m = static_cast<UiMsgCineText *>(msg);
            s_texts.push_back(Show(m->text) + L"/" + std::to_wstring(m->ms));
            break;
        }
        case UI_MSG_CINE_DIALOG: {
            auto * m = static_cast<UiMsgCineDialog *>(msg);
            s_texts.push_back(m->speaker + std::wstring(L":") + m->line + L"/" + std::to_wstring(m->ms));
            break;
        }
        case UI_MSG_CINE_STARTED:
            s_startedArgs.push_back((uint32_t) reinterpret_cast<uintptr_t>(msg));
            break;
        case UI_MSG_CINE_FADE: {
            auto * m = static_cast<UiMsgCineFade *>(msg);
            char text[64];
            snprintf(text, sizeof(text), "fade %g %08x %u", m->seconds, m->color, m->mode);
            Call(text);
            break;
        }
        case UI_MSG_CINE_OVERLAY_FADE_IN:
            Call("overlay " + N(*static_cast<float *>(msg)));
            break;
        case UI_MSG_CAMERA_EFFECT_A: {
            auto * f = static_cast<float *>(msg);
            Call("effect a " + N(f[0]) + " " + N(f[1]));
            break;
        }
        case UI_MSG_CAMERA_EFFECT_B: {
            auto * f = static_cast<float *>(msg);
            Call("effect b " + N(f[0]) + " " + N(f[1]) + " " + N(f[2]));
            break;
        }
        default:
            break;
    }
}
extern "C" MsgConn * __wrap__Z13GcGetGameConnv () {
    return gstest::GameServerTest::GameConn();
}
extern "C" HSound __wrap__Z7SndPlayPKwj (const wchar_t filename[], uint32_t flags) {
    char text[64];
    snprintf(text, sizeof(text), "play %s 0x%x", Path(filename).c_str(), flags);
    Call(text);
    return NewSound();
}
// The cinematic's sounds carry flag 0x2000; the others (the ambient sounds
// of the agent view's models) are the sound engine's.
constexpr uint32_t CINE_FLAG = 0x2000;
extern "C" HSound __real__Z9SndPlay3dPKwjRK9SndVectorf (const wchar_t filename[], uint32_t flags, const SndVector & p, float distance);
extern "C" void __real__Z7SndStopP8HSound__j (HSound sound, unsigned fadeMs);
extern "C" bool __real__Z12SndIsPlayingP8HSound__ (HSound sound);
bool IsTestSound (HSound sound) {
    return sound && dynamic_cast<TestSound *>(HandleGet(sound, SND_HANDLE_KEY)) != nullptr;
}
extern "C" HSound __wrap__Z9SndPlay3dPKwjRK9SndVectorf (const wchar_t filename[], uint32_t flags, const SndVector & p, float distance) {
    if (!(flags & CINE_FLAG))
        return __real__Z9SndPlay3dPKwjRK9SndVectorf(filename, flags, p, distance);
    char text[96];
    snprintf(text, sizeof(text), "play3d %s 0x%x %g,%g,%g", Path(filename).c_str(), flags, p.x, p.y, p.z);
    Call(text);
    return NewSound();
}
extern "C" void __wrap__Z12SndSetVolumeP8HSound__f (HSound, float volume) {
    Call("volume " + N(volume));
}
extern "C" void __wrap__Z7SndStopP8HSound__j (HSound sound, unsigned fadeMs) {
    if (!IsTestSound(sound))
        return __real__Z7SndStopP8HSound__j(sound, fadeMs);
    Call("sndstop " + N(fadeMs));
}
extern "C" float __wrap__Z16SndGetTypeVolumej (unsigned type) {
    return 0.1f * (float)(type + 1);
}
extern "C" void __wrap__Z16SndSetTypeVolumejf (unsigned type, float volume) {
    Call("typevolume " + N(type) + " " + N(volume));
}
extern "C" void __wrap__Z11SndFadeTypejfj (unsigned type, float scale, unsigned ms) {
    Call("typefade " + N(type) + " " + N(scale) + " " + N(ms));
}
extern "C" void __wrap__Z19SndRegisterCallbackPFvjEjj (FSndCallback fn, uint32_t key, uint32_t user) {
    s_soundCallbacks[key] = fn;
    s_soundUsers[key] = user;
}
extern "C" void __wrap__Z21SndUnregisterCallbackj (uint32_t key) {
    s_soundCallbacks.erase(key);
}
// A test's sound plays until stopped, at half its level.
extern "C" bool __wrap__Z12SndIsPlayingP8HSound__ (HSound sound) {
    return IsTestSound(sound) || __real__Z12SndIsPlayingP8HSound__(sound);
}
extern "C" float __wrap__Z11SndGetLevelP8HSound__ (HSound) {
    return 0.5f;
}
extern "C" void __wrap__Z14SndSetKeyValueji (uint32_t key, int32_t value) {
    s_keyValues[key] = value;
}

namespace {

using Strings = std::vector<std::string>;
constexpr float PI = 3.14159265f;

// Scripts written over the statement table: a statement's values in the
// order of its parameters after the id and the option (the track and the
// time in ms first, for all but 8 and 9).
struct V {
    uint32_t n = 0;
    const wchar_t * s = nullptr;
    V(uint32_t value)
        : n(value) {}
    V(int value)
        : n((uint32_t)value) {}
    V(const wchar_t * text)
        : s(text) {}
};
struct Writer {
    std::vector<uint8_t> bytes;
    bool header;
    explicit Writer(bool withHeader = false)
        : header(withHeader) { bytes.push_back(withHeader ? 1 : 0); }
    void Put (uint32_t value, unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            bytes.push_back((uint8_t)(value >> (8 * i)));
    }
    Writer & St (unsigned id, std::initializer_list<V> values) {
        const CineStatementDef * def = CineCommandGetStatement(id);
        EXPECT_NE(def, nullptr) << id;
        auto v = values.begin();
        for (const CineParam & p : def->params) {
            if (p.target == CINE_TARGET_END)
                break;
            if (p.target == 0) {
                Put(id, 1);
                continue;
            }
            if (p.target == 23) {
                if (header)
                    Put(0x5a, 1);
                continue;
            }
            EXPECT_NE(v, values.end()) << id;
            switch (p.type) {
                case CINE_VALUE_BYTE:
                    Put(v->n, 1);
                    break;
                case CINE_VALUE_UINT16:
                    Put(v->n, 2);
                    break;
                case CINE_VALUE_STRING:
                    for (const wchar_t * c = v->s; *c; ++c)
                        Put(*c, 2);
                    Put(0, 2);
                    break;
                default:
                    Put(v->n, 4);
                    break;
            }
            ++v;
        }
        EXPECT_EQ(v, values.end()) << id;
        return *this;
    }
    Writer & Raw (std::initializer_list<uint8_t> raw) {
        bytes.insert(bytes.end(), raw);
        return *this;
    }
};

float Rad (float degrees) {
    return degrees * PI / 180;
}

class Cine : public gstest::GameServerTest {
protected:
    void SetUp () override {
        s_calls.clear();
        s_posts.clear();
        s_texts.clear();
        s_startedArgs.clear();
        s_keyValues.clear();
        s_eye = { 10, 0, 0 }, s_look = { 0, 0, 0 }, s_fov = 1.0f;
        AvInstallCineView();
        GameServerTest::SetUp();
        AgentMsgLink();
        In([] {
            AgentTestSetWorld();
            AgentRegisterDef(OTHER_DEF, OtherFactory);
        });
        // The ground's altitude is x + 3, and the views stand 1 below it:
        // agent 5 at (1, 2, 3) of height 2, agent 6 at (4, 5, 6) of height
        // 100; agents 0 and 99 are gone.
        AvMapDoubleReset({ 0, 0, 20000, 20000 });
        AvMapDoubleSetSlope(1, 0, 3);
        // (z grows downward: the water lies far below them.)
        AvMapDoubleSetWaterLevel(1000);
        ManagerInit();
        PlaceCharacter(5, 1, 2, 2);
        PlaceCharacter(6, 4, 5, 100);
        m_log = LogQueueCreate(0);
    }
    void TearDown () override {
        In([] {
            CineCliStop();
            AgentUpdate(true);
            ManagerShutdown();
        });
        LogQueueDestroy(m_log);
        EXPECT_EQ(s_soundsOpen, 0u) << "every sound is released";
        GameServerTest::TearDown();
    }
    uint32_t ContextFlags () const override { return EVENT_CTX_INTERACTIVE; }
    // The agent in the client world at (x, y) and its character view in
    // the agent view, wearing a model of the height with the scripts'
    // sequences 33 and 8.
    void PlaceCharacter (AgentId agent, float x, float y, float height) {
        ServerWords(AgentTestCreateWords(agent, OTHER_DEF, 0, x, y));
        In([&] {
            IAgentView::CCharData * view = CharViewFind(agent);
            if (!view) {
                view = CharViewCreate(agent, 7, 1, 0);
                ASSERT_NE(view, nullptr);
                avtest::TestModel file;
                file.sequences = { { 8, 1 }, { 33, 1 } };
                file.top = height;
                HModel model = avtest::ModelFileCreate(file);
                view->SetModel(model);
                HandleClose(model);
            }
            view->Update(0);
        });
    }
    static IAgentView::CCharData * View (AgentId agent) {
        return CharViewFind(agent);
    }
    LogQueue * m_log = nullptr;
    std::vector<std::wstring> Logged () {
        std::vector<std::wstring> lines;
        int severity;
        while (const wchar_t * line = LogQueueNext(m_log, &severity))
            lines.push_back(line);
        return lines;
    }
    bool LoggedLine (const std::wstring & text) {
        for (const std::wstring & line : Logged())
            if (line.find(text) != std::wstring::npos)
                return true;
        return false;
    }
    Strings Calls () {
        Strings calls = s_calls;
        s_calls.clear();
        return calls;
    }
    // The script arrives in chunks of 1024 bytes and an empty one.
    void Load (const Writer & w) {
        for (size_t at = 0; at < w.bytes.size(); at += CINE_CHUNK_BYTES)
            Chunk(w.bytes.data() + at, (unsigned)std::min<size_t>(CINE_CHUNK_BYTES, w.bytes.size() - at));
        Chunk(nullptr, 0);
    }
    void Chunk (const uint8_t * bytes, unsigned count) {
        struct {
            uint32_t code, count;
            uint8_t bytes[CINE_CHUNK_BYTES];
        } m = { CINE_MSG_SCRIPT_DATA, count, {} };
        if (count)
            std::memcpy(m.bytes, bytes, count);
        Server(m);
    }
    void Character (uint32_t token, uint32_t agent, const wchar_t name[]) {
        struct {
            uint32_t code, token, agent;
            wchar_t name[CINE_NAME_CHARS];
        } m = { CINE_MSG_CHARACTER, token, agent, {} };
        wcscpy(m.name, name);
        Server(m);
    }
    void Msg (uint32_t code, uint32_t a = 0, uint32_t b = 0) {
        std::vector<uint32_t> record = { code, a, b };
        record.resize(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, code) / 4);
        ServerWords(record);
    }
    const CineScript * Script () {
        const CineScript * script = nullptr;
        In([&] { script = CineCliContext()->script; });
        return script;
    }
    struct Frame {
        CineVec eye, lookAt;
        float fov;
        uint32_t flags;
        bool playing;
    };
    Frame Update (float elapsed) {
        Frame f = {};
        In([&] { f.playing = CineCliUpdateCamera(elapsed, &f.eye, &f.lookAt, &f.fov, &f.flags); });
        return f;
    }
};

TEST(CineStatements, TableEntries) {
    EXPECT_EQ(CineCommandGetStatement(0), nullptr);
    EXPECT_EQ(CineCommandGetStatement(2), nullptr);
    EXPECT_EQ(CineCommandGetStatement(94), nullptr);
    EXPECT_EQ(CineCommandGetStatement(95), nullptr);
    EXPECT_EQ(CineCommandGetStatement(0xffffffff), nullptr);
    const CineStatementDef * def = CineCommandGetStatement(41);
    ASSERT_NE(def, nullptr);
    const uint32_t expected[][2] = { { 0, 0 }, { 23, 0 }, { 1, 0 }, { 2, 2 }, { 16, 2 }, { 17, 3 }, { 18, 3 }, { 24, 0 } };
    for (unsigned i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(def->params[i].target, expected[i][0]) << i;
        if (expected[i][0] != CINE_TARGET_END) {
            EXPECT_EQ(def->params[i].type, expected[i][1]) << i;
        }
    }
    const CineStatementDef * point = CineCommandGetStatement(9);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->params[1].target, 19u);
    EXPECT_EQ(point->params[4].target, CINE_TARGET_END);
}

TEST_F(Cine, TheServersCinematicAgentIsTheScriptsUntilRemoved) {
    ServerWords(AgentTestCreateWords(40, ZQ_AGENTDEF_CINEMATIC, 0));
    In([] { EXPECT_EQ(CineCliContext()->agentId, 40u); });
    // Another agent's removal leaves it.
    ServerWords(AgentTestCreateWords(41, ZQ_AGENTDEF_CINEMATIC, 0, 2000));
    In([] { EXPECT_EQ(CineCliContext()->agentId, 41u); });
    ServerWords(AgentTestRemoveWords(40));
    In([] { EXPECT_EQ(CineCliContext()->agentId, 41u); });
    ServerWords(AgentTestRemoveWords(41));
    In([] { EXPECT_EQ(CineCliContext()->agentId, 0u); });
}

TEST_F(Cine, ParsingWithAndWithoutTheHeaderFlag) {
    for (bool header : { false, true }) {
        SCOPED_TRACE(header);
        Writer w(header);
        w.St(9, { 3, 10, 20 })
            .St(8, { 4, 1, 2, 0x80000000u })
            .St(23, { 2, 1500, 300, (uint32_t)-90, (uint32_t)-45, 1 })
            .St(34, { 2, 2000, L"Hi", 4 })
            .St(54, { 3, 0, 7 })
            .St(25, { 2, 0, 10, 0 });
        Load(w);
        const CineScript * s = Script();
        ASSERT_NE(s, nullptr);
        In([&] {
            ASSERT_EQ(s->statements.size(), 4u);
            const CineStatement & pos = s->statements[0];
            EXPECT_EQ(pos.kind, 23u);
            EXPECT_EQ(pos.option, header ? 0x5au : 0u);
            EXPECT_EQ(pos.track, 2u);
            EXPECT_FLOAT_EQ(pos.time, 1.5f);
            EXPECT_FLOAT_EQ(std::bit_cast<float>(pos.a), 300.0f);
            EXPECT_NEAR(std::bit_cast<float>(pos.b), Rad(-90), 1e-5);
            EXPECT_NEAR(std::bit_cast<float>(pos.c), Rad(-45), 1e-5);
            EXPECT_EQ(pos.d, 1u);
            EXPECT_STREQ(s->strings.data() + s->statements[1].a, L"Hi");
            EXPECT_EQ(s->statements[1].b, 4u);
            // Named points: statement 9 takes z from the terrain.
            EXPECT_FLOAT_EQ(s->points.at(3).z, 30.5f);
            EXPECT_FLOAT_EQ(s->points.at(3).x, 10.0f);
            // The point's words are unsigned: the top bit is no sign.
            EXPECT_FLOAT_EQ(s->points.at(4).z, 2147483648.0f);
            // Track 2 has two runs: the last one counts.
            ASSERT_EQ(s->tracks.size(), 4u);
            EXPECT_EQ(s->tracks[2].first, 3u);
            EXPECT_EQ(s->tracks[2].count, 1u);
            EXPECT_EQ(s->tracks[3].first, 2u);
            EXPECT_EQ(s->tracks[0].count + s->tracks[1].count, 0u);
        });
        EXPECT_FALSE(LoggedLine(L"Invalid cinematic script received"));
        In([] { CineCliStop(); });
    }
}

TEST_F(Cine, BadBytesKeepWhatWasParsed) {
    const struct {
        const char * name;
        Writer script;
        size_t statements;
    } cases[] = {
        { "no header byte", Writer().Raw({}), 0 },
        { "truncated time", Writer().St(54, { 1, 0, 5 }).Raw({ 54, 1, 0, 0 }), 1 },
        { "truncated string", Writer().St(54, { 1, 0, 5 }).Raw({ 34, 1, 0, 0, 0, 0, 'A', 0 }), 1 },
        { "unknown statement 2", Writer().St(54, { 1, 0, 5 }).Raw({ 2, 1, 0, 0, 0, 0 }).St(54, { 1, 0, 5 }), 1 },
        { "statement 95", Writer().St(54, { 1, 0, 5 }).Raw({ 95 }), 1 },
        { "statement 255", Writer().Raw({ 255 }), 0 },
    };
    for (const auto & c : cases) {
        Writer w = c.script;
        if (std::string(c.name) == "no header byte")
            w.bytes.clear();
        Logged();
        Load(w);
        ASSERT_NE(Script(), nullptr) << c.name;
        In([&] { EXPECT_EQ(Script()->statements.size(), c.statements) << c.name; });
        EXPECT_TRUE(LoggedLine(L"Invalid cinematic script received")) << c.name;
        // The script still plays and ends.
        Msg(CINE_MSG_BEGIN);
        Msg(CINE_MSG_START_TRACK, 1);
        Msg(CINE_MSG_END_REQUESTED);
        EXPECT_EQ(Update(10).flags & 1, 1u) << c.name;
        EXPECT_EQ(Script(), nullptr) << c.name;
    }
}

TEST_F(Cine, ChunksMakeOneScript) {
    // 205 statements of 10 bytes, one of 7 and the header: 2058 bytes.
    Writer w;
    for (unsigned i = 0; i < 205; ++i)
        w.St(54, { 1, i, 5 });
    w.St(32, { 1, 0, 0 });
    ASSERT_EQ(w.bytes.size(), 2058u);
    Chunk(w.bytes.data(), 1024);
    Chunk(w.bytes.data() + 1024, 1024);
    Chunk(w.bytes.data() + 2048, 10);
    In([] { EXPECT_EQ(CineCliContext()->pending.size(), 2058u); });
    EXPECT_EQ(Script(), nullptr);
    Chunk(nullptr, 0);
    ASSERT_NE(Script(), nullptr);
    In([] {
        EXPECT_EQ(CineCliContext()->script->statements.size(), 206u);
        EXPECT_TRUE(CineCliContext()->pending.empty());
    });
    EXPECT_FALSE(LoggedLine(L"Invalid"));
}

TEST_F(Cine, BeginningAndEndingAScript) {
    Load(Writer().St(1, { 1, 100, 0 }));
    EXPECT_TRUE(Calls().empty()) << "made, not begun";
    Msg(CINE_MSG_SKIP_COUNT, 2, 5);
    EXPECT_TRUE(s_posts.empty()) << "no skip count before the beginning";
    Msg(CINE_MSG_BEGIN);
    EXPECT_EQ(Calls(), (Strings{ "typefade 0 1 0", "typefade 1 1 0", "typefade 2 1 0", "typefade 3 1 0", "typefade 4 1 0", "map enter", "download 1" }));
    In([] { EXPECT_TRUE(AvIsCinematic()); });
    EXPECT_EQ(s_startedArgs, (std::vector<uint32_t>{ 1 }));
    Msg(CINE_MSG_SKIP_COUNT, 2, 5);
    EXPECT_EQ(s_posts.back(), UI_MSG_CINE_SKIP_COUNT);
    In([] { CineCliRequestSkip(); });
    EXPECT_EQ(ReceivedCodes(), (std::vector<uint32_t>{ CINE_MSG_SKIP }));

    // 0x103 while it runs: logged, the old one ends, an empty one begins.
    s_posts.clear();
    Msg(CINE_MSG_BEGIN_EMPTY, 1);
    EXPECT_TRUE(LoggedLine(L"Cinematic already running (map #42)"));
    EXPECT_EQ(s_posts, (std::vector<uint32_t>{ UI_MSG_CINE_ENDED, UI_MSG_CINE_STARTED, UI_MSG_CINE_SHOW_SKIP }));
    EXPECT_EQ(s_startedArgs, (std::vector<uint32_t>{ 1, 0 }));
    const Strings calls = Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "map leave");
    // The agent view left the old one's mode and entered the new one's.
    In([] { EXPECT_TRUE(AvIsCinematic()); });
    EXPECT_NE(std::find(calls.begin(), calls.end(), "download 0"), calls.end());
    ASSERT_NE(Script(), nullptr);

    // Stopped by the mission client: no end message.
    s_posts.clear();
    In([] { CineCliStop(); });
    EXPECT_EQ(Script(), nullptr);
    EXPECT_TRUE(s_posts.empty());
    In([] { CineCliRequestSkip(); });
    EXPECT_TRUE(ReceivedCodes().empty()) << "no skip without a script";
    EXPECT_FALSE(Update(1).playing);
}

TEST_F(Cine, AScriptThatNeverBeganLeavesNoModeBehind) {
    Load(Writer().St(1, { 1, 100, 0 }));
    Calls();
    s_posts.clear();
    // A new script's first chunk ends the one waiting for its beginning.
    Load(Writer().St(1, { 1, 100, 0 }));
    EXPECT_EQ(s_posts, (std::vector<uint32_t>{ UI_MSG_CINE_ENDED }));
    for (const std::string & call : Calls())
        EXPECT_TRUE(call.find("leave") == std::string::npos && call != "download 0") << call;
    EXPECT_NE(Script(), nullptr);
}

TEST_F(Cine, MessagesWithoutAScriptAreIgnored) {
    for (uint32_t code : { CINE_MSG_START_TRACK, CINE_MSG_BEGIN, CINE_MSG_END_REQUESTED, CINE_MSG_FINISH, CINE_MSG_SKIP_COUNT }) {
        Logged();
        Msg(code, 1, 1);
        EXPECT_TRUE(s_posts.empty()) << std::hex << code;
        EXPECT_TRUE(Calls().empty()) << std::hex << code;
        EXPECT_EQ(Script(), nullptr);
    }
    Character(1, 5, L"Nobody");
    EXPECT_EQ(Script(), nullptr);
    EXPECT_TRUE(LoggedLine(L"without a script"));
    In([] { EXPECT_FALSE(MsgConnIsEnded(GameConn())); });
}

TEST_F(Cine, CameraKeys) {
    Writer w;
    // Track 2: position keys at 0, 1 and 2 s; yaw 170 -> -170 degrees
    // interpolated (mode 1), then a mode-0 key that jumps.
    w.St(23, { 2, 0, 100, 170, 0, 1 })
        .St(23, { 2, 1000, 200, (uint32_t)-170, 0, 1 })
        .St(23, { 2, 2000, 50, 0, 0, 0 })
        .St(25, { 2, 0, 10, 0 }) // 10 degrees: out of range
        .St(25, { 2, 0, 60, 0 })
        .St(30, { 2, 0, 7, 0 })
        .St(30, { 2, 1000, 8, 1 })
        .St(9, { 7, 0, 0 })
        .St(9, { 8, 10, 20 });
    Load(w);
    Msg(CINE_MSG_BEGIN);
    Msg(CINE_MSG_START_TRACK, 2);
    // At the start: the track's first keys hold.
    Frame f = Update(0);
    EXPECT_NEAR(f.eye.x, 100 * std::cos(Rad(170)), 1e-3);
    EXPECT_NEAR(f.fov, 60 * PI / 180, 1e-5) << "the later key of the same time is current";
    // Half way: yaw 180 (the short way), distance 150; look-at half way
    // from point 7 (0, 0, 0.5) to point 8 (10, 20, 30.5); it moves.
    f = Update(0.5f);
    EXPECT_NEAR(f.eye.x - f.lookAt.x, -150, 1e-2);
    EXPECT_NEAR(f.eye.y - f.lookAt.y, 0, 1e-2);
    EXPECT_NEAR(f.lookAt.x, 5, 1e-4);
    EXPECT_NEAR(f.lookAt.y, 10, 1e-4);
    EXPECT_NEAR(f.lookAt.z, 15.5, 1e-4);
    EXPECT_EQ(f.flags, 2u);
    // Between 1 and 2 s the camera holds (the next key has mode 0)...
    f = Update(0.9f);
    EXPECT_NEAR(f.eye.x - f.lookAt.x, 200 * std::cos(Rad(-170)), 1e-2);
    EXPECT_EQ(f.flags, 0u);
    // ...and jumps at 2 s.
    f = Update(0.61f);
    EXPECT_NEAR(f.eye.x - f.lookAt.x, 50, 1e-3);
    EXPECT_NEAR(f.lookAt.x, 10, 1e-4);
}

TEST_F(Cine, LookAtResolution) {
    Writer w;
    // Kind 33 holds on character 1 (agent 5 at (1, 2, 3), height 2) and
    // follows it; at 1 s kind 31 on point 7 less the height of token 2's
    // agent (6, height 100); at 2 s kind 29 on a token never named.
    w.St(33, { 2, 0, 1 }).St(31, { 2, 1000, 7, 0, 2 }).St(29, { 2, 2000, 9, 0 }).St(9, { 7, 10, 20 });
    Load(w);
    Msg(CINE_MSG_BEGIN);
    Character(1, 5, L"Hero");
    Character(2, 6, L"Other");
    Msg(CINE_MSG_START_TRACK, 2);
    Frame f = Update(0);
    EXPECT_NEAR(f.lookAt.x, 1, 1e-4);
    EXPECT_NEAR(f.lookAt.z, 3 - 0.75 * 2, 1e-4);
    ServerWords(AgentTestRemoveWords(5));
    PlaceCharacter(5, 4, 4, 2);
    f = Update(0.5f);
    EXPECT_NEAR(f.lookAt.x, 4, 1e-4) << "a held moving key follows its character";
    f = Update(0.5f);
    EXPECT_NEAR(f.lookAt.x, 10, 1e-4);
    EXPECT_NEAR(f.lookAt.z, 30.5 - 100, 1e-3);
    Logged();
    f = Update(1);
    EXPECT_NEAR(f.lookAt.x, 10, 1e-4) << "an unresolved key keeps the point";
    EXPECT_TRUE(LoggedLine(L"Character token 9 unavailable for resolution"));
}

TEST_F(Cine, FieldOfViewClampsAndStartKeys) {
    Writer w;
    w.St(25, { 2, 0, 10, 0 }).St(26, { 2, 1000, 1 }).St(24, { 2, 2000, 1 }).St(32, { 2, 2000, 0 });
    Load(w);
    s_eye = { 0, 10, 0 }; // yaw 90
    s_look = { 1, 2, 3 };
    Msg(CINE_MSG_BEGIN);
    Msg(CINE_MSG_START_TRACK, 2);
    Frame f = Update(0);
    EXPECT_FLOAT_EQ(f.fov, CINE_DEFAULT_FOV) << "10 degrees plays as the default";
    f = Update(2);
    EXPECT_FLOAT_EQ(f.fov, CINE_DEFAULT_FOV) << "the start field of view";
    // The start camera again: the captured eye about the start look-at.
    EXPECT_NEAR(f.eye.x, 0, 1e-3);
    EXPECT_NEAR(f.eye.y, 10, 1e-3);
    EXPECT_NEAR(f.lookAt.z, 3, 1e-4);
    // Track 1 captures the camera again and starts the clock at 0.
    s_eye = { 5, 0, 0 };
    s_look = { 0, 0, 0 };
    Msg(CINE_MSG_START_TRACK, 1);
    In([] {
        EXPECT_EQ(CineCliContext()->script->clock, 0.0f);
        EXPECT_NE(CineCliContext()->script->flags & CINE_SCRIPT_CAPTURED, 0u);
    });
    // A track past the count is ignored.
    Msg(CINE_MSG_START_TRACK, 9);
}

TEST_F(Cine, CommandsAndRepeat) {
    Writer w;
    w.St(10, { 2, 0, 1500 })
        .St(12, { 2, 0, 250, 3 })
        .St(12, { 2, 0, 250, 12 })
        .St(13, { 2, 0, 1, 50, 300 })
        .St(13, { 2, 0, 4, 50, 300 }) // no category 4
        .St(13, { 2, 0, 1, 101, 300 }) // above 100
        .St(20, { 2, 0, 3, 4, 500 })
        .St(21, { 2, 0, 50, 2000 })
        .St(27, { 2, 0, 1 })
        .St(50, { 2, 0, 1, 33 })
        .St(52, { 2, 0, 1, 33, 0 })
        .St(57, { 2, 0, 1, 8, 50 })
        .St(54, { 2, 0, 9 }) // no such token
        .St(34, { 2, 0, L"Line", 3 })
        .St(40, { 2, 0, 1, Coded(L"Hello").c_str() })
        .St(76, { 2, 0, L"Who", L"What", 1234 })
        .St(86, { 2, 0, 50, 20, 5 })
        .St(86, { 2, 0, 50, 20, 10 })
        .St(89, { 2, 0, 6 })
        .St(1, { 2, 5000, 0 });
    Load(w);
    Msg(CINE_MSG_BEGIN);
    Character(1, 6, Coded(L"Hero").c_str());
    Calls();
    Msg(CINE_MSG_START_TRACK, 2);
    Update(0);
    EXPECT_EQ(Calls(), (Strings{ "overlay 1.5", "fade 0.25 23288cff 4", "fade 0.25 ff000000 7", "typefade 1 0.5 300", "envfade 3 4 0.5", "effect a 16 2", "tint 0.5 255,85,0 0.2", "tint 0.5 none 0.2", "terrain 6" }));
    EXPECT_EQ(s_texts, (std::vector<std::wstring>{ L"Line/3000", L"754(1(Hero)|1(Hello))/10000", L"Who:What/1234" }));
    // The script's sequence plays on its character; the weight of a
    // deformer never started is refused.
    In([] {
        EXPECT_EQ(View(6)->GetActionAnimation(), CHAR_ANIM_SCRIPTED);
        EXPECT_EQ(View(6)->GetActionSequence(), 33u);
        EXPECT_TRUE(View(6)->GetDeformers().empty());
    });
    const std::vector<std::wstring> lines = Logged();
    auto logged = [&lines] (const std::wstring & text) { return std::any_of(lines.begin(), lines.end(), [&] (const std::wstring & l) { return l.find(text) != std::wstring::npos; }); };
    EXPECT_TRUE(logged(L"CharacterAnimateOffset will choose a random animation if offset is 0!"));
    EXPECT_TRUE(logged(L"Character 6: deformer 0x8 is not layered"));
    In([] {
        EXPECT_FLOAT_EQ(CineCliContext()->script->heightOffset, 20);
        EXPECT_NE(CineCliContext()->script->flags & CINE_SCRIPT_VOLUMES_CHANGED, 0u);
    });
    // The waiting command 1 keeps an ended script alive.
    Msg(CINE_MSG_END_REQUESTED);
    EXPECT_EQ(Update(1).flags & 1, 0u);
    s_posts.clear();
    const Frame f = Update(4);
    EXPECT_EQ(f.flags & 1, 1u);
    EXPECT_EQ(s_posts, (std::vector<uint32_t>{ UI_MSG_CINE_ENDED }));
    // The changed volumes are restored.
    const Strings calls = Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "typevolume 1 0.2"), calls.end());
}

TEST_F(Cine, RepeatSchedulesTheTrackAgain) {
    Writer w;
    w.St(89, { 2, 100, 1 }).St(90, { 2, 200, 2 }).St(28, { 2, 0 });
    Load(w);
    Msg(CINE_MSG_BEGIN);
    Calls();
    Msg(CINE_MSG_START_TRACK, 2);
    std::vector<std::pair<float, std::string>> seen;
    for (unsigned step = 0; step < 20; ++step) {
        Update(0.05f);
        for (const std::string & c : Calls())
            seen.push_back({ 0.05f * (float)(step + 1), c });
    }
    // The terrain command at 0.1 s, then at 0.2 + 0.1 and 0.4 + 0.1: the
    // repeat's count runs 2, 1, 0.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0].first, 0.1, 1e-3);
    EXPECT_NEAR(seen[1].first, 0.3, 1e-3);
    EXPECT_NEAR(seen[2].first, 0.5, 1e-3);
}

// Repeats whose statements have time 0 are due again at once: each advance
// runs such a track once, and no advance runs more than its bound of
// commands, however the repeats multiply.
TEST_F(Cine, ZeroTimeRepeatsRunOncePerAdvance) {
    const struct {
        const char * name;
        Writer script;
        unsigned terrainPerAdvance; // 0: not counted
    } cases[] = {
        { "one repeat", Writer().St(89, { 2, 0, 7 }).St(90, { 2, 0, 255 }), 1 },
        // A 30-byte script: each repeat schedules all five again.
        { "five repeats", Writer().St(90, { 2, 0, 255 }).St(90, { 2, 0, 255 }).St(90, { 2, 0, 255 }).St(90, { 2, 0, 255 }).St(90, { 2, 0, 255 }), 0 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.script);
        ASSERT_NE(Script(), nullptr);
        Msg(CINE_MSG_BEGIN);
        Calls();
        Msg(CINE_MSG_START_TRACK, 2);
        unsigned most = 0;
        for (unsigned step = 0; step < 20; ++step) {
            Update(0.01f);
            In([&] { most = std::max(most, CineCliContext()->script->advanceCommands); });
            if (c.terrainPerAdvance) {
                const Strings calls = Calls();
                EXPECT_EQ((unsigned)std::count(calls.begin(), calls.end(), "terrain 7"), c.terrainPerAdvance) << step;
            }
        }
        EXPECT_LE(most, CINE_ADVANCE_COMMANDS_MAX);
        EXPECT_GT(most, 0u);
        In([] { CineCliStop(); });
    }
}

// A repeat visits only its track's repeated statements: a track of many
// other statements (commands far in the future) costs its repeats
// nothing, and an advance visits at most its bounds.
TEST_F(Cine, RepeatsVisitOnlyTheRepeatedStatements) {
    Writer script;
    for (unsigned i = 0; i < 5; ++i)
        script.St(90, { 2, 0, 255 });
    for (unsigned i = 0; i < 12000; ++i)
        script.St(82, { 2, 1000, 1 });
    Load(script);
    ASSERT_NE(Script(), nullptr);
    Msg(CINE_MSG_BEGIN);
    Calls();
    Msg(CINE_MSG_START_TRACK, 2);
    unsigned mostCommands = 0, mostVisited = 0;
    for (unsigned step = 0; step < 10; ++step) {
        Update(0.01f);
        In([&] {
            mostCommands = std::max(mostCommands, CineCliContext()->script->advanceCommands);
            mostVisited = std::max(mostVisited, CineCliContext()->script->advanceRepeated);
        });
    }
    EXPECT_GT(mostCommands, 100u);
    EXPECT_LE(mostCommands, CINE_ADVANCE_COMMANDS_MAX);
    EXPECT_LE(mostVisited, 5 * mostCommands);
    In([] { CineCliStop(); });
}

// Commands a little apart that have all come due are run in one advance
// up to its bound; the rest run in the next ones.
TEST_F(Cine, DueCommandsPastTheBoundWaitForTheNextAdvance) {
    Writer w;
    w.St(89, { 2, 0, 7 }).St(90, { 2, 1, 255 });
    Writer script;
    for (unsigned i = 0; i < 20; ++i)
        script.bytes.insert(script.bytes.end(), w.bytes.begin() + 1, w.bytes.end());
    Logged();
    Load(script);
    ASSERT_NE(Script(), nullptr);
    Msg(CINE_MSG_BEGIN);
    Calls();
    Msg(CINE_MSG_START_TRACK, 2);
    Update(10);
    unsigned ran = 0;
    In([&] { ran = CineCliContext()->script->advanceCommands; });
    EXPECT_EQ(ran, CINE_ADVANCE_COMMANDS_MAX);
    EXPECT_TRUE(LoggedLine(L"commands run in one advance; the rest wait"));
    Update(0);
    In([&] { ran = CineCliContext()->script->advanceCommands; });
    EXPECT_GT(ran, 0u);
    In([] { CineCliStop(); });
}

// Statements 28 of 6 bytes each after the header.
Writer Statements (unsigned count, uint32_t track = 1) {
    Writer one;
    one.St(28, { track, 0 });
    Writer w;
    for (unsigned i = 0; i < count; ++i)
        w.bytes.insert(w.bytes.end(), one.bytes.begin() + 1, one.bytes.end());
    return w;
}

// Scripts a server should never send: each is bounded, logged, and the
// connection stays up; a good script loads after it.
TEST_F(Cine, CorruptScriptsStayBounded) {
    const struct {
        const char * name;
        Writer script;
        bool plays;
        unsigned starts; // of track 2
        const wchar_t * logged;
    } cases[] = {
        // Each repeat schedules both again: without a bound their number
        // doubles every 10 ms.
        { "two repeats in a track", Writer().St(90, { 2, 10, 20 }).St(90, { 2, 10, 20 }), true, 1, L"repeat of track 2 refused" },
        // Chunks past the bound: the script is refused when the last one
        // comes, and the chunks after the bound are not kept.
        { "a script past its bound", Statements(CINE_SCRIPT_MAX_BYTES / 6 + 1), false, 0, L"script refused: more than" },
        // Each start of a track of 1000 statements adds 1000 commands.
        { "a track started again and again", Statements(1000, 2), true, 70, L"start of track 2 refused" },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        Logged();
        Load(c.script);
        ASSERT_EQ(Script() != nullptr, c.plays);
        if (c.plays) {
            Msg(CINE_MSG_BEGIN);
            size_t most = 0;
            const auto measure = [&] {
                In([&] {
                    const CineScript * script = CineCliContext()->script;
                    most = std::max(most, script->commands.size() + script->positionKeys.size() + script->fovKeys.size() + script->lookAtKeys.size());
                });
            };
            for (unsigned i = 0; i < c.starts; ++i)
                Msg(CINE_MSG_START_TRACK, 2);
            measure();
            // A backlog past the bound of one advance drains over the next.
            bool drained = false;
            for (unsigned step = 0; step < 400 && !drained; ++step) {
                Update(0.01f);
                measure();
                In([&] { drained = step >= 40 && CineCliContext()->script->commands.empty(); });
            }
            EXPECT_LE(most, CINE_EVENTS_MAX);
            In([] { EXPECT_TRUE(CineCliContext()->script->commands.empty()); });
        }
        EXPECT_TRUE(LoggedLine(c.logged));
        In([] { EXPECT_FALSE(MsgConnIsEnded(GameConn())); });
        Load(Writer().St(54, { 1, 0, 5 }));
        ASSERT_NE(Script(), nullptr);
        In([] { EXPECT_EQ(CineCliContext()->script->statements.size(), 1u); });
        In([] { CineCliStop(); });
    }
}

// A speaker's name comes from the server and a line from the script: either
// that is not coded text (a plain name, an empty string, control words) is
// refused with a log line, and the script goes on.
TEST_F(Cine, DialogTextsThatAreNotCodedAreRefused) {
    const std::wstring hello = Coded(L"Hello");
    const std::wstring broken = { (wchar_t)261, (wchar_t)5 };
    Writer w;
    w.St(40, { 2, 0, 1, hello.c_str() }) // plain name
        .St(40, { 2, 0, 2, hello.c_str() }) // empty name
        .St(40, { 2, 0, 3, L"" }) // empty line
        .St(41, { 2, 0, 3, broken.c_str(), L"Plain" })
        .St(40, { 2, 0, 3, hello.c_str() })
        .St(1, { 2, 5000, 0 });
    Load(w);
    Msg(CINE_MSG_BEGIN);
    Character(1, 5, L"Hero");
    Character(2, 5, L"");
    Character(3, 6, Coded(L"Other").c_str());
    Logged();
    Msg(CINE_MSG_START_TRACK, 2);
    Update(0);
    EXPECT_EQ(s_texts, (std::vector<std::wstring>{ L"754(1(Other)|1(Hello))/10000" }));
    std::wstring logged;
    for (const std::wstring & line : Logged())
        logged += line + L"\n";
    for (const wchar_t * line : { L"Cinematic: dialog of token 1 refused, its name is not coded text",
             L"Cinematic: dialog of token 2 refused, its name is not coded text",
             L"Cinematic: dialog line of token 3 refused, it is not coded text" })
        EXPECT_NE(logged.find(line), std::wstring::npos) << logged;
    In([] { EXPECT_TRUE(CineCliContext()->script->pendingSubtitle.empty()); });
    In([] { EXPECT_FALSE(MsgConnIsEnded(GameConn())); });
}

TEST_F(Cine, SoundsOfIdsThatNameNoFileAreNotPlayed) {
    Writer w;
    w.St(14, { 2, 0, 0xFFFFFFFF, 100 })
        .St(19, { 2, 0, 1, 0xFE010001, 100 }) // attached to a character
        .St(14, { 2, 0, 1000, 100 })
        .St(1, { 2, 5000, 0 });
    Load(w);
    Msg(CINE_MSG_BEGIN);
    Character(1, 5, L"Hero");
    Calls();
    Logged();
    Msg(CINE_MSG_START_TRACK, 2);
    Update(0);
    EXPECT_EQ(Calls(), (Strings{ "play 1000 0x2001" }));
    EXPECT_TRUE(LoggedLine(L"Cinematic: sound file id 0xffffffff is no file id"));
    In([] { EXPECT_TRUE(CineCliContext()->script->attachedAgents.empty()); });
}

// Token numbers are the server's: the end of a script sets back the agents
// it scaled, whatever their tokens.
TEST_F(Cine, TheEndSetsBackTheScaledAgents) {
    Writer w;
    w.St(37, { 2, 0, 7, 150, 3 })
        .St(37, { 2, 0, 7, 120, 0 })
        .St(37, { 2, 0, 9, 100, 0 }) // no such token
        .St(1, { 2, 5000, 0 });
    Load(w);
    Msg(CINE_MSG_BEGIN);
    Character(1, 5, L"Hero");
    Character(7, 6, L"Other");
    Calls();
    Msg(CINE_MSG_START_TRACK, 2);
    Update(0);
    In([] {
        EXPECT_FLOAT_EQ(View(6)->GetScale(), 1.2f);
        EXPECT_FLOAT_EQ(View(5)->GetScale(), 1);
        CineCliStop();
        EXPECT_FLOAT_EQ(View(6)->GetScale(), 1);
        EXPECT_FLOAT_EQ(View(5)->GetScale(), 1);
    });
}

TEST_F(Cine, CharactersPastTheBoundAreRefused) {
    Load(Writer().St(1, { 2, 5000, 0 }));
    Msg(CINE_MSG_BEGIN);
    for (unsigned i = 0; i < CINE_TOKENS_MAX + 10; ++i)
        Character(i % 4, 5, L"The same hero, named again and again");
    In([] {
        const CineScript * script = CineCliContext()->script;
        EXPECT_EQ(script->tokensReceived, CINE_TOKENS_MAX);
        EXPECT_LE(script->strings.size(), CINE_TOKENS_MAX * CINE_NAME_CHARS + 64u);
    });
    EXPECT_TRUE(LoggedLine(L"Cinematic: character 0 refused, the script names 1024 already"));
    In([] { EXPECT_FALSE(MsgConnIsEnded(GameConn())); });
}

// Seeded mutations of scripts of every kind of statement, played through
// the player's calls: no input reaches a check, asks for a large block or
// makes one advance run more than its bound of commands.
TEST_F(Cine, SeededMutationsOfScriptsStayBounded) {
    Writer camera;
    camera.St(9, { 3, 5, 6 })
        .St(23, { 2, 0, 100, 90, 0, 0 })
        .St(24, { 2, 500, 3 })
        .St(25, { 2, 0, 10, 0 })
        .St(29, { 2, 100, 1, 8 })
        .St(30, { 2, 200, 3, 0 })
        .St(1, { 2, 1000, 0 });
    Writer commands;
    commands.St(10, { 2, 0, 1500 })
        .St(13, { 2, 0, 1, 50, 300 })
        .St(34, { 2, 0, L"Line", 3 })
        .St(40, { 2, 0, 1, L"Hello" })
        .St(76, { 2, 0, L"Who", L"What", 1234 })
        .St(89, { 3, 0, 6 })
        .St(90, { 3, 0, 3 })
        .St(90, { 3, 10, 200 });
    Writer headed(true);
    headed.St(28, { 1, 0 }).St(90, { 1, 0, 9 });
    std::vector<TestBytes> corpus;
    for (const Writer * w : { &camera, &commands, &headed })
        corpus.push_back(w->bytes);
    unsigned played = 0, mostCommands = 0, largest = 0;
    TestMutations(77, corpus, TestMutationCount(1000), [&] (const TestBytes & input) {
        if (input.empty())
            return;
        In([&] {
            MemResetLargestRequest();
            CineScript * script = CineScriptCreate(input.data(), (unsigned)input.size());
            CineScriptBegin(script);
            for (uint32_t track = 0; track < 4; ++track)
                CineScriptStartTrack(script, track);
            for (unsigned step = 0; step < 8; ++step) {
                CineScriptAdvance(script, step < 4 ? 0.0f : 0.3f);
                mostCommands = std::max(mostCommands, script->advanceCommands);
                ASSERT_LE(script->advanceCommands, CINE_ADVANCE_COMMANDS_MAX);
            }
            CineScriptDestroy(script);
            largest = std::max(largest, MemGetLargestRequest());
            ASSERT_LT(MemGetLargestRequest(), 64u << 20) << input.size() << " bytes";
        });
        ++played;
    });
    // How far the inputs reached, for whoever tunes the mutations.
    printf("%u scripts played; at most %u commands in one advance, %u bytes in one block\n", played, mostCommands, largest);
}

TEST_F(Cine, SoundsHooksAndDestruction) {
    Writer w;
    w.St(14, { 2, 0, 1000, 100 })
        .St(16, { 2, 0, 0, 50 }) // file 0 plays nothing
        .St(15, { 2, 0, 1, 1001, 40 })
        .St(15, { 2, 0, 9, 1002, 100 }) // unknown token: a 2D sound
        .St(17, { 2, 0, 7, 1003, 100 })
        .St(19, { 2, 0, 1, 1004, 100 })
        .St(19, { 2, 0, 9, 1005, 100 }) // not placed: 2D, not attached
        .St(41, { 2, 0, 1, Coded(L"Now").c_str(), Coded(L"Later").c_str() })
        .St(9, { 7, 1, 1 });
    Load(w);
    EXPECT_EQ(s_keyValues[CINE_SOUND_KEY_VALUE], 1);
    ASSERT_EQ(s_soundCallbacks.count(CINE_SOUND_CALLBACK_KEY), 1u);
    Msg(CINE_MSG_BEGIN);
    Character(1, 5, Coded(L"Hero").c_str());
    Character(2, 6, Coded(L"Other").c_str());
    Calls();
    Msg(CINE_MSG_START_TRACK, 2);
    Update(0);
    EXPECT_EQ(Calls(), (Strings{ "play 1000 0x2001", "play3d 1001 0x2001 1,2,3", "volume 0.4", "play 1002 0x2001", "play3d 1003 0x2001 1,1,2.5", "play3d 1004 0x12004 1,2,3", "play 1005 0x2004" }));
    // The attached sound moves its character's lips.
    In([] { EXPECT_TRUE(View(5)->GetLipSyncSound()); });
    EXPECT_EQ(s_texts, (std::vector<std::wstring>{ L"754(1(Hero)|1(Now))/10000" }));
    // The sound script's callback posts the pending subtitle.
    In([] { s_soundCallbacks[CINE_SOUND_CALLBACK_KEY](s_soundUsers[CINE_SOUND_CALLBACK_KEY]); });
    EXPECT_EQ(s_texts.back(), L"754(1(Hero)|1(Later))/10000");
    EXPECT_EQ(s_soundsOpen, 6u);
    In([] { CineCliStop(); });
    EXPECT_EQ(s_soundsOpen, 0u);
    EXPECT_EQ(s_keyValues[CINE_SOUND_KEY_VALUE], 0);
    EXPECT_EQ(s_soundCallbacks.count(CINE_SOUND_CALLBACK_KEY), 0u);
    // Nothing was scaled, so no scale is set back.
    In([] {
        EXPECT_FALSE(AvIsCinematic());
        EXPECT_FALSE(View(5)->GetLipSyncSound());
    });
    // The lip sync stops its sound at once.
    EXPECT_EQ(Calls(), (Strings{ "map leave", "sndstop 0", "sndstop 500", "sndstop 500", "sndstop 500", "sndstop 500", "sndstop 500", "sndstop 500", "ppfadeout 0", "typefade 0 1 250", "typefade 1 1 250", "typefade 2 1 250", "typefade 3 1 250", "typefade 4 1 250", "download 0" }));
}

TEST_F(Cine, TheCinematicAgent) {
    ServerWords(AgentTestCreateWords(33, ZQ_AGENTDEF_CINEMATIC, 0));
    In([] { EXPECT_EQ(CineCliContext()->agentId, 33u); });
    ServerWords(AgentTestRemoveWords(33));
    In([] { EXPECT_EQ(CineCliContext()->agentId, 0u); });
    ServerWords(AgentTestCreateWords(33, ZQ_AGENTDEF_CINEMATIC, 0));
    In([] { CineCliStop(); });
    In([] { EXPECT_EQ(CineCliContext()->agentId, 0u); });
}

TEST_F(Cine, FinishRestoresTheStartCamera) {
    Writer w;
    w.St(23, { 2, 0, 100, 90, 0, 0 }).St(1, { 2, 1000, 0 });
    Load(w);
    Msg(CINE_MSG_BEGIN);
    Msg(CINE_MSG_START_TRACK, 2);
    Frame f = Update(0);
    EXPECT_NEAR(f.eye.y, 100, 1e-3);
    Msg(CINE_MSG_FINISH);
    s_posts.clear();
    f = Update(0);
    EXPECT_NEAR(f.eye.x, 10, 1e-3);
    EXPECT_EQ(f.flags & 1, 1u) << "the commands were dropped: it ends";
    EXPECT_EQ(s_posts, (std::vector<uint32_t>{ UI_MSG_CINE_ENDED }));
}

} // namespace

// Every server message of the channels this program registers, with random
// fields and damaged bytes: refused or handled, never a failed check.
TEST_F(Cine, RandomServerMessagesNeverReachACheck) {
    ServerMutations(95, TestMutationCount(2000));
}


namespace {

// A statement's string is bounded: one at the bound loads, one past it is
// a damaged statement. Two repeats that multiply a dialog line up to the
// commands' bound then read at most the bound of text per command.
TEST_F(Cine, StringsPastTheirBoundAreRefused) {
    const std::wstring most = Coded(std::wstring(CINE_STRING_CHARS_MAX - 8, L'x').c_str());
    ASSERT_LE(most.size(), CINE_STRING_CHARS_MAX);
    const std::wstring longer(CINE_STRING_CHARS_MAX + 1, L'y');
    Logged();
    Load(Writer().St(90, { 2, 10, 20 }).St(90, { 2, 10, 20 }).St(40, { 2, 0, 1, most.c_str() }));
    ASSERT_NE(Script(), nullptr);
    In([] { EXPECT_EQ(CineCliContext()->script->statements.size(), 3u); });
    EXPECT_FALSE(LoggedLine(L"characters; the statement is refused"));
    Msg(CINE_MSG_BEGIN);
    Character(1, 5, L"Hero");
    Msg(CINE_MSG_START_TRACK, 2);
    for (unsigned step = 0; step < 20; ++step)
        Update(0.01f);
    In([] { EXPECT_LE(CineCliContext()->script->advanceCommands, CINE_ADVANCE_COMMANDS_MAX); });
    In([] { CineCliStop(); });

    Load(Writer().St(34, { 2, 0, L"Before", 3 }).St(34, { 2, 0, longer.c_str(), 3 }));
    EXPECT_TRUE(LoggedLine(L"characters; the statement is refused"));
    if (Script())
        In([] { EXPECT_EQ(CineCliContext()->script->statements.size(), 1u); });
    In([] { CineCliStop(); });
}

} // namespace
