/*
 * Tests the friends list through its public functions, with the Gc requests and FrameBroadcast
 * replaced by recorders. Server records are posted as events to a context on which FriendCliStart
 * has registered the handler, so they take the path of real notifications. Tests then compare the
 * recorded requests, broadcasts and chat notices, and the table itself. The table outlives each
 * test: entries are cleared, but freed ids carry over, so most tests ask for an id instead of
 * assuming it.
 */
#include "zq/friend/friend.h"

#include "engine/text/textshowtest.h"

#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/comm/comm.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"

#include "base/rtl/exe/filetestutil.h"
#include "engine/event/eventtest.h"
#include "zq/comm/gameservertest.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A broadcast flattened into values: the entry or friend id first, then for a change the category
// and status before it. A rename has its error code as the one word.
struct Broadcast {
    uint32_t id;
    std::vector<uint32_t> words;
    std::wstring text; // UI_MSG_FRIEND_RENAMED's name
};
// Filled by the fakes below and emptied by SetUp; tests also clear them midway to look at one step
// alone.
std::vector<Broadcast> s_broadcasts;
std::vector<std::wstring> s_requests; // the transactions, spelled out
std::vector<std::pair<unsigned, std::wstring>> s_chat;

// The first word is enough, since the tests leave the other three at zero.
std::wstring Guid (const uint32_t guid[4]) {
    return std::to_wstring(guid[0]);
}

} // namespace

// Records the code after the category has been mapped, for example "add Me Srv 1".
void GcFriendAdd (const wchar_t characterName[], const wchar_t friendName[], unsigned categoryCode) {
    s_requests.push_back(L"add " + std::wstring(characterName) + L" " + friendName + L" " + std::to_wstring(categoryCode));
}
void GcFriendRename (const uint32_t guid[4], const wchar_t newName[]) {
    s_requests.push_back(L"rename " + Guid(guid) + L" " + newName);
}
void GcFriendUpdate (const uint32_t guid[4], const wchar_t friendName[], unsigned categoryCode) {
    s_requests.push_back(L"update " + Guid(guid) + L" " + friendName + L" " + std::to_wstring(categoryCode));
}
void GcSetPlayerStatus (unsigned status) {
    s_requests.push_back(L"status " + std::to_wstring(status));
}
// Copies out the values during the call, because the message and the new name it points to are
// locals of the sender.
void FrameBroadcast (uint32_t msgId, void * msg, void *) {
    Broadcast b = { msgId, {}, {} };
    switch (msgId) {
        case UI_MSG_FRIEND_ADDED:
            b.words = { static_cast<UiMsgFriendEntry *>(msg)->entry->friendId };
            break;
        case UI_MSG_FRIEND_REMOVED:
            b.words = { static_cast<UiMsgFriendRemoved *>(msg)->friendId };
            break;
        case UI_MSG_FRIEND_CHANGED: {
            auto * m = static_cast<UiMsgFriendChanged *>(msg);
            b.words = { m->entry->friendId, m->categoryBefore, m->statusBefore };
            break;
        }
        case UI_MSG_FRIEND_RENAMED: {
            auto * m = static_cast<UiMsgFriendRenamed *>(msg);
            b.words = { m->errorCode };
            b.text = m->newName;
            break;
        }
        // Chat notices go to their own list and return early, so the expected lists of friend
        // broadcasts needn't mention them.
        case UI_MSG_CHAT_TEXT: {
            auto * m = static_cast<UiMsgChatText *>(msg);
            s_chat.push_back({ m->channel, texttest::Show(m->text) });
            return;
        }
        default:
            // Messages not listed above, UI_MSG_FRIEND_ERROR among them, must come without a
            // record.
            EXPECT_EQ(msg, nullptr);
            break;
    }
    s_broadcasts.push_back(b);
}
void GcSendChatText (const wchar_t[]) {}
const wchar_t * CharCliPlayerGetName (unsigned) {
    return nullptr;
}
MsgConn * GcGetGameConn () {
    return nullptr;
}

