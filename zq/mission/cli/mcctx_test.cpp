// The mission context: fresh values, readiness, map entry and change, the
// game-type table, server time, the status throttle, game-event texts,
// teams, and the channel's formats.
#include "zq/mission/cli/mcfixture.h"

#include "engine/agent/test/agmsgtest.h"
#include "engine/sound/snd.h"
#include "zq/cinematic/cli/cinecli.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"

#include "base/rtl/array.h"
#include "zq/char/cli/charplayer.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"

#include <bit>
#include <cmath>

using namespace mctest;

namespace {

class MissionCtx : public MissionTest {};

// Value-initialises the record, so fields a test does not set are zero and its texts are empty
// strings; any record type with a code member will do.
template <class T>
T Rec (uint32_t code) {
    T record = {};
    record.code = code;
    return record;
}


// Handlers compare the received size with sizeof of their record and drop shorter ones, so a
// registered format that unpacks to fewer bytes would silence its handler without an error. Here
// each listed code must give exactly the struct's size.
TEST(MissionChannel, RecordsMatchTheRegisteredFormats) {
    struct Case {
        uint32_t code;
        unsigned bytes;
    };
    const Case server[] = {
        { MS_MSG_FLAGS, sizeof(McMsgValue) },
        { MS_MSG_TOURN_BEGIN, sizeof(McMsgEmpty) },
        { MS_MSG_TOURN_ADD, sizeof(McMsgTournament) },
        { MS_MSG_TOURN_REPLACE, sizeof(McMsgTournament) },
        { MS_MSG_ENTRY_ADD, sizeof(McMsgEntry) },
        { MS_MSG_ENTRY_REMOVE, sizeof(McMsgValue2) },
        { MS_MSG_MATCH_ADD, sizeof(McMsgMatch) },
        { MS_MSG_MATCH_ATTACH, sizeof(McMsgValue3) },
        { MS_MSG_CHAR_NAME, sizeof(McMsgName20) },
        { MS_MSG_CLOCK_START, sizeof(McMsgClockStart) },
        { MS_MSG_CLOCK_CAPTION, sizeof(McMsgClockCaption) },
        { MS_MSG_CONFIG1, sizeof(McMsgConfigValue) },
        { MS_MSG_CONFIG2, sizeof(McMsgConfigText) },
        { MS_MSG_CHAR_CREATED, sizeof(McMsgCharCreated) },
        { MS_MSG_ENV_FADE, sizeof(McMsgValue3) },
        { MS_MSG_GAME_EVENT, sizeof(McMsgValue2) },
        { MS_MSG_FEAT_ADD, sizeof(McMsgFeatAdd) },
        { MS_MSG_MAP_LOAD, sizeof(McMsgMapLoad) },
        { MS_MSG_MANIFEST_DATA, sizeof(McMsgManifestData) },
        { MS_MSG_MANIFEST, sizeof(McMsgValue3) },
        { MS_MSG_MAP_INFO, sizeof(McMsgMapInfo) },
        { MS_MSG_SERVER_TEXT, sizeof(McMsgText122) },
        { MS_MSG_OBSERVE_ADD, sizeof(McMsgObserveAdd) },
        { MS_MSG_MANIFEST_VERSIONS, sizeof(McMsgVersions) },
        { MS_MSG_PROGRESS_ADD, sizeof(McMsgProgressAdd) },
        { MS_MSG_PROGRESS_UPDATE, sizeof(McMsgProgressUpdate) },
        { MS_MSG_PROGRESS_TEXTS, sizeof(McMsgProgressTexts) },
        { MS_MSG_MAP_ENTER, sizeof(McMsgMapEnter) },
        { MS_MSG_CONNECT_ORDER, sizeof(McMsgConnectOrder) },
        { MS_MSG_SCORE_SET, sizeof(McMsgScoreSet) },
        { MS_MSG_SCORE_STOP, sizeof(McMsgValue2) },
        { MS_MSG_TEAM_ACCOUNT, sizeof(McMsgTeamAccount) },
        { MS_MSG_TEAM_ADD, sizeof(McMsgTeamAdd) },
        { MS_MSG_TEAM_GUILD, sizeof(McMsgTeamGuild) },
        { MS_MSG_TEXT_APPEND, sizeof(McMsgText122) },
        { MS_MSG_VALUE_B7, sizeof(McMsgValue3) },
    };
    for (const Case & c : server) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, c.code), c.bytes);
    }
    const Case client[] = {
        { MC_MSG_MANIFEST_DONE, sizeof(McMsgEmpty) },
        { MC_MSG_CREATE_CHARACTER, sizeof(McMsgCreateCharacter) },
        { MC_MSG_REQUEST_FEATS, sizeof(McMsgValue2) },
        { MC_MSG_MAP_LOADED, sizeof(McMsgGuid) },
        { MC_MSG_READY_LANGUAGES, sizeof(McMsgValue2) },
        { MC_MSG_MISSION_MASK, sizeof(McMsgMask) },
        { MC_MSG_POLL_ROUND, sizeof(McMsgValue3) },
    };
    for (const Case & c : client) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // The last argument selects the messages sent by the client, whose codes are looked up
        // apart from the server's.
        EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, c.code, true), c.bytes);
    }
    // The slice is exactly 66 server and 15 client messages; the party
    // channel's begin at 0x1b8.
    unsigned serverCount = 0, clientCount = 0;
    // The range spans 72 codes, more than the messages expected, so it has gaps. An unregistered
    // code reports 0 bytes and adds nothing; 0x184 and, for the client, 0x96 are checked as such
    // gaps.
    for (unsigned code = 0x170; code < 0x1b8; ++code)
        serverCount += MsgRecvRecordBytes(MSG_PROTOCOL_GAME, code) ? 1 : 0;
    for (unsigned code = 0x80; code < 0xa0; ++code)
        clientCount += MsgRecvRecordBytes(MSG_PROTOCOL_GAME, code, true) ? 1 : 0;
    EXPECT_EQ(serverCount, MC_SERVER_MESSAGES);
    EXPECT_EQ(clientCount, MC_CLIENT_MESSAGES);
    EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, 0x184), 0u);
    EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, 0x96, true), 0u);
}

