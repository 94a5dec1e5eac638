// Tournaments: batches, team entries, rounds and polls, the notice.
#include "zq/mission/cli/mcfixture.h"

#include "base/rtl/exe/filetestutil.h"

using namespace mctest;

namespace {

// Builds server records with defaults that suit most cases: kind 2 is not tied to a mission type,
// and state 1 with a start 600 seconds ahead can give a notice.
class Tourn : public MissionTest {
protected:
    // A tournament: kind, state, age and start delay in seconds.
    McMsgTournament T (uint32_t id, uint32_t kind = 2, uint32_t state = 1, uint32_t age = 0, uint32_t delay = 600) {
        // Zeroing first gives the slots not named below a known value of 0.
        McMsgTournament m = {};
        m.code = MS_MSG_TOURN_ADD;
        m.fields[0] = id;
        m.fields[1] = kind;
        // The text id is derived from the id, so an expected 5007 or text 59884(5003) shows which
        // tournament was used.
        m.fields[2] = 5000 + id;
        m.fields[4] = age;
        m.fields[7] = delay;
        m.fields[10] = 11;
        m.fields[11] = 2;
        m.fields[12] = 13;
        m.fields[22] = state;
        return m;
    }
    McMsgEntry E (uint32_t key, uint32_t value, uint32_t status, const wchar_t name[] = L"Team") {
        McMsgEntry m = {};
        m.code = MS_MSG_ENTRY_ADD;
        m.key = key;
        m.value = value;
        m.status = status;
        // The copy has no bound, so a name passed in must fit the 64 characters of the slot with
        // its terminator.
        std::wcscpy(m.name, name);
        return m;
    }
    unsigned TableMessages () { return (unsigned)PostsOf(UI_MSG_TOURNAMENT_TABLE_CHANGED).size(); }
};


TEST_F(Tourn, BatchesReplaceTheListWhole) {
    Server(T(3));
    EXPECT_EQ(TableMessages(), 1u);
    Server(McMsgEmpty{ MS_MSG_TOURN_BEGIN });
    Server(T(5));
    Server(T(7));
    // The single message comes from adding 3 before the batch; 5 and 7 went into the building
    // list.
    EXPECT_EQ(TableMessages(), 1u) << "no table message inside a batch";
    In([] {
        EXPECT_EQ(MissionCliGetTournamentCount(), 1u);
        EXPECT_TRUE(MissionCliGetTournament(3));
        EXPECT_FALSE(MissionCliGetTournament(5));
    });
    Server(McMsgEmpty{ MS_MSG_TOURN_END });
    // The end of the batch adds one table message for both tournaments together.
    EXPECT_EQ(TableMessages(), 2u);
    EXPECT_EQ(PostsOf(UI_MSG_TOURNAMENT_LIST_CHANGED).size(), 1u);
    In([] {
        EXPECT_EQ(MissionCliGetTournamentCount(), 2u);
        EXPECT_FALSE(MissionCliGetTournament(3));
        // The cursor steps over the holes at 0 to 4 and at 6, and the third call runs off the end
        // and gives null.
        unsigned cursor = 0;
        const Tournament * a = MissionCliEnumTournaments(&cursor);
        const Tournament * b = MissionCliEnumTournaments(&cursor);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->tournamentId, 5u);
        EXPECT_EQ(b->tournamentId, 7u);
        EXPECT_FALSE(MissionCliEnumTournaments(&cursor));
        EXPECT_EQ(b->displayNumber1, 11u);
        EXPECT_EQ(b->roundFormat, 2u);
        EXPECT_EQ(b->displayNumber2, 13u);
        EXPECT_EQ(b->nameTextId, 5007u);
    });
    // Replace, clear and remove outside a batch.
    McMsgTournament replace = T(7, 2, 3);
    replace.code = MS_MSG_TOURN_REPLACE;
    Server(replace);
    Server(McMsgValue{ MS_MSG_TOURN_CLEAR, 7 });
    Server(McMsgValue{ MS_MSG_TOURN_REMOVE, 5 });
    // Replace, clear and remove each post one message on top of the earlier two, which makes five.
    EXPECT_EQ(TableMessages(), 5u);
    In([] {
        // Only 5 is gone. Tournament 7 survives the clear and shows state 3 from the replace.
        EXPECT_EQ(MissionCliGetTournamentCount(), 1u);
        EXPECT_EQ(MissionCliGetTournament(7)->tournamentState, 3u);
    });
}

