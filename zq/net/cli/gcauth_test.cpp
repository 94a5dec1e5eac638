// The authentication connection against the loopback server, over real
// sockets on 127.0.0.1, with the game context on an injected clock.
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gcauth.h"
#include "zq/net/cli/gclocal.h"
#include "zq/net/cli/gclogin.h"
#include "zq/net/cli/portal.h"

#include "zq/netsrv/gcsrv.h"

#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcwire.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/event/eventtest.h"
#include "net/msg/msgtestwire.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace evtest;

namespace {

// StartServer hands this text to the server when a test passes none of its own. Some tests look
// accounts up by index, 0 for ilse and 4 for badcard, so a new account belongs at the end. The
// options come back through the client's getters: slots=2 and renames=1 as feature counts, home=3
// and territory=1 as two different numbers so that a mix-up shows, and the last field of Old Name
// as its status 107.
const char s_accounts[] =
    "# made-up accounts\n"
    "account ilse@example.test swordfish home=3 territory=1 slots=2 renames=1 email=2\n"
    "character Mira Nightfall|4|20|5|0|0\n"
    "character Old Name|2|3|0|1|107\n"
    "account busy@example.test pw result=8\n"
    "account moved@example.test pw result=3039\n"
    "account card@example.test pw matrix=0,40,80\n"
    "account badcard@example.test pw matrix=3,81,2\n";

// The replies, in order.
struct Reply {
    // The event's code. Replies (GC_REPLY_...) and network events (GC_NET_EVENT_...) go into the
    // same list, so this is what tells them apart.
    uint32_t kind;
    // A copy of the payload, so a test can still read it after the event handler has returned.
    std::vector<uint8_t> data;
    // The first four bytes as a little-endian number. A shorter payload fills only the low bytes
    // and an empty one reads as 0, so a test that must tell "no payload" from "result 0" has to
    // look at the size as well. Replies that are whole structures can be read this way too,
    // because the tests rely on their result being the first field.
    uint32_t Word () const {
        uint32_t w = 0;
        std::memcpy(&w, data.data(), data.size() < 4 ? data.size() : 4);
        return w;
    }
};
// A global, because OnMessage is a plain function with no test object to write to. It lasts from
// one test to the next, so SetUp empties it. Within a test, either clear it before an action or
// remember its size and search from there; otherwise Find returns an older reply of the same kind.
std::vector<Reply> s_replies;

// The payload lies directly behind the EventMessage header, so msg + 1 is its first byte and
// msg->bytes its length.
void OnMessage (const EventHdr &, const void * data) {
    auto * msg = static_cast<const EventMessage *>(data);
    const uint8_t * bytes = reinterpret_cast<const uint8_t *>(msg + 1);
    s_replies.push_back({ msg->code, std::vector<uint8_t>(bytes, bytes + msg->bytes) });
}

// Passed to Create as the handler of the new context. The network client is started there, and
// OnMessage is registered in the same context, before a test can make the client post anything.
void CreateHandler (const EventHdr &, const void *) {
    GcStartup();
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
}

// The fixture runs the client in one event context and the loopback server beside it. Tests reach
// the client's state through In(m_context, ...), let both sides work with Pump or Settle, and then
// read what was posted from s_replies. The injected clock F().ms moves only when a test adds to
// it, while the sockets need real time; keep the two apart when adding waits.
class GcAuth : public EventTest {
protected:
    EventContext * m_context = nullptr;
    // Stays null in a test that does not call StartServer. The fixture stops this server; a game
    // server that a test starts besides is the test's own to stop.
    GcSrv * m_srv = nullptr;

    // The base class is set up first because Create needs it. The replies are cleared before the
    // context exists, so that what the client posts while starting up is kept and what an earlier
    // test left is not.
    void SetUp () override {
        EventTest::SetUp();
        s_replies.clear();
        m_context = Create(0, CreateHandler);
        Idle(1000);
    }
    // The client shuts down inside its context while the context and the server both still exist.
    // Stopping the server first would make the client see a lost connection during its shutdown.
    void TearDown () override {
        In(m_context, [] { GcShutdown(); });
        GcSrvStop(m_srv);
        EventTest::TearDown();
    }

    // Runs frames until done() returns true, or gives up after a limit in real time and returns
    // false, which is why calls are wrapped in ASSERT_TRUE. The frames repeat the same F().ms, so
    // waiting here does not bring a client timeout nearer. done is called from the test and not
    // from the context, so a condition about the client has to go through In itself, as Ready and
    // Character do.
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned) { Idle(F().ms); }, done);
    }
    // Runs frames for 150 ms of real time without waiting for anything in particular. Tests call
    // it before they state that something did not arrive, or arrived just once; without it such a
    // check could pass merely because it ran too early. The unsigned difference stays right when
    // the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
    void Settle () {
        for (DWORD start = GetTickCount(); GetTickCount() - start < 150;) {
            Idle(F().ms);
            Sleep(2);
        }
    }
    // Asks in the context and carries the answer out through a captured local. Tests use it both
    // ways: true once a connection can take a login, and false again after the connection is lost.
    bool Ready () {
        bool ready = false;
        In(m_context, [&] { ready = GcAuthIsReady(); });
        return ready;
    }
    // Starts the server on port 0 and asks it afterwards which port it got, so test runs do not
    // compete for a fixed one. The function returns void because the ASSERT macros leave with a
    // plain return.
    void StartServer (const char accounts[] = s_accounts) {
        m_srv = GcSrvStartAuth(0, accounts);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In(m_context, [&] { GcAuthConnect(addr); });
        // Waiting for the connection to become ready lets the tests call Login straight
        // afterwards. A login without a ready connection is answered with GC_RESULT_NOT_READY by
        // the client itself.
        ASSERT_TRUE(Pump([this] { return Ready(); })) << "no challenge";
    }
    // Logs in and waits for the login reply; its result.
    uint32_t Login (const wchar_t account[], const wchar_t password[]) {
        // Remembered as an index, so that an earlier login's reply in the same test is not taken
        // for this one's. A pointer would not do, since the list may move as it grows.
        const size_t before = s_replies.size();
        In(m_context, [&] { GcLogin(account, password, nullptr, L"Guard"); });
        // If no reply comes within Pump's limit the function returns ~0u, which no test expects,
        // so the caller's comparison fails with a visible value.
        if (!Pump([&] { return Find(GC_REPLY_LOGIN, before) != nullptr; }))
            return ~0u;
        return Find(GC_REPLY_LOGIN, before)->Word();
    }
    // The first reply of this kind at or after index from, or null. The pointer leads into
    // s_replies and is good until the list is next added to or cleared, so look the reply up again
    // after running more frames.
    static const Reply * Find (uint32_t kind, size_t from = 0) {
        for (size_t i = from; i < s_replies.size(); ++i) {
            if (s_replies[i].kind == kind)
                return &s_replies[i];
        }
        return nullptr;
    }
    // Counts over the whole list, including replies from before the latest action unless the test
    // has cleared it. The comparison adds 1 or 0.
    static unsigned Count (uint32_t kind) {
        unsigned n = 0;
        for (const Reply & r : s_replies)
            n += r.kind == kind;
        return n;
    }
    // Looks a character up in the client's list. Tests read an empty characterName as "not in the
    // list". A null name asks for the character being played, as PlaysAndDeletesCharacters does.
    CharacterInfo Character (const wchar_t name[]) {
        CharacterInfo info;
        In(m_context, [&] { GcGetCharacterByName(name, &info); });
        return info;
    }
};

// The login screen's announcements need a territory before any login:
// the server reports its own as each connection opens, and the login's
// reply then the account's.
TEST_F(GcAuth, KnowsATerritoryBeforeTheFirstLogin) {
    StartServer();
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_TERRITORY) != nullptr; })) << "no territory before the login";
    EXPECT_EQ(Find(GC_REPLY_TERRITORY)->Word(), GC_SRV_TERRITORY);
    In(m_context, [] {
        // Starts at -1 so that a query which reports success without writing a value fails the
        // next check.
        int territory = -1;
        EXPECT_EQ(GcQueryTerritory(&territory), 0);
        EXPECT_EQ(territory, (int)GC_SRV_TERRITORY);
    });
    // The connection's own territory reply is already in the list, so the search for the login's
    // starts behind it. The account text says territory=1.
    const size_t before = s_replies.size();
    ASSERT_EQ(Login(L"Ilse@Example.test", L"swordfish"), GC_RESULT_OK);
    // There is no Pump here: once Login has seen the login reply, the territory reply has to be in
    // the list already. This pins the order in which the two arrive.
    ASSERT_TRUE(Find(GC_REPLY_TERRITORY, before));
    EXPECT_EQ(Find(GC_REPLY_TERRITORY, before)->Word(), 1u);
    // Connecting again, to the same server, has to bring the server's own territory back in place
    // of the account's 1.
    const size_t again = s_replies.size();
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
    In(m_context, [&] { GcAuthConnect(addr); });
    ASSERT_TRUE(Pump([&] { return Find(GC_REPLY_TERRITORY, again) != nullptr; }));
    EXPECT_EQ(Find(GC_REPLY_TERRITORY, again)->Word(), GC_SRV_TERRITORY);
}

TEST_F(GcAuth, LogsInAndListsTheCharacters) {
    StartServer();
    // The address is typed with capitals, while the record and the digest below use the lower-case
    // form. This checks that the case of the letters does not matter for logging in.
    ASSERT_EQ(Login(L"Ilse@Example.test", L"swordfish"), GC_RESULT_OK);
    // The credential came from the portal login library beside the program.
    wchar_t folder[MAX_PATH], library[MAX_PATH];
    ASSERT_TRUE(GetModuleFileNameW(nullptr, folder, MAX_PATH));
    *wcsrchr(folder, L'\\') = 0;
    // GetModuleHandleW finds a module that is already loaded and does not load one, so a handle
    // here shows that the login itself loaded the library.
    const HMODULE portal = GetModuleHandleW(PORTAL_LIBRARY_NAME);
    ASSERT_TRUE(portal);
    ASSERT_TRUE(GetModuleFileNameW(portal, library, MAX_PATH));
    *wcsrchr(library, L'\\') = 0;
    // Both paths were cut at their last backslash, which leaves the two folders. Windows paths
    // ignore case, hence the comparison without it.
    EXPECT_EQ(_wcsicmp(folder, library), 0) << library;
    // The e-mail status comes before the login record.
    const Reply * email = Find(GC_REPLY_EMAIL_STATUS);
    ASSERT_TRUE(email);
    EXPECT_EQ(email->Word(), 2u);
    // Both pointers lead into the same vector and nothing is added between the two lookups, so the
    // lower address is the reply that arrived first.
    EXPECT_LT(email, Find(GC_REPLY_LOGIN));
    const Reply * login = Find(GC_REPLY_LOGIN);
    // Checked before the copy below, which reads a whole GcLoginRecord from the payload.
    ASSERT_EQ(login->data.size(), sizeof(GcLoginRecord));
    GcLoginRecord record;
    std::memcpy(&record, login->data.data(), sizeof(record));
    EXPECT_STREQ(record.accountName, L"ilse@example.test");
    EXPECT_STREQ(record.securityName, L"Guard");
    In(m_context, [] {
        EXPECT_EQ(GcGetAccountFeatureCount(GC_FEATURE_EXTRA_SLOTS), 2u);
        EXPECT_EQ(GcGetAccountFeatureCount(GC_FEATURE_RENAMES), 1u);
        // A feature the account was not granted counts as 0 and is not an error.
        EXPECT_EQ(GcGetAccountFeatureCount(7), 0u);
        EXPECT_EQ(GcGetHomeTerritory(), 3);
        int territory = 0;
        EXPECT_EQ(GcQueryTerritory(&territory), 0);
        EXPECT_EQ(territory, 1);
        CharacterInfo info;
        ASSERT_TRUE(GcGetCharacter(0, &info));
        EXPECT_STREQ(info.characterName, L"Mira Nightfall");
        // The account text gives numbers and no summary bytes, so a summary that is not empty was
        // built from them on the way.
        EXPECT_GT(info.summaryBytes, 0u);
        ASSERT_TRUE(GcGetCharacter(1, &info));
        EXPECT_EQ(info.status, 107u);
        EXPECT_FALSE(GcGetCharacter(2, &info));
        // The structure still held Old Name from the call before. An index past the end therefore
        // has to clear it as well as return false.
        EXPECT_EQ(info.characterName[0], 0);
        // Being logged in is not being online; that begins with playing a character.
        EXPECT_FALSE(GcIsOnline());
    });
    // Neither the password nor its digest crossed: the server got only the
    // encrypted credential.
    std::vector<uint8_t> got(sizeof(GcAuthMsgLogin));
    // Message 0 is the first one the server received, and here that is the login. The buffer has
    // exactly the size of the message, so the returned length shows that it was read whole.
    ASSERT_EQ(GcSrvGetMessage(m_srv, 0, got.data(), (unsigned)got.size()), sizeof(GcAuthMsgLogin));
    const std::wstring password = L"swordfish";
    uint8_t digest[GC_AUTH_DIGEST_BYTES];
    // The same digest as the client would form, from the lower-case address. Searching for the
    // digest of another spelling would find nothing and prove nothing.
    GcAuthLoginDigest(L"ilse@example.test", L"swordfish", digest);
    // Searches the raw bytes at every offset, so it does not matter in which field, or how
    // aligned, the bytes would lie.
    const auto found = [&] (const void * what, size_t bytes) {
        return std::search(got.begin(), got.end(), (const uint8_t *)what, (const uint8_t *)what + bytes) != got.end();
    };
    // The length is in bytes: nine UTF-16 characters are 18. The plain nine-byte form is searched
    // for two lines further on.
    EXPECT_FALSE(found(password.c_str(), password.size() * 2));
    EXPECT_FALSE(found(digest, sizeof(digest)));
    EXPECT_FALSE(found("swordfish", 9));
}