TEST_F(MissionCtx, FreshContextKnowsNoMap) {
    In([] {
        EXPECT_EQ(MissionCliGetMap(), MISSION_MAPS);
        EXPECT_EQ(MissionCliGetMissionId(), MISSION_NONE);
        EXPECT_EQ(MissionCliGetLastMissionId(), MISSION_NONE);
        // The district is signed, and -1 is its "none" value; the other fields use constants of
        // their own.
        EXPECT_EQ(MissionCliGetDistrictNumber(), -1);
        EXPECT_EQ(MissionCliGetDistrictRegion(), MISSION_REGION_NONE);
        EXPECT_EQ(MissionCliGetPlayerId(), 0u);
        EXPECT_FALSE(MissionCliIsConnected());
        EXPECT_FALSE(MissionCliIsObserver());
        EXPECT_FALSE(MissionCliIsGameMaster());
        // The row of mission 877 is all zero, and it has no game type.
        EXPECT_EQ(MissionCliGetMissionType(), 0u);
        EXPECT_EQ(MissionCliGetMissionFlags(), 0u);
        EXPECT_EQ(MissionCliGetGameType(MISSION_NONE, 0), GAME_TYPES);
        EXPECT_EQ(MissionCliGetGameType(MISSION_NONE, 1), GAME_TYPES);
        EXPECT_EQ(MissionCliGetTeamCount(), 0u);
        EXPECT_EQ(MissionCliGetManifestType(), MANIFEST_TYPES);
    });
}

TEST_F(MissionCtx, GettersReadTheCurrentMissionsRow) {
    // A mission is looked up by its type instead of written as an id, and the world and chapter
    // are compared with the row itself, so changes in the mission table do not upset the test.
    unsigned mission = MissionOfType(5);
    MapInfo(mission, MISSION_MAP_OUTPOST);
    In([mission] {
        const MissionClientData & row = ConstMissionGetClientData(mission);
        EXPECT_EQ(MissionCliGetMissionId(), mission);
        EXPECT_EQ(MissionCliGetMissionType(), 5u);
        EXPECT_EQ(MissionCliGetWorld(), row.world);
        EXPECT_EQ(MissionCliIsChapter5Mission(), row.chapter == 5);
    });
}

// The team colour rows are the five adjustment floats; a row of small
// integers would read as denormals and paint every team face black.
TEST(MissionTeamColors, RowsHoldTheAdjustmentFloats) {
    // Ids 0 and 99 lie outside 1 to 7 and must take the rows of the nearest ends, 1 and 7, which
    // the expression below works out again for comparison.
    for (unsigned id : { 0u, 1u, 4u, 7u, 99u }) {
        SCOPED_TRACE(id);
        const TeamColorInfo & row = ConstColorGetTeamColorInfo(id);
        const ConstColorAdjust a = ConstColorGetTeamColorAdjust(id < 1 ? 1 : id > 7 ? 7
                                                                                    : id);
        const float want[5] = { a.brightness, a.contrast, a.hue, a.saturation, a.value };
        for (unsigned k = 0; k < 5; ++k)
            EXPECT_EQ(std::bit_cast<float>(row.values[k]), want[k]) << k;
        // A second guard beside the comparison: a small integer read as a float is close to zero,
        // so it fails this bound even if both tables were wrong in the same way.
        EXPECT_GE(std::bit_cast<float>(row.values[1]), 0.5f);
        EXPECT_GE(std::bit_cast<float>(row.values[4]), 0.5f);
    }
    uint32_t argb = 0;
    ConstColorGetTeamColorAlt(&argb, 2);
    EXPECT_EQ(argb, 0xffff0000u);
    // The alternative colour does not use the nearest row for an id past the table, as the
    // adjustment does; it gives plain grey.
    ConstColorGetTeamColorAlt(&argb, 99);
    EXPECT_EQ(argb, 0xff808080u);
}

// Walks the table from outside, through real missions of each type, including pairs of type and
// flag that have no row. Types 5, 8 and 11 have rows for both flags, whereas type 10 has one only
// without the flag.
TEST_F(MissionCtx, GameTypeTable) {
    struct Case {
        unsigned missionType;
        unsigned flag;
        unsigned gameType;
    };
    const Case cases[] = {
        { 0, 0, 5 },
        { 1, 0, 5 },
        { 6, 0, 5 },
        { 7, 0, 5 },
        { 15, 0, 5 },
        { 19, 0, 15 },
        { 13, 0, 0 },
        { 5, 0, 3 },
        { 8, 0, 3 },
        { 9, 0, 3 },
        { 10, 0, 3 },
        { 11, 0, 3 },
        { 4, 0, 2 },
        { 12, 0, 7 },
        { 20, 1, 16 },
        { 0, 1, 6 },
        { 16, 1, 6 },
        { 5, 1, 4 },
        { 11, 1, 4 },
        { 2, 1, 1 },
        { 14, 1, 1 },
        { 18, 1, 1 },
        { 3, 1, 10 },
        { 12, 1, 8 },
        // No row: 17.
        { 2, 0, GAME_TYPES },
        { 10, 1, GAME_TYPES },
        { 16, 0, GAME_TYPES },
        { 20, 0, GAME_TYPES },
        { 13, 1, GAME_TYPES },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.missionType << " flag " << c.flag);
        unsigned mission = MissionOfType(c.missionType);
        // Needed for the cases without a row: an id out of range also gives GAME_TYPES, so they
        // would pass without ever testing the table.
        ASSERT_LT(mission, MISSIONS);
        // Passes 7 instead of 1 to show that any nonzero flag counts as set.
        EXPECT_EQ(MissionCliGetGameType(mission, c.flag ? 7 : 0), c.gameType);
    }
}