// Messages the tournament lists cannot take are logged and ignored.
TEST_F(Tourn, CorruptTournamentMessagesAreIgnored) {
    Server(T(3));
    // Forgets the messages of the valid add, so that the emptiness checked below speaks for the
    // refused ones alone.
    D().posts.clear();
    Server(McMsgEmpty{ MS_MSG_TOURN_END }); // not batching
    Server(McMsgValue{ MS_MSG_TOURN_REMOVE, 9 });
    Server(McMsgValue{ MS_MSG_TOURN_CLEAR, 9 });
    McMsgTournament replace = T(9);
    replace.code = MS_MSG_TOURN_REPLACE;
    Server(replace);
    Server(T(MISSION_TOURNAMENT_ID_MAX + 1));
    Server(T(0xffffffff));
    EXPECT_TRUE(D().posts.empty());
    In([] {
        EXPECT_EQ(MissionCliGetTournamentCount(), 1u);
        // Id 3 needs four slots, 0 to 3. The size shows that no refused id made the array grow.
        EXPECT_EQ(MissionCliContext()->currentList->byId.Count(), 4u);
    });
    // Begin while batching keeps the open batch.
    Server(McMsgEmpty{ MS_MSG_TOURN_BEGIN });
    Server(T(4));
    // If this began anew, tournament 4 would be gone after the end; its presence below shows that
    // the open batch went on.
    Server(McMsgEmpty{ MS_MSG_TOURN_BEGIN });
    Server(McMsgEmpty{ MS_MSG_TOURN_END });
    In([] {
        EXPECT_TRUE(MissionCliGetTournament(4));
        EXPECT_FALSE(MissionCliGetTournament(3));
    });
    // The highest id the list grows to is taken.
    Server(T(MISSION_TOURNAMENT_ID_MAX));
    In([] { EXPECT_TRUE(MissionCliGetTournament(MISSION_TOURNAMENT_ID_MAX)); });
}

TEST_F(Tourn, TeamEntries) {
    Server(E(3, 10, 1, L"Alpha"));
    // The second entry shares key 3, since adding does not merge equal keys.
    Server(E(3, 20, 2, L"Beta"));
    Server(E(4, 30, 2, L"Gamma"));
    // The lookup stops at the first entry with the key, so it gives 10 and not 20.
    In([] { EXPECT_EQ(MissionCliGetEntryValue(3), 10u); });
    // With a second key only the entry of that value goes; the last entry
    // takes its place.
    Server(McMsgValue2{ MS_MSG_ENTRY_REMOVE, 3, 20 });
    In([] {
        ASSERT_EQ(MissionCliContext()->entries.Count(), 2u);
        // Values 10, 20, 30 lose the middle one and 30 moves into index 1.
        EXPECT_EQ(MissionCliContext()->entries[1]->entryValue, 30u);
    });
    // Second key 0 removes the first with the key whatever its value.
    Server(McMsgValue2{ MS_MSG_ENTRY_REMOVE, 3, 0 });
    In([] { EXPECT_EQ(MissionCliGetEntryValue(3), 0u); });
    // The count is taken before the remove that finds nothing, so the comparison does not depend
    // on how many messages came earlier.
    unsigned lists = (unsigned)PostsOf(UI_MSG_TOURNAMENT_LIST_CHANGED).size();
    Server(McMsgValue2{ MS_MSG_ENTRY_REMOVE, 3, 0 });
    EXPECT_EQ(PostsOf(UI_MSG_TOURNAMENT_LIST_CHANGED).size(), lists) << "nothing removed, nothing posted";
    // The update changes the entry with key 4 in place, so both value and status read new below.
    McMsgEntry update = E(4, 31, 6, L"Delta");
    update.code = MS_MSG_ENTRY_UPDATE;
    Server(update);
    In([] {
        EXPECT_EQ(MissionCliGetEntryValue(4), 31u);
        EXPECT_EQ(MissionCliGetEntryStatus(4), 6u);
    });
}

// Only makes the record; once sent it waits among the pending matches until an attach names a
// round.
McMsgMatch Match (const wchar_t name[], uint32_t field4) {
    McMsgMatch m = {};
    m.code = MS_MSG_MATCH_ADD;
    m.field1 = 1;
    std::wcscpy(m.name, name);
    std::wcscpy(m.tag, L"TAG");
    m.field4 = field4;
    return m;
}

