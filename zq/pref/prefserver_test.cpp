// The account and character locations against the loopback game server,
// over real sockets on 127.0.0.1, and the records as outside data.
#include "zq/pref/pref.h"

#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"

#include "engine/event/eventtest.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace evtest;

namespace {

// OnMessage writes it and Connect and Disconnect poll it through Pump. SetUp clears it, so that a
// value left by an earlier test cannot end a wait too soon.
bool s_connected;

void OnMessage (const EventHdr &, const void * data) {
    auto * msg = static_cast<const EventMessage *>(data);
    if (msg->code == GC_NET_EVENT_CONNECT) {
        // The event's own data follows the EventMessage header directly, so msg + 1 is its
        // address.
        auto * e = reinterpret_cast<const GcNetEventConnect *>(msg + 1);
        s_connected = e->result == GC_CONNECT_RESULT_OK;
        // A connect that ends with another result leaves the flag false and the preferences
        // untold; Connect then fails its wait with "no connection".
        if (s_connected)
            PrefServerConnected();
    } else if (msg->code == GC_NET_EVENT_DISCONNECT) {
        s_connected = false;
    }
}

// Handed to Create, so that the network client starts, and OnMessage is registered, in the context
// the tests later enter with In.
void CreateHandler (const EventHdr &, const void *) {
    GcStartup();
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
}

const wchar_t ACCOUNT[] = L"player@example.com";
const wchar_t CHARACTER[] = L"Ilse Hardwick";

// Gives each test its own server and context. The server and the archive files stay as they are
// over Restart, which is how a test plays several runs of the program in one process.
class PrefServer : public EventTest {
protected:
    EventContext * m_context = nullptr;
    GcSrv * m_srv = nullptr;

    void SetUp () override {
        EventTest::SetUp();
        s_connected = false;
        // Cleared before the test as well as after it: a pending file left by an aborted run would
        // be taken for this test's unsent changes.
        for (FileId id : { PREF_LOCAL_FILE_ID, PREF_PENDING_FILE_ID_ACCT, PREF_PENDING_FILE_ID_CHAR })
            (void)ArchiveDeleteFile(nullptr, id);
        m_srv = GcSrvStart(0, GC_SRV_ANSWER);
        ASSERT_TRUE(m_srv);
        m_context = Create(0, CreateHandler);
        Idle(1000);
        Restart();
    }
    void TearDown () override {
        // The preferences and the client go first, inside their own context and while the server
        // still runs.
        In(m_context, [] {
            PrefDestroy();
            GcShutdown();
        });
        GcSrvStop(m_srv);
        EventTest::TearDown();
        for (FileId id : { PREF_LOCAL_FILE_ID, PREF_PENDING_FILE_ID_ACCT, PREF_PENDING_FILE_ID_CHAR })
            (void)ArchiveDeleteFile(nullptr, id);
    }

    // A fresh start of the program's preferences.
    void Restart () {
        // PrefDestroy drops what is in memory, so whatever a test reads afterwards came from the
        // archive or the server. The identity is given after the load, as in a run where the
        // account becomes known later.
        In(m_context, [] {
            PrefDestroy();
            PrefLoad();
            PrefSetServerIdentity(ACCOUNT, CHARACTER);
        });
    }

