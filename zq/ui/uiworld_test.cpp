// The road into the world over the loopback servers: Play, the game
// server's map information, manifest and map entry, the map loaded from
// the archive under the loading screen and shown by the game view; travel
// to another map; the ways back to the character selection.
#include "zq/ui/ui.h"
#include "zq/ui/uitestauth.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/agent/agent.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grdev.h"
#include "engine/map/map.h"
#include "engine/map/writer/mapwriter.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charworld.h"
#include "zq/friend/friend.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/main/standin/downloadstandin.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gcauth.h"
#include "zq/net/cli/gclogin.h"
#include "zq/pref/pref.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/loading/uiloading.h"
#include "zq/ui/uidistrict.h"
#include "zq/ui/uiplayed.h"
#include "zq/ui/uipregame.h"
#include "zq/ui/uipvppvm.h"

#include <string>
#include <vector>

namespace {

// The character's agent: the server numbers them from 100 by player.
constexpr AgentId FIRST_AGENT = 101;
// The maps' files.
constexpr FileId MAP_A = 9001;
constexpr FileId MAP_B = 9002;
constexpr FileId MAP_MISSING = 9003;
constexpr FileId MAP_DAMAGED = 9004;

bool HasAgent (AgentId agent) {
    unsigned def = 0;
    void * owner = nullptr;
    return AgentGetDef(agent, &def, &owner);
}

void NoNotes (AgentId, uint32_t, const void *, AgentNotifyFunc * notifyFunc, void ** ownerData, float[3], uint32_t[3]) {
    *notifyFunc = nullptr;
    *ownerData = nullptr;
}

class World : public uitest::AuthInterface {
protected:
    GcSrv * m_game = nullptr;
    CFileTestDir m_dir{ L"uiworld" };
    HArchive m_archive = nullptr;
    uint32_t m_missions[2] = {};