namespace {

// Lets EXPECT_EQ compare whole vectors of broadcasts, so order and number count too.
bool operator== (const Broadcast & a, const Broadcast & b) {
    return a.id == b.id && a.words == b.words && a.text == b.text;
}
// Used by the test library to print a mismatch. The text is not printed, so two renames that
// differ in name alone look the same in the output.
void PrintTo (const Broadcast & b, std::ostream * os) {
    *os << std::hex << "0x" << b.id << std::dec << " {";
    for (uint32_t w : b.words)
        *os << w << ",";
    *os << "}";
}

// Puts guid in the first four bytes and leaves the rest zero, so a guid of 0 makes the all-zero,
// unknown GUID. Copying at most 19 characters into a zeroed record keeps the names terminated.
GcNetEventFriendAnswer Answer (uint32_t error, uint32_t category, uint32_t guid, const wchar_t character[], const wchar_t name[]) {
    GcNetEventFriendAnswer e = {};
    e.kind = GC_NET_EVENT_FRIEND_ANSWER;
    e.errorCode = error;
    e.category = category;
    std::memcpy(e.guid, &guid, 4);
    wcsncpy(e.characterName, character, 19);
    wcsncpy(e.friendName, name, 19);
    return e;
}
// The status is passed on unchecked, which lets a test send one out of range.
GcNetEventFriendPresence Presence (uint32_t guid, const wchar_t name[], uint32_t status, const wchar_t character[]) {
    GcNetEventFriendPresence e = {};
    e.kind = GC_NET_EVENT_FRIEND_PRESENCE;
    std::memcpy(e.guid, &guid, 4);
    wcsncpy(e.friendName, name, 19);
    e.status = status;
    wcsncpy(e.characterName, character, 19);
    return e;
}

// Gives each test an empty table that listens on a context of its own. Requests can be called
// directly, while FriendCliStart and FriendCliStop go through In, because they register and
// unregister only with an active context.
class Friends : public evtest::EventTest {
protected:
    EventContext * m_context = nullptr;

    void SetUp () override {
        EventTest::SetUp();
        m_context = Create(0, [] (const EventHdr &, const void *) {});
        Idle(1000);
        In([] { FriendCliStart(); });
        // Cleared after the start, which also drops the "status 0" that the previous test's
        // TearDown recorded.
        s_broadcasts.clear();
        s_requests.clear();
        s_chat.clear();
    }
    void TearDown () override {
        // Has to precede the base class's TearDown, as it still uses the context.
        In([] { FriendCliStop(); });
        for (unsigned c = 0; c < FRIEND_CATEGORIES; ++c)
            EXPECT_EQ(FriendGetCategoryCount(c), 0u);
        EventTest::TearDown();
    }
    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }
    // The authentication server's record, delivered by one step.
    template <class T>
    void Notify (const T & record) {
        // A failed post ends this helper only, not the test that called it. The wait afterwards
        // gives the event one step to be delivered.
        ASSERT_TRUE(EventPost(m_context, 0, record.kind, &record, sizeof(record)));
        Idle(evtest::F().ms);
    }
    static std::vector<unsigned> Counts () {
        std::vector<unsigned> counts;
        for (unsigned c = 0; c < FRIEND_CATEGORIES; ++c)
            counts.push_back(FriendGetCategoryCount(c));
        return counts;
    }
    // Lists entries as "id:name" in rising id order, so a comparison shows both stray entries and
    // changed ids.
    static std::vector<std::wstring> Names () {
        std::vector<std::wstring> names;
        unsigned cursor = 0;
        while (const FriendEntry * e = FriendEnum(&cursor))
            names.push_back(std::to_wstring(e->friendId) + L":" + e->friendName);
        return names;
    }
};

TEST_F(Friends, FreedIdsAreReusedLastFreedFirst) {
    FriendAdd(L"CharA", L"A", 3);
    FriendAdd(L"CharB", L"B", 4);
    FriendAdd(L"CharC", L"C", 3);
    // The ids are copied because the removals below free the entries they are read from.
    const unsigned a = FriendFindByName(L"A")->friendId, c = FriendFindByName(L"C")->friendId;
    EXPECT_NE(a, 0u);
    EXPECT_EQ(FriendGet(a), FriendFindByName(L"A"));
    // Freeing A and then C leaves C's id on top, so D takes it, E takes A's, and F, with these two
    // used up, gets another one.
    FriendRemove(a);
    FriendRemove(c);
    // A freed id, or one never made, names no entry.
    EXPECT_EQ(FriendGet(a), nullptr);
    // Ids from outside may be stale, so FriendGet has to answer null without asserting.
    EXPECT_EQ(FriendGet(1000), nullptr);
    FriendAdd(L"CharD", L"D", 3);
    FriendAdd(L"CharE", L"E", 3);
    FriendAdd(L"CharF", L"F", 4);
    EXPECT_EQ(FriendFindByName(L"D")->friendId, c);
    EXPECT_EQ(FriendFindByName(L"E")->friendId, a);
    EXPECT_EQ(Names().size(), 4u);
    // Category 3 holds D and E, category 4 holds B and F.
    EXPECT_EQ(Counts(), (std::vector<unsigned>{ 0, 0, 0, 2, 2 }));
    // A client-only add of a known name does nothing; a client-only entry
    // starts online (status 1) with the character name given.
    FriendAdd(L"Other", L"B", 3);
    EXPECT_STREQ(FriendFindByName(L"B")->characterName, L"CharB");
    EXPECT_EQ(FriendFindByName(L"B")->status, 1u);
    // Holds when no ids were made before this test: A, B and C then get 1, 2 and 3, and D takes
    // over C's 3.
    EXPECT_EQ(FriendFindByCharacter(L"CharD")->friendId, 3u);
    EXPECT_TRUE(s_requests.empty()) << "client-only entries send nothing";
    FriendClear();
    EXPECT_EQ(FriendGetStatus(), FRIEND_STATUS_UNKNOWN);
}