// Each pass stores two preferences, supplies the two conditions one after the other and reads what
// was sent. The value 10 is the highest one let through, and 11 becomes 0 in both places.
TEST_F(MissionCtx, ReadyGoesOutOnlyWithBothFlagsAndClampsLanguages) {
    struct Case {
        uint32_t text, other;
        uint32_t sentText, sentOther;
    };
    const Case cases[] = {
        { 3, 2, 3, 2 },
        { 7, 7, 0, 7 }, // 7 is no text language but a valid other one
        { 11, 11, 0, 0 },
        { 10, 6, 10, 0 }, // 6 is no valid other language
        { 0, 5, 0, 5 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.other);
        D().prefs[10] = c.text;
        D().prefs[11] = c.other;
        // Clears the state bits left by the previous pass; otherwise the map information alone
        // would complete the pair and readiness would go out too early.
        In([] { MissionCliResetContext(MissionCliContext()); });
        MapInfo(2, MISSION_MAP_OUTPOST);
        EXPECT_TRUE(ReceivedCodes().empty()) << "no ready before the connect answer";
        // The connect answer arrives second here, so this event, and not the map information, has
        // to trigger the message.
        Notify(GcNetEventConnect{ GC_NET_EVENT_CONNECT, 0, {} });
        std::vector<Sent> sent = Received();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].code, MC_MSG_READY_LANGUAGES);
        // Word 0 is the message code, so the two languages are words 1 and 2.
        EXPECT_EQ(sent[0].Word(1), c.sentText);
        EXPECT_EQ(sent[0].Word(2), c.sentOther);
        // A second map information in the same stay sends it again.
        MapInfo(2, MISSION_MAP_OUTPOST);
        // Only the new message is listed, as reading the received messages also removes them; the
        // bits are still set, so map information alone is now enough.
        EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_READY_LANGUAGES });
        In([] { MissionCliContext()->playerFlags = 0; });
    }
}

// No map information is delivered: the option record sets that bit itself, so with the connect
// answer in place the short ready message goes out at once.
TEST_F(MissionCtx, ReadyOptionSends90) {
    ConnectOk();
    EXPECT_TRUE(ReceivedCodes().empty());
    Server(Rec<McMsgEmpty>(MS_MSG_READY_OPTION));
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_READY });
    In([] { EXPECT_TRUE(MissionCliGetOption()); });
}

TEST_F(MissionCtx, MapInfoAsObserverKeepsTheLastPlayerMap) {
    MapInfo(10, MISSION_MAP_OUTPOST);
    // Passes the observer mark and player id 55. The district of 3 checked below is not passed, so
    // it comes from the fixture's own record.
    MapInfo(20, MISSION_MAP_GAME, 1, 55);
    In([] {
        EXPECT_EQ(MissionCliGetMissionId(), 20u);
        EXPECT_EQ(MissionCliGetMap(), MISSION_MAP_GAME);
        EXPECT_EQ(MissionCliGetPlayerId(), 55u);
        EXPECT_EQ(MissionCliGetDistrictNumber(), 3);
        EXPECT_EQ(MissionCliGetLastMissionId(), 10u);
        EXPECT_EQ(MissionCliGetLastMap(), MISSION_MAP_OUTPOST);
        EXPECT_TRUE(MissionCliIsObserver());
    });
    // The observer flag stays for the stay.
    MapInfo(30, MISSION_MAP_OUTPOST);
    In([] {
        EXPECT_TRUE(MissionCliIsObserver());
        // The last player mission moves to 30 although the observer flag is still set, because it
        // depends on the observer value in this record and not on the flag kept in the context.
        EXPECT_EQ(MissionCliGetLastMissionId(), 30u);
        MissionCliResetContext(MissionCliContext());
        EXPECT_FALSE(MissionCliIsObserver());
        // The reset drops the observer flag but keeps the last mission played.
        EXPECT_EQ(MissionCliGetLastMissionId(), 30u);
    });
}

// Sends all three server flags and then none, with connected and observer set beforehand. The
// comparison of the whole playerFlags word after the second record shows that nothing but the
// server's bits changed.
TEST_F(MissionCtx, ServerFlagsKeepConnectedAndObserver) {
    ConnectOk();
    MapInfo(4, MISSION_MAP_GAME, 1);
    Server(McMsgValue{ MS_MSG_FLAGS, 7 });
    In([] {
        EXPECT_TRUE(MissionCliIsGameMaster());
        EXPECT_TRUE(MissionCliIsFlag04Set());
        EXPECT_EQ(MissionCliContext()->playerFlags & PLAYER_FLAG_SERVER_01, PLAYER_FLAG_SERVER_01);
    });
    // The player's agent (44's) walks when the path data turns out stale.
    AgentMsgLink();
    In([] {
        AgentTestSetWorld();
        // Ties player 44, the id the map information gave this client, to agent 71. The handler
        // looks the agent up through the player id, so without this link it would find nobody to
        // stop.
        ASSERT_TRUE(CharCliPlayerAdd(44, 71, L"Own"));
    });
    const std::vector<uint32_t> create = AgentTestCreateWords(71, ZQ_AGENTDEF_CINEMATIC, 0);
    In([&] {
        MsgConnSend(m_server, (unsigned)create.size() * 4, create.data());
        MsgConnFlush(m_server);
        MsgMemDeliver(m_client);
    });
    In([] {
        ASSERT_TRUE(AgentIsValid(71));
        AgentMoveTo(71, { 3000, 1000, 0, 0 }, 1, 1, 0);
        float vx = 0, vy = 0;
        // The agent has to be moving first, or the zero velocity checked at the end would prove
        // nothing.
        AgentGetVelocity(71, &vx, &vy);
        EXPECT_NE(vx, 0.0f);
    });
    // With the path data reported out of step, the next flags record must stop the player's agent
    // as well as clear the flags.
    D().pathInSync = false;
    Server(McMsgValue{ MS_MSG_FLAGS, 0 });
    In([] {
        EXPECT_FALSE(MissionCliIsGameMaster());
        EXPECT_FALSE(MissionCliIsFlag04Set());
        EXPECT_EQ(MissionCliContext()->playerFlags, PLAYER_FLAG_CONNECTED | PLAYER_FLAG_OBSERVER);
    });
    In([] {
        // Starts at 1, so a velocity call that wrote nothing could not pass as a stopped agent.
        float vx = 1, vy = 1;
        AgentGetVelocity(71, &vx, &vy);
        EXPECT_EQ(vx, 0.0f);
        AgentUpdate(true);
    });
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_PLAYER_FLAGS).size(), 2u);
}