// Results that pass through as the server sends them.
struct ResultCase {
    const wchar_t * account;
    const wchar_t * password;
    uint32_t result;
};
// The rows run one after another over the same connection. No row logs in successfully, so the one
// with an empty password finds no game token to stand on and is refused as bad credentials.
const ResultCase s_results[] = {
    { L"ilse@example.test", L"wrong", GC_RESULT_BAD_CREDENTIALS },
    { L"nobody@example.test", L"swordfish", GC_RESULT_BAD_CREDENTIALS },
    { L"ilse@example.test", L"", GC_RESULT_BAD_CREDENTIALS },
    { L"busy@example.test", L"pw", GC_RESULT_ACCOUNT_IN_USE },
    { L"moved@example.test", L"pw", GC_RESULT_LOGIN_ELSEWHERE },
};

// A refusal must leave neither characters nor feature counts behind, and it must not spoil the
// connection, since the next row logs in over it.
TEST_F(GcAuth, RefusedLoginsKeepNoAccount) {
    StartServer();
    for (const ResultCase & c : s_results) {
        SCOPED_TRACE(testing::Message() << (unsigned)c.result);
        EXPECT_EQ(Login(c.account, c.password), c.result);
        In(m_context, [] {
            CharacterInfo info;
            EXPECT_FALSE(GcGetCharacter(0, &info));
            EXPECT_EQ(GcGetAccountFeatureCount(GC_FEATURE_EXTRA_SLOTS), 0u);
        });
    }
}

// StartServer is not called, so the client has no address to connect to. The clock does not move
// either: the failure has to come at once and not from a timeout.
TEST_F(GcAuth, WithoutAServerTheLoginFailsAtOnce) {
    In(m_context, [] { GcLogin(L"ilse@example.test", L"swordfish", nullptr, L""); });
    ASSERT_TRUE(Pump([] { return !s_replies.empty(); }));
    // Gives a second reply time to appear before the count is taken; a failure must be reported
    // once.
    Settle();
    ASSERT_EQ(s_replies.size(), 1u);
    EXPECT_EQ(s_replies[0].kind, GC_REPLY_LOGIN);
    EXPECT_EQ(s_replies[0].Word(), GC_RESULT_NOT_READY);
    // So do the character transactions.
    In(m_context, [] { GcPlayCharacter(L"Mira Nightfall"); });
    ASSERT_TRUE(Pump([] { return s_replies.size() >= 2; }));
    ASSERT_EQ(s_replies.size(), 2u);
    EXPECT_EQ(s_replies[1].kind, GC_REPLY_PLAY);
    EXPECT_EQ(s_replies[1].Word(), GC_RESULT_NOT_READY);
}

// Login and cancel run in one call into the context, so no frame comes between them. The login
// message still reaches the server, and its answer arrives when nobody waits for it any more. That
// late answer must neither post a second reply nor fill in the account.
TEST_F(GcAuth, ACancelledLoginAnswersOnceWithOne) {
    StartServer();
    In(m_context, [] {
        GcLogin(L"ilse@example.test", L"swordfish", nullptr, L"");
        GcTransCancel(GC_TRANS_LOGIN);
    });
    // Waits until the server has the login; before that its late answer could not be on its way
    // and the test would show nothing. The two Settle calls then leave 300 ms for it to arrive.
    ASSERT_TRUE(Pump([this] { return GcSrvMessages(m_srv) >= 1; }));
    Settle();
    Settle();
    EXPECT_EQ(Count(GC_REPLY_LOGIN), 1u);
    EXPECT_EQ(Find(GC_REPLY_LOGIN)->Word(), GC_RESULT_CANCELLED);
    In(m_context, [] {
        CharacterInfo info;
        EXPECT_FALSE(GcGetCharacter(0, &info));
    });
    // A later login works.
    EXPECT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
}

TEST_F(GcAuth, PlaysAndDeletesCharacters) {
    StartServer();
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    In(m_context, [] { GcPlayCharacter(L"Mira Nightfall"); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_PLAY) != nullptr; }));
    EXPECT_EQ(Find(GC_REPLY_PLAY)->Word(), GC_RESULT_OK);
    // A null name returns the character being played, which the reply above has just made Mira
    // Nightfall.
    EXPECT_STREQ(Character(nullptr).characterName, L"Mira Nightfall");
    In(m_context, [] { EXPECT_TRUE(GcIsOnline()); });

    In(m_context, [] { GcCharacterDelete(L"Old Name"); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_DELETE) != nullptr; }));
    GcReplyCharacter reply;
    ASSERT_EQ(Find(GC_REPLY_DELETE)->data.size(), sizeof(reply));
    std::memcpy(&reply, Find(GC_REPLY_DELETE)->data.data(), sizeof(reply));
    EXPECT_EQ(reply.result, GC_RESULT_OK);
    EXPECT_STREQ(reply.name, L"Old Name");
    // After a successful delete the character stays in the client's list with a deletion marker.
    // Callers that list characters must look at the marker and not expect the entry to vanish.
    EXPECT_NE(Character(L"Old Name").deletionMarker, 0u);

    // A name the server does not know.
    s_replies.clear();
    In(m_context, [] { GcCharacterDelete(L"Nobody"); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_DELETE) != nullptr; }));
    EXPECT_EQ(Find(GC_REPLY_DELETE)->Word(), GC_RESULT_NOT_FOUND);

    // Logging out drops the account and says so.
    In(m_context, [] { GcLogout(); });
    EXPECT_TRUE(Pump([] { return Find(GC_REPLY_LOGOUT) != nullptr; }));
    // The name is asked for after the logout: an empty one means the account's list was dropped.
    EXPECT_EQ(Character(L"Mira Nightfall").characterName[0], 0);
    // The clock is not moved here, so the connection after a logout does not wait out the retry
    // interval that follows a lost one.
    ASSERT_TRUE(Pump([this] { return Ready(); })) << "no new connection after the logout";
}

// The server's own character whispers to the connections that play a
// character, not to one that has only logged in.
TEST_F(GcAuth, TheServersCharacterWhispersToThePlayingConnections) {
    StartServer();
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    // GcSrvWhisper returns how many connections it sent to. It is 0 here, with one connection
    // logged in that plays nobody, and 1 further on once that connection plays Mira.
    EXPECT_EQ(GcSrvWhisper(m_srv, L"Ode Vane", L"too early"), 0u);
    In(m_context, [] { GcPlayCharacter(L"Mira Nightfall"); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_PLAY) != nullptr; }));
    // An empty sender name is refused even though a connection is playing by now, so this 0 has a
    // different cause from the first.
    EXPECT_EQ(GcSrvWhisper(m_srv, L"", L"nameless"), 0u);
    EXPECT_EQ(GcSrvWhisper(m_srv, L"Ode Vane", L"well met"), 1u);
    ASSERT_TRUE(Pump([] { return Find(GC_NET_EVENT_WHISPER) != nullptr; }));
    const Reply & r = *Find(GC_NET_EVENT_WHISPER);
    // Strictly greater, because the text follows the structure in the same payload.
    ASSERT_GT(r.data.size(), sizeof(GcNetEventWhisper));
    GcNetEventWhisper e;
    std::memcpy(&e, r.data.data(), sizeof(e));
    EXPECT_STREQ(e.senderName, L"Ode Vane");
    // The text is UTF-16 behind the event structure. This constructor reads up to a terminating
    // zero, so the payload has to carry one.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(r.data.data() + sizeof(e))), L"well met");
    Settle();
    // Three whispers were tried and one was allowed; an event from either of the others would show
    // up here.
    EXPECT_EQ(Count(GC_NET_EVENT_WHISPER), 1u);
}

// The notices among the replies, in the order of arrival. A payload too short for the structure is
// left out and not read past its end, so it shows as a missing notice in the count the test
// expects.
std::vector<GcNetEventNotice> Notices () {
    std::vector<GcNetEventNotice> notices;
    for (const Reply & r : s_replies) {
        if (r.kind != GC_NET_EVENT_NOTICE || r.data.size() < sizeof(GcNetEventNotice))
            continue;
        GcNetEventNotice notice;
        std::memcpy(&notice, r.data.data(), sizeof(notice));
        notices.push_back(notice);
    }
    return notices;
}

