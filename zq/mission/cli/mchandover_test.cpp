// Hand-over between game servers and the reconnect record.
#include "zq/mission/cli/mcfixture.h"

#include "zq/agentview/av.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/guild/cli/guildwire.h"

#include "base/rtl/crc.h"
#include "base/rtl/path.h"

using namespace mctest;

namespace {

class HandOver : public MissionTest {};


// The numbers differ from one another where the tests tell fields apart: server key 31, value 8,
// and 66 both as connect value and as first block byte.
GcNetEventHandOver Answer (uint32_t result, unsigned missionId) {
    GcNetEventHandOver e = {};
    e.kind = GC_NET_EVENT_HANDOVER;
    e.result = result;
    e.serverKey = 31;
    e.missionId = missionId;
    e.value = 8;
    e.serverBlock[0] = 0x42;
    e.connectValue = 66;
    return e;
}

// Sends a request of a given kind, answers it with a given result, and checks what the client does
// next: connect, fall back to a plain request, report the result or stay silent.
TEST_F(HandOver, AnswersByResult) {
    const unsigned flagged = MissionOfType(2);
    struct Case {
        const char * name;
        unsigned requestKind;
        uint32_t result;
        std::vector<std::string> calls; // after the request's own call
        bool reported;
    };
    // In the connect case the call ends in "66 0 1": the answer's connect value, a guild value of
    // 0, and the 1 from the default map request's flag. Result 20 appears for all three request
    // kinds, because only the default map request reports it at once.
    const Case cases[] = {
        { "connect", 1, 0, { "GcConnectGameServer 31 " + std::to_string(flagged) + " block66 66 0 1" }, false },
        { "cancelled", 3, 1, {}, false },
        { "no server, by mission", 3, 20, { "GcRequestGameServer 1 0 0 -3 key0 block0 -1" }, false },
        { "no server, by block", 2, 20, { "GcRequestGameServer 1 0 0 -3 key0 block0 -1" }, false },
        { "no server, default map", 1, 20, {}, true },
        { "other error", 3, 5, {}, true },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        D().calls.clear();
        D().posts.clear();
        In([&c] {
            const uint8_t block[16] = { 9 };
            int flag = 1;
            if (c.requestKind == 1)
                MissionCliRequestDefaultMap(&flag);
            else if (c.requestKind == 2)
                MissionCliRequestByBlock(3, block);
            else
                RedirectMission(3, 40, -3, 0, -1);
            EXPECT_TRUE(MissionCliIsTransferPending());
        });
        // Drops the call made by the request itself, so that the comparison below sees just the
        // reaction to the answer.
        D().calls.erase(D().calls.begin());
        GcNetEventHandOver answer = Answer(c.result, flagged);
        answer.serverBlock[0] = 66;
        Notify(answer);
        EXPECT_EQ(D().calls, c.calls);
        std::vector<Post> results = PostsOf(UI_MSG_MISSION_CONNECT_RESULT);
        ASSERT_EQ(results.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            // Word 0 of the post is the result, words 1 to 6 are the 24 bytes of the block, and
            // word 7 is the value.
            EXPECT_EQ(results[0].words[0], c.result);
            EXPECT_EQ(results[0].words[1] & 0xff, 66u);
            EXPECT_EQ(results[0].words[7], 8u);
        }
        // Connecting and falling back leave their pending flags set, which would disturb the next
        // case in the same context.
        In([] { MissionCliContext()->stateFlags = 0; });
    }
}

// Checks the order of the arguments, which is easy to mix up: RedirectMission takes the region
// before the value, while the call it makes has the value first, so 2 and 77 change places.
TEST_F(HandOver, RequestsPassTheirFields) {
    In([] {
        uint8_t key[16] = { 5 };
        MissionCliSetCharacterKey(key);
        const uint8_t block[16] = { 9 };
        MissionCliRequestByBlock(4, block);
        RedirectMission(6, 12, 2, 77, 3);
        MissionCliRequestDefaultMap(nullptr);
    });
    EXPECT_EQ(D().calls, (std::vector<std::string>{ "GcRequestGameServer 4 0 0 -3 key5 block9 -1", "GcRequestGameServer 6 12 77 2 key5 block0 3", "GcRequestDefaultGameServer" }));
    D().calls.clear();
    In([] {
        // The retry must give the same call a second time, including the key, which comes from the
        // context and not from the stored request.
        RedirectMission(6, 12, 2, 77, 3);
        MissionCliRetryRequest();
    });
    EXPECT_EQ(D().calls, (std::vector<std::string>{ "GcRequestGameServer 6 12 77 2 key5 block0 3", "GcRequestGameServer 6 12 77 2 key5 block0 3" }));
}

TEST_F(HandOver, ErrorRedirectNeedsAGameType) {
    // Type 2 is flagged and gives game type 1; type 10 with no flag gives 3;
    // type 17 has no game type at all.
    Server(McMsgValue{ MS_MSG_ERROR_REDIRECT, MissionOfType(2) });
    Server(McMsgValue{ MS_MSG_ERROR_REDIRECT, MissionOfType(10) });
    Server(McMsgValue{ MS_MSG_ERROR_REDIRECT, MissionOfType(17) });
    // An id with no game type is dropped like type 17, so four messages lead to two requests.
    Server(McMsgValue{ MS_MSG_ERROR_REDIRECT, 0xffff });
    EXPECT_EQ(D().calls, (std::vector<std::string>{
                             "GcRequestGameServer 1 " + std::to_string(MissionOfType(2)) + " 0 -3 key0 block0 -1",
                             "GcRequestGameServer 3 " + std::to_string(MissionOfType(10)) + " 0 -3 key0 block0 -1",
                         }));
}

// Two orders arrive before the first is answered. The first connects at once, the second waits,
// and the answer to the first sets it going.
TEST_F(HandOver, ConnectAnswerConnectsAndTheSecondOrderWaits) {
    // 0x77 is 119, which appears in both connect calls: the guild value is read again when the
    // deferred order starts.
    In([] { GuildCliContext()->transferValue = 0x77; });
    McMsgConnectOrder order = {};
    order.code = MS_MSG_CONNECT_ORDER;
    order.serverBlock[0] = 1;
    order.serverKey = 10;
    order.region = 0xfd; // -3: the default region stays
    order.missionId = 20;
    order.flag = 1;
    order.value = 30;
    Server(order);
    order.serverBlock[0] = 2;
    order.serverKey = 11;
    order.region = 5;
    order.missionId = 21;
    Server(order);
    // The second order has changed the default region already, but its connect to server 11 is not
    // sent yet.
    EXPECT_EQ(D().calls, (std::vector<std::string>{ "GcConnectGameServer 10 20 block1 30 119 0", "GcSetDefaultRegion 5" }));
    In([] { EXPECT_TRUE(MissionCliContext()->stateFlags & MISSION_STATE_DEFERRED_CONNECT); });
    D().calls.clear();
    In([] {
        // Gives the player a guild and a rank, so that the checks after the answer can see them
        // cleared.
        GuildCliContext()->guildIndex = 3;
        GuildCliContext()->playerRank = 4;
    });
    Notify(GcNetEventConnect{ GC_NET_EVENT_CONNECT, 0, {} });
    EXPECT_EQ(D().calls, (std::vector<std::string>{ "GcConnectGameServer 11 21 block2 30 119 0" }));
    In([] {
        EXPECT_EQ(GuildCliGetPlayerGuildId(), 0u) << "the own guild is cleared for the next server";
        EXPECT_EQ(GuildCliGetPlayerRank(), 0u);
    });
    std::vector<Post> connecting = PostsOf(UI_MSG_MISSION_CONNECTING);
    ASSERT_EQ(connecting.size(), 2u);
    // Mission 21, then 0 because no map exists that could be the same, then the notify word 1.
    EXPECT_EQ(connecting[1].words, (std::vector<uint32_t>{ 21, 0, 1 }));
    In([] {
        EXPECT_TRUE(MissionCliIsConnected());
        // The first answer made the stay connected, yet it does not count as answered, since the
        // client is on its way to the next server.
        EXPECT_FALSE(MissionCliContext()->stateFlags & MISSION_STATE_CONNECT_ANSWERED);
        EXPECT_TRUE(MissionCliContext()->stateFlags & MISSION_STATE_CONNECTING);
        EXPECT_GT(MissionCliContext()->skillFileIds.count, 0u);
        uint8_t block[24];
        MissionCliGetLoadingInfo(block);
        // The loading block is already that of the second order.
        EXPECT_EQ(block[0], 2);
    });
}

// Repeating a cancel must not cancel the transaction twice. The disconnect is different:
// MissionCliCancelConnect sends it each time, MissionCliCancelAll not at all.
TEST_F(HandOver, CancelsCancelOnce) {
    In([] {
        const uint8_t block[24] = {};
        MissionCliConnectGame(1, 2, 0, block, 0, 0, 1);
        MissionCliCancelConnect();
        MissionCliCancelConnect();
    });
    EXPECT_EQ(D().calls, (std::vector<std::string>{ "GcConnectGameServer 1 2 block0 0 0 0", "GcTransCancel 16", "GcGameDisconnect", "GcGameDisconnect" }));
    D().calls.clear();
    In([] {
        // The first half leaves the connecting and cancelled flags set, as no answer arrived; with
        // them the connect below could not be cancelled.
        MissionCliContext()->stateFlags = 0;
        RedirectMission(3, 4, -3, 0, -1);
        const uint8_t block[24] = {};
        MissionCliConnectGame(1, 2, 0, block, 0, 0, 1);
        MissionCliCancelAll();
        MissionCliCancelAll();
    });
    // Transaction 15 is the request and 16 the connect; both are pending here, and the request is
    // cancelled first.
    EXPECT_EQ(CallsOf("GcTransCancel"), (std::vector<std::string>{ "GcTransCancel 15", "GcTransCancel 16" }));
    EXPECT_TRUE(CallsOf("GcGameDisconnect").empty());
}

// Puts state into the other clients first, so that the checks after the disconnect show a real
// reset and not values that were empty from the start.
TEST_F(HandOver, DisconnectTearsTheStayDown) {
    ConnectOk();
    MapInfo(4, MISSION_MAP_GAME);
    ItemCliSetFlag();
    // State in the other game clients that the tear-down resets.
    In([] {
        CommCliSendText(L"sent", 1);
        PartyCliAddMinion(4, 900);
        PartyCliContext()->client.flags = PARTY_FLAG_ACTIONS;
        GuildCliContext()->dataReady = 1;
        TradeCliContext()->flags = TRADE_FLAG_OPEN;
        CineCliOnBeginEmpty(0);
    });
    D().calls.clear();
    D().posts.clear();
    EXPECT_TRUE(AvIsCinematic());
    // Counted from here, because the number may include resets made before this disconnect.
    unsigned itemResets = ItemCliResetCount();
    Notify(GcNetEventDisconnect{ GC_NET_EVENT_DISCONNECT, GC_DISCONNECT_CLIENT });
    // The cinematic is stopped without its end message: the agent view
    // leaves its mode.
    EXPECT_TRUE(D().calls.empty());
    EXPECT_FALSE(AvIsCinematic());
    EXPECT_TRUE(PostsOf(UI_MSG_CINE_ENDED).empty());
    In([] { EXPECT_EQ(CineCliIsPlaying(), 0u); });
    EXPECT_EQ(PostsOf(UI_MSG_GUILD_CHANGED).size(), 1u);
    In([] {
        EXPECT_EQ(CommCliGetSentText(0), nullptr);
        EXPECT_EQ(PartyCliGetMinionCount(4), 0u);
        EXPECT_EQ(PartyCliGetPartyFlags(), 0u);
        EXPECT_EQ(GuildCliIsDataReady(), 0u);
        EXPECT_EQ(TradeCliContext()->flags, 0u);
    });
    // The open trade is told as ended: its window closes.
    EXPECT_EQ(PostsOf(UI_MSG_TRADE_ENDED).size(), 1u);
    EXPECT_EQ(ItemCliResetCount(), itemResets + 1);
    EXPECT_EQ(ItemCliGetFlag(), 0u);
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_DISCONNECTED)[0].words, std::vector<uint32_t>{ GC_DISCONNECT_CLIENT });
    In([] {
        EXPECT_FALSE(MissionCliIsConnected());
        // The count of maps stands for no map. The last mission id outlives the stay and is still
        // the 4 from the map information.
        EXPECT_EQ(MissionCliGetMap(), MISSION_MAPS);
        EXPECT_EQ(MissionCliGetLastMissionId(), 4u);
    });
    // A second disconnect without a stay tears nothing down.
    D().calls.clear();
    Notify(GcNetEventDisconnect{ GC_NET_EVENT_DISCONNECT, GC_DISCONNECT_CLIENT });
    EXPECT_TRUE(D().calls.empty());
}