// Fills a complete map entry with values that are easy to tell apart. The district goes out as an
// unsigned -1 and has to come back as a signed -1, and x is negative to show that its sign
// survives.
McMsgMapEnter Enter (uint32_t mapFile, uint64_t serverTime, uint32_t facing = 0) {
    McMsgMapEnter m = Rec<McMsgMapEnter>(MS_MSG_MAP_ENTER);
    m.playerId = 12;
    m.missionId = 33;
    m.mapKind = MISSION_MAP_OUTPOST;
    m.district = (uint32_t)-1;
    m.region = 2;
    m.mapFileId = mapFile;
    m.x = -100;
    m.y = 250;
    m.facing = facing;
    m.spawnValue = 4;
    std::wcscpy(m.characterName, L"Aster");
    std::memcpy(m.serverTime, &serverTime, 8);
    return m;
}

TEST_F(MissionCtx, MapEntryLoadsTheMapAndSetsTheServerClock) {
    uint64_t now = 0;
    In([&now] { now = TimeGetFileTime(); });
    const uint64_t hour = 3600ull * TIME_FILETIME_PER_SECOND;
    // Facing 255 is the top of the byte's range and should come out as a full turn: 255 * 2 * pi /
    // 255 is 2 pi.
    Server(Enter(0x123, now + hour, 255));
    ASSERT_EQ(D().loads.size(), 1u);
    const MissionMsgLoadMap & load = D().loads[0];
    wchar_t idPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(0x123, idPath);
    // The path is compared from a list of its own, since the pointer in the load message refers to
    // a buffer that is gone once the load function returns.
    EXPECT_EQ(D().loadedPaths[0], idPath);
    EXPECT_EQ(load.missionId, 33u);
    EXPECT_EQ(load.mapKind, MISSION_MAP_OUTPOST);
    EXPECT_EQ(load.x, -100);
    EXPECT_EQ(load.y, 250);
    EXPECT_FLOAT_EQ(load.facing, 2.0f * 3.1415927f);
    EXPECT_EQ(load.spawnValue, 4u);
    EXPECT_TRUE(ReceivedCodes().empty()) << "map entry sends no answer";
    In([&] {
        // Exact equality relies on the local clock not moving between the reading at the top of
        // the test and the handler.
        EXPECT_EQ(MissionCliGetServerTime(), TimeGetFileTime() + hour);
        EXPECT_STREQ(MissionCliGetCharacterName(), L"Aster");
        EXPECT_EQ(MissionCliGetDistrictNumber(), -1);
        // Map entry stores the same identity as map information but does not count as one of the
        // two conditions for readiness.
        EXPECT_FALSE(MissionCliContext()->stateFlags & MISSION_STATE_MAP_INFO);
    });

    // Across the low word's boundary: a local clock just below 2^32 and a
    // server clock just above.
    const uint64_t local = 0x00000001FFFFFF00ull;
    const uint64_t server = 0x0000000200000100ull;
    In([&] {
        MissionCliContext()->serverTimeOffset = 0;
        (void)TimeAdvance(0);
    });
    McMsgMapLoad change = Rec<McMsgMapLoad>(MS_MSG_MAP_LOAD);
    change.mapFileId = 0x124;
    uint64_t current = 0;
    In([&current] { current = TimeGetFileTime(); });
    // Works out to the current time plus 0x200, the distance between the two constants, so the
    // offset checked below should be 512 units whatever the clock reads now.
    uint64_t serverTime = current - local + server;
    std::memcpy(change.serverTime, &serverTime, 8);
    Server(change);
    In([&] { EXPECT_EQ(MissionCliGetServerTime() - TimeGetFileTime(), server - local); });
}

// A refused map is told to the server (93); only a file that failed to
// load loses its archive entries, and it is fetched again once.
TEST_F(MissionCtx, RefusedMapLosesItsArchiveEntriesOnlyWhenTheFileFailed) {
    WriteFile(0x200, "map", 3);
    D().loadResult = MISSION_MAP_REFUSED;
    Server(Enter(0x200, 0));
    EXPECT_TRUE(HasFile(0x200)) << "a refusal that is not the file's fault keeps it";
    EXPECT_TRUE(CallsOf("DownloadRequest").empty());
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_MAP_REFUSED });

    D().loadResult = MISSION_MAP_FILE_FAILED;
    Server(Enter(0x200, 0));
    EXPECT_FALSE(HasFile(0x200));
    // One file is requested with a flag; its id is checked separately in the downloads list on the
    // next line.
    EXPECT_EQ(CallsOf("DownloadRequest"), std::vector<std::string>{ "DownloadRequest 1 0x10" });
    EXPECT_EQ(D().downloads, std::vector<uint32_t>{ 0x200 });
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_MAP_REFUSED });
    // Fetched again and failing again: deleted, not fetched a third time.
    WriteFile(0x200, "map", 3);
    Server(Enter(0x200, 0));
    EXPECT_FALSE(HasFile(0x200));
    // The log of calls is not emptied by reading it, so a count still at 1 means the third failure
    // made no new request.
    EXPECT_EQ(CallsOf("DownloadRequest").size(), 1u);
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_MAP_REFUSED });

    // A map change with a loadable map answers with the log-in identifier.
    D().loadResult = MISSION_MAP_LOADED;
    // Marks the first and the last of the 16 identifier bytes. In the sent record they sit after
    // the four-byte code, at offsets 4 and 19, so a shifted or shortened copy would show.
    D().loginGuid[0] = 0xAB;
    D().loginGuid[15] = 0xCD;
    McMsgMapLoad change = Rec<McMsgMapLoad>(MS_MSG_MAP_LOAD);
    change.mapFileId = 0x201;
    Server(change);
    std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, MC_MSG_MAP_LOADED);
    EXPECT_EQ(sent[0].record[4], 0xAB);
    EXPECT_EQ(sent[0].record[19], 0xCD);
}