TEST_F(GcAuth, AWhisperGoesOverTheLogInConnectionToItsCharacter) {
    StartServer();
    // Not logged in: nothing leaves.
    const unsigned before = GcSrvMessages(m_srv);
    // A whisper is typed as a quotation mark, the name up to the first comma, and the text after
    // it. This one is sent before the login and has to be dropped, which the count at the end of
    // the test confirms.
    In(m_context, [] { GcSendChatText(L"\"Mira Nightfall,lost"); });
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    In(m_context, [] { GcPlayCharacter(L"Mira Nightfall"); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_PLAY) != nullptr; }));
    // The connection plays Mira: a whisper to her comes back to it, from
    // her, as the chat's network event, and its sender is told it went
    // (the name and the text); one to a name nobody plays comes back as
    // the notice that the player is not online, without the text.
    In(m_context, [] {
        GcSendChatText(L"\"Nobody,unheard");
        GcSendChatText(L"\"Mira Nightfall,a [word] to myself");
    });
    ASSERT_TRUE(Pump([] { return Find(GC_NET_EVENT_WHISPER) != nullptr; }));
    const Reply & r = *Find(GC_NET_EVENT_WHISPER);
    ASSERT_GT(r.data.size(), sizeof(GcNetEventWhisper));
    GcNetEventWhisper e;
    std::memcpy(&e, r.data.data(), sizeof(e));
    EXPECT_EQ(e.kind, GC_NET_EVENT_WHISPER);
    EXPECT_STREQ(e.senderName, L"Mira Nightfall");
    const std::wstring text(reinterpret_cast<const wchar_t *>(r.data.data() + sizeof(e)));
    EXPECT_EQ(text, L"a [word] to myself");
    // One notice is for Nobody and one is the echo of the whisper to Mira. They may arrive after
    // the whisper event, so they are waited for separately.
    ASSERT_TRUE(Pump([] { return Count(GC_NET_EVENT_NOTICE) >= 2; }));
    Settle();
    EXPECT_EQ(Count(GC_NET_EVENT_WHISPER), 1u);
    const std::vector<GcNetEventNotice> notices = Notices();
    // The order of the two notices follows the order in which the lines were sent, so index 0
    // belongs to Nobody.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].code, GC_CHAT_NOTICE_NOT_ONLINE);
    EXPECT_STREQ(notices[0].name, L"Nobody");
    EXPECT_STREQ(notices[0].text, L"");
    EXPECT_EQ(notices[1].code, GC_CHAT_NOTICE_WHISPER_SENT);
    EXPECT_STREQ(notices[1].name, L"Mira Nightfall");
    EXPECT_STREQ(notices[1].text, L"a [word] to myself");
    unsigned chats = 0;
    // Goes through what the server received since the start and reads just the leading code of
    // each message. Three lines were typed and two must have left.
    for (unsigned i = before; i < GcSrvMessages(m_srv); ++i) {
        uint32_t code = 0;
        GcSrvGetMessage(m_srv, i, &code, sizeof(code));
        chats += code == GC_AUTH_MSG_CHAT_TEXT;
    }
    EXPECT_EQ(chats, 2u) << "the text sent before the login never left";
}

// A character of the game server's own stands in its world: a whisper to
// it is delivered (no connection plays it), whether it came into the world
// before or after the two servers were joined, and its sender gets the
// echo. Without the game server it is not online.
TEST_F(GcAuth, AWhisperToTheServersOwnCharacterIsDelivered) {
    StartServer();
    // A second server, for the game itself. It is a local of this test, so the fixture's TearDown
    // does not stop it.
    GcSrv * game = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(game);
    GcSrvCharAddServerPlayer(game, 9000, 4000, L"Ode Vane", 0, 10, 20);
    GcSrvSetGameServer(m_srv, game);
    GcSrvCharAddServerPlayer(game, 9001, 4001, L"Ann Bee", 0, 30, 40);
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    In(m_context, [] { GcPlayCharacter(L"Mira Nightfall"); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_PLAY) != nullptr; }));

    struct Case {
        const wchar_t * line;
        uint32_t code;
        const wchar_t * name;
        const wchar_t * text;
    };
    // The second row shows that only the first comma splits the line: the text is "hello, there".
    // The third shows that the case of the name counts here, and its notice gives the name back as
    // it was typed. The last has a comma directly after the quotation mark, so its name is empty.
    const Case cases[] = {
        { L"\"Ode Vane,well met", GC_CHAT_NOTICE_WHISPER_SENT, L"Ode Vane", L"well met" },
        { L"\"Ann Bee,hello, there", GC_CHAT_NOTICE_WHISPER_SENT, L"Ann Bee", L"hello, there" },
        { L"\"ode vane,case counts", GC_CHAT_NOTICE_NOT_ONLINE, L"ode vane", L"" },
        { L"\",no name", GC_CHAT_NOTICE_NOT_ONLINE, L"", L"" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.line);
        s_replies.clear();
        In(m_context, [&] { GcSendChatText(c.line); });
        ASSERT_TRUE(Pump([] { return Find(GC_NET_EVENT_NOTICE) != nullptr; }));
        // A further notice, or a whisper event, would have arrived by the end of this wait.
        Settle();
        const std::vector<GcNetEventNotice> notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].code, c.code);
        EXPECT_STREQ(notices[0].name, c.name);
        EXPECT_STREQ(notices[0].text, c.text);
        EXPECT_EQ(Count(GC_NET_EVENT_WHISPER), 0u) << "no connection plays it";
    }

    // Parting the servers is tested here, and it also has to come before the game server is
    // stopped: m_srv lives on until TearDown and must not be left with a pointer to a server that
    // is gone.
    GcSrvSetGameServer(m_srv, nullptr);
    s_replies.clear();
    In(m_context, [] { GcSendChatText(L"\"Ode Vane,still there?"); });
    ASSERT_TRUE(Pump([] { return Find(GC_NET_EVENT_NOTICE) != nullptr; }));
    EXPECT_EQ(Notices().at(0).code, GC_CHAT_NOTICE_NOT_ONLINE);
    GcSrvStop(game);
}

// The player's online status goes over the log-in connection once logged
// in: before, and for a value that is no status, nothing leaves.
TEST_F(GcAuth, TheOnlineStatusGoesOnceLoggedIn) {
    StartServer();
    const unsigned before = GcSrvMessages(m_srv);
    // Sent before the login, so the value 1 must not appear in the list checked at the end.
    In(m_context, [] { GcSetPlayerStatus(1); });
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    In(m_context, [] {
        // One past the highest status; the client must drop it. The next two are valid, 0 among
        // them, and must arrive in the order given.
        GcSetPlayerStatus(GC_PLAYER_STATUS_MAX + 1);
        GcSetPlayerStatus(3);
        GcSetPlayerStatus(0);
    });
    // The status values the server has received so far, in order. Other messages, such as the
    // login, are read into the same structure but passed over by their code.
    auto told = [this, before] {
        std::vector<uint32_t> values;
        for (unsigned i = before; i < GcSrvMessages(m_srv); ++i) {
            GcAuthMsgValue msg = {};
            GcSrvGetMessage(m_srv, i, &msg, sizeof(msg));
            if (msg.code == GC_AUTH_MSG_PLAYER_STATUS)
                values.push_back(msg.value);
        }
        return values;
    };
    // Waits for two values, then lets things settle and compares the whole list, so a third value
    // fails the test as surely as a missing one.
    ASSERT_TRUE(Pump([&] { return told().size() >= 2; }));
    Settle();
    EXPECT_EQ(told(), (std::vector<uint32_t>{ 3, 0 }));
}

// The characters kept in a file: an account named in it lists the file's
// characters (here one with letters beyond ASCII) in place of its text's;
// a deletion rewrites the file, and a server started again on it lists
// what is left.
TEST_F(GcAuth, CharactersKeptInAFileOutliveTheServer) {
    CFileTestDir dir(L"gcauth-characters");
    const std::wstring path = dir.Path(L"characters.txt");
    // "\u00c9la" and "Old Name", as UTF-16 code units in hexadecimal.
    const std::string kept =
        "account ilse@example.test\n"
        "character 00c9006c0061|0100000000000000000000000000005a|0|\n"
        "character 004f006c00640020004e0061006d0065|0200000000000000000000000000005a|0|0102\n"
        "account nobody@example.test\n"
        "character 0041|0300000000000000000000000000005a|0|\n";
    // A character line holds the name at four hexadecimal digits to a code unit, the id as 32
    // digits for 16 bytes, a number, and the summary in hexadecimal, which may be empty. The name
    // 0041, for instance, is "A".
    ASSERT_TRUE(TestWriteFile(path, kept));
    StartServer();
    ASSERT_TRUE(GcSrvSetCharacterFile(m_srv, path.c_str()));
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    EXPECT_STREQ(Character(L"\u00c9la").characterName, L"\u00c9la");
    EXPECT_EQ(Character(L"Mira Nightfall").characterName[0], 0) << "the text's character, which the file replaces";
    In(m_context, [] { GcCharacterDelete(L"Old Name"); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_DELETE) != nullptr; }));
    EXPECT_EQ(Find(GC_REPLY_DELETE)->Word(), GC_RESULT_OK);
    // The file is read with no further wait, so the server must have rewritten it by the time its
    // reply to the delete is seen.
    const std::string written = TestReadFile(path);
    EXPECT_NE(written.find("00c9006c0061|"), std::string::npos);
    EXPECT_EQ(written.find("004f006c0064"), std::string::npos);
    // Nothing with the file's name and .tmp added may be left beside it after the rewrite.
    EXPECT_EQ(GetFileAttributesW((path + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);

    // A second server, started while the first still runs. It shares nothing with the first but
    // the file, so what it lists can come from nowhere else.
    GcSrv * again = GcSrvStartAuth(0, s_accounts);
    ASSERT_TRUE(again);
    ASSERT_TRUE(GcSrvSetCharacterFile(again, path.c_str()));
    wchar_t name[GC_ACCOUNT_CHARS];
    unsigned characters = 0;
    ASSERT_TRUE(GcSrvGetAccount(again, 0, name, GC_ACCOUNT_CHARS, &characters));
    // One is left: the file gave this account two characters and Old Name was deleted. The
    // account's own text would have given two.
    EXPECT_EQ(characters, 1u);
    // The other accounts keep their text's characters.
    ASSERT_TRUE(GcSrvGetAccount(again, 4, name, GC_ACCOUNT_CHARS, &characters));
    EXPECT_EQ(characters, 0u);
    GcSrvStop(again);
}

// A malformed or oversized file is refused and left as it is; a missing
// one is an empty store.
TEST(GcSrvCharacters, AMalformedFileIsRefusedAndKept) {
    // A plain TEST without the fixture: reading the file needs the server but no client,
    // connection or context.
    CFileTestDir dir(L"gcauth-badcharacters");
    const std::wstring path = dir.Path(L"characters.txt");
    // The loop runs up to and including the bound, so the text has one character more than the
    // server stores. Each line is well formed, which leaves the number as the reason to refuse it.
    std::string tooMany = "account ilse@example.test\n";
    for (unsigned i = 0; i <= GC_SRV_STORED_CHARACTERS; ++i)
        tooMany += "character 0041|0100000000000000000000000000005a|0|\n";
    // Each text has one thing wrong, so a refusal can be traced to its rule. The long run of "a"
    // has 2 * GC_SUMMARY_BYTES + 2 digits, which is one byte more than a summary holds, and the
    // last text is one byte over the size of a whole file.
    const std::string bad[] = {
        "character 0041|0100000000000000000000000000005a|0|\n", // before any account
        "account ilse@example.test\ncharacter 004|0100000000000000000000000000005a|0|\n", // half a code unit
        "account ilse@example.test\ncharacter 0041|01|0|\n", // a short id
        "account ilse@example.test\ncharacter 0000|0100000000000000000000000000005a|0|\n", // a zero in the name
        "account ilse@example.test\ncharacter 0041|0100000000000000000000000000005a|x|\n",
        "account ilse@example.test\ncharacter 0041|0100000000000000000000000000005a|0|" + std::string(2 * GC_SUMMARY_BYTES + 2, 'a') + "\n",
        "account ilse@example.test\ncharacter 0041|0100000000000000000000000000005a|0|zz\n",
        "account ilse@example.test\nhello\n",
        tooMany,
        std::string(GC_SRV_CHARACTER_FILE_BYTES + 1, '#'),
    };
    GcSrv * srv = GcSrvStartAuth(0, s_accounts);
    ASSERT_TRUE(srv);
    for (const std::string & text : bad) {
        // Cut to 80 characters because the last texts are long and would fill the output.
        SCOPED_TRACE(text.substr(0, 80));
        ASSERT_TRUE(TestWriteFile(path, text));
        EXPECT_FALSE(GcSrvSetCharacterFile(srv, path.c_str()));
        EXPECT_EQ(TestReadFile(path), text);
    }
    wchar_t name[GC_ACCOUNT_CHARS];
    unsigned characters = 0;
    ASSERT_TRUE(GcSrvGetAccount(srv, 0, name, GC_ACCOUNT_CHARS, &characters));
    // The count is still the two characters of the account text. Several of the refused files
    // begin with a good line for this very account, so a file must be read to its end before
    // anything of it is taken over.
    EXPECT_EQ(characters, 2u);
    EXPECT_TRUE(GcSrvSetCharacterFile(srv, dir.Path(L"none.txt").c_str()));
    GcSrvStop(srv);
}

TEST_F(GcAuth, CancelledAndLostTransactions) {
    StartServer();
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    // In this mode the server takes what is sent but gives no answer, which leaves both
    // transactions under way for as long as the test needs.
    GcSrvSetMode(m_srv, GC_SRV_SILENT);
    In(m_context, [] {
        GcPlayCharacter(L"Mira Nightfall");
        GcCharacterDelete(L"Old Name");
    });
    Settle();
    EXPECT_FALSE(Find(GC_REPLY_PLAY));
    // Cancels by kind: the play is answered at once, while the delete sent with it stays open for
    // the next step.
    In(m_context, [] { GcTransCancel(GC_TRANS_PLAY); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_PLAY) != nullptr; }));
    EXPECT_EQ(Find(GC_REPLY_PLAY)->Word(), GC_RESULT_CANCELLED);
    // The server goes away with the delete under way.
    GcSrvCloseAll(m_srv);
    // Losing the connection answers what is still open with GC_RESULT_NOT_READY. The clock has not
    // moved, so it is the loss and not a timeout that ends the delete.
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_DELETE) != nullptr; }));
    EXPECT_EQ(Find(GC_REPLY_DELETE)->Word(), GC_RESULT_NOT_READY);
    EXPECT_FALSE(Ready());
    // The connection is made again after the retry interval.
    GcSrvSetMode(m_srv, GC_SRV_ANSWER);
    // The retry is measured on the injected clock, so it is stepped just past the interval, with
    // 10 ms to spare, and the test need not wait in real time.
    F().ms += (unsigned)(GC_AUTH_RETRY_SECONDS * 1000) + 10;
    ASSERT_TRUE(Pump([this] { return Ready(); })) << "not retried";
    // The play was answered when it was cancelled. Neither the lost connection nor the new one may
    // answer it again.
    EXPECT_EQ(Count(GC_REPLY_PLAY), 1u);
}