    // Real sockets need real time: each step idles the context by the step's milliseconds until
    // done returns true. The result is false when the wait ran out.
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned) { Idle(F().ms); }, done);
    }

    void Connect () {
        ExeAddr addr;
        // The port is asked of the server at each connect, so this still works after a test has
        // replaced m_srv.
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In(m_context, [&] { GcConnectGameServer(1, 2, &addr, 3, 4, 5); });
        // The call above only starts the connecting; the result arrives later as an event, so the
        // wait is needed before a test may go on.
        ASSERT_TRUE(Pump([] { return s_connected; })) << "no connection";
    }
    void Disconnect () {
        In(m_context, [] { GcGameDisconnect(); });
        ASSERT_TRUE(Pump([] { return !s_connected; }));
    }
    bool Loaded () {
        bool loaded = false;
        // The query runs inside the context and hands its result out by reference. Both locations
        // have to be loaded, as each is answered separately.
        In(m_context, [&] { loaded = PrefServerIsLoaded(PREF_LOCATION_ACCT) && PrefServerIsLoaded(PREF_LOCATION_CHAR); });
        return loaded;
    }
    // Returns the size of the set the server holds for the location, or -1 when it holds none. The
    // character's name is passed for the character location only.
    int Kept (unsigned location) {
        uint8_t data[GC_PREF_DATA_BYTES];
        return GcSrvGetPrefs(m_srv, location, ACCOUNT, location == PREF_LOCATION_CHAR ? CHARACTER : L"", data, sizeof(data));
    }
};

TEST_F(PrefServer, ThreeLocationsRoundTripThroughTheServerAndTheArchive) {
    Connect();
    ASSERT_TRUE(Pump([&] { return Loaded(); })) << "the server never answered the loads";
    // The loads count as answered even when the server has nothing to give: Loaded is true here
    // while the account's set is still -1.
    EXPECT_EQ(Kept(PREF_LOCATION_ACCT), -1);
    const PrefWindow window = { PREF_WINDOW_VISIBLE, 10, 20, 300, 400 };
    In(m_context, [&] {
        PrefSetFlag(4, 1); // the account's
        PrefSetValue(1, 2);
        PrefSetString(1, L"3,1,2"); // "SlotOrder"
        PrefSetWindow(56, window); // the character's
        PrefSetWindowVisible(4, false); // a HUD element hidden: off its default
        PrefSetValue(34, 77);
        PrefSetEnum(PREF_ENUM_FPS_LIMIT, 1); // local
        PrefFlush();
        // With a connection up, PrefFlush clears the dirty marks at once. Clean therefore does not
        // yet mean stored, which is why the server is polled next.
        for (unsigned location = 0; location < PREF_LOCATIONS; ++location)
            EXPECT_FALSE(PrefIsDirty(location));
    });
    ASSERT_TRUE(Pump([&] { return Kept(PREF_LOCATION_ACCT) > 0 && Kept(PREF_LOCATION_CHAR) > 0; }));

    // The next run: the local profile from the archive, the rest from the
    // server once connected.
    Disconnect();
    Restart();
    // Before the connection only the local profile is back: the limit reads 1, while flag 4 reads
    // 0 although 1 was saved, so account values do not come from the archive.
    In(m_context, [] {
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_FPS_LIMIT), 1);
        EXPECT_EQ(PrefGetFlag(4), 0u);
    });
    Connect();
    ASSERT_TRUE(Pump([&] { return Loaded(); }));
    In(m_context, [&] {
        EXPECT_EQ(PrefGetFlag(4), 1u);
        EXPECT_EQ(PrefGetValue(1), 2u);
        EXPECT_STREQ(PrefGetString(1), L"3,1,2");
        PrefWindow got;
        PrefGetWindow(56, &got);
        EXPECT_TRUE(PrefWindowEqual(got, window));
        EXPECT_FALSE(PrefGetWindowVisible(4));
        EXPECT_TRUE(PrefGetWindowVisible(7)); // shown by default
        EXPECT_EQ(PrefGetValue(34), 77u);
        // Values taken from the server must not count as changes, or each load would be followed
        // by sending the same set back.
        for (unsigned location = 0; location < PREF_LOCATIONS; ++location)
            EXPECT_FALSE(PrefIsDirty(location));
    });
}