// Follows which calls reach the server and with what code, and shows that requests alone don't
// alter server-kept entries.
TEST_F(Friends, RequestsByCategory) {
    FriendAdd(L"Me", L"Srv", 1);
    FriendAdd(L"Me", L"Ign", 2);
    FriendAdd(L"Me", L"Gone", 0);
    FriendAdd(L"Me", L"Local", 4);
    // "Local" is missing from the list because category 4 is handled in the client.
    EXPECT_EQ(s_requests, (std::vector<std::wstring>{ L"add Me Srv 1", L"add Me Ign 2", L"add Me Gone 0" }));
    s_requests.clear();
    // Makes the entry that the first add asked for; before this answer "Srv" is not in the table.
    Notify(Answer(0, 1, 77, L"SrvChar", L"Srv"));
    const unsigned srv = FriendFindByName(L"Srv")->friendId;
    const unsigned local = FriendFindByName(L"Local")->friendId;
    // No answer is delivered to these requests, so the entry stays in category 1 and the same id
    // serves for all of them.
    FriendRemove(srv);
    FriendSetCategory(srv, 2);
    FriendSetCategory(srv, 4); // any category but 0..2 goes as 3
    EXPECT_EQ(FriendRename(srv, L"Renamed"), 1u);
    // A client-only entry: its category comes back and no rename is sent, as the list of requests
    // below confirms.
    EXPECT_EQ(FriendRename(local, L"Renamed"), 4u);
    FriendSetStatus(2);
    EXPECT_EQ(FriendGetStatus(), 2u);
    EXPECT_EQ(s_requests, (std::vector<std::wstring>{ L"update 77 Srv 0", L"update 77 Srv 2", L"update 77 Srv 3", L"rename 77 Renamed", L"status 2" }));
    s_requests.clear();
    s_broadcasts.clear();
    // A client-only entry moved to a server category is asked for and
    // leaves the table at once.
    FriendSetCategory(local, 1);
    EXPECT_EQ(s_requests, (std::vector<std::wstring>{ L"add Me Local 1" }));
    EXPECT_EQ(s_broadcasts, (std::vector<Broadcast>{ { UI_MSG_FRIEND_REMOVED, { local }, {} } }));
    EXPECT_EQ(FriendFindByName(L"Local"), nullptr);
}