TEST_F(GcAuth, AnUnansweredLoginFailsAfterTheTimeout) {
    StartServer();
    GcSrvSetMode(m_srv, GC_SRV_SILENT);
    // Created before the login so that it is in place when the timeout writes its line.
    CLogCapture log;
    In(m_context, [] { GcLogin(L"ilse@example.test", L"swordfish", nullptr, L"Guard"); });
    Settle();
    EXPECT_FALSE(Find(GC_REPLY_LOGIN));
    // With a timeout of 30 s this moves the clock by 29,900 ms, and the login must still be open.
    // The 200 ms added further on bring it to 30,100, just past the limit. Together the two steps
    // hold the timeout to within 200 ms.
    F().ms += (unsigned)(GC_AUTH_LOGIN_TIMEOUT_SECONDS * 1000) - 100;
    Settle();
    EXPECT_FALSE(Find(GC_REPLY_LOGIN));
    F().ms += 200;
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_LOGIN) != nullptr; })) << "the login waits for ever";
    EXPECT_EQ(Find(GC_REPLY_LOGIN)->Word(), GC_RESULT_NOT_READY);
    // The text has the 30 s written out, so a change to GC_AUTH_LOGIN_TIMEOUT_SECONDS needs a
    // change here as well.
    EXPECT_TRUE(log.Contains("did not answer the login in 30 s"));
    EXPECT_EQ(Count(GC_REPLY_LOGIN), 1u);
    // The connection is made again, and a login is answered.
    GcSrvSetMode(m_srv, GC_SRV_ANSWER);
    // After the timeout the client needs a new connection, and that one waits for the retry
    // interval like any other lost connection.
    F().ms += (unsigned)(GC_AUTH_RETRY_SECONDS * 1000) + 10;
    ASSERT_TRUE(Pump([this] { return Ready(); })) << "not retried";
    EXPECT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    // An answered login leaves no timeout behind.
    F().ms += (unsigned)(GC_AUTH_LOGIN_TIMEOUT_SECONDS * 1000) + 10;
    Settle();
    // Two: the login that timed out and the one that was answered. A third would mean that the
    // answered login's timeout was still running when the clock passed it.
    EXPECT_EQ(Count(GC_REPLY_LOGIN), 2u);
    EXPECT_TRUE(Ready());
}

TEST_F(GcAuth, ACharacterSentOverAndOverRebuildsTheListOnceAFrame) {
    StartServer();
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    // The login posted replies too. They are cleared so that the count below covers the flood
    // alone.
    s_replies.clear();
    GcAuthMsgCharacter record = {};
    record.code = GC_AUTH_MSG_CHARACTER;
    wcscpy(record.name, L"Mira Nightfall");
    record.status = 0;
    const unsigned copies = 5000;
    for (unsigned i = 0; i < copies; ++i)
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(record), &record));
    // A different name marks the end. Messages arrive in the order sent, so once this one is in
    // the list the 5000 copies before it have been read.
    wcscpy(record.name, L"Last One");
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(record), &record));
    ASSERT_TRUE(Pump([this] { return Character(L"Last One").characterName[0] != 0; }));
    Settle();
    const unsigned posts = Count(GC_REPLY_CHARACTERS_CHANGED);
    EXPECT_GE(posts, 1u);
    // A bound and not an exact number, because how many frames the copies are spread over depends
    // on the sockets. With 5000 copies it must stay under 500; one post for each record would be
    // far above that.
    EXPECT_LT(posts, copies / 10) << "a rebuild for every copy";
}

// Every message of the authentication channel (the store's replies
// among them), its fields drawn at random and its bytes mutated now and
// then, after a login: the client may refuse anything or end the
// connection, but no input reaches a check. A character record after each
// batch marks the batch as read; a connection the client ended is made
// again and logged into.
TEST_F(GcAuth, RandomServerMessagesReachNoCheck) {
    StartServer();
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    // The codes the client has registered to receive on this protocol, so a message added to the
    // channel later is covered without a change here.
    const std::vector<uint32_t> codes = msgtest::RecvCodes(MSG_PROTOCOL_AUTH);
    ASSERT_FALSE(codes.empty());
    // The seed is fixed, so a run draws the same inputs again and a batch number from a failure
    // can be looked into.
    CTestMutator m(0x41555448);
    // Small batches: most damaged messages end the connection, and the
    // rest of a batch after one is never read.
    const unsigned inputs = TestMutationCount(1000);
    const unsigned batch = 4;
    unsigned ended = 0, cut = 0;
    // From here a failed check is thrown as AssertCaught and does not end the process, so the
    // catch below can name the batch. It has to be taken back once the loop is done.
    ErrSetAssertReportProc(AssertCatchReport);
    for (unsigned first = 0; first < inputs; first += batch) {
        // The messages of a batch are joined end to end and sent as one run of bytes, so a damaged
        // length can also spoil the reading of those that follow.
        TestBytes wire;
        for (unsigned i = first; i < first + batch && i < inputs; ++i) {
            uint32_t code = 0;
            const TestBytes bytes = msgtest::RandomMessage(MSG_PROTOCOL_AUTH, codes, m, &code);
            wire.insert(wire.end(), bytes.begin(), bytes.end());
        }
        // The mark: a character whose status names the batch.
        GcAuthMsgCharacter mark = {};
        mark.code = GC_AUTH_MSG_CHARACTER;
        wcscpy(mark.name, L"Mark");
        // Differs from batch to batch: the third, with first at 8, uses 1008. A Mark still in the
        // list from an earlier batch therefore does not pass for this one.
        mark.status = 1000 + first;
        bool online = true, full = false, read = false;
        // True once the batch is settled in one of four ways: the connection ended, a message
        // logged the client out, the list is full so the mark can no longer be added, or the mark
        // was read. The flags are kept outside because the code after the wait chooses by them.
        auto look = [&] {
            In(m_context, [&] {
                CharacterInfo info;
                wchar_t account[GC_ACCOUNT_CHARS];
                GcGetAccountName(account, GC_ACCOUNT_CHARS);
                online = account[0] != 0;
                full = GcGetCharacter(GC_CHARACTERS_MAX - 1, &info);
            });
            read = Character(L"Mark").status == mark.status;
            return !Ready() || !online || full || read;
        };
        try {
            // Sent raw, without the server forming messages of its own, so the damaged bytes reach
            // the client as they are. The result of sending the mark is ignored, because the
            // client may have closed the connection by then.
            ASSERT_TRUE(GcSrvSendRaw(m_srv, (unsigned)wire.size(), wire.data()));
            (void)GcSrvSend(m_srv, sizeof(mark), &mark);
            // A record cut off mid-way takes the mark with it: the server
            // closes such a connection after a while.
            bool seen = false;
            // Its own loop and not Pump, because running out of time is an ordinary outcome here
            // and 500 ms is enough to decide it.
            for (DWORD start = GetTickCount(); !seen && GetTickCount() - start < 500;) {
                Idle(F().ms);
                seen = look();
                Sleep(1);
            }
            // The client is still waiting for the rest of a record. The test closes the connection
            // itself, which is quicker than waiting for the server to do so, and goes on as after
            // any lost connection.
            if (!seen) {
                ++cut;
                GcSrvCloseAll(m_srv);
                ASSERT_TRUE(Pump([this] { return !Ready(); })) << "batch " << first << " left the connection open";
            }
        } catch (const AssertCaught & a) {
            // Taken back before FAIL, which leaves the function at once and would skip the line at
            // the end.
            ErrSetAssertReportProc(nullptr);
            FAIL() << "a message of batch " << first << " reached the check \"" << a.expr << "\"";
        }
        // Without the step of the clock the client would not connect again, and the following
        // batches would be sent to nobody. The new connection starts without an account, so the
        // login after this is what puts the next batch into the same starting state.
        if (!Ready()) {
            ++ended;
            F().ms += (unsigned)(GC_AUTH_RETRY_SECONDS * 1000) + 10;
            ASSERT_TRUE(Pump([this] { return Ready(); })) << "not retried";
        }
        // Logged out by a message, or a list filled with made-up
        // characters: a new login.
        if (!read && Login(L"ilse@example.test", L"swordfish") != GC_RESULT_OK)
            FAIL() << "no login after batch " << first;
    }
    ErrSetAssertReportProc(nullptr);
    // The number of batches is rounded up: 1000 inputs make 250, and 10 would make (10 + 3) / 4 =
    // 3, the last one with two messages.
    printf("%u of %u batches ended the connection, %u left a record cut off\n", ended, (inputs + batch - 1) / batch, cut);
}

TEST_F(GcAuth, CharactersPastTheBoundAreRefused) {
    std::string accounts = "account many@example.test pw slots=300\n";
    // Three characters more than the client keeps. The login must still succeed, with the first
    // GC_CHARACTERS_MAX of them in the list and nothing at the index after.
    for (unsigned i = 0; i < GC_CHARACTERS_MAX + 3; ++i)
        accounts += "character Char " + std::to_string(i) + "|1|1|0|0|0\n";
    StartServer(accounts.c_str());
    ASSERT_EQ(Login(L"many@example.test", L"pw"), GC_RESULT_OK);
    In(m_context, [] {
        CharacterInfo info;
        EXPECT_TRUE(GcGetCharacter(GC_CHARACTERS_MAX - 1, &info));
        EXPECT_FALSE(GcGetCharacter(GC_CHARACTERS_MAX, &info));
    });
}