TEST_F(MissionCtx, AMapIdThatIsNoFileIdIsRefused) {
    // Takes zero, the first value past the limit and the largest 32-bit value. Each must be
    // refused before any load message is posted, so the listener's prepared result plays no part.
    for (uint32_t id : { 0u, FILE_ID_PATH_MAX + 1, 0xFFFFFFFFu }) {
        SCOPED_TRACE(id);
        D().loadResult = 1;
        McMsgMapLoad change = Rec<McMsgMapLoad>(MS_MSG_MAP_LOAD);
        change.mapFileId = id;
        Server(change);
        EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_MAP_REFUSED });
        EXPECT_TRUE(PostsOf(UI_MSG_MISSION_LOAD_MAP).empty());
    }
}

// The held-back call at 14999 ms posts a notification instead of sending. One more millisecond
// makes 15000 since the first request, and the next call sends, which shows that the held-back
// call did not restart the window.
TEST_F(MissionCtx, StatusRequestsAreThrottled) {
    In([] { MissionCliRequestStatus(); });
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_REQUEST_STATUS });
    Advance(14999);
    In([] { MissionCliRequestStatus(); });
    EXPECT_TRUE(ReceivedCodes().empty());
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_OBSERVE_CHANGED).size(), 1u);
    Advance(1);
    In([] { MissionCliRequestStatus(); });
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_REQUEST_STATUS });
}

TEST_F(MissionCtx, TextBufferFlushesAsMessageOrBlock) {
    McMsgText122 piece = Rec<McMsgText122>(MS_MSG_TEXT_APPEND);
    std::wcscpy(piece.text, L"one ");
    // The same record is reused for each piece, and what it holds is delivered at this call, so
    // the later change to "two" leaves the first piece as it was.
    Server(piece);
    std::wcscpy(piece.text, L"two");
    Server(piece);
    Server(McMsgValue{ MS_MSG_TEXT_FLUSH, 1 });
    Server(piece);
    // Only "two" may appear here; any remainder of "one two" would mean the first flush had not
    // emptied the buffer. The value 0 also selects red where 1 gave green.
    Server(McMsgValue{ MS_MSG_TEXT_FLUSH, 0 });
    Server(piece);
    Server(Rec<McMsgEmpty>(MS_MSG_TEXT_BLOCK));
    std::vector<Post> messages = PostsOf(UI_MSG_GAME_MESSAGE);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, L"one two");
    EXPECT_EQ(messages[0].words[1], 0xff00ff00u);
    EXPECT_EQ(messages[1].text, L"two");
    EXPECT_EQ(messages[1].words[1], 0xffff0000u);
    std::vector<Post> blocks = PostsOf(UI_MSG_MISSION_TEXT_BLOCK);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text, L"two");
}

TEST_F(MissionCtx, TextPiecesAreBoundedUntilTheirFlush) {
    CLogCapture log;
    McMsgText122 piece = Rec<McMsgText122>(MS_MSG_TEXT_APPEND);
    // Leaves the last characters of the slot at zero, so the text is still terminated after 120
    // letters.
    for (unsigned i = 0; i < 120; ++i)
        piece.text[i] = L'a';
    // 273 pieces of 120 fill 32760 characters; the next one would pass
    // the bound and is dropped, a short one still fits.
    ServerRepeat(piece, MISSION_TEXT_BUFFER_MAX_CHARS / 120 + 1);
    EXPECT_TRUE(log.Contains("Mission: text piece of 120 characters dropped: the text holds 32760 of at most 32768"));
    std::wcscpy(piece.text, L"end");
    Server(piece);
    Server(Rec<McMsgEmpty>(MS_MSG_TEXT_BLOCK));
    std::vector<Post> blocks = PostsOf(UI_MSG_MISSION_TEXT_BLOCK);
    ASSERT_EQ(blocks.size(), 1u);
    // 32760 characters plus the 3 of "end"; the dropped piece has left no trace, and the
    // terminator is not part of the posted text.
    EXPECT_EQ(blocks[0].text.size(), 32763u);
    EXPECT_EQ(blocks[0].text.substr(32760), L"end");
}

// Every team built here has kind 3, which differs from the 7 reported for an unknown party.
McMsgTeamAdd TeamAdd (uint32_t partyId, uint32_t key, uint32_t flags, uint32_t color, const wchar_t name[]) {
    McMsgTeamAdd m = Rec<McMsgTeamAdd>(MS_MSG_TEAM_ADD);
    m.partyId = partyId;
    m.teamKey = key;
    m.teamFlags = flags;
    m.colorId = color;
    m.kind = 3;
    std::wcscpy(m.name, name);
    return m;
}