TEST_F(PrefServer, ChangesMadeWhileDisconnectedReachTheServerLater) {
    // Changed with no connection; the program ends before one comes.
    In(m_context, [] {
        // Flag 6 belongs to the account and value 35 to the character, so one flush has to write
        // both pending files.
        PrefSetFlag(6, 1);
        PrefSetValue(35, 9);
        PrefFlush();
        // Without a connection the flush writes the change to the pending file but leaves the
        // location dirty, as the server has not been given it.
        EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_ACCT));
    });
    EXPECT_TRUE(ArchiveHasFile(nullptr, PREF_PENDING_FILE_ID_ACCT, 0));
    EXPECT_TRUE(ArchiveHasFile(nullptr, PREF_PENDING_FILE_ID_CHAR, 0));
    Restart();
    // The account is known but not yet loaded, so the pending change is not shown: flag 6 reads 0
    // until the connection comes.
    In(m_context, [] { EXPECT_EQ(PrefGetFlag(6), 0u); });
    // The next run connects: the kept changes win over the server's and
    // are sent.
    Connect();
    // Loaded alone would be too early: the kept changes are sent on top of the loaded set, so the
    // wait also asks that the server holds both sets.
    ASSERT_TRUE(Pump([&] { return Loaded() && Kept(PREF_LOCATION_ACCT) > 0 && Kept(PREF_LOCATION_CHAR) > 0; }));
    In(m_context, [] {
        EXPECT_EQ(PrefGetFlag(6), 1u);
        EXPECT_EQ(PrefGetValue(35), 9u);
        EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_ACCT));
    });
    // The pending file has to go once its changes are sent. If it stayed, a later start would put
    // the old change over newer values.
    EXPECT_FALSE(ArchiveHasFile(nullptr, PREF_PENDING_FILE_ID_ACCT, 0));
    // What the server keeps now gives the same on a fresh start.
    Disconnect();
    Restart();
    Connect();
    ASSERT_TRUE(Pump([&] { return Loaded(); }));
    In(m_context, [] { EXPECT_EQ(PrefGetFlag(6), 1u); });
}

// Changed on the login screen, before any account was known, and the
// program quit there: the next start shows the change, and the first
// account to connect gets it.
TEST_F(PrefServer, ChangesBeforeAnyAccountGoToTheNextOne) {
    // No PrefSetServerIdentity follows the load here, which is the state of the login screen.
    In(m_context, [] {
        PrefDestroy();
        PrefLoad();
        PrefSetFlag(6, 1);
        PrefFlush();
    });
    EXPECT_TRUE(ArchiveHasFile(nullptr, PREF_PENDING_FILE_ID_ACCT, 0));
    Restart();
    // Here the change shows before any connection, unlike in the test above, where the pending
    // change was made under a known account and read 0 at this point.
    In(m_context, [] { EXPECT_EQ(PrefGetFlag(6), 1u); });
    Connect();
    ASSERT_TRUE(Pump([&] { return Loaded() && Kept(PREF_LOCATION_ACCT) > 0; }));
    EXPECT_FALSE(ArchiveHasFile(nullptr, PREF_PENDING_FILE_ID_ACCT, 0));
    Disconnect();
    Restart();
    Connect();
    ASSERT_TRUE(Pump([&] { return Loaded(); }));
    In(m_context, [] { EXPECT_EQ(PrefGetFlag(6), 1u); });
}