// A login without a password stands on the game token of the last login,
// once; GcLogout forgets it.
TEST_F(GcAuth, TheGameTokenLogsInAgainOnce) {
    StartServer();
    // With no password and no token from an earlier login the client has nothing to offer, and the
    // answer is bad credentials.
    EXPECT_EQ(Login(L"", L""), GC_RESULT_BAD_CREDENTIALS) << "no token yet";
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    // Logged in, a token login drops the account and keeps the connection.
    const unsigned accepted = GcSrvAccepted(m_srv);
    // Both the account and the password are empty, so the account has to come from the remembered
    // token. The accepted count staying the same shows that the login went over the connection
    // already open.
    EXPECT_EQ(Login(L"", L""), GC_RESULT_OK);
    EXPECT_EQ(GcSrvAccepted(m_srv), accepted);
    In(m_context, [] {
        wchar_t name[GC_ACCOUNT_CHARS];
        GcGetAccountName(name, GC_ACCOUNT_CHARS);
        EXPECT_STREQ(name, L"ilse@example.test");
        CharacterInfo info;
        EXPECT_TRUE(GcGetCharacter(1, &info));
    });
    // Each token login is granted the next token.
    EXPECT_EQ(Login(L"ilse@example.test", L""), GC_RESULT_OK);
    // The token is the account's alone.
    EXPECT_EQ(Login(L"busy@example.test", L""), GC_RESULT_BAD_CREDENTIALS);
    // The token was used up by the attempt for the other account, although that was refused.
    // Getting in again takes the password.
    EXPECT_EQ(Login(L"", L""), GC_RESULT_BAD_CREDENTIALS) << "the refused login used it";
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    In(m_context, [] { GcLogout(); });
    ASSERT_TRUE(Pump([this] { return Ready(); }));
    // Counted after the logout and the new connection, so what those may have sent is not put down
    // to the login. The count must not move: with the token forgotten, the client refuses by
    // itself.
    const unsigned messages = GcSrvMessages(m_srv);
    EXPECT_EQ(Login(L"", L""), GC_RESULT_BAD_CREDENTIALS);
    EXPECT_EQ(GcSrvMessages(m_srv), messages) << "nothing was asked of the server";
}

TEST_F(GcAuth, SummariesAreStoredWithTheServer) {
    StartServer();
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    const uint8_t summary[] = { 2, 0, 1, 2, 3, 4, 9, 9 };
    // Uploads the first bytes of summary under the given name and returns the result, or ~0u if no
    // reply came. The name is checked in refusals too, so even a reply the client makes up itself
    // has to carry it.
    const auto upload = [&] (const wchar_t name[], unsigned bytes) {
        s_replies.clear();
        In(m_context, [&] { GcCharacterUploadSummary(name, bytes, summary); });
        if (!Pump([] { return Find(GC_REPLY_SUMMARY) != nullptr; }))
            return ~0u;
        GcReplyCharacter reply;
        std::memcpy(&reply, Find(GC_REPLY_SUMMARY)->data.data(), sizeof(reply));
        EXPECT_STREQ(reply.name, name);
        return reply.result;
    };
    EXPECT_EQ(upload(L"Mira Nightfall", sizeof(summary)), GC_RESULT_OK);
    // The client's own list already has the new summary once the upload is answered, without
    // another login.
    CharacterInfo info = Character(L"Mira Nightfall");
    ASSERT_EQ(info.summaryBytes, sizeof(summary));
    EXPECT_EQ(std::memcmp(info.summary, summary, sizeof(summary)), 0);
    EXPECT_EQ(upload(L"Nobody", sizeof(summary)), GC_RESULT_NOT_FOUND);
    // The array behind the pointer has eight bytes, fewer than the length given, so the client has
    // to refuse the length before it copies anything.
    EXPECT_EQ(upload(L"Mira Nightfall", GC_SUMMARY_BYTES + 1), GC_RESULT_NOT_READY);
    // The next login lists what was stored.
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    // Asked for again after a new login, so this time the summary comes from the server and not
    // from what the client noted down at the upload.
    info = Character(L"Mira Nightfall");
    ASSERT_EQ(info.summaryBytes, sizeof(summary));
    EXPECT_EQ(std::memcmp(info.summary, summary, sizeof(summary)), 0);
    // A cancelled upload answers 1 and leaves the record as it was.
    GcSrvSetMode(m_srv, GC_SRV_SILENT);
    s_replies.clear();
    In(m_context, [&] { GcCharacterUploadSummary(L"Mira Nightfall", 2, summary); });
    Settle();
    EXPECT_FALSE(Find(GC_REPLY_SUMMARY));
    In(m_context, [] { GcTransCancel(GC_TRANS_SUMMARY); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_SUMMARY) != nullptr; }));
    EXPECT_EQ(Find(GC_REPLY_SUMMARY)->Word(), GC_RESULT_CANCELLED);
    // The cancelled upload offered 2 bytes; the 8 of the earlier one must still be there. The
    // record may change only when a success arrives.
    EXPECT_EQ(Character(L"Mira Nightfall").summaryBytes, sizeof(summary));
    // Logged out, nothing is sent.
    In(m_context, [] { GcLogout(); });
    // The server is still silent at this point, so the reply can only be the client's own.
    EXPECT_EQ(upload(L"Mira Nightfall", 2), GC_RESULT_NOT_READY);
}

// Without the portal login library no login is sent: it fails as a
// server that is not ready does.
TEST_F(GcAuth, AMissingPortalLibraryFailsTheLogin) {
    StartServer();
    // A name that no library has. The setting stays until it is changed, so null puts the usual
    // name back before the login that has to succeed.
    In(m_context, [] { GcPortalSetLibraryName(L"ZqLoginClientMissing.dll"); });
    EXPECT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_NOT_READY);
    // No message at all has reached the server: without a credential the client must not send a
    // login.
    EXPECT_EQ(GcSrvMessages(m_srv), 0u);
    In(m_context, [] { GcPortalSetLibraryName(nullptr); });
    EXPECT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
}

TEST_F(GcAuth, TheMatrixCardChallengeAndItsAnswer) {
    StartServer();
    ASSERT_EQ(Login(L"card@example.test", L"pw"), GC_RESULT_OK);
    GcLoginRecord record;
    std::memcpy(&record, Find(GC_REPLY_LOGIN)->data.data(), sizeof(record));
    // The account text gives matrix=0,40,80, the first, middle and last cell of the 81. The
    // challenge comes with a login that has already succeeded.
    EXPECT_NE(record.matrixCard, 0u);
    EXPECT_EQ(record.matrixCells[0], 0u);
    EXPECT_EQ(record.matrixCells[1], 40u);
    EXPECT_EQ(record.matrixCells[2], 80u);
    // Two digits for each cell with leading zeros, in the order of the challenge: codes 7, 42 and
    // 5 would make "074205". Without the zeros the server could not tell where one code ends.
    wchar_t right[16];
    swprintf(right, 16, L"%02u%02u%02u", GcSrvMatrixCode(0), GcSrvMatrixCode(40), GcSrvMatrixCode(80));
    // Sends an answer and returns the result. The try with "999" added has exactly nine
    // characters, so it crosses whole and is refused for being too long, although it begins with
    // the right codes.
    const auto answer = [&] (const std::wstring & text) {
        s_replies.clear();
        In(m_context, [&] { GcSendMatrixCardAnswer(text.c_str()); });
        if (!Pump([] { return Find(GC_REPLY_MATRIX_CARD) != nullptr; }))
            return ~0u;
        return Find(GC_REPLY_MATRIX_CARD)->Word();
    };
    EXPECT_EQ(answer(L"000000"), GC_RESULT_BAD_CREDENTIALS);
    // Only the first nine characters cross.
    EXPECT_EQ(answer(std::wstring(right) + L"999"), GC_RESULT_BAD_CREDENTIALS);
    // Accepted after two wrong answers on the same login, so a wrong answer does not use up the
    // challenge.
    EXPECT_EQ(answer(right), GC_RESULT_OK);
    // Cancelled while under way: answered 1 once.
    GcSrvSetMode(m_srv, GC_SRV_SILENT);
    s_replies.clear();
    // Both calls fall into one frame, and the server is silent, so the one reply must come from
    // the cancel.
    In(m_context, [&] {
        GcSendMatrixCardAnswer(right);
        GcTransCancel(GC_TRANS_MATRIX_CARD);
    });
    Settle();
    EXPECT_EQ(Count(GC_REPLY_MATRIX_CARD), 1u);
    EXPECT_EQ(Find(GC_REPLY_MATRIX_CARD)->Word(), GC_RESULT_CANCELLED);
}

// A portal account with game accounts: the login waits for the choice and
// then is the chosen account's; a name the server did not list is refused.
TEST_F(GcAuth, TheLoginWaitsForTheChosenGameAccount) {
    // The portal account lists its game accounts as zeta before alpha, and the client must keep
    // that order and not sort them. The alpha account has a slot count and a character of its own,
    // which show whose data the login ended with.
    StartServer("account portal@example.test pw games=zeta.game,alpha.game\n"
                "account zeta.game -\n"
                "account alpha.game - slots=3\n"
                "character Alpha Hero|4|20|5|0|0\n");
    // The first choice differs from the listed name in the case of its letters and must be
    // accepted. The second was never listed. It runs while the first is still logged in, so it
    // also covers a new login over an old one.
    for (const wchar_t * chosen : { L"Alpha.Game", L"beta.game" }) {
        SCOPED_TRACE(testing::Message() << chosen);
        s_replies.clear();
        In(m_context, [&] { GcLogin(L"portal@example.test", L"pw", nullptr, L""); });
        ASSERT_TRUE(Pump([] { return Find(GC_REPLY_CHOOSE_ACCOUNT) != nullptr; }));
        // The login has to stay open while the client waits for the choice; a reply now would tell
        // the caller it was over.
        EXPECT_FALSE(Find(GC_REPLY_LOGIN));
        GcGameAccountList list = {};
        In(m_context, [&] { list = GcGetGameAccountList(); });
        ASSERT_EQ(list.count, 2u);
        EXPECT_STREQ(list.names[0], L"zeta.game");
        EXPECT_STREQ(list.names[1], L"alpha.game");
        In(m_context, [&] { GcLoginSelectAccount(chosen); });
        ASSERT_TRUE(Pump([] { return Find(GC_REPLY_LOGIN) != nullptr; }));
        GcLoginRecord record;
        std::memcpy(&record, Find(GC_REPLY_LOGIN)->data.data(), sizeof(record));
        // Just the accepted name begins with a capital A, so this picks the branch that looks at
        // the account's data.
        if (chosen[0] == L'A') {
            EXPECT_EQ(record.result, GC_RESULT_OK);
            EXPECT_STREQ(record.accountName, L"alpha.game");
            EXPECT_EQ(Character(L"Alpha Hero").characterName[0], L'A');
            In(m_context, [] { EXPECT_EQ(GcGetAccountFeatureCount(GC_FEATURE_EXTRA_SLOTS), 3u); });
        } else
            EXPECT_EQ(record.result, GC_RESULT_BAD_CREDENTIALS);
    }
    // A choice without a login asking for one sends nothing.
    const size_t before = s_replies.size();
    In(m_context, [] { GcLoginSelectAccount(L"zeta.game"); });
    Settle();
    EXPECT_EQ(s_replies.size(), before);
}