// The record a connect to key 9, mission of type 2, block {7}, values 5, 6
// writes at the given minute, byte by byte.
std::string Golden (unsigned mission, unsigned minutes, const uint8_t key[16]) {
    // Built by hand and not from the struct, so a change to the record's layout or padding shows
    // up as a difference. Numbers are written low byte first. Version, build, server key, mission
    // and flag take 17 bytes, the block 24, the two values 8, the key 16 and the minute 4: 69
    // bytes, and the checksum makes 73.
    std::string b;
    auto put32 = [&b] (uint32_t v) {
        for (unsigned i = 0; i < 4; ++i)
            b.push_back((char)(v >> (8 * i)));
    };
    b.push_back(1);
    put32(37063);
    put32(9);
    put32(mission);
    put32(1);
    b.push_back(7);
    // The block is the 7 that ConnectOk sends, followed by zeros up to 24 bytes.
    b.append(23, '\0');
    put32(5);
    put32(6);
    b.append(reinterpret_cast<const char *>(key), 16);
    put32(minutes);
    // The checksum is worked out over the 69 bytes gathered so far, before its own four are added.
    put32(Crc32(0, b.data(), (unsigned)b.size()));
    return b;
}

TEST_F(HandOver, ReconnectRecordGoldenBytes) {
    // The expected bytes hold this build number as a constant, so a new build number must be
    // entered in Golden as well.
    EXPECT_EQ(AppGetBuildId(), 37063u);
    const uint8_t key[16] = { 0xA1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xF0 };
    In([&key] { MissionCliSetCharacterKey(key); });
    ConnectOk(9, 2, 1);
    MapInfo(2, MISSION_MAP_OUTPOST);
    // The outposts message is what makes the client write the record; connecting and loading the
    // map do not.
    Server(McMsgEmpty{ MS_MSG_OUTPOSTS });
    unsigned minutes = 0;
    // The injected clock has not moved since the write, so this is the minute in the file.
    In([&minutes] { minutes = TimeGetMinutes(); });
    std::string record = ReadFile(MISSION_FILE_RECONNECT);
    ASSERT_EQ(record.size(), MISSION_RECONNECT_BYTES);
    EXPECT_EQ(record, Golden(2, minutes, key));
    In([&key] {
        EXPECT_TRUE(MissionCliHasReconnectRecord(key));
        const uint8_t other[16] = {};
        EXPECT_FALSE(MissionCliHasReconnectRecord(other));
        uint8_t block[24];
        MissionCliGetReconnectBlock(block);
        EXPECT_EQ(block[0], 7);
    });

    // From the record the client connects again without notice.
    D().calls.clear();
    // Gives the client a guild record, so that the check below can show the reconnect clearing it.
    Server(GsMsgGuild{ GS_MSG_GUILD, 3, {}, L"Guild", L"G", 0, {}, 0, 0, 0 });
    In([] { EXPECT_TRUE(MissionCliReconnect()); });
    // Key 9, mission 2, block 7 and the values 5 and 6 come from the file. The 0 between the
    // values is the guild value, which the file does not hold.
    EXPECT_EQ(D().calls, (std::vector<std::string>{ "GcConnectGameServer 9 2 block7 5 0 6" }));
    In([] { EXPECT_EQ(GuildCliGetName(3), nullptr) << "the guild records are cleared"; });
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_CONNECTING).back().words[2], 0u);
}