// Quitting from the game view (or closing the window): the quit flushes
// the preferences and shuts the network client down at once; what was
// changed still reaches the server.
TEST_F(PrefServer, AQuitInTheWorldSendsTheChangesBeforeTheConnectionGoes) {
    Connect();
    ASSERT_TRUE(Pump([&] { return Loaded(); }));
    uint32_t keys[KEYS];
    // Every key starts mapped to itself, so just one entry differs: 'W' is 87, and keys[87]
    // becomes 173.
    for (uint32_t key = 0; key < KEYS; ++key)
        keys[key] = key;
    keys['W'] = 173; // a key binding of the player's
    // The loopback server here parses by the client's channel tables:
    // held, it reads the bytes only once they are registered again.
    GcSrvHoldReceive(m_srv, true);
    In(m_context, [&] {
        PrefSetFlag(86, 1); // "Times in the chat"
        PrefSetKeyMap(KEYS, keys);
        // Nothing is pumped between the flush and the shutdown, so the flushed bytes have to leave
        // during GcShutdown itself. GcStartup then brings the channel tables back for the server.
        PrefFlush();
        GcShutdown();
        GcStartup();
    });
    GcSrvHoldReceive(m_srv, false);
    ASSERT_TRUE(Pump([&] { return Kept(PREF_LOCATION_ACCT) > 0; })) << "the server never got the changes";
    Restart();
    Connect();
    ASSERT_TRUE(Pump([&] { return Loaded(); }));
    In(m_context, [&] {
        EXPECT_EQ(PrefGetFlag(86), 1u);
        uint32_t got[KEYS];
        PrefGetKeyMap(KEYS, got);
        EXPECT_EQ(got['W'], 173u);
    });
}

// GetTempPathW gives a path that ends in a backslash, so the name can be appended as it is.
std::wstring TestFile (const wchar_t name[]) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

// Returns void because ASSERT_NE needs it. CREATE_ALWAYS empties an existing file, so a short text
// leaves no tail of a longer one before it.
void WriteText (const std::wstring & path, const std::string & text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr));
    CloseHandle(file);
}

// The loopback server's preference file: what a player saved is there for
// the next server, as a real server keeps it.
TEST_F(PrefServer, TheServersPreferencesOutliveIt) {
    const std::wstring path = TestFile(L"prefserver_prefs.txt");
    // Removes what an aborted run may have left. The next line also shows that a file that does
    // not exist yet is accepted.
    DeleteFileW(path.c_str());
    ASSERT_TRUE(GcSrvSetPrefFile(m_srv, path.c_str()));
    Connect();
    ASSERT_TRUE(Pump([&] { return Loaded(); }));
    In(m_context, [] {
        PrefSetFlag(4, 1);
        PrefSetValue(34, 77);
        PrefFlush();
    });
    ASSERT_TRUE(Pump([&] { return Kept(PREF_LOCATION_ACCT) > 0 && Kept(PREF_LOCATION_CHAR) > 0; }));
    Disconnect();
    GcSrvStop(m_srv);
    // The new server starts with an empty memory, so the set found below before any client
    // connects can only come from the file. m_srv is replaced so that TearDown stops this one.
    m_srv = GcSrvStart(0, GC_SRV_ANSWER);
    ASSERT_TRUE(m_srv);
    ASSERT_TRUE(GcSrvSetPrefFile(m_srv, path.c_str()));
    EXPECT_GT(Kept(PREF_LOCATION_ACCT), 0);
    Restart();
    Connect();
    ASSERT_TRUE(Pump([&] { return Loaded(); }));
    In(m_context, [] {
        EXPECT_EQ(PrefGetFlag(4), 1u);
        EXPECT_EQ(PrefGetValue(34), 77u);
    });
    DeleteFileW(path.c_str());
}

TEST_F(PrefServer, ADamagedPreferenceFileIsRefused) {
    const std::wstring path = TestFile(L"prefserver_damaged.txt");
    std::string tooMany;
    // The loop runs to the bound inclusive and so writes one set too many. Each line has another
    // name, beginning with "prefs 1 0100 - -", so that the sets cannot fall together into one.
    for (unsigned i = 0; i <= GC_SRV_STORED_PREFS; ++i) {
        char line[40];
        snprintf(line, sizeof(line), "prefs 1 %04x - -\n", 0x100 + i);
        tooMany += line;
    }
    const struct {
        const char * what;
        std::string text;
        bool taken;
    } cases[] = {
        { "empty", "", true },
        { "a comment and a set", "# kept\nprefs 1 0061 - 0104000100\n", true },
        { "no such location", "prefs 3 0061 - -\n", false },
        { "a name of odd length", "prefs 1 006 - -\n", false },
        { "a word too many", "prefs 1 0061 - - x\n", false },
        { "bytes not hexadecimal", "prefs 1 0061 - zz\n", false },
        { "another kind of line", "account 0061\n", false },
        { "more sets than the bound", tooMany, false },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(path, c.text);
        // Each case has a server of its own, so that sets taken from one text cannot influence the
        // next. The fixture's server is not touched.
        GcSrv * srv = GcSrvStart(0, GC_SRV_ANSWER);
        ASSERT_TRUE(srv);
        EXPECT_EQ(GcSrvSetPrefFile(srv, path.c_str()), c.taken);
        GcSrvStop(srv);
    }
    DeleteFileW(path.c_str());
}