    void SetUp () override {
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        Store(MAP_A);
        Store(MAP_B);
        uitest::AuthInterface::SetUp();
        In([&] {
            MissionCliStartup();
            AgentRegisterDef(1, NoNotes);
            // Two missions that can be travelled to.
            unsigned found = 0;
            for (uint32_t m = 1; m < MISSIONS && found < 2; ++m)
                if (MissionCliGetGameType(m, 0) < GAME_TYPES)
                    m_missions[found++] = m;
            ASSERT_EQ(found, 2u);
        });
        Connect("account player@example.test pw\n"
                "character Aria Windmere|1|10|0|0|0\n");
        m_game = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_game);
        GcSrvSetGameServer(m_srv, m_game);
        Maps(MAP_A);
        In([] { GcLogin(L"player@example.test", L"pw", nullptr, L""); });
        ASSERT_TRUE(Pump([] {
            CharacterInfo info = {};
            GcGetCharacterByName(L"Aria Windmere", &info);
            return info.characterName[0] != 0 && FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_PREGAME) != 0;
        }));
    }
    void TearDown () override {
        In([] { MissionCliShutdown(); });
        uitest::AuthInterface::TearDown();
        if (m_game)
            GcSrvStop(m_game);
        if (m_archive)
            FileTestCloseArchive(m_archive);
    }

    // A flat map of 6144 by 6144 units around the origin, stored.
    static void Store (FileId id) {
        MapParams params;
        MapParamsCreate(&params, { 6144, 6144 });
        const MapBytes file = MapWriteServedMap({ 6144, 6144 }, MapWriterTerrain(params.rect, 0));
        HFile out = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(out);
        EXPECT_TRUE(FileWrite(out, file.data(), (unsigned)file.size()));
        EXPECT_TRUE(FileClose(out));
    }
    // The game server serves the first mission from the start map file,
    // the second from MAP_B.
    void Maps (FileId start) {
        const std::string text = "# start\n" + std::to_string(m_missions[0]) + " " + std::to_string(start) + " 7 5\n" + std::to_string(m_missions[1]) + " " + std::to_string(MAP_B) + "\n";
        EXPECT_EQ(GcSrvSetMaps(m_game, text.c_str()), 2u);
    }

    // The online status the selection's list gives the character.
    static constexpr uint32_t PLAY_STATUS = 2;
    // The online statuses the log-in server was told, in order.
    std::vector<uint32_t> StatusesTold () {
        std::vector<uint32_t> told;
        for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
            GcAuthMsgValue msg = {};
            GcSrvGetMessage(m_srv, i, &msg, sizeof(msg));
            if (msg.code == GC_AUTH_MSG_PLAYER_STATUS)
                told.push_back(msg.value);
        }
        return told;
    }

    // Play, as the character selection tells the Game frame.
    void Play () {
        In([] {
            CharacterInfo info = {};
            GcGetCharacterByName(L"Aria Windmere", &info);
            UiChPlayRecord record = {};
            MemCopy(record.id, info.id, sizeof(record.id));
            StrCopy(record.name, info.characterName, GC_CHARACTER_CHARS);
            record.summaryBytes = info.summaryBytes;
            MemCopy(record.summary, info.summary, info.summaryBytes);
            record.status = PLAY_STATUS;
            const FrameId scene = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_PREGAME);
            ASSERT_TRUE(scene);
            FrameNotifyParent(scene, UI_PREGAME_NOTIFY_PLAY, 0, &record);
        });
    }

    // Play, until the first mission's map shows.
    void EnterFirstMap () {
        Play();
        const uint32_t first = m_missions[0];
        ASSERT_TRUE(Pump([first] { return InMap(first); }));
    }
    // The game server changes the map (0x19b) to the file, placing the
    // player at (x, 0).
    void ChangeMap (FileId file, int32_t x = 0) {
        McMsgMapLoad change = {};
        change.code = MS_MSG_MAP_LOAD;
        change.mapFileId = file;
        change.x = x;
        ASSERT_TRUE(GcSrvSend(m_game, sizeof(change), &change));
    }

    // The display's size: the frames are laid out and drawn from now on.
    void ScreenForDrawing (uint32_t width, uint32_t height) {
        EventSize screen = { width, height };
        In([&] { EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(screen), &screen, true, false); });
    }
    static bool Stored (FileId id) {
        int error = 0;
        HFile file = FileOpenById(id, FILE_OPEN_READ, &error);
        if (!file)
            return false;
        (void)FileClose(file);
        return true;
    }
    static FrameId Child (int32_t child) {
        return FrameGetChild(UiGetGameFrame(), child);
    }
    static bool InMap (uint32_t mission) {
        return MapIsCreated() && MapGetMissionId() == mission && Child(UI_GAME_CHILD_GAME_VIEW) && !UiLoadingIsActive();
    }
    static bool AtSelection () {
        return Child(UI_GAME_CHILD_PREGAME) && Child(UI_GAME_CHILD_WORLD_ERROR);
    }
    // Nothing of the map is left.
    void ExpectNoMap () {
        In([] {
            EXPECT_FALSE(MapIsCreated());
            EXPECT_FALSE(Child(UI_GAME_CHILD_GAME_VIEW));
            EXPECT_FALSE(HasAgent(FIRST_AGENT));
            EXPECT_FALSE(HasAgent(FIRST_AGENT + 1));
        });
    }
    // The codes of the messages the game server received.
    std::vector<uint32_t> Received () {
        std::vector<uint32_t> codes;
        for (unsigned i = 0; i < GcSrvMessages(m_game); ++i) {
            uint32_t code = 0;
            GcSrvGetMessage(m_game, i, &code, sizeof(code));
            codes.push_back(code);
        }
        return codes;
    }
    bool Got (uint32_t code) {
        for (uint32_t c : Received())
            if (c == code)
                return true;
        return false;
    }
};