// The second step: the login waits for the code; a right one logs in, a
// wrong one (or one whose first 16 characters are not the code) is refused.
TEST_F(GcAuth, TheSecondStepCodeEndsTheLogin) {
    StartServer("account coded@example.test pw code=12345678,4\n");
    struct CodeCase {
        const wchar_t * code;
        uint32_t result;
    };
    // The last row has 17 characters. Cut to 16 it reads "12345678________", which still is not
    // the code, so a right beginning is not enough. The underscores also make sure the cut falls
    // behind the code's eight digits.
    const CodeCase cases[] = {
        { L"12345678", GC_RESULT_OK },
        { L"1234567", GC_RESULT_BAD_CREDENTIALS },
        { L"12345678________9", GC_RESULT_BAD_CREDENTIALS },
    };
    for (const CodeCase & c : cases) {
        SCOPED_TRACE(testing::Message() << c.code);
        s_replies.clear();
        In(m_context, [&] { GcLogin(L"coded@example.test", L"pw", nullptr, L""); });
        ASSERT_TRUE(Pump([] { return Find(GC_REPLY_SECOND_STEP) != nullptr; }));
        // The 4 is the second number of the account's code option, handed through to the caller.
        EXPECT_EQ(Find(GC_REPLY_SECOND_STEP)->Word(), 4u);
        EXPECT_FALSE(Find(GC_REPLY_LOGIN));
        In(m_context, [&] { GcLoginSecondaryAuth(c.code, true); });
        ASSERT_TRUE(Pump([] { return Find(GC_REPLY_LOGIN) != nullptr; }));
        EXPECT_EQ(Find(GC_REPLY_LOGIN)->Word(), c.result);
        // The code went once, with the check box's state.
        GcAuthMsgSecondStepCode sent = {};
        // The code was the last thing sent, so it is the message at n - 1.
        const unsigned n = GcSrvMessages(m_srv);
        ASSERT_GT(n, 0u);
        GcSrvGetMessage(m_srv, n - 1, &sent, sizeof(sent));
        EXPECT_EQ(sent.code, GC_AUTH_MSG_SECOND_STEP_CODE);
        EXPECT_EQ(sent.flag, 1u);
        // Holds for the 17-character row as well: the client cuts the text before sending it.
        EXPECT_LE(wcslen(sent.text), GC_SECOND_STEP_CODE_CHARS);
    }
    // A code without a login asking for one sends nothing.
    const unsigned before = GcSrvMessages(m_srv);
    In(m_context, [] { GcLoginSecondaryAuth(L"12345678", false); });
    Settle();
    EXPECT_EQ(GcSrvMessages(m_srv), before);
}

// The paid rename: any character, while renames bought are left; its reply
// is kind 203.
TEST_F(GcAuth, APaidRenameSpendsABoughtRename) {
    StartServer();
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    struct RenameCase {
        const wchar_t * oldName;
        const wchar_t * newName;
        uint32_t result;
    };
    // The order matters, since the account starts with one bought rename. The two refused tries
    // must not spend it, the third row does, and the last is refused because none is left. That
    // row also uses the new name, so it depends on the one before.
    const RenameCase cases[] = {
        { L"Mira Nightfall", L"Mira Nightfall", GC_RESULT_NAME_TAKEN },
        { L"Nobody", L"Some One", GC_RESULT_NOT_FOUND },
        { L"Mira Nightfall", L"Mira Dawn", GC_RESULT_OK },
        { L"Mira Dawn", L"Mira Dusk", GC_RESULT_BAD_CREDENTIALS }, // none left
    };
    for (const RenameCase & c : cases) {
        SCOPED_TRACE(testing::Message() << c.newName);
        s_replies.clear();
        In(m_context, [&] { GcCharacterRenamePaid(c.oldName, c.newName); });
        ASSERT_TRUE(Pump([] { return Find(GC_REPLY_RENAME_PAID) != nullptr; }));
        // The paid rename must not also post the reply of the forced one; callers tell the two
        // apart by the kind alone.
        EXPECT_FALSE(Find(GC_REPLY_RENAME));
        GcReplyRename reply;
        std::memcpy(&reply, Find(GC_REPLY_RENAME_PAID)->data.data(), sizeof(reply));
        EXPECT_EQ(reply.result, c.result);
        EXPECT_STREQ(reply.oldCharacterName, c.oldName);
    }
    EXPECT_EQ(Character(L"Mira Dawn").characterName[0], L'M');
    EXPECT_EQ(Character(L"Mira Nightfall").characterName[0], 0);
}

TEST_F(GcAuth, GameAccountsPastTheBoundAreRefused) {
    std::string text = "account many@example.test pw games=";
    // Builds "game0,game1,..." with four names more than the client keeps. The comma goes before
    // each name but the first.
    for (unsigned i = 0; i < GC_GAME_ACCOUNTS_MAX + 4; ++i)
        text += (i ? "," : "") + std::string("game") + std::to_string(i);
    text += "\n";
    StartServer(text.c_str());
    In(m_context, [&] { GcLogin(L"many@example.test", L"pw", nullptr, L""); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_CHOOSE_ACCOUNT) != nullptr; }));
    GcGameAccountList list = {};
    In(m_context, [&] { list = GcGetGameAccountList(); });
    ASSERT_EQ(list.count, GC_GAME_ACCOUNTS_MAX);
    // The first names are kept and the later ones dropped. The name is written out, so this check
    // also holds the bound at 16: index 15 is "game15".
    EXPECT_STREQ(list.names[GC_GAME_ACCOUNTS_MAX - 1], L"game15");
    // A cancelled login forgets the choice.
    In(m_context, [] { GcTransCancel(GC_TRANS_LOGIN); });
    Settle();
    EXPECT_EQ(Find(GC_REPLY_LOGIN)->Word(), GC_RESULT_CANCELLED);
}

TEST_F(GcAuth, TheAddressChangesWithThePassword) {
    StartServer();
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    // Asks for a new address and returns the result, or ~0u if no reply came. The whole reply goes
    // to out for the checks of the two addresses.
    const auto change = [&] (const wchar_t address[], const wchar_t password[], GcReplyEmailChange * out) {
        s_replies.clear();
        In(m_context, [&] { GcChangeEmail(address, password); });
        if (!Pump([] { return Find(GC_REPLY_EMAIL_CHANGE) != nullptr; }))
            return ~0u;
        EXPECT_EQ(Find(GC_REPLY_EMAIL_CHANGE)->data.size(), sizeof(GcReplyEmailChange));
        std::memcpy(out, Find(GC_REPLY_EMAIL_CHANGE)->data.data(), sizeof(*out));
        return out->result;
    };
    GcReplyEmailChange reply;
    EXPECT_EQ(change(L"ilse@new.test", L"wrong", &reply), GC_RESULT_BAD_CREDENTIALS);
    // The address belongs to another account of the text, so it is refused although the password
    // is right.
    EXPECT_EQ(change(L"busy@example.test", L"swordfish", &reply), GC_RESULT_NAME_TAKEN);
    // Read just before the change that succeeds. Messages are numbered from 0, so this count is
    // the index that change will get.
    const unsigned before = GcSrvMessages(m_srv);
    EXPECT_EQ(change(L"ilse@new.test", L"swordfish", &reply), GC_RESULT_OK);
    EXPECT_STREQ(reply.first, L"ilse@example.test");
    EXPECT_STREQ(reply.second, L"ilse@new.test");
    In(m_context, [] {
        wchar_t name[GC_ACCOUNT_CHARS];
        GcGetAccountName(name, GC_ACCOUNT_CHARS);
        // The client renames the account it holds once the reply arrives; no new login is needed.
        EXPECT_STREQ(name, L"ilse@new.test");
    });
    // The change crossed without the password or either digest.
    std::vector<uint8_t> got(sizeof(GcAuthMsgChangeEmail));
    ASSERT_EQ(GcSrvGetMessage(m_srv, before, got.data(), (unsigned)got.size()), sizeof(GcAuthMsgChangeEmail));
    // The digest takes in the address, so the same password gives a different one for the old and
    // the new address. Both are looked for in the message.
    uint8_t oldDigest[GC_AUTH_DIGEST_BYTES], newDigest[GC_AUTH_DIGEST_BYTES];
    GcAuthLoginDigest(L"ilse@example.test", L"swordfish", oldDigest);
    GcAuthLoginDigest(L"ilse@new.test", L"swordfish", newDigest);
    const std::wstring password = L"swordfish";
    // Each pair is a start and a length in bytes; the password counts two bytes for each UTF-16
    // character.
    for (const auto & what : { std::make_pair((const void *)oldDigest, sizeof(oldDigest)), std::make_pair((const void *)newDigest, sizeof(newDigest)), std::make_pair((const void *)password.c_str(), password.size() * 2) })
        EXPECT_EQ(std::search(got.begin(), got.end(), (const uint8_t *)what.first, (const uint8_t *)what.first + what.second), got.end());
    // The new address logs in; the old one no more.
    EXPECT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_BAD_CREDENTIALS);
    EXPECT_EQ(Login(L"ilse@new.test", L"swordfish"), GC_RESULT_OK);
    // The resend, and its cancel (kind 3).
    s_replies.clear();
    In(m_context, [] { GcResendValidationMail(); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_RESEND_MAIL) != nullptr; }));
    EXPECT_EQ(Find(GC_REPLY_RESEND_MAIL)->Word(), GC_RESULT_OK);
    // From here the server does not answer, so a reply to the resend can only come from a cancel.
    GcSrvSetMode(m_srv, GC_SRV_SILENT);
    s_replies.clear();
    In(m_context, [] {
        GcResendValidationMail();
        GcTransCancel(GC_TRANS_EMAIL_CHANGE);
    });
    Settle();
    EXPECT_FALSE(Find(GC_REPLY_RESEND_MAIL)) << "kind 2 cancels only address changes";
    In(m_context, [] { GcTransCancel(GC_TRANS_RESEND_MAIL); });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_RESEND_MAIL) != nullptr; }));
    EXPECT_EQ(Find(GC_REPLY_RESEND_MAIL)->Word(), GC_RESULT_CANCELLED);
}

TEST_F(GcAuth, AForcedRenameGivesTheCharacterItsNewName) {
    StartServer();
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    // Renames and returns the result, or ~0u if no reply came. The old name has to come back in
    // refusals too, since it is how a caller knows which character is meant.
    const auto rename = [&] (const wchar_t from[], const wchar_t to[]) {
        s_replies.clear();
        In(m_context, [&] { GcCharacterRename(from, to); });
        if (!Pump([] { return Find(GC_REPLY_RENAME) != nullptr; }))
            return ~0u;
        GcReplyRename reply;
        EXPECT_EQ(Find(GC_REPLY_RENAME)->data.size(), sizeof(reply));
        std::memcpy(&reply, Find(GC_REPLY_RENAME)->data.data(), sizeof(reply));
        EXPECT_STREQ(reply.oldCharacterName, from);
        return reply.result;
    };
    // Mira has status 0 in the account text. Old Name, with 107, is the one that may be renamed
    // this way, and the successful rename brings its status to 0.
    EXPECT_EQ(rename(L"Mira Nightfall", L"Mira Dawn"), GC_RESULT_BAD_CREDENTIALS) << "no rename is due";
    // Old Name is due for a rename, so the name already in use is what stops this one. Being
    // refused must not use up the rename, as the last call still needs it.
    EXPECT_EQ(rename(L"Old Name", L"Mira Nightfall"), GC_RESULT_NAME_TAKEN);
    EXPECT_EQ(rename(L"Nobody", L"New Name"), GC_RESULT_NOT_FOUND);
    EXPECT_EQ(rename(L"Old Name", L"New Name"), GC_RESULT_OK);
    const CharacterInfo renamed = Character(L"New Name");
    EXPECT_STREQ(renamed.characterName, L"New Name");
    EXPECT_EQ(renamed.status, 0u);
    EXPECT_EQ(Character(L"Old Name").characterName[0], 0);
    // Cancelled while under way: answered 1.
    GcSrvSetMode(m_srv, GC_SRV_SILENT);
    s_replies.clear();
    In(m_context, [] {
        GcCharacterRename(L"New Name", L"Other Name");
        GcTransCancel(GC_TRANS_RENAME);
    });
    ASSERT_TRUE(Pump([] { return Find(GC_REPLY_RENAME) != nullptr; }));
    EXPECT_EQ(Find(GC_REPLY_RENAME)->Word(), GC_RESULT_CANCELLED);
}