TEST_F(Tourn, MatchRecordsAttachToRoundsAndPollsAreSpaced) {
    Server(T(3));
    Server(Match(L"Left", 5));
    Server(Match(L"Right", 0xffff));
    // Attaches both records to round 2 of tournament 3 and gives the round value 9, which later
    // polls send back.
    Server(McMsgValue3{ MS_MSG_MATCH_ATTACH, 3, 2, 9 });
    EXPECT_EQ(PostsOf(UI_MSG_TOURNAMENT_ROUND_CHANGED)[0].words, (std::vector<uint32_t>{ 3, 2 }));
    In([] {
        EXPECT_EQ(MissionCliGetMatchCount(3, 2), 2u);
        // Growing the rounds to index 2 leaves round 1 as a null hole, which counts as 0 matches.
        EXPECT_EQ(MissionCliGetMatchCount(3, 1), 0u);
        const MatchRecord * r = MissionCliGetMatchRecord(3, 2, 1);
        ASSERT_TRUE(r);
        EXPECT_STREQ(r->name, L"Right");
        // 0xffff on the wire stands for -1 in the record, while the 5 of the other match is kept
        // as it is.
        EXPECT_EQ(r->field4, -1);
        EXPECT_EQ(r->sequence, 2u);
        EXPECT_EQ(MissionCliGetMatchRecord(3, 2, 0)->field4, 5);
    });
    // Records for an unknown tournament are dropped.
    Server(Match(L"Lost", 1));
    Server(McMsgValue3{ MS_MSG_MATCH_ATTACH, 99, 0, 1 });
    In([] { EXPECT_EQ(MissionCliContext()->pendingMatches.Count(), 0u); });

    // The attach counts as a poll: within 2 s nothing is sent.
    Advance(1500);
    In([] { EXPECT_EQ(MissionCliPollTournamentRound(3, 2), 1500u); });
    EXPECT_TRUE(ReceivedCodes().empty());
    // A refused poll does not renew the time, so the age is now 2100 ms since the attach, and the
    // poll is sent.
    Advance(600);
    In([] { EXPECT_EQ(MissionCliPollTournamentRound(3, 2), 0u); });
    std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, MC_MSG_POLL_ROUND);
    // Words are counted from the code, so word 2 is the round and word 3 the round value.
    EXPECT_EQ(sent[0].Word(3), 9u);
    // The age counts from the poll just sent, not from the attach, and lies 1 ms above the limit
    // of 60000.
    Advance(60001);
    In([] { (void)MissionCliPollTournamentRound(3, 2); });
    sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Word(3), 0u) << "a stale round polls with value 0";
    // An unknown tournament polls nothing; a round without records polls 0.
    In([] {
        EXPECT_EQ(MissionCliPollTournamentRound(77, 0), 0u);
        EXPECT_EQ(MissionCliPollTournamentRound(3, 5), 0u);
    });
    sent = Received();
    // Two polls but one message: the unknown tournament sends nothing, and the message seen is the
    // one for round 5.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Word(2), 5u);
}

TEST_F(Tourn, EntriesAndWaitingMatchesAreBounded) {
    CLogCapture log;
    // The same entry again and again reaches the limit because duplicates are kept; the one extra
    // is refused.
    ServerRepeat(E(3, 10, 1), MISSION_TOURNAMENT_ENTRIES_MAX + 1);
    ServerRepeat(Match(L"Flood", 1), MISSION_PENDING_MATCHES_MAX + 1);
    In([] {
        EXPECT_EQ(MissionCliContext()->entries.Count(), MISSION_TOURNAMENT_ENTRIES_MAX);
        EXPECT_EQ(MissionCliContext()->pendingMatches.Count(), MISSION_PENDING_MATCHES_MAX);
    });
    // The limits are written out here as 1024, so changing either constant means changing these
    // texts too.
    EXPECT_TRUE(log.Contains("Mission: tournament entry 3 refused, 1024 are kept already"));
    EXPECT_TRUE(log.Contains("Mission: match record refused, 1024 wait for their round already"));
    // Attached to their round, the records leave room for the next ones.
    Server(T(3));
    Server(McMsgValue3{ MS_MSG_MATCH_ATTACH, 3, 0, 1 });
    Server(Match(L"Next", 1));
    In([] {
        // The full number moved to the round, and the one record waiting is the one sent after the
        // attach.
        EXPECT_EQ(MissionCliGetMatchCount(3, 0), MISSION_PENDING_MATCHES_MAX);
        EXPECT_EQ(MissionCliContext()->pendingMatches.Count(), 1u);
    });
}