TEST_F(World, PlayShowsTheMapAndADroppedConnectionReturnsToTheSelection) {
    CLogCapture log;
    Play();
    In([] {
        EXPECT_TRUE(UiLoadingIsActive());
        EXPECT_STREQ(MissionCliGetCharacterName(), L"Aria Windmere");
        EXPECT_EQ(FriendGetStatus(), PLAY_STATUS) << "the friends window's own status";
    });
    const uint32_t mission = m_missions[0];
    ASSERT_TRUE(Pump([mission] { return InMap(mission); }));
    ASSERT_TRUE(Pump([this] { return !StatusesTold().empty(); }));
    EXPECT_EQ(StatusesTold(), std::vector<uint32_t>{ PLAY_STATUS }) << "told the log-in server once";
    // The agent comes in the messages after the map entry, and the guild
    // data of a player without a guild (the guild window shows its
    // invitations).
    ASSERT_TRUE(Pump([] { return HasAgent(FIRST_AGENT); }));
    ASSERT_TRUE(Pump([] { return GuildCliIsDataReady() != 0; }));
    // The agent has the profession the character was made with, and no
    // second one (the skills window's profession list shows it).
    In([] {
        EXPECT_EQ(CharCliAgentGetPrimaryProf(FIRST_AGENT), 1u);
        EXPECT_EQ(CharCliAgentGetSecondaryProf(FIRST_AGENT), 0u);
    });
    In([] { EXPECT_EQ(GuildCliGetPlayerGuildId(), 0u); });
    In([] {
        // The agent worlds took the map's rectangle, and the server's
        // controlled agent stands at its origin.
        unsigned def = 0;
        void * owner = nullptr;
        EXPECT_TRUE(AgentGetDef(FIRST_AGENT, &def, &owner));
        EXPECT_EQ(def, 1u);
        EXPECT_TRUE(UiPlayedIsActive());
        EXPECT_EQ(MissionCliGetMissionId(), MissionCliGetLastMissionId());
    });
    // The played character is where the server put it.
    ASSERT_TRUE(Pump([mission] { return UiPlayedGetSummary() && UiPlayedGetSummary()->mapId == mission; }));
    EXPECT_TRUE(Got(MC_MSG_MANIFEST_DONE));
    EXPECT_FALSE(Got(MC_MSG_MAP_REFUSED));
    // The map served is the one loaded, bloated as it came.
    EXPECT_FALSE(log.Contains("Creating default map"));
    // The clock runs.
    ASSERT_TRUE(Pump([] {
        const AgentPoint p = AgentGetPoint(FIRST_AGENT);
        return p.x == 0 && p.y == 0;
    }));
    GcSrvCloseAll(m_game);
    ASSERT_TRUE(Pump([] { return AtSelection(); }));
    ExpectNoMap();
    In([] { EXPECT_FALSE(UiLoadingIsActive()); });
}

TEST_F(World, AMapThatIsNotThereIsRefused) {
    Maps(MAP_MISSING);
    CLogCapture log;
    Play();
    ASSERT_TRUE(Pump([] { return AtSelection(); }));
    ASSERT_TRUE(Pump([this] { return Got(MC_MSG_MAP_REFUSED); }));
    EXPECT_TRUE(log.Contains("is not there"));
    ExpectNoMap();
    // The server ended the stay.
    ASSERT_TRUE(Pump([this] { return GcSrvOpen(m_game) == 0; }));
}

TEST_F(World, TravelKeepsTheLoadingScreenUntilTheNextMap) {
    Play();
    const uint32_t first = m_missions[0], second = m_missions[1];
    ASSERT_TRUE(Pump([first] { return InMap(first); }));
    In([second] {
        UiMsgDistrictTravel travel = { second, -3, 0, 0 };
        FrameBroadcast(UI_MSG_DISTRICT_TRAVEL, &travel, nullptr);
        EXPECT_TRUE(UiLoadingIsActive());
        EXPECT_FALSE(MapIsCreated());
    });
    // The hand-over ends the first connection; the loading screen stays
    // until the second map shows.
    bool left = false;
    ASSERT_TRUE(Pump([&left, second] {
        left = left || Child(UI_GAME_CHILD_PREGAME);
        return InMap(second);
    }));
    EXPECT_FALSE(left);
    // The second stay's agent comes in the messages after the map entry,
    // which may arrive after the map shows.
    ASSERT_TRUE(Pump([] { return HasAgent(FIRST_AGENT + 1); }));
    In([] {
        EXPECT_FALSE(HasAgent(FIRST_AGENT));
        EXPECT_TRUE(UiPlayedIsActive());
    });
    // The character keeps its profession on the next map.
    ASSERT_TRUE(Pump([] { return CharCliAgentGetPrimaryProf(FIRST_AGENT + 1) == 1; }));
    ASSERT_TRUE(Pump([this] { return GcSrvOpen(m_game) == 1; }));
}