// Runs answers through a table of cases in order. Each case starts from the state the one before
// left, so moving or removing one changes what the later ones must expect.
TEST_F(Friends, AddAndUpdateAnswers) {
    FriendAdd(L"Me", L"Client", 3);
    const unsigned client = FriendFindByName(L"Client")->friendId;
    // Ids of earlier tests are free again, the last freed first: the next
    // entry's id is the one an added and removed entry gets.
    FriendAdd(L"Me", L"Probe", 3);
    // Adding and removing "Probe" reveals the id that the next new entry will get, which the cases
    // need before "Foe" exists.
    const unsigned foe = FriendFindByName(L"Probe")->friendId;
    FriendRemove(foe);
    s_broadcasts.clear();
    const struct {
        const char * name;
        GcNetEventFriendAnswer answer;
        std::vector<Broadcast> broadcasts;
        std::vector<unsigned> counts;
    } cases[] = {
        { "new server friend", Answer(0, 1, 5, L"FoeChar", L"Foe"), { { UI_MSG_FRIEND_ADDED, { foe }, {} } }, { 0, 1, 0, 1, 0 } },
        { "category 0 for an unknown friend", Answer(0, 0, 6, L"X", L"Nobody"), {}, { 0, 1, 0, 1, 0 } },
        { "category 3 for an unknown friend", Answer(0, 3, 6, L"X", L"Nobody"), {}, { 0, 1, 0, 1, 0 } },
        { "client-only entry becomes a server one", Answer(0, 2, 9, L"ClientChar", L"Client"), { { UI_MSG_FRIEND_CHANGED, { client, 3, 1 }, {} } }, { 0, 1, 1, 0, 0 } },
        { "other category: names only", Answer(0, 4, 0, L"FoeChar2", L"Foe"), { { UI_MSG_FRIEND_CHANGED, { foe, 1, 4 }, {} } }, { 0, 1, 1, 0, 0 } },
        { "error", Answer(23, 1, 0, L"X", L"Foe"), { { UI_MSG_FRIEND_ERROR, {}, {} } }, { 0, 1, 1, 0, 0 } },
        { "category 0 removes", Answer(0, 0, 0, L"", L"Foe"), { { UI_MSG_FRIEND_REMOVED, { foe }, {} } }, { 0, 0, 1, 0, 0 } },
    };
    // The counts start at one entry of category 3. "Foe" makes one of category 1, "Client" then
    // moves from 3 to 2, and the last case takes "Foe" out, leaving a single ignored entry.
    for (const auto & c : cases) {
        s_broadcasts.clear();
        Notify(c.answer);
        EXPECT_EQ(s_broadcasts, c.broadcasts) << c.name;
        EXPECT_EQ(Counts(), c.counts) << c.name;
    }
    const FriendEntry * e = FriendFindByName(L"Client");
    ASSERT_NE(e, nullptr);
    // The client-only entry was changed in place: it keeps its id while taking the character name
    // and GUID of the answer.
    EXPECT_EQ(e->friendId, client);
    EXPECT_STREQ(e->characterName, L"ClientChar");
    const uint32_t guid[4] = { 9, 0, 0, 0 };
    EXPECT_EQ(FriendFindByGuid(guid), e);
    EXPECT_TRUE(FriendIsIgnoredCharacter(L"ClientChar"));
    // "Client" is the friend name, and ignoring goes by character name.
    EXPECT_FALSE(FriendIsIgnoredCharacter(L"Client"));
    // The error was shown on channel 7 with the friend name.
    ASSERT_EQ(s_chat.size(), 1u);
    EXPECT_EQ(s_chat[0].first, 7u);
    // The notice consists of the text for code 23 with the friend name as its parameter.
    EXPECT_EQ(s_chat[0].second, std::to_wstring(ChatNoticeText(23)) + L"(Foe)");
}

// Keeps one entry pointer throughout, which is sound because renames, details and presence change
// the entry in place.
TEST_F(Friends, RenameDetailAndPresence) {
    Notify(Answer(0, 1, 5, L"PalChar", L"Pal"));
    const FriendEntry * e = FriendFindByName(L"Pal");
    ASSERT_NE(e, nullptr);
    const unsigned id = e->friendId;
    s_broadcasts.clear();

    // The record has no old name: the entry is found by GUID 5, and friendName holds the new one.
    GcNetEventFriendRename rename = { GC_NET_EVENT_FRIEND_RENAME, 0, {}, {} };
    const uint32_t guid = 5;
    std::memcpy(rename.guid, &guid, 4);
    wcscpy(rename.friendName, L"Buddy");
    Notify(rename);
    // The same GUID with an error must leave the entry alone and still report the refusal.
    rename.errorCode = 3;
    wcscpy(rename.friendName, L"Refused");
    Notify(rename);
    // The accepted rename gives a change and then the renamed message; the refused one gives just
    // the renamed message with code 3.
    EXPECT_EQ(s_broadcasts, (std::vector<Broadcast>{ { UI_MSG_FRIEND_CHANGED, { id, 1, 4 }, {} }, { UI_MSG_FRIEND_RENAMED, { 0 }, L"Buddy" }, { UI_MSG_FRIEND_RENAMED, { 3 }, L"Refused" } }));
    EXPECT_EQ(FriendFindByName(L"Pal"), nullptr);
    EXPECT_EQ(FriendFindByName(L"Buddy"), e);
    s_broadcasts.clear();

    // Only its address matters, as a pointer value to recognise later.
    static const int s_detail = 0;
    GcNetEventFriendDetail detail = { GC_NET_EVENT_FRIEND_DETAIL, {}, &s_detail };
    wcscpy(detail.friendName, L"Buddy");
    Notify(detail);
    EXPECT_EQ(e->detail, &s_detail);
    wcscpy(detail.friendName, L"Unknown");
    Notify(detail);
    // Presence: a status past 3 is unknown; a zero GUID keeps the known one.
    Notify(Presence(0, L"Buddy", 2, L"NewChar"));
    // Status 9 is out of range and becomes 4, and GUID 8 replaces 5.
    Notify(Presence(8, L"Buddy", 9, L"")); // an empty character name keeps it
    Notify(Presence(8, L"Unknown", 1, L"X"));
    // One message for the detail and one for each presence of "Buddy"; the records for "Unknown"
    // add none. The status before goes 4, 4, 2, as the first presence set 2.
    EXPECT_EQ(s_broadcasts, (std::vector<Broadcast>{ { UI_MSG_FRIEND_CHANGED, { id, 1, 4 }, {} }, { UI_MSG_FRIEND_CHANGED, { id, 1, 4 }, {} }, { UI_MSG_FRIEND_CHANGED, { id, 1, 2 }, {} } }));
    EXPECT_EQ(e->status, FRIEND_STATUS_UNKNOWN);
    EXPECT_STREQ(e->characterName, L"NewChar");
    // The indexes must have dropped the old character name and the old GUID, not merely gained the
    // new ones.
    EXPECT_EQ(FriendFindByCharacter(L"PalChar"), nullptr);
    const uint32_t old[4] = { 5 }, now[4] = { 8 };
    EXPECT_EQ(FriendFindByGuid(old), nullptr);
    EXPECT_EQ(FriendFindByGuid(now), e);
    // Moving to the ignored category forgets the detail.
    Notify(Answer(0, 2, 0, L"NewChar", L"Buddy"));
    EXPECT_EQ(e->detail, nullptr);
}