TEST_F(MissionCtx, TeamGetters) {
    MapInfo(4, MISSION_MAP_GAME);
    Server(TeamAdd(1, 100, TEAM_PARTY_FLAG_ACCOUNT, 2, L"Blue"));
    Server(TeamAdd(2, 200, TEAM_PARTY_FLAG_GUILD | TEAM_PARTY_FLAG_GUILD_BLOCK, 3, L"Red"));
    // Shares key 100 with party 1, so a lookup by key has two matches and the skip argument can be
    // tested. With no flags set, it also stands for a team that has only its own name.
    Server(TeamAdd(3, 100, 0, 0, L"Plain"));
    McMsgTeamAccount account = Rec<McMsgTeamAccount>(MS_MSG_TEAM_ACCOUNT);
    account.partyId = 1;
    account.rating = 1500;
    account.flags = 9;
    std::wcscpy(account.name, L"Acct");
    Server(account);
    McMsgTeamGuild guild = Rec<McMsgTeamGuild>(MS_MSG_TEAM_GUILD);
    guild.partyId = 2;
    // Fills the block with 10 to 16, so element 6 must read 16 if the whole block was copied in
    // order.
    for (unsigned i = 0; i < 7; ++i)
        guild.block[i] = 10 + i;
    guild.rating = 1700;
    guild.flags = 4;
    std::wcscpy(guild.name, L"Order");
    std::wcscpy(guild.tag, L"ORD");
    Server(guild);
    In([] {
        EXPECT_EQ(MissionCliGetTeamCount(), 3u);
        EXPECT_EQ(MissionCliGetTeamOwner(100, 0), 1u);
        EXPECT_EQ(MissionCliGetTeamOwner(100, 1), 3u);
        EXPECT_EQ(MissionCliGetTeamOwner(100, 2), 0u);
        TArray<uint32_t> keys;
        MissionCliEnumTeams(&keys);
        // Key 100 is listed twice, once for each party holding it, and 200 in the middle shows
        // that teams come out in the order they were added.
        ASSERT_EQ(keys.Count(), 3u);
        EXPECT_EQ(keys[1], 200u);
        // Show writes an encoded text as its id with the arguments in brackets, so both the chosen
        // wording and the inserted name are checked.
        EXPECT_EQ(texttest::Show(MissionCliGetTeamName(1)), L"8(Acct)");
        EXPECT_EQ(texttest::Show(MissionCliGetTeamName(2)), L"2654(Order|ORD)");
        EXPECT_EQ(texttest::Show(MissionCliGetTeamName(3)), L"2656(Plain)");
        EXPECT_EQ(texttest::Show(MissionCliGetTeamName(9)), L"3");
        EXPECT_EQ(MissionCliGetTeamRating(1), 1500u);
        EXPECT_EQ(MissionCliGetTeamRatingFlags(1), 9u);
        EXPECT_EQ(MissionCliGetTeamRating(2), 1700u);
        EXPECT_EQ(MissionCliGetTeamRating(3), 0u);
        ASSERT_TRUE(MissionCliGetTeamGuild(2));
        EXPECT_EQ(MissionCliGetTeamGuild(2)[6], 16u);
        EXPECT_FALSE(MissionCliGetTeamGuild(1));
        EXPECT_EQ(MissionCliGetTeamColor(2), 3u);
        EXPECT_EQ(MissionCliGetTeamColor(9), 0u);
        EXPECT_EQ(MissionCliGetTeamKind(3), 3u);
        EXPECT_EQ(MissionCliGetTeamKind(9), 7u);
        EXPECT_TRUE(MissionCliValidateTeam(200));
        EXPECT_FALSE(MissionCliValidateTeam(300));
    });
}

// Team messages the table cannot take are logged and dropped; the getters
// give the unknown-team values and the connection stays up.
TEST_F(MissionCtx, CorruptTeamMessagesAreDropped) {
    MapInfo(4, MISSION_MAP_GAME);
    Server(TeamAdd(1, 100, TEAM_PARTY_FLAG_ACCOUNT, 2, L"Blue"));
    Server(TeamAdd(2, 200, TEAM_PARTY_FLAG_GUILD, 3, L"Red"));
    // A second team for party 1.
    Server(TeamAdd(1, 300, 0, 4, L"Again"));
    // An account record for a guild team and for a missing one; a guild
    // record for an account team.
    McMsgTeamAccount account = Rec<McMsgTeamAccount>(MS_MSG_TEAM_ACCOUNT);
    account.partyId = 2;
    account.rating = 5;
    Server(account);
    account.partyId = 77;
    Server(account);
    McMsgTeamGuild guild = Rec<McMsgTeamGuild>(MS_MSG_TEAM_GUILD);
    guild.partyId = 1;
    guild.rating = 6;
    Server(guild);
    In([] {
        EXPECT_EQ(MissionCliGetTeamCount(), 2u);
        EXPECT_FALSE(MissionCliValidateTeam(300));
        // Flagged teams without their record.
        EXPECT_EQ(MissionCliGetTeamRating(1), 0u);
        EXPECT_EQ(MissionCliGetTeamRating(2), 0u);
        // The refused records leave both teams flagged but without account or guild data. The name
        // then falls back to the team's own, while the rating has no fallback and is 0.
        EXPECT_EQ(texttest::Show(MissionCliGetTeamName(1)), L"2656(Blue)");
        EXPECT_EQ(texttest::Show(MissionCliGetTeamName(2)), L"2656(Red)");
    });
}

TEST_F(MissionCtx, TeamGettersOnAnOutpostGiveTheUnknownValues) {
    MapInfo(4, MISSION_MAP_GAME);
    Server(TeamAdd(1, 100, 0, 2, L"Blue"));
    // The second map information changes the map kind and nothing clears the teams explicitly, so
    // the getters must hide party 1 because of the kind alone.
    MapInfo(5, MISSION_MAP_OUTPOST);
    In([] {
        EXPECT_EQ(MissionCliGetTeamCount(), 0u);
        EXPECT_EQ(MissionCliGetTeamColor(1), 0u);
        EXPECT_EQ(MissionCliGetTeamKind(1), 7u);
        EXPECT_EQ(texttest::Show(MissionCliGetTeamName(1)), L"3");
    });
}

// One viewer and one event. The colour is compared only when text is set, so rows that show
// nothing may leave it 0.
struct EventCase {
    unsigned kind;
    bool observer;
    bool own;
    const wchar_t * text; // null: nothing shown
    const wchar_t * second;
    uint32_t color;
};