// The game server hands the player over to another map (a connect order):
// the loading screen shows from the order until the next map, and the
// selection never comes back between.
TEST_F(World, AHandOverKeepsTheLoadingScreenUntilTheNextMap) {
    EnterFirstMap();
    const uint32_t second = m_missions[1];
    EXPECT_EQ(GcSrvHandOver(m_game, second), 1u);
    ASSERT_TRUE(Pump([] { return UiLoadingIsActive(); }));
    In([] { EXPECT_FALSE(MapIsCreated()); });
    bool left = false;
    ASSERT_TRUE(Pump([&left, second] {
        left = left || Child(UI_GAME_CHILD_PREGAME) || (!UiLoadingIsActive() && !InMap(second));
        return InMap(second);
    }));
    EXPECT_FALSE(left);
    ASSERT_TRUE(Pump([] { return HasAgent(FIRST_AGENT + 1); }));
    In([] { EXPECT_FALSE(HasAgent(FIRST_AGENT)); });
    ASSERT_TRUE(Pump([this] { return GcSrvOpen(m_game) == 1; }));
}

// The game connection ends while the client waits for its map: nothing
// of a map is built, and the selection comes back.
TEST_F(World, AConnectionEndingBeforeTheMapLeavesNothing) {
    GcSrvSetMode(m_game, GC_SRV_SILENT);
    Play();
    ASSERT_TRUE(Pump([this] { return GcSrvAccepted(m_game) == 1; }));
    GcSrvCloseAll(m_game);
    ASSERT_TRUE(Pump([] { return AtSelection(); }));
    ExpectNoMap();
}

// The game server takes the character but sends no map: after two
// minutes under the loading screen the player goes back to the
// selection, and the connection ends.
TEST_F(World, NoMapWithinTwoMinutesReturnsToTheSelection) {
    EXPECT_EQ(GcSrvSetMaps(m_game, ""), 0u);
    CLogCapture log;
    Play();
    ASSERT_TRUE(Pump([] { return MissionCliIsConnected(); }));
    Advance(110000);
    In([] { EXPECT_TRUE(UiLoadingIsActive()); });
    Advance(15000);
    ASSERT_TRUE(Pump([] { return AtSelection(); }));
    EXPECT_TRUE(log.Contains("no map came"));
    ExpectNoMap();
    ASSERT_TRUE(Pump([this] { return GcSrvOpen(m_game) == 0; }));
}

// On the road into the world the bar's first half shows the share of the
// files asked for that the downloader has stored.
TEST_F(World, TheLoadingBarShowsTheFilesStoredOnTheRoad) {
    ScreenForDrawing(800, 600);
    EXPECT_EQ(GcSrvSetMaps(m_game, ""), 0u);
    In([] { DownloadStandinSetPending(4); });
    Play();
    ASSERT_TRUE(Pump([] { return MissionCliIsConnected(); }));
    const struct {
        unsigned pending;
        float progress;
    } steps[] = { { 4, 0 }, { 1, 0.375f }, { 2, 0.25f }, { 0, 0.5f } };
    for (const auto & step : steps) {
        SCOPED_TRACE(step.pending);
        In([&] { DownloadStandinSetPending(step.pending); });
        Advance(600);
        In([&] {
            EXPECT_TRUE(UiLoadingIsActive());
            EXPECT_FLOAT_EQ(UiLoadingGetProgress(), step.progress);
            EXPECT_FLOAT_EQ(UiLoadingGetDrawnProgress(), step.progress);
        });
    }
    GcSrvCloseAll(m_game);
    ASSERT_TRUE(Pump([] { return AtSelection(); }));
}