// Sends an answer that would remove "Pal" if it were read, cut to nothing, to its first four bytes
// and to one byte short of whole.
TEST_F(Friends, ShortAndUnknownRecordsChangeNothing) {
    Notify(Answer(0, 1, 5, L"PalChar", L"Pal"));
    s_broadcasts.clear();
    const GcNetEventFriendAnswer remove = Answer(0, 0, 0, L"", L"Pal");
    for (unsigned bytes : { 0u, 4u, (unsigned)sizeof(remove) - 1 }) {
        ASSERT_TRUE(EventPost(m_context, 0, remove.kind, &remove, bytes));
        Idle(evtest::F().ms);
    }
    // A code the handler has no case for.
    uint32_t other[2] = { 41, 0 };
    ASSERT_TRUE(EventPost(m_context, 0, 41, other, sizeof(other)));
    Idle(evtest::F().ms);
    EXPECT_TRUE(s_broadcasts.empty());
    EXPECT_NE(FriendFindByName(L"Pal"), nullptr);
}

// A name field filled to its end has no terminator: the record is
// refused rather than stored cut, where it would match nothing again.
TEST_F(Friends, UnterminatedNamesAreRefused) {
    Notify(Answer(0, 1, 5, L"PalChar", L"Pal"));
    s_broadcasts.clear();
    // As many characters as the field has, leaving no room for a terminator.
    const std::wstring full(FRIEND_NAME_CHARS, L'Q');
    GcNetEventFriendAnswer answer = Answer(0, 1, 6, L"QChar", L"");
    std::wmemcpy(answer.friendName, full.data(), FRIEND_NAME_CHARS);
    // Names the known friend "Pal", so that accepting the record would show as a changed character
    // name.
    GcNetEventFriendAnswer character = Answer(0, 1, 5, L"", L"Pal");
    std::wmemcpy(character.characterName, full.data(), FRIEND_NAME_CHARS);
    GcNetEventFriendRename rename = { GC_NET_EVENT_FRIEND_RENAME, 0, { 5 }, {} };
    std::wmemcpy(rename.friendName, full.data(), FRIEND_NAME_CHARS);
    GcNetEventFriendPresence presence = Presence(5, L"Pal", 1, L"");
    std::wmemcpy(presence.characterName, full.data(), FRIEND_NAME_CHARS);
    const struct {
        const char * name;
        std::vector<uint8_t> record;
    } cases[] = {
        { "answer's friend name", { (const uint8_t *)&answer, (const uint8_t *)(&answer + 1) } },
        { "answer's character name", { (const uint8_t *)&character, (const uint8_t *)(&character + 1) } },
        { "rename's new name", { (const uint8_t *)&rename, (const uint8_t *)(&rename + 1) } },
        { "presence's character name", { (const uint8_t *)&presence, (const uint8_t *)(&presence + 1) } },
    };
    for (const auto & c : cases) {
        // The kind is the first four bytes of each record, which lets one loop post records of
        // different types.
        uint32_t kind;
        std::memcpy(&kind, c.record.data(), 4);
        ASSERT_TRUE(EventPost(m_context, 0, kind, c.record.data(), (unsigned)c.record.size()));
        Idle(evtest::F().ms);
        // Nothing may be sent, not even the renamed message, which otherwise follows both success
        // and error.
        EXPECT_TRUE(s_broadcasts.empty()) << c.name;
        // "Pal" must still be the sole entry, under its own name, with the character name and
        // status it had.
        EXPECT_EQ(Names(), (std::vector<std::wstring>{ std::to_wstring(FriendFindByName(L"Pal")->friendId) + L":Pal" })) << c.name;
        EXPECT_STREQ(FriendFindByName(L"Pal")->characterName, L"PalChar") << c.name;
        EXPECT_EQ(FriendFindByName(L"Pal")->status, FRIEND_STATUS_UNKNOWN) << c.name;
    }
}