TEST_F(MissionCtx, GameEventTexts) {
    const uint32_t RED = 0xffff0000, GREEN = 0xff00ff00, WHITE = 0xffffffff;
    // Team 100 is colour 2 (name text 2658, colour 0xffff0000 in the table).
    const EventCase cases[] = {
        { 0, false, true, L"2628", nullptr, RED },
        { 0, false, false, nullptr, nullptr, 0 },
        { 0, true, false, nullptr, nullptr, 0 },
        { 2, false, true, L"2630", nullptr, GREEN },
        { 2, false, false, L"2631", nullptr, RED },
        { 2, true, false, L"2632(2658)", nullptr, RED },
        { 4, false, false, L"2638(2658)", nullptr, RED },
        { 4, true, false, L"2638(2658)", nullptr, RED },
        { 6, false, true, L"2639", nullptr, RED },
        { 6, true, false, L"2640(2658)", nullptr, RED },
        { 7, false, false, L"2641", nullptr, WHITE },
        { 11, false, true, L"54746", nullptr, RED },
        { 11, false, false, L"54745", nullptr, GREEN },
        { 11, true, false, L"54747(2658)", nullptr, WHITE },
        { 13, false, true, nullptr, nullptr, 0 },
        { 14, false, false, L"2646", L"2653", WHITE },
        { 16, false, true, L"2648", L"2652(42)", GREEN },
        { 17, true, false, L"2651(2658)", nullptr, RED },
        { 18, false, true, nullptr, nullptr, 0 },
    };
    // Type 5 is not among the types that leave out the second line, so kind 16 must carry the
    // number 42 sent below.
    MapInfo(MissionOfType(5), MISSION_MAP_GAME);
    Server(TeamAdd(1, 100, 0, 2, L"Blue"));
    Server(TeamAdd(2, 200, 0, 3, L"Red"));
    Server(McMsgValue{ MS_MSG_GAME_MESSAGE_NUMBER, 42 });
    for (const EventCase & c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << (c.observer ? " observer" : " player") << (c.own ? " own" : " other"));
        // Posts pile up across cases, so they are cleared here to let each case count its own.
        D().posts.clear();
        In([&c] {
            // The own party is party 1 or 2 of the party client.
            unsigned partyId = c.own ? 1 : 2;
            PartyCliAddMinion(partyId, 900);
            PartyCliContext()->client.m_partyClient = PartyCliContext()->client.parties[partyId];
        });
        In([&c] {
            // Set directly in the context, because no server record takes the observer flag away
            // again during a stay.
            if (c.observer)
                MissionCliContext()->playerFlags |= PLAYER_FLAG_OBSERVER;
            else
                MissionCliContext()->playerFlags &= ~PLAYER_FLAG_OBSERVER;
        });
        Server(McMsgValue2{ MS_MSG_GAME_EVENT, c.kind, 100 });
        std::vector<Post> posts = PostsOf(UI_MSG_GAME_MESSAGE);
        if (!c.text) {
            EXPECT_TRUE(posts.empty());
            continue;
        }
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].text, c.text);
        EXPECT_EQ(posts[0].text2, c.second ? c.second : L"");
        // Red for an observer comes from the colour table entry of team colour 2; red for a player
        // is the ordinary colour for the other side or for a loss. The two happen to be the same
        // value.
        EXPECT_EQ(posts[0].words[1], c.color);
    }
    // An unknown team shows nothing.
    D().posts.clear();
    Server(McMsgValue2{ MS_MSG_GAME_EVENT, 2, 999 });
    EXPECT_TRUE(PostsOf(UI_MSG_GAME_MESSAGE).empty());
}

// Sends many small records in one run and then compares the whole list of outside calls, so an
// extra call or a different order fails as well as a missing one.
TEST_F(MissionCtx, SimpleServerMessages) {
    Server(McMsgValue{ MS_MSG_IGNORED_93, 5 });
    Server(McMsgValue{ MS_MSG_VALUE_9A, 2 });
    Server(McMsgValue3{ MS_MSG_VALUE_B7, 1, 2, 3 });
    Server(McMsgValue3{ MS_MSG_ENV_FADE, 4, 5, 1500 });
    Server(McMsgValue{ MS_MSG_ENV_SWITCH, 1 });
    Server(McMsgValue{ MS_MSG_ENV_SWITCH, 2 });
    // Three switch records lead to just two calls in the expected list, so this last value must
    // have no effect.
    Server(McMsgValue{ MS_MSG_ENV_SWITCH, 3 });
    Server(McMsgValue{ MS_MSG_SOUND_CUE, 22 });
    Server(McMsgValue{ MS_MSG_SOUND_CUE, 23 });
    float ratio = 1.5f;
    uint32_t bits;
    // The ratio travels as the raw bits of a float inside an integer field, so it is copied over
    // and not converted, which would turn 1.5 into 1.
    std::memcpy(&bits, &ratio, 4);
    Server(McMsgValue{ MS_MSG_SERVER_RATIO, bits });
    Server(McMsgValue{ MS_MSG_MAP_VALUE, 77 });
    Server(McMsgValue{ MS_MSG_DISTRICT, 9 });
    Server(Rec<McMsgEmpty>(MS_MSG_ASK));
    EXPECT_EQ(D().calls, (std::vector<std::string>{ "EnvFade 4 5 1.500", "EnvSwitchOn 1", "EnvSwitchOff", "GcSetServerRatio 1.50" }));
    // The agent view's music plays cue 22's state; 23 is past its table.
    EXPECT_EQ(SndGetMusicState(), 22);
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_VALUE_98)[0].words, (std::vector<uint32_t>{ 0, 1 }));
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_VALUE_99)[0].words, (std::vector<uint32_t>{ 1, 2, 3 }));
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_DISTRICT_CHANGED)[0].words, std::vector<uint32_t>{ 9 });
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_SERVER_ASKS).size(), 1u);
    // Of all the records above, only the ask is answered; anything else sent back would show up in
    // this list.
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_ASK_ANSWER });
    In([] {
        EXPECT_EQ(MissionCliGetMapValue(), 77u);
        EXPECT_EQ(MissionCliGetDistrictNumber(), 9);
        EXPECT_EQ(ItemCliGetFlag(), 1u);
    });
}