// Records from outside.
std::vector<uint8_t> Record (uint8_t family, unsigned id, std::vector<uint8_t> value) {
    // Six header bytes, then the value; id and size are stored low byte first. Record(2, 1, { 9,
    // 0, 0, 0 }) gives 02 00 01 00 04 00 09 00 00 00.
    std::vector<uint8_t> r = { family, 0, (uint8_t)id, (uint8_t)(id >> 8), (uint8_t)value.size(), (uint8_t)(value.size() >> 8) };
    r.insert(r.end(), value.begin(), value.end());
    return r;
}

struct RecordCase {
    const char * what;
    std::vector<uint8_t> record;
    // The number of records PrefDeserialize reports as accepted; a clamped record counts as
    // accepted.
    unsigned taken;
};

TEST_F(PrefServer, RecordsOutOfRangeAreRefusedOrClamped) {
    // All cases are read as the account's, so local flag 44 and the character's window 3 are
    // refused for their location, not their form. The long string has two bytes a character, thus
    // exactly PREF_STRING_CHARS characters, which is already too many.
    const RecordCase cases[] = {
        { "a flag", Record(1, 4, { 1 }), 1 },
        { "a flag of 7 is 1", Record(1, 7, { 7 }), 1 },
        { "a flag past the table", Record(1, PREF_FLAGS, { 1 }), 0 },
        { "a local flag", Record(1, 44, { 1 }), 0 },
        { "a value of the wrong size", Record(2, 1, { 1, 0 }), 0 },
        { "a value clamped", Record(2, 1, { 9, 0, 0, 0 }), 1 },
        { "an unknown family", Record(9, 0, {}), 0 },
        { "a string too long", Record(3, 1, std::vector<uint8_t>(2 * PREF_STRING_CHARS, 'a')), 0 },
        { "a string of odd size", Record(3, 1, { 'a', 0, 'b' }), 0 },
        { "a window of the character's", Record(4, 3, std::vector<uint8_t>(20, 0)), 0 },
        { "a key map cut", Record(5, 0, std::vector<uint8_t>(8, 0)), 0 },
    };
    In(m_context, [&] {
        for (const RecordCase & c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(PrefDeserialize(PREF_LOCATION_ACCT, c.record.data(), (unsigned)c.record.size()), c.taken);
        }
        // Shows what the accepted cases stored: the flag sent as 7 became 1, and the value sent as
        // 9 was clamped to 2.
        EXPECT_EQ(PrefGetFlag(7), 1u);
        EXPECT_EQ(PrefGetValue(1), 2u);
        // A record cut short ends the reading; what came before stays.
        std::vector<uint8_t> data = Record(1, 8, { 1 });
        std::vector<uint8_t> cut = Record(2, 2, { 3, 0, 0, 0 });
        // The second record loses its last two bytes: its header still promises four value bytes,
        // but two follow. The count is then 1, flag 8 is set and value 2 keeps its 0.
        data.insert(data.end(), cut.begin(), cut.end() - 2);
        EXPECT_EQ(PrefDeserialize(PREF_LOCATION_ACCT, data.data(), (unsigned)data.size()), 1u);
        EXPECT_EQ(PrefGetFlag(8), 1u);
        EXPECT_EQ(PrefGetValue(2), 0u);
    });
}

} // namespace