TEST_F(HandOver, ReconnectRecordValidity) {
    const uint8_t key[16] = { 1 };
    const std::string good = Golden(2, 100, key);
    struct Case {
        const char * name;
        std::string bytes;
        unsigned now;
        bool valid;
    };
    std::string flipped = good;
    // Byte 30 lies in the server block, which covers bytes 17 to 40, so the checksum is what
    // notices the change.
    flipped[30] ^= 0x10;
    std::string flippedCrc = good;
    // The checksum takes bytes 69 to 72; here it is the stored sum that is wrong and not the data.
    flippedCrc[70] ^= 1;
    std::string otherBuild = good;
    // Byte 1 is the low byte of the build number. The checksum is worked out again below, so that
    // the build comparison alone can reject this record.
    otherBuild[1] = 0;
    otherBuild.replace(69, 4, std::string(4, '\0'));
    uint32_t crc = Crc32(0, otherBuild.data(), 69);
    otherBuild.replace(69, 4, std::string(reinterpret_cast<const char *>(&crc), 4));
    std::string version2 = good;
    version2[0] = 2;
    // The record is of minute 100. Ten minutes later is the last that passes; a minute before is
    // refused as well, since a record from the future cannot be right.
    const Case cases[] = {
        { "at its minute", good, 100, true },
        { "ten minutes on", good, 110, true },
        { "eleven minutes on", good, 111, false },
        { "a minute before", good, 99, false },
        { "72 bytes", good.substr(0, 72), 100, false },
        { "74 bytes", good + '\0', 100, false },
        { "a flipped byte", flipped, 100, false },
        { "a flipped checksum", flippedCrc, 100, false },
        { "another build", otherBuild, 100, false },
        { "another version", version2, 100, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MissionCliIsReconnectValid(c.bytes.data(), (unsigned)c.bytes.size(), c.now), c.valid);
    }
    // A record that is not valid counts as absent.
    WriteFile(MISSION_FILE_RECONNECT, good.data(), 72);
    In([&key] {
        EXPECT_FALSE(MissionCliHasReconnectRecord(key));
        EXPECT_FALSE(MissionCliReconnect());
        // Starts as 1, so that the 0 below proves the block was overwritten.
        uint8_t block[24] = { 1 };
        MissionCliGetReconnectBlock(block);
        EXPECT_EQ(block[0], 0);
    });
}