TEST_F(MissionCtx, CharacterMessages) {
    McMsgCharCreated created = Rec<McMsgCharCreated>(MS_MSG_CHAR_CREATED);
    created.characterKey[0] = 0x11;
    created.characterKey[4] = 0x22;
    std::wcscpy(created.name, L"Nova");
    created.value = 3;
    // Gives the length of the summary, whose four bytes below have no terminator.
    created.summaryBytes = 4;
    std::memcpy(created.summary, "abcd", 4);
    struct Seen {
        uint32_t key0, key1, value, bytes;
        std::wstring name;
        std::string summary;
    };
    static Seen s_seen;
    s_seen = {};
    // The payload's pointers are read while it is delivered.
    D().posts.clear();
    Server(created);
    ASSERT_EQ(PostsOf(UI_MSG_MISSION_CHAR_CREATED).size(), 1u);
    Server(McMsgValue{ MS_MSG_CHAR_RESULT, 14 });
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_CHAR_RESULT)[0].words, std::vector<uint32_t>{ 14 });
    Server(McMsgValue{ MS_MSG_VALUE_92, 6 });
    EXPECT_EQ(PostsOf(UI_MSG_CREDITS_ROLL)[0].words, std::vector<uint32_t>{ 6 });
    McMsgText122 text = Rec<McMsgText122>(MS_MSG_SERVER_TEXT);
    std::wcscpy(text.text, L"Notice");
    Server(text);
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_SERVER_TEXT)[0].text, L"Notice");
    McMsgName20 name = Rec<McMsgName20>(MS_MSG_CHAR_NAME);
    std::wcscpy(name.name, L"Renamed");
    Server(name);
    In([] { EXPECT_STREQ(MissionCliGetCharacterName(), L"Renamed"); });
    In([] {
        const uint8_t data[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        MissionCliCreateCharacter(L"Fresh", data);
        // Names are cut to the slot with their terminator.
        MissionCliSetCharacterName(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        // Of 26 letters 19 remain, which with the terminator fill a slot of 20.
        EXPECT_EQ(std::wcslen(MissionCliGetCharacterName()), 19u);
        MissionCliSetAccountName(L"acct");
        EXPECT_STREQ(MissionCliGetAccountName(), L"acct");
    });
    std::vector<Sent> sent = Received();
    // Setting the character and account names is purely local; creating the character is the one
    // call here that sends.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, MC_MSG_CREATE_CHARACTER);
    EXPECT_EQ(sent[0].record[4], 'F');
    // The data follows a four-byte code and a name of 20 two-byte characters, so its eighth byte,
    // with the value 8, lies at 4 + 40 + 7.
    EXPECT_EQ(sent[0].record[4 + 40 + 7], 8);
}

// Follows one timer through its life. It starts at 60000 and shows 50000 after 10 seconds. The
// stop record gives 20000 as the time used, so it stands at 40000 however long it waits; after the
// resume, 5 more seconds bring it to 35000. Once removed, it reads 0.
TEST_F(MissionCtx, ScoreEntriesAndTimers) {
    McMsgScoreSet set = Rec<McMsgScoreSet>(MS_MSG_SCORE_SET);
    set.id = 3;
    set.flags = SCORE_FLAG_TIMER;
    set.value = 60000;
    std::wcscpy(set.text, L"Time");
    Server(set);
    ASSERT_EQ(PostsOf(UI_MSG_SCORE_BOX_SET).size(), 1u);
    EXPECT_EQ(PostsOf(UI_MSG_SCORE_BOX_SET)[0].text, L"Time");
    Advance(10000);
    In([] { EXPECT_EQ(MissionCliGetScoreTimer(3), 50000u); });
    Server(McMsgValue2{ MS_MSG_SCORE_STOP, 3, 20000 });
    Advance(5000);
    In([] { EXPECT_EQ(MissionCliGetScoreTimer(3), 40000u); });
    Server(McMsgValue2{ MS_MSG_SCORE_RESUME, 3, 0 });
    Advance(5000);
    In([] { EXPECT_EQ(MissionCliGetScoreTimer(3), 35000u); });
    Server(McMsgValue{ MS_MSG_SCORE_REMOVE, 3 });
    In([] { EXPECT_EQ(MissionCliGetScoreTimer(3), 0u); });
    EXPECT_EQ(PostsOf(UI_MSG_SCORE_BOX_REMOVE)[0].words, std::vector<uint32_t>{ 3 });
}

// Each row tests one reason for a rule map or its absence. Type 6 appears with both map kinds to
// show that it counts only on a game map, whereas type 4 and territory -2 already count on an
// outpost.
TEST_F(MissionCtx, RuleMapAndSpecialClient) {
    struct Case {
        unsigned missionType;
        bool ruleFlag;
        unsigned mapKind;
        int territory;
        bool ruleMap;
    };
    const Case cases[] = {
        { 4, false, MISSION_MAP_OUTPOST, 0, true },
        { 5, false, MISSION_MAP_OUTPOST, -2, true },
        { 6, false, MISSION_MAP_GAME, 0, true },
        { 6, false, MISSION_MAP_OUTPOST, 0, false },
        { 5, false, MISSION_MAP_GAME, 0, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.missionType << " " << c.mapKind);
        D().territory = c.territory;
        MapInfo(MissionOfType(c.missionType, c.ruleFlag), c.mapKind);
        In([&c] { EXPECT_EQ(MissionCliIsRuleMap(), c.ruleMap); });
    }
    // Type 5 on a game map was just shown not to be a rule map, so here the mission's flag alone
    // must make the difference.
    unsigned ruleFlagged = MissionOfType(5, true);
    MapInfo(ruleFlagged, MISSION_MAP_GAME);
    D().territory = 0;
    In([] { EXPECT_TRUE(MissionCliIsRuleMap()); });
    D().homeTerritory = 6;
    In([] { EXPECT_TRUE(MissionCliIsSpecialClient()); });
    D().homeTerritory = 4;
    In([] { EXPECT_FALSE(MissionCliIsSpecialClient()); });
}

} // namespace