TEST_F(Tourn, NoticeNamesTheNextTournament) {
    // Mission type 4 admits kind 1 and leaves out kind 0, which decides the choices below.
    MapInfo(MissionOfType(4), MISSION_MAP_OUTPOST);
    Server(T(3, 1, 1, 0, 600));
    Server(T(5, 1, 3, 0, 300));
    Server(T(7, 0, 1, 0, 100)); // for type 15 only
    Server(T(9, 2, 2, 700, 600)); // started 100 s ago
    EXPECT_TRUE(PostsOf(UI_MSG_TOURNAMENT_NOTICE).empty()) << "no entries yet";
    Server(E(3, 1, 4));
    std::vector<Post> notices = PostsOf(UI_MSG_TOURNAMENT_NOTICE);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, L"59884(5003)");
    // The words are urgency, tournament id and seconds to the start.
    EXPECT_EQ(notices[0].words, (std::vector<uint32_t>{ 4, 3, 600 }));
    Server(E(5, 1, 6));
    notices = PostsOf(UI_MSG_TOURNAMENT_NOTICE);
    EXPECT_EQ(notices.back().text, L"59901(5005|73500(11|13)|11|13)");
    // Tournament 5 starts in 300 seconds and so displaces 3 with its 600.
    EXPECT_EQ(notices.back().words, (std::vector<uint32_t>{ 4, 5, 300 }));
    Server(E(7, 1, 1));
    // Tournament 7 would start soonest, in 100 seconds, yet it is passed over.
    EXPECT_EQ(PostsOf(UI_MSG_TOURNAMENT_NOTICE).back().words[1], 5u) << "kind 0 is for type 15";
    // A tournament that already started wins; the party decides the text.
    In([] {
        PartyCliContext()->client.state = 3;
        PartyCliContext()->client.flags = PARTY_FLAG_ACTIONS;
    });
    Server(E(9, 1, 7, L"Us"));
    notices = PostsOf(UI_MSG_TOURNAMENT_NOTICE);
    EXPECT_EQ(notices.back().text, L"59885(11|13|5009|Us|73500(11|13))");
    // An age of 700 with a delay of 600 puts the start 100 seconds back, which is reported as 0.
    // Urgency 6 comes from the party state together with its flag.
    EXPECT_EQ(notices.back().words, (std::vector<uint32_t>{ 6, 9, 0 }));
    // Entries of statuses that never notify withdraw the notice.
    for (uint32_t key : { 3u, 5u, 7u, 9u })
        Server(McMsgValue2{ MS_MSG_ENTRY_REMOVE, key, 0 });
    EXPECT_EQ(PostsOf(UI_MSG_TOURNAMENT_NOTICE).back().words, (std::vector<uint32_t>{ 0, 0, 0 }));
    for (uint32_t status : { 0u, 2u, 3u, 5u })
        Server(E(3, 1, status));
    // The notice was already withdrawn, so these statuses leave the same empty one as the last
    // post.
    EXPECT_EQ(PostsOf(UI_MSG_TOURNAMENT_NOTICE).back().words, (std::vector<uint32_t>{ 0, 0, 0 }));
}

TEST_F(Tourn, NoticeStateTwoTexts) {
    MapInfo(MissionOfType(15), MISSION_MAP_OUTPOST);
    struct Case {
        uint32_t status;
        bool stateThree;
        const wchar_t * prefix;
        uint32_t urgency;
    };
    // One row for each text of state 2: status 1 ignores the party, while status 4 gives a
    // different text with and without the party option.
    const Case cases[] = {
        { 1, false, L"63053(", 4 },
        { 4, true, L"59885(", 4 },
        { 4, false, L"61782(", 5 },
    };
    // Kind 0 fits mission type 15, and state 2 is the one whose text depends on status and party.
    Server(T(3, 0, 2));
    for (const Case & c : cases) {
        SCOPED_TRACE(c.status);
        In([&c] { PartyCliContext()->client.options = c.stateThree ? 1 : 0; });
        // Entries with equal keys pile up and the first is used, so the one from the previous case
        // has to go. In the first case there is nothing to remove.
        Server(McMsgValue2{ MS_MSG_ENTRY_REMOVE, 3, 0 });
        Server(E(3, 1, c.status));
        Post notice = PostsOf(UI_MSG_TOURNAMENT_NOTICE).back();
        EXPECT_EQ(notice.text.substr(0, std::wcslen(c.prefix)), c.prefix);
        EXPECT_EQ(notice.words[0], c.urgency);
    }
    // Outside missions of type 4 and 15 nothing is computed.
    D().posts.clear();
    MapInfo(MissionOfType(5), MISSION_MAP_OUTPOST);
    // The entry has a status that would notify, so the lack of a post is due to the mission type
    // alone.
    Server(E(3, 1, 1));
    EXPECT_TRUE(PostsOf(UI_MSG_TOURNAMENT_NOTICE).empty());
}

} // namespace
