/*
 * Builds and takes down the surroundings of a mission client test: one data archive for the
 * program, then a fresh context and a paired client and server connection per test. Messages the
 * client sends are flushed, delivered to the server and gathered in a list at file scope, which
 * Received hands over and empties. Network answers take another path, as events posted to the
 * context and handled in one step. The archive outlives a single test, so SetUp deletes the cache
 * and reconnect files before the client starts.
 */
#include "zq/mission/cli/mcfixture.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/testcatch.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avmanager.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

namespace mctest {

namespace {

// Filled by OnServerReceives while MsgMemDeliver runs on the server; a message stays here until
// Received takes it or the next SetUp clears it.
std::vector<Sent> s_received;

// The first four bytes of a record are its message code; the stored bytes still include them.
unsigned OnServerReceives (void *, MsgConn *, const void * record, unsigned bytes) {
    const uint8_t * b = static_cast<const uint8_t *>(record);
    s_received.push_back({ *static_cast<const uint32_t *>(record), std::vector<uint8_t>(b, b + bytes) });
    return 1;
}

// Gives the same bytes on each call, so runs repeat: 11, 48, 85 and so on, cut to eight bits
// (index 7 gives 270, stored as 14).
bool FixedRandom (void * buffer, unsigned bytes) {
    uint8_t * b = static_cast<uint8_t *>(buffer);
    for (unsigned i = 0; i < bytes; ++i)
        b[i] = (uint8_t)(i * 37 + 11);
    return true;
}

void NoEstablished (MsgConn *, void *) {
}
void NoEnded (MsgConn *, void *, unsigned) {
}
const MsgConnNotify s_notify = { NoEstablished, NoEnded };

// Handed to Create in SetUp, so the mission client starts as part of making the context.
void CreateHandler (const EventHdr &, const void *) {
    MissionCliStartup();
}

// One archive for the whole program, made the default before any context.
class ArchiveEnvironment : public testing::Environment {
public:
    void SetUp () override {
        m_dir = TestMakeScratchDir(L"zq-mission");
        int error = 0;
        m_archive = ArchiveOpen((m_dir + L"\\data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
    }
    void TearDown () override {
        // The archive is closed before the directory that holds its file is removed.
        HandleClose(m_archive);
        MsgChannelDestroyAll();
        TestRemoveTree(m_dir);
    }

private:
    std::wstring m_dir;
    HArchive m_archive = nullptr;
};
// Registered during static initialisation, before the tests run. The test framework takes
// ownership of the object and deletes it, so nothing here may.
testing::Environment * const s_archive = testing::AddGlobalTestEnvironment(new ArchiveEnvironment);

} // namespace

void MissionTest::SetUp() {
    EventTest::SetUp();
    D() = Doubles();
    s_received.clear();
    // Files left by an earlier test would otherwise be seen by this one, since both use the same
    // archive.
    RemoveFile(MISSION_FILE_CACHE);
    RemoveFile(MISSION_FILE_RECONNECT);
    MsgSetRandom(FixedRandom);
    // The agent view's records and modes, which the cinematic, mission and
    // party clients change through the tables it gives them.
    AvInstallCineView();
    AvInstallMissionView();
    AvInstallPartyView();
    ManagerInit();
    m_context = Create(0, CreateHandler);
    Idle(1000);
    In([this] {
        m_client = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_CLIENT, MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
        m_server = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_SERVER, MSG_CONN_MIRRORED | MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
        MsgConnSetMirrorHandler(m_server, OnServerReceives, nullptr);
        MsgMemPair(m_client, m_server);
        // The server takes its delivery first and the client second; after these two the
        // connection must count as established, which is asserted below.
        MsgMemDeliver(m_server);
        MsgMemDeliver(m_client);
    });
    ASSERT_TRUE(MsgConnIsEstablished(m_client));
    D().gameConn = m_client;
}

void MissionTest::TearDown() {
    In([this] {
        EXPECT_FALSE(MsgConnIsEnded(m_client)) << "the client ended the connection";
        // The client shuts down while both connections still exist; they are closed after it.
        MissionCliShutdown();
        MsgConnClose(m_client);
        MsgConnClose(m_server);
    });
    D().gameConn = nullptr;
    MsgSetRandom(nullptr);
    ManagerShutdown();
    EventTest::TearDown();
}

std::vector<Sent> MissionTest::Received() {
    In([this] {
        // The client connection was made with explicit flushing, so what it has sent reaches the
        // server only after this flush.
        MsgConnFlush(m_client);
        MsgMemDeliver(m_server);
    });
    std::vector<Sent> r = s_received;
    s_received.clear();
    return r;
}

std::vector<uint32_t> MissionTest::ReceivedCodes() {
    std::vector<uint32_t> codes;
    for (const Sent & s : Received())
        codes.push_back(s.code);
    return codes;
}

MissionContext * MissionTest::Context() {
    MissionContext * context = nullptr;
    In([&context] { context = MissionCliContext(); });
    return context;
}

// The block is 7 followed by 23 zeros, and the values 5, 6 and 1 are the connect value, the second
// value and the notify word. Tests of the reconnect record expect these numbers in the file.
void MissionTest::ConnectOk(uint32_t serverKey, unsigned missionId, uint32_t flag) {
    const uint8_t block[24] = { 7 };
    In([&] { MissionCliConnectGame(serverKey, missionId, flag, block, 5, 6, 1); });
    GcNetEventConnect answer = { GC_NET_EVENT_CONNECT, 0, { 1, 2, 3, 4, 5, 6 } };
    Notify(answer);
}

void MissionTest::MapInfo(unsigned missionId, unsigned mapKind, uint32_t observer, uint32_t playerId) {
    // The record's order differs from the parameters': the player id goes first and the observer
    // value last.
    Server(McMsgMapInfo{ MS_MSG_MAP_INFO, playerId, missionId, mapKind, 3, 1, observer });
}

void MissionTest::WriteFile(uint32_t fileId, const void * data, unsigned bytes) {
    HFile file = FileOpenById(fileId, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileWrite(file, data, bytes));
    EXPECT_TRUE(FileClose(file));
}

std::string MissionTest::ReadFile(uint32_t fileId) {
    HFile file = FileOpenById(fileId, FILE_OPEN_READ, nullptr);
    if (!file)
        return "<missing>";
    unsigned bytes = 0;
    const void * data = FileLock(file, &bytes);
    // The bytes are copied while the lock is held, because the pointer belongs to the locked file.
    std::string content(static_cast<const char *>(data), bytes);
    FileUnlock(file, data);
    HandleClose(file);
    return content;
}

void MissionTest::RemoveFile(uint32_t fileId) {
    (void)ArchiveDeleteFile(nullptr, fileId);
}

bool MissionTest::HasFile(uint32_t fileId) {
    return ArchiveHasFile(nullptr, fileId, 0);
}

} // namespace mctest