// A manifest refused as it comes ends the loading at once, with the error
// the wait would have ended with.
TEST_F(World, ARefusedManifestEndsTheLoadingAtOnce) {
    EXPECT_EQ(GcSrvSetMaps(m_game, ""), 0u);
    CLogCapture log;
    Play();
    ASSERT_TRUE(Pump([] { return MissionCliIsConnected(); }));
    In([] { EXPECT_TRUE(UiLoadingIsActive()); });
    const McMsgValue3 manifest = { MS_MSG_MANIFEST, 0, MISSIONS, 1 };
    ASSERT_TRUE(GcSrvSend(m_game, sizeof(manifest), &manifest));
    Advance(1000);
    ASSERT_TRUE(Pump([] { return AtSelection(); }));
    EXPECT_TRUE(log.Contains("manifest (type 0) was refused"));
    ExpectNoMap();
}

// A second map for the same stay replaces the first: one map, one view,
// the agents of the first gone.
TEST_F(World, AMapChangeReplacesTheMapWhole) {
    EnterFirstMap();
    const uint32_t first = m_missions[0];
    ChangeMap(MAP_B);
    ASSERT_TRUE(Pump([this] { return Got(MC_MSG_MAP_LOADED); }));
    In([first] {
        EXPECT_TRUE(MapIsCreated());
        EXPECT_EQ(MapGetMissionId(), first);
        EXPECT_FALSE(HasAgent(FIRST_AGENT));
        // The character went with the old map: the loading screen stays
        // over the new view until the server places it again.
        EXPECT_TRUE(UiLoadingIsActive());
        FrameId views = 0;
        const FrameId game = UiGetGameFrame();
        for (FrameId c = FrameGetRelative(game, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(game, FRAME_REL_NEXT_CHILD, c))
            views += FrameGetChildId(c) == UI_GAME_CHILD_GAME_VIEW;
        EXPECT_EQ(views, 1u);
    });
}

// Once the map is loaded, the loading screen shows its still over the game
// view until the server places the player's character; then both go.
// Leaving the map takes the still with it.
TEST_F(World, TheLoadingScreenShowsTheMapsStillUntilTheCharacterStands) {
    // A back buffer for the still to match, and a screen to draw on.
    ScreenForDrawing(320, 240);
    In([] {
        GrDeviceSetMode(nullptr, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(nullptr);
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 320);
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 240);
    });
    (void)GcSrvHoldPlacing(m_game, true);
    Play();
    ASSERT_TRUE(Pump([] { return Child(UI_GAME_CHILD_GAME_VIEW) != 0; }));
    In([] {
        EXPECT_TRUE(MapIsCreated());
        EXPECT_FALSE(HasAgent(FIRST_AGENT));
        EXPECT_TRUE(UiLoadingIsActive());
        EXPECT_TRUE(UiLoadingHasStill()) << "the map's still under the bar";
        // Drawn as the load went, though the load held the frame loop.
        EXPECT_FLOAT_EQ(UiLoadingGetDrawnProgress(), 1.0f);
    });
    EXPECT_EQ(GcSrvHoldPlacing(m_game, false), 1u);
    ASSERT_TRUE(Pump([] { return HasAgent(FIRST_AGENT) && !UiLoadingIsActive(); }));
    In([] {
        EXPECT_FALSE(UiLoadingHasStill()) << "the still goes with the loading screen";
        EXPECT_TRUE(Child(UI_GAME_CHILD_GAME_VIEW));
    });
    // Without a map there is nothing to take.
    GcSrvCloseAll(m_game);
    ASSERT_TRUE(Pump([] { return AtSelection(); }));
    In([] {
        EXPECT_FALSE(UiLoadingTakeStill());
        EXPECT_FALSE(UiLoadingHasStill());
    });
}

// Quitting while the loading screen still covers the placed map: the
// still's picture and material go with the Game frame, before the device.
TEST_F(World, QuittingUnderThePlacingScreenReleasesTheStill) {
    In([] {
        GrDeviceSetMode(nullptr, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(nullptr);
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 320);
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 240);
    });
    (void)GcSrvHoldPlacing(m_game, true);
    Play();
    ASSERT_TRUE(Pump([] { return Child(UI_GAME_CHILD_GAME_VIEW) != 0; }));
    In([] {
        ASSERT_TRUE(UiLoadingHasStill());
        UiDestroy();
        EXPECT_FALSE(UiLoadingHasStill());
        EXPECT_FALSE(MapIsCreated());
    });
    (void)GcSrvHoldPlacing(m_game, false);
}