// A challenge past the card's 81 cells makes the record unusable: the
// login fails and no account is kept.
TEST_F(GcAuth, AChallengePastTheCardFailsTheLogin) {
    StartServer();
    // The cells run from 0 to 80, so the 81 in the middle of this account's challenge is the first
    // number past the card. The server accepts the password; it is the client that turns the
    // record down.
    EXPECT_EQ(Login(L"badcard@example.test", L"pw"), GC_RESULT_NOT_READY);
    In(m_context, [] {
        wchar_t name[GC_ACCOUNT_CHARS];
        GcGetAccountName(name, GC_ACCOUNT_CHARS);
        EXPECT_STREQ(name, L"");
        CharacterInfo info;
        EXPECT_FALSE(GcGetCharacter(0, &info));
    });
    // The e-mail status is normally posted before the login reply. Its absence shows that the
    // record is checked before anything from it is passed on.
    EXPECT_FALSE(Find(GC_REPLY_EMAIL_STATUS));
    EXPECT_EQ(Login(L"", L""), GC_RESULT_BAD_CREDENTIALS) << "no token was kept";
}

// A character's looks in the accounts file come in its summary's
// appearance; a word of no look refuses the file.
TEST_F(GcAuth, ACharactersLooksComeInItsSummary) {
    // The looks are an optional seventh field behind the character's numbers. The two characters
    // differ in nothing else, so the plain one gives the values that hold when the field is left
    // out.
    StartServer("account looks@example.test pw\n"
                "character Plain Vale|2|3|0|0|0\n"
                "character Tall Vale|2|3|0|0|0|sex=1,face=1,hair=1,haircolor=4,skin=2,height=-3\n");
    ASSERT_EQ(Login(L"looks@example.test", L"pw"), GC_RESULT_OK);
    // The expected value of each part, in the order of the checks below. The height is negative on
    // purpose, to show that its sign survives being packed.
    struct Case {
        const wchar_t * name;
        int32_t sex, face, hair, hairColor, skin, height;
    } cases[] = {
        { L"Plain Vale", 0, 0, 0, 0, 0, 0 },
        { L"Tall Vale", 1, 1, 1, 4, 2, -3 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.sex);
        const CharacterInfo info = Character(c.name);
        CharSummaryData data = {};
        bool outdated = false;
        ASSERT_TRUE(CharSummaryUnpack(&data, info.summaryBytes, info.summary, &outdated));
        // Both characters have 2 as the first number after the name, so the profession must come
        // from there and be left alone by the looks.
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, data.appearance), 2);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, data.appearance), c.sex);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_FACE, data.appearance), c.face);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_STYLE, data.appearance), c.hair);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_COLOR, data.appearance), c.hairColor);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_SKIN_COLOR, data.appearance), c.skin);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_HEIGHT, data.appearance), c.height);
    }
    // A word that is no look, and on the next line a look without a value. Either refuses the
    // whole text and not just the character.
    EXPECT_FALSE(GcSrvStartAuth(0, "account a b\ncharacter Odd|1|1|0|0|0|wings=2\n"));
    EXPECT_FALSE(GcSrvStartAuth(0, "account a b\ncharacter Odd|1|1|0|0|0|sex\n"));
}

TEST_F(GcAuth, MalformedAccountsAreRefused) {
    // Each text breaks one rule: a character before any account, an unknown option, a character
    // with too few fields, a line that is neither kind, and a challenge with two cells where three
    // are needed. A refusal returns null, so there is no server to stop.
    EXPECT_FALSE(GcSrvStartAuth(0, "character Lost|1|1|0|0|0\n"));
    EXPECT_FALSE(GcSrvStartAuth(0, "account a b colour=3\n"));
    EXPECT_FALSE(GcSrvStartAuth(0, "account a b\ncharacter Short|1\n"));
    EXPECT_FALSE(GcSrvStartAuth(0, "hello\n"));
    EXPECT_FALSE(GcSrvStartAuth(0, "account a b matrix=1,2\n"));
}

} // namespace

namespace {

// Starts out as zeros, so notify still being 0 shows that the library has not called back.
struct PortalAnswer {
    uint32_t notify = 0;
    uint32_t failure = 0;
    uint32_t bytes = 0;
};

// The library's callback. param is the PortalAnswer given to PortalInitialize, and what data
// points at depends on notify, so it must be looked at before the cast. Of a credential just the
// length is kept.
void OnPortal (void * param, uint32_t notify, const void * data) {
    PortalAnswer & answer = *static_cast<PortalAnswer *>(param);
    answer.notify = notify;
    if (notify == PORTAL_NOTIFY_FAILED)
        answer.failure = *static_cast<const uint32_t *>(data);
    else if (notify == PORTAL_NOTIFY_CREDENTIAL)
        answer.bytes = static_cast<const PortalCredential *>(data)->bytes;
}

} // namespace

// The library's own answers, called as the network client calls it.
TEST(GcPortal, TheLibrarySealsACredentialOrSaysWhyNot) {
    // The flag limits the search to the program's own folder, so a library of the same name
    // elsewhere on the search path is not loaded.
    const HMODULE module = LoadLibraryExW(PORTAL_LIBRARY_NAME, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    ASSERT_TRUE(module);
    // GetProcAddress returns a general function pointer. The step through void * keeps compilers
    // from warning about a cast between unrelated function types.
    const auto initialize = reinterpret_cast<FPortalInitialize>(reinterpret_cast<void *>(GetProcAddress(module, "PortalInitialize")));
    const auto login = reinterpret_cast<FPortalLogin>(reinterpret_cast<void *>(GetProcAddress(module, "PortalLogin")));
    const auto shutdown = reinterpret_cast<FPortalShutdown>(reinterpret_cast<void *>(GetProcAddress(module, "PortalShutdown")));
    // PortalCancel is not called in this test, but it has to be exported.
    ASSERT_TRUE(initialize && login && shutdown && GetProcAddress(module, "PortalCancel"));
    const uint8_t challenge[GC_AUTH_CHALLENGE_BYTES] = { 1, 2, 3 };
    const uint8_t badKey[8] = { 0xFF };
    PortalAnswer answer;
    // The request holds pointers to the challenge and the key, so both must live until the last
    // call that uses it. The refused requests below are copies of this one with a single thing
    // changed.
    const PortalLoginRequest good = { L"ilse@example.test", L"swordfish", challenge, GC_AUTH_CHALLENGE_BYTES, GC_AUTH_DEFAULT_KEY, sizeof(GC_AUTH_DEFAULT_KEY) };
    EXPECT_FALSE(login(&good)); // not initialized
    // A version the library does not know is answered with 0. It must not count as initialized,
    // and the right version still has to work afterwards.
    EXPECT_EQ(initialize(PORTAL_VERSION + 1, OnPortal, &answer), 0u);
    ASSERT_EQ(initialize(PORTAL_VERSION, OnPortal, &answer), PORTAL_VERSION);
    PortalLoginRequest shortChallenge = good;
    shortChallenge.challengeBytes = 4;
    // A challenge of the wrong length is refused by the return value alone; the untouched notify
    // shows that the callback did not run.
    EXPECT_FALSE(login(&shortChallenge));
    EXPECT_EQ(answer.notify, 0u);
    PortalLoginRequest bad = good;
    bad.modulus = badKey;
    bad.modulusBytes = sizeof(badKey);
    // A bad key is reported the other way: the call is accepted and the failure comes through the
    // callback. The answer is read straight after the call, so the callback has to have run before
    // PortalLogin returns.
    ASSERT_TRUE(login(&bad));
    EXPECT_EQ(answer.notify, PORTAL_NOTIFY_FAILED);
    EXPECT_EQ(answer.failure, GC_RESULT_NOT_READY);
    ASSERT_TRUE(login(&good));
    EXPECT_EQ(answer.notify, PORTAL_NOTIFY_CREDENTIAL);
    // The sealed credential is as long as the modulus it was sealed with.
    EXPECT_EQ(answer.bytes, sizeof(GC_AUTH_DEFAULT_KEY));
    shutdown();
    // After the shutdown the library must refuse again. The call comes before FreeLibrary, because
    // the three function pointers lead nowhere once the module is unloaded.
    EXPECT_FALSE(login(&good));
    FreeLibrary(module);
}

// Game servers, asked of the authentication server: the answer names the
// loopback game server by its address and a fresh key.
GcNetEventHandOver HandOver (const Reply & r) {
    // The structure starts as zeros and the copy is limited to the shorter of the two sizes, so a
    // wrong payload fails the size check without being read past its end.
    GcNetEventHandOver e = {};
    EXPECT_EQ(r.data.size(), sizeof(e));
    std::memcpy(&e, r.data.data(), r.data.size() < sizeof(e) ? r.data.size() : sizeof(e));
    return e;
}

const uint8_t s_zero16[16] = {};

TEST_F(GcAuth, GameServersAreNamedToALoggedInAccount) {
    StartServer();
    GcSrv * game = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(game);
    // Before a login, and without a game server, there is none.
    In(m_context, [] { GcRequestGameServer(4, 0, 0, -3, L"Mira Nightfall", s_zero16, s_zero16, -1); });
    ASSERT_TRUE(Pump([] { return Find(GC_NET_EVENT_HANDOVER) != nullptr; }));
    // The client was connected but not logged in. The next request is made after the login with no
    // game server joined yet, and has the same result for that other reason.
    EXPECT_EQ(HandOver(*Find(GC_NET_EVENT_HANDOVER)).result, GC_RESULT_NOT_READY);
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    s_replies.clear();
    In(m_context, [] { GcRequestDefaultGameServer(); });
    ASSERT_TRUE(Pump([] { return Find(GC_NET_EVENT_HANDOVER) != nullptr; }));
    EXPECT_EQ(HandOver(*Find(GC_NET_EVENT_HANDOVER)).result, GC_RESULT_NOT_READY);

    GcSrvSetGameServer(m_srv, game);
    struct Case {
        const wchar_t * name;
        uint32_t result;
    };
    const Case cases[] = {
        { L"Mira Nightfall", GC_RESULT_OK },
        { L"", GC_RESULT_OK }, // a server to create a character on
        { L"Someone Else", GC_RESULT_NOT_FOUND },
    };
    // Starts at 0, so the first key must not be 0, and each later one must be higher than the
    // last. The refused row does not reach this check.
    uint32_t lastKey = 0;
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        s_replies.clear();
        In(m_context, [&] { GcRequestGameServer(4, 77, 5, 2, c.name, s_zero16, s_zero16, -1); });
        ASSERT_TRUE(Pump([] { return Find(GC_NET_EVENT_HANDOVER) != nullptr; }));
        const GcNetEventHandOver e = HandOver(*Find(GC_NET_EVENT_HANDOVER));
        EXPECT_EQ(e.kind, GC_NET_EVENT_HANDOVER);
        EXPECT_EQ(e.result, c.result);
        if (c.result)
            continue;
        EXPECT_GT(e.serverKey, lastKey);
        lastKey = e.serverKey;
        // The request's own 77 and 5 come back in the event, so a caller can match the answer to
        // what it asked for.
        EXPECT_EQ(e.missionId, 77u);
        EXPECT_EQ(e.value, 5u);
        ExeAddr expected;
        ASSERT_TRUE(ExeAddrParse(&expected, L"127.0.0.1", GcSrvPort(game)));
        // The server's address lies at the start of the block, in the bytes of an ExeAddr. The
        // port is part of it, so a match names this very game server.
        EXPECT_EQ(std::memcmp(e.serverBlock, &expected, sizeof(expected)), 0);
    }
    // A newer request ends the older as cancelled; so does the cancel, and
    // the server's late answer is dropped.
    s_replies.clear();
    // All three calls run before a frame does. The second request ends the first and the cancel
    // ends the second, which makes two events, both cancelled. The server's answers come
    // afterwards and must add none.
    In(m_context, [] {
        GcRequestGameServer(4, 0, 0, -3, L"Mira Nightfall", s_zero16, s_zero16, -1);
        GcRequestGameServer(4, 0, 0, -3, L"Mira Nightfall", s_zero16, s_zero16, -1);
        GcTransCancel(GC_TRANS_GAME_SERVER_REQUEST);
    });
    Settle();
    ASSERT_EQ(Count(GC_NET_EVENT_HANDOVER), 2u);
    for (const Reply & r : s_replies) {
        if (r.kind == GC_NET_EVENT_HANDOVER) {
            EXPECT_EQ(HandOver(r).result, GC_RESULT_CANCELLED);
        }
    }
    GcSrvSetGameServer(m_srv, nullptr);
    GcSrvStop(game);
}