TEST_F(Friends, AnAnswerWithoutAFriendNameIsRefused) {
    CLogCapture log;
    // Categories 1 and 2 are the ones that would add an entry for an unknown friend, so the empty
    // name alone causes the refusal.
    for (uint32_t category : { 1u, 2u }) {
        Notify(Answer(0, category, 6, L"NoName", L""));
        EXPECT_TRUE(s_broadcasts.empty()) << category;
        EXPECT_TRUE(Names().empty()) << category;
    }
    EXPECT_TRUE(log.Contains("Friends: answer refused: no friend name"));
    // The refused answer leaves nothing that the client's own requests
    // would name.
    Notify(Answer(0, 1, 5, L"PalChar", L"Pal"));
    EXPECT_EQ(Names().size(), 1u);
}

// Fills the list with client-only entries, then tries one more from each side: "Extra" by a call
// and "Pal" by a server answer.
TEST_F(Friends, TheListIsBounded) {
    CLogCapture log;
    for (unsigned i = 0; i < FRIEND_ENTRIES_MAX; ++i) {
        const std::wstring name = L"F" + std::to_wstring(i);
        FriendAdd(name.c_str(), name.c_str(), 3);
    }
    EXPECT_EQ(FriendGetCategoryCount(3), FRIEND_ENTRIES_MAX);
    FriendAdd(L"Extra", L"Extra", 4);
    // Drops the broadcasts of the adds above, so that the later check covers the answer for "Pal".
    s_broadcasts.clear();
    Notify(Answer(0, 1, 5, L"PalChar", L"Pal"));
    EXPECT_FALSE(FriendFindByName(L"Extra"));
    EXPECT_FALSE(FriendFindByName(L"Pal"));
    EXPECT_TRUE(s_broadcasts.empty());
    EXPECT_TRUE(log.Contains("Friends: Extra refused, the list holds 1024 already"));
    EXPECT_TRUE(log.Contains("Friends: Pal refused, the list holds 1024 already"));
    // A known friend is still updated by the server.
    Notify(Answer(0, 1, 5, L"F7Char", L"F7"));
    // The limit is tested just for new entries; "F7" exists, so the answer moves it from category
    // 3 to 1 in the full list.
    EXPECT_EQ(FriendFindByName(L"F7")->category, 1u);
    In([] { FriendClear(); });
}

// The server is told 0, yet the status read afterwards is the unknown one, because clearing the
// table resets it last.
TEST_F(Friends, StopSendsStatusZeroAndEmptiesTheTable) {
    Notify(Answer(0, 1, 5, L"PalChar", L"Pal"));
    In([] { FriendCliStop(); });
    EXPECT_EQ(s_requests, (std::vector<std::wstring>{ L"status 0" }));
    EXPECT_EQ(Counts(), (std::vector<unsigned>{ 0, 0, 0, 0, 0 }));
    EXPECT_EQ(FriendGetStatus(), FRIEND_STATUS_UNKNOWN);
    // No longer listening.
    Notify(Answer(0, 1, 5, L"PalChar", L"Pal"));
    EXPECT_EQ(FriendFindByName(L"Pal"), nullptr);
    // Registers the handler again, so that the stop in TearDown has one to unregister.
    In([] { FriendCliStart(); });
}

} // namespace