// A map entry or change that names no mission, a map file that is not
// there or that fails to load, or a place off the map is refused with a log
// line, and the player goes back to the selection with nothing of a map
// left. Only the file that failed loses its records in the archive.
TEST_F(World, MapsThatNameNothingAreRefused) {
    struct Case {
        const char * what;
        bool entry; // a map entry (0x1aa), else a map change (0x19b)
        uint32_t mission; // of the entry
        FileId file;
        int32_t x;
        const char * logged;
    };
    const Case cases[] = {
        { "an entry past the missions", true, MISSIONS + 5, MAP_B, 0, "names nothing" },
        { "an entry of no map file", true, 0, 0, 0, "is no file id" },
        { "a change to a file not there", false, 0, MAP_MISSING, 0, "is not there" },
        { "a change to a place off the map", false, 0, MAP_B, 1000000, "outside the map" },
        { "an entry to a place off the map", true, 0, MAP_B, -4000, "outside the map" },
        { "a change to a damaged file", false, 0, MAP_DAMAGED, 0, "did not load" },
    };
    // A map file that is there but is no map.
    In([] {
        HFile out = FileOpenIdStream(nullptr, MAP_DAMAGED, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(out);
        const char bytes[] = "RIFF but no map at all";
        EXPECT_TRUE(FileWrite(out, bytes, sizeof(bytes)));
        EXPECT_TRUE(FileClose(out));
    });
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        EnterFirstMap();
        CLogCapture log;
        if (c.entry) {
            McMsgMapEnter enter = {};
            enter.code = MS_MSG_MAP_ENTER;
            enter.missionId = c.mission ? c.mission : m_missions[1];
            enter.mapFileId = c.file;
            enter.x = c.x;
            ASSERT_TRUE(GcSrvSend(m_game, sizeof(enter), &enter));
        } else
            ChangeMap(c.file, c.x);
        ASSERT_TRUE(Pump([] { return AtSelection(); }));
        EXPECT_TRUE(log.Contains(c.logged));
        ExpectNoMap();
        ASSERT_TRUE(Pump([this] { return GcSrvOpen(m_game) == 0; }));
        In([] {
            EXPECT_TRUE(Stored(MAP_B)) << "a refusal that is not the file's fault keeps it";
            FrameDestroy(Child(UI_GAME_CHILD_WORLD_ERROR));
        });
        if (c.file == MAP_DAMAGED)
            In([] { EXPECT_FALSE(Stored(MAP_DAMAGED)) << "the damaged file is deleted, to be fetched again"; });
    }
}

// The connection ends right after a map change: the map loads, and then
// goes with its view and agents; the selection comes back.
TEST_F(World, AConnectionEndingAsTheMapLoadsLeavesNothing) {
    EnterFirstMap();
    ChangeMap(MAP_B);
    GcSrvCloseAll(m_game);
    ASSERT_TRUE(Pump([] { return AtSelection(); }));
    ExpectNoMap();
    In([] { EXPECT_FALSE(UiLoadingIsActive()); });
}

// Quitting from the game view stores the preferences with the server and
// leaves no map behind.
TEST_F(World, QuittingFromTheGameViewStoresThePreferences) {
    EnterFirstMap();
    In([] {
        // A value the character keeps with the server.
        unsigned value = 0;
        while (value < PREF_VALUES && PrefGetValueLocation(value) != PREF_LOCATION_CHAR)
            ++value;
        ASSERT_LT(value, PREF_VALUES);
        PrefSetValue(value, PrefGetValue(value) + 1);
        PrefFlush();
        UiDestroy();
        EXPECT_FALSE(MapIsCreated());
        EXPECT_FALSE(HasAgent(FIRST_AGENT));
    });
    // The account's set and the character's come one after the other:
    // the character's is waited for.
    uint8_t kept[GC_PREF_DATA_BYTES];
    EXPECT_TRUE(Pump([&] { return GcSrvGetPrefs(m_game, PREF_LOCATION_CHAR, L"player@example.test", L"Aria Windmere", kept, sizeof(kept)) > 0; }));
}