// The creation exchange of the mission channel, as the mission client
// speaks it; what arrives is kept.
std::vector<std::vector<uint8_t>> s_creation;
// Its value is not used. The address serves as the owner's identity, and the same one has to be
// given to register and unregister the channel.
int s_creationOwner;

// Keeps a copy of each record. All the formats below share it, so the record's leading code is
// what tells the kinds apart later.
unsigned OnCreationMessage (void *, MsgConn *, const void * record, unsigned bytes) {
    const uint8_t * b = static_cast<const uint8_t *>(record);
    s_creation.emplace_back(b, b + bytes);
    return 1;
}

// Only the messages this test sends and reads in the creation exchange are described here. A new
// step in the test that uses another message needs its format added to one of these two tables.
const MsgSendFormat s_creationSend[] = {
    { MC_FIELDS_ASK_ANSWER, (unsigned)std::size(MC_FIELDS_ASK_ANSWER) },
    { MC_FIELDS_CREATE_CHARACTER, (unsigned)std::size(MC_FIELDS_CREATE_CHARACTER) },
};
const MsgRecvFormat s_creationRecv[] = {
    { MS_FIELDS_CHAR_CREATED, (unsigned)std::size(MS_FIELDS_CHAR_CREATED), OnCreationMessage },
    { MS_FIELDS_ASK, (unsigned)std::size(MS_FIELDS_ASK), OnCreationMessage },
    { MS_FIELDS_CHAR_RESULT, (unsigned)std::size(MS_FIELDS_CHAR_RESULT), OnCreationMessage },
};

// The first record with this code at or after index from, or null. Like Find, it returns a pointer
// into a vector that moves as it grows, so copy the record out before running more frames.
const std::vector<uint8_t> * Creation (uint32_t code, size_t from = 0) {
    for (size_t i = from; i < s_creation.size(); ++i) {
        uint32_t c = 0;
        std::memcpy(&c, s_creation[i].data(), 4);
        if (c == code)
            return &s_creation[i];
    }
    return nullptr;
}

TEST_F(GcAuth, ACharacterCreatedOnTheGameServerJoinsTheList) {
    StartServer();
    GcSrv * game = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(game);
    GcSrvSetGameServer(m_srv, game);
    s_creation.clear();
    // Registered before the client connects to the game server, so the formats are known when the
    // server's first question arrives.
    MsgChannelRegister(MSG_PROTOCOL_GAME, &s_creationOwner, s_creationSend, (unsigned)std::size(s_creationSend), s_creationRecv, (unsigned)std::size(s_creationRecv));
    ASSERT_EQ(Login(L"ilse@example.test", L"swordfish"), GC_RESULT_OK);
    // Asked without a character: a server to create one on.
    s_replies.clear();
    In(m_context, [] { GcRequestDefaultGameServer(); });
    ASSERT_TRUE(Pump([] { return Find(GC_NET_EVENT_HANDOVER) != nullptr; }));
    const GcNetEventHandOver e = HandOver(*Find(GC_NET_EVENT_HANDOVER));
    ASSERT_EQ(e.result, GC_RESULT_OK);
    // The key, mission and address block from the answer are passed on unchanged; they are how the
    // game server knows the connection it was told to expect.
    In(m_context, [&] { GcConnectGameServer(e.serverKey, e.missionId, e.serverBlock, e.connectValue, 0, 0); });
    ASSERT_TRUE(Pump([] { return Find(GC_NET_EVENT_CONNECT) != nullptr; }));
    // The server asks for a character and gives the client its agent; a
    // previewed profession comes back confirmed.
    ASSERT_TRUE(Pump([] { return Creation(MS_MSG_ASK) != nullptr; }));
    // The agent the server gives the client, or 0 while there is none. It is kept because the
    // checks of the profession ask for this agent.
    unsigned controlled = 0;
    ASSERT_TRUE(Pump([&] {
        In(m_context, [&] { controlled = CharCliGetPlayerAgent(); });
        return controlled != 0;
    }));
    In(m_context, [] {
        // The preview is a request: the agent's profession changes when the server confirms it,
        // which the wait below looks for. The flush sends the request now and does not leave it in
        // the connection's buffer.
        EXPECT_TRUE(CharCliPreviewProfession(1, 4));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] {
        unsigned primary = 0;
        In(m_context, [&] { primary = CharCliAgentGetPrimaryProf(controlled); });
        return primary == 4;
    }));
    // Dressed for it: a chest piece in slot 2 and a weapon in slot 0, each
    // its file; a colour asked for comes back on the slot's item.
    const auto worn = [&] (unsigned slot) {
        unsigned item = 0;
        In(m_context, [&] { item = ItemCliGetEquippedItem(ItemCliGetInventory(), slot, nullptr); });
        return item;
    };
    // An item's number is 0x100 + 16 * profession + slot. For profession 4 that makes 0x142 in
    // slot 2 and 0x140 in slot 0, and the file of the first is 0x30042. An empty slot gives 0.
    EXPECT_EQ(worn(2), 0x100u + 16 * 4 + 2);
    EXPECT_EQ(worn(0), 0x100u + 16 * 4);
    EXPECT_EQ(worn(4), 0u);
    In(m_context, [&] {
        EXPECT_EQ(ItemCliGetData(0x100 + 16 * 4 + 2).fileId, 0x30000u + 16 * 4 + 2);
        EXPECT_EQ(ItemCliGetData(0x100 + 16 * 4 + 2).type, 7u);
        EXPECT_TRUE(ItemCliSetEquipColor(2, 9));
        EXPECT_TRUE(ItemCliSetEquipColor(4, 9)); // nothing worn there
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] {
        unsigned color = 0;
        In(m_context, [&] { color = ItemCliGetData(0x100 + 16 * 4 + 2).dyeColor; });
        return color == 9;
    }));
    // Another profession's equipment takes the place of the first's.
    In(m_context, [] {
        EXPECT_TRUE(CharCliPreviewProfession(1, 6));
        MsgConnFlush(GcGetGameConn());
    });
    // The same sum with profession 6: 0x100 + 96 + 2 = 0x162.
    ASSERT_TRUE(Pump([&] { return worn(2) == 0x100u + 16 * 6 + 2; }));
    In(m_context, [&] {
        // The first outfit's items must be gone and not merely taken off, or they would pile up
        // with each preview.
        EXPECT_FALSE(ItemCliValidate(0x100 + 16 * 4 + 2));
        EXPECT_FALSE(ItemCliValidate(0x100 + 16 * 4));
        EXPECT_EQ(ItemCliGetData(0x100 + 16 * 6 + 2).dyeColor, 9u) << "the colour asked for the slot";
    });
    EXPECT_EQ(worn(0), 0x100u + 16 * 6);

    struct Case {
        const wchar_t * name;
        uint32_t refusal; // 0: created
    };
    // The rows build on each other: the second is refused because the first created its name. The
    // third has the name of a character in the account text, so names are compared with those as
    // well.
    const Case cases[] = {
        { L"Tamsin Vale", 0 },
        { L"tamsin VALE", 31 }, // taken, whatever the letters' case
        { L"mira nightfall", 31 },
        { L"Q", 25 },
    };
    // The parts are packed into separate bits and joined with "or". The profession is 4 although
    // the last preview was 6, so the created character shows that the message decides and not the
    // preview.
    const uint32_t appearance = CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, 4) | CharCliAppearancePack(CHAR_APPEARANCE_RACE, 1);
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        const size_t before = s_creation.size();
        s_replies.clear();
        In(m_context, [&] {
            McMsgCreateCharacter msg = { MC_MSG_CREATE_CHARACTER, {}, {} };
            // The message starts as zeros and at most 19 characters are copied, which leaves a
            // terminating zero behind the name.
            wcsncpy(msg.name, c.name, 19);
            std::memcpy(msg.data, &appearance, 4);
            MsgConnSend(GcGetGameConn(), sizeof(msg), &msg);
            MsgConnFlush(GcGetGameConn());
        });
        // Waits for either answer, so a wrong outcome fails at the checks that follow and not
        // after the whole wait.
        ASSERT_TRUE(Pump([&] { return Creation(MS_MSG_CHAR_CREATED, before) || Creation(MS_MSG_CHAR_RESULT, before); }));
        if (c.refusal) {
            ASSERT_TRUE(Creation(MS_MSG_CHAR_RESULT, before));
            uint32_t refused[2];
            std::memcpy(refused, Creation(MS_MSG_CHAR_RESULT, before)->data(), sizeof(refused));
            // The record holds its code first and the reason for the refusal second.
            EXPECT_EQ(refused[1], c.refusal);
            continue;
        }
        ASSERT_TRUE(Creation(MS_MSG_CHAR_CREATED, before));
        McMsgCharCreated created;
        std::memcpy(&created, Creation(MS_MSG_CHAR_CREATED, before)->data(), sizeof(created));
        EXPECT_STREQ(created.name, c.name);
        // The account's list gains it, with its id and a summary of the
        // appearance asked for.
        ASSERT_TRUE(Pump([] { return Find(GC_REPLY_CHARACTERS_CHANGED) != nullptr; }));
        // The new character reaches the list through the authentication connection while the
        // creation ran over the game connection. Matching the id and the summary shows that both
        // tell of the same character.
        const CharacterInfo info = Character(c.name);
        EXPECT_EQ(std::memcmp(info.id, created.characterKey, 16), 0);
        ASSERT_EQ(info.summaryBytes, created.summaryBytes);
        CharSummaryData data;
        bool outdated = false;
        ASSERT_TRUE(CharSummaryUnpack(&data, info.summaryBytes, info.summary, &outdated));
        EXPECT_EQ(data.appearance, appearance);
        EXPECT_EQ(data.mapId, created.value);
        // The server keeps it: it can be played.
        s_replies.clear();
        In(m_context, [&] { GcPlayCharacter(c.name); });
        ASSERT_TRUE(Pump([] { return Find(GC_REPLY_PLAY) != nullptr; }));
        EXPECT_EQ(Find(GC_REPLY_PLAY)->Word(), GC_RESULT_OK);
    }
    // Disconnecting comes first, so the server cannot set an agent or an item again after they are
    // dropped. The agent and item state belongs to other parts of the client than the connection,
    // and the test clears it by hand.
    In(m_context, [] {
        GcGameDisconnect();
        CharCliAgentSetControlled(0);
        ItemCliClearEquippedItems();
        ItemCliRemoveAllData();
        ItemCliSetInventory(0);
    });
    // After the disconnect, so no game connection is still using the formats, and with the owner
    // the channel was registered with.
    MsgChannelUnregister(MSG_PROTOCOL_GAME, &s_creationOwner);
    GcSrvSetGameServer(m_srv, nullptr);
    GcSrvStop(game);
}