// The record survives when two things hold together: the connection was lost, and the timer was
// running. Each of the other cases breaks one of them.
TEST_F(HandOver, LostConnectionKeepsTheRecordOnlyWhileTheTimerRuns) {
    struct Case {
        const char * name;
        bool timer;
        uint32_t reason;
        bool kept;
    };
    const Case cases[] = {
        { "lost with the timer", true, GC_DISCONNECT_LOST, true },
        { "lost without the timer", false, GC_DISCONNECT_LOST, false },
        { "ended by the client", true, GC_DISCONNECT_CLIENT, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // A case that keeps its record would otherwise hand it to the next one.
        RemoveFile(MISSION_FILE_RECONNECT);
        ConnectOk(9, 2, 1);
        MapInfo(2, MISSION_MAP_OUTPOST);
        // Without the outposts message no timer runs and no record is written, so a dummy file is
        // put there for the disconnect to delete.
        if (c.timer)
            Server(McMsgEmpty{ MS_MSG_OUTPOSTS });
        else
            WriteFile(MISSION_FILE_RECONNECT, "old", 3);
        Notify(GcNetEventDisconnect{ GC_NET_EVENT_DISCONNECT, c.reason });
        EXPECT_EQ(HasFile(MISSION_FILE_RECONNECT), c.kept);
        if (c.kept) {
            // The full size shows a real record and not some other content.
            EXPECT_EQ(ReadFile(MISSION_FILE_RECONNECT).size(), MISSION_RECONNECT_BYTES);
        }
        In([] { EXPECT_FALSE(MissionCliContext()->stateFlags & MISSION_STATE_RECONNECT_TIMER); });
    }
}

// Deletes the file and waits for it to come back, which tells a new write from one that happened
// earlier.
TEST_F(HandOver, TimerRewritesTheRecordEveryMinute) {
    ConnectOk(9, 2, 1);
    MapInfo(2, MISSION_MAP_OUTPOST);
    Server(McMsgEmpty{ MS_MSG_OUTPOSTS });
    ASSERT_TRUE(HasFile(MISSION_FILE_RECONNECT));
    RemoveFile(MISSION_FILE_RECONNECT);
    // Idle takes a time on the fixture's clock and not a length, so the wait is added to the
    // present time. After 59 seconds the timer is not yet due; the 2 seconds that follow carry it
    // past 60.
    Idle(evtest::F().ms + 59000);
    EXPECT_FALSE(HasFile(MISSION_FILE_RECONNECT));
    Idle(evtest::F().ms + 2000);
    EXPECT_TRUE(HasFile(MISSION_FILE_RECONNECT));
    RemoveFile(MISSION_FILE_RECONNECT);
    // A second round shows that the timer has set itself again and does not fire just once.
    Idle(evtest::F().ms + 61000);
    EXPECT_TRUE(HasFile(MISSION_FILE_RECONNECT));
    // A connection without the flag, or with state flag 0x01, keeps none.
    In([] { MissionCliContext()->stateFlags |= MISSION_STATE_READY_90; });
    // The file exists at this point. The timer still runs, but its write now turns into a
    // deletion.
    Idle(evtest::F().ms + 61000);
    EXPECT_FALSE(HasFile(MISSION_FILE_RECONNECT));
}

} // namespace