// The characters on the road into the map: the player's character stands
// named after its player and controlled, beside the server's own
// character, which the client is shown on entering; the player's moves
// go to the server.
TEST_F(World, ThePlayersCharacterStandsNamedBesideTheServersOwn) {
    constexpr uint32_t SPEAKER = 9000;
    constexpr AgentId SPEAKER_AGENT = 4000;
    In([] { CharCliWorldRegister(); });
    GcSrvCharAddServerPlayer(m_game, SPEAKER, SPEAKER_AGENT, L"Ode Vane", 0, 300, 0);
    const float spot[2] = { 300, 0 };
    GcSrvCharSetWanderer(m_game, SPEAKER, spot, spot, L"Welcome", 1);
    Play();
    const uint32_t first = m_missions[0];
    ASSERT_TRUE(Pump([first] { return InMap(first) && CharCliPlayerGetAgent(SPEAKER) == SPEAKER_AGENT && CharCliAgentGetPlayer(FIRST_AGENT); }));
    In([] {
        EXPECT_TRUE(HasAgent(SPEAKER_AGENT));
        EXPECT_EQ(CharCliAgentGetControlled(), FIRST_AGENT);
        EXPECT_STREQ(CharCliPlayerGetName(CharCliAgentGetPlayer(FIRST_AGENT)), L"Aria Windmere");
        EXPECT_STREQ(CharCliPlayerGetName(SPEAKER), L"Ode Vane");
        EXPECT_TRUE(CharCliAgentGetName(SPEAKER_AGENT));
    });
    In([] { CharCliMoveToPoint({ 200, 0, 0, 0 }); });
    ASSERT_TRUE(Pump([this] { return Got(CHAR_MSG_MOVE); }));
    In([] { CharCliReset(); });
}

// The log-in server's play answers the interface heard.
unsigned s_playAnswers;
int32_t PlayAnswerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_APP_MESSAGE && msg && static_cast<const FrameMsgAppMessage *>(msg)->code == GC_REPLY_PLAY)
        ++s_playAnswers;
    return FrameDefProc(hdr, msg, result);
}

// The selection enters the world on the answer to its own Play only: the
// creation screens ask to play their new character while the selection,
// hidden under them, has a character selected, and that answer must
// leave the game at the selection (entering the world there, the
// creation server's connection then ending showed "Code 006").
TEST_F(World, OnlyTheSelectionsOwnPlayEntersTheWorld) {
    FrameId recorder = 0;
    In([&] {
        s_playAnswers = 0;
        recorder = FrameCreate(UiGetRootFrame(), 0, 90, PlayAnswerProc, nullptr, nullptr);
        FrameSubscribe(recorder, FRAME_MSG_APP_MESSAGE);
        // The scene goes on to the account's selection.
        const FrameId scene = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_PREGAME);
        FrameSendMessage(scene, UI_PREGAME_MSG_LOGGED_IN, nullptr, nullptr);
        const FrameId select = FrameGetChild(scene, UI_PREGAME_CHILD_SELECT);
        ASSERT_TRUE(select);
        FrameSendMessage(select, UICH_MSG_SELECT_NAMED, const_cast<wchar_t *>(L"Aria Windmere"), nullptr);
        GcPlayCharacter(L"Aria Windmere");
    });
    ASSERT_TRUE(Pump([] { return s_playAnswers == 1; }));
    In([] {
        EXPECT_FALSE(UiLoadingIsActive());
        EXPECT_TRUE(Child(UI_GAME_CHILD_PREGAME));
        EXPECT_FALSE(MissionCliIsConnected());
    });
    EXPECT_TRUE(StatusesTold().empty()) << "no character entered the world";
    // Its own Play does (the character the server already plays goes
    // in without a second request).
    In([] {
        const FrameId select = FrameGetChild(FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_PREGAME), UI_PREGAME_CHILD_SELECT);
        ASSERT_TRUE(select);
        FrameNotifyParent(FrameGetChild(select, UICH_CHILD_PLAY), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
    });
    const uint32_t first = m_missions[0];
    ASSERT_TRUE(Pump([first] { return InMap(first); }));
    In([&] { FrameDestroy(recorder); });
}

// The creation frame's notification 8 carries a record the frame owns: it
// goes with the frame, wiped here as freed memory may be.
int32_t OwnedRecordProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE && hdr.param)
        *hdr.param = *static_cast<void * const *>(msg);
    if (hdr.msgId == FRAME_MSG_DESTROY && hdr.param && *hdr.param) {
        MemSet(*hdr.param, 0xdd, sizeof(CharCreateAccepted));
        *hdr.param = nullptr;
    }
    return FrameDefProc(hdr, msg, result);
}

// A character the creation screens made (the creation frame's
// notification 8) enters the world on the map the game server gave it, as
// Play does, and the creation screens go: the record is read before the
// frame that holds it goes (the world was entered with a name and map of
// freed memory, and the game server refused it: "Code 006").
TEST_F(World, ACreatedCharacterEntersItsMap) {
    CharCreateAccepted accepted = {};
    In([this, &accepted] {
        CharacterInfo info = {};
        GcGetCharacterByName(L"Aria Windmere", &info);
        static_assert(sizeof(accepted.id) == sizeof(info.id));
        MemCopy(accepted.id, info.id, sizeof(accepted.id));
        StrCopy(accepted.name, info.characterName, CHAR_CREATE_NAME_CHARS);
        accepted.summaryBytes = info.summaryBytes;
        MemCopy(accepted.summary, info.summary, info.summaryBytes);
        accepted.mapId = m_missions[0];
        const FrameId creation = FrameCreate(UiGetGameFrame(), FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_CHAR_CREATE, OwnedRecordProc, &accepted, nullptr);
        ASSERT_TRUE(creation);
        FrameNotifyParent(creation, CHAR_CREATE_NOTIFY_ACCEPTED, 0, &accepted);
        EXPECT_FALSE(Child(UI_GAME_CHILD_CHAR_CREATE));
        EXPECT_TRUE(UiLoadingIsActive());
        EXPECT_STREQ(MissionCliGetCharacterName(), L"Aria Windmere");
        EXPECT_STREQ(UiPlayedGetName(), L"Aria Windmere");
    });
    const uint32_t first = m_missions[0];
    ASSERT_TRUE(Pump([first] { return InMap(first); }));
}

// A character made on the creation server's connection enters the world:
// that connection's end, which the creation screens' hand-over brings,
// is not the end of the world's connection, and the world keeps the new
// character's name and stays (it came back to the selection with "Code
// 006").
TEST_F(World, ACharacterMadeOnTheCreationServerStaysInTheWorld) {
    In([] {
        const FrameId scene = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_PREGAME);
        ASSERT_TRUE(scene);
        FrameNotifyParent(scene, UI_PREGAME_NOTIFY_CREATE, UI_PVPPVM_CHOICE_PVE, nullptr);
    });
    // The creation server asks, and the creation screens open on its
    // connection.
    ASSERT_TRUE(Pump([] { return Child(UI_GAME_CHILD_CHAR_CREATE) != 0 && MissionCliIsConnected(); }));
    In([] {
        const uint8_t looks[8] = {};
        MissionCliCreateCharacter(L"Tamsin Vale", looks);
    });
    const uint32_t first = m_missions[0];
    ASSERT_TRUE(Pump([first] { return InMap(first); }));
    In([] {
        EXPECT_FALSE(Child(UI_GAME_CHILD_CHAR_CREATE));
        EXPECT_STREQ(MissionCliGetCharacterName(), L"Tamsin Vale");
    });
    // Whatever the first connection's end still had to say has been said.
    bool left = false;
    const DWORD start = GetTickCount();
    ASSERT_TRUE(Pump([&left, start] {
        left = left || AtSelection() || !MapIsCreated();
        return left || GetTickCount() - start > 2000;
    }));
    EXPECT_FALSE(left);
    In([] { EXPECT_STREQ(MissionCliGetCharacterName(), L"Tamsin Vale"); });
}
} // namespace
