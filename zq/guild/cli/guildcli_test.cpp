/*
 * Drives the guild client with messages like those of a game server and checks its stored state,
 * the interface messages it posts and the requests it sends. The fixture builds server records
 * with small helpers and passes them to the base class's Server; code inside In works on the
 * client's context, and Received hands over what the client has sent. FrameBroadcast and three
 * other functions defined here take the place of the real ones, so posts land in s_posts and chat
 * text in s_chat. Tests share both vectors, so SetUp empties them, and many tests clear s_posts
 * again just before the step they observe.
 */
#include "zq/guild/cli/guildcli.h"
#include "zq/guild/cli/guildwire.h"

#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/comm/gameservertest.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"

#include "engine/text/textshowtest.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One captured interface message. The words are raw copies, so a word that is a pointer can be
// read only while the memory it points to still exists.
struct Post {
    uint32_t id;
    uintptr_t w[9];
};
std::vector<Post> s_posts;
std::vector<std::wstring> s_chat;
// The mission client's answer: the player's character.
const GuildCliMissionQuery s_missionQuery = { [] { return L"Me"; } };

} // namespace

// Stands in for the interface's broadcast. For the first id tested, the message is an array of
// pointers whose second element is the chat text, which is converted and copied at once. Any other
// message becomes a Post, kept in order of arrival.
void FrameBroadcast (uint32_t msgId, void * msg, void *) {
    if (msgId == 0x1000007e) {
        s_chat.push_back(texttest::Show(static_cast<const wchar_t * const *>(msg)[1]));
        return;
    }
    Post p = { msgId, {} };
    // Guild information is copied at its full nine words. For the other ids just two words are
    // taken, so w[2] to w[8] stay zero whatever was posted.
    std::memcpy(p.w, msg, msgId == UI_MSG_GUILD_INFO ? sizeof(p.w) : 2 * sizeof(uintptr_t));
    s_posts.push_back(p);
}
void GcSendChatText (const wchar_t[]) {
}
// Gives no name, so the "Me" that the tests expect can come only from s_missionQuery.
const wchar_t * CharCliPlayerGetName (unsigned) {
    return nullptr;
}
// Hands the client the fixture's own connection, so that its requests go where Received can read
// them.
MsgConn * GcGetGameConn () {
    return gstest::GameServerTest::GameConn();
}

namespace {

// Keeps the posting order, so comparing the result checks sequence and count together and an
// unexpected extra message makes the comparison fail.
std::vector<uint32_t> Ids () {
    std::vector<uint32_t> ids;
    for (const Post & p : s_posts)
        ids.push_back(p.id);
    return ids;
}
// Returns copies, which stay usable after s_posts is cleared.
std::vector<Post> PostsOf (uint32_t id) {
    std::vector<Post> found;
    for (const Post & p : s_posts)
        if (p.id == id)
            found.push_back(p);
    return found;
}

// Wraps the array in a struct because a function can't return a bare array by value.
struct Guid {
    uint8_t b[16];
};
// Makes an identifier that varies in its first byte and ends in a fixed byte. G(1) and G(2) differ
// in byte 0 alone, and there are 256 distinct values before they repeat.
Guid G (uint8_t n) {
    Guid g = {};
    g.b[0] = n;
    g.b[15] = 0xa5;
    return g;
}

class Guild : public gstest::GameServerTest {
protected:
    // The query is set and the vectors are emptied before the base SetUp runs, so whatever that
    // step causes finds both ready and its posts are not wiped afterwards.
    void SetUp () override {
        s_posts.clear();
        s_chat.clear();
        GuildCliSetMissionQuery(&s_missionQuery);
        GameServerTest::SetUp();
    }
    using GameServerTest::Server;
    // Sends a code with up to three words; words not given go out as zero. The using-declaration
    // above is needed because this overload would otherwise hide the base's Server, and the call
    // in the body would not compile.
    void Server (uint32_t code, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
        GsMsgThree m = { code, a, b, c };
        Server(m);
    }
    // Sends a summary record. The default level, 20, is the lowest at which the tests expect a
    // cape, and the sixth cape value, 600, doesn't fit in a byte, so a narrowing copy would show
    // up.
    void Summary (uint32_t index, uint8_t guid, uint32_t level = 20, uint32_t faction = 1, uint32_t factionPoints = 10, uint32_t flags = 0) {
        GsMsgGuild m = { GS_MSG_GUILD, index, {}, L"Guild", L"TAG", level, { { 1, 2, 3, 4, 5, 600, 7 } }, faction, factionPoints, flags };
        std::memcpy(m.guid, G(guid).b, 16);
        Server(m);
    }
    // Sends a full record with a different value in each numeric field, so that swapped fields are
    // noticed: territory 3, faction 2 with 20 points, rating 30, points 40 and position 50.
    void Full (uint32_t index, uint8_t guid, uint32_t level = 40) {
        GsMsgGuildFull m = { GS_MSG_GUILD_FULL, index, {}, L"Full", L"FUL", level, 3, {}, 2, 20, 30, 40, 50, 0 };
        std::memcpy(m.guid, G(guid).b, 16);
        Server(m);
    }
    // Makes the player a member of the guild at this index. The identifier travels with the
    // message, so no record of the guild has to exist yet.
    void Join (uint32_t index, uint8_t guid, uint32_t rank) {
        GsMsgJoin m = { GS_MSG_JOIN, index, {}, rank };
        std::memcpy(m.guid, G(guid).b, 16);
        Server(m);
    }
    void Ally (uint32_t index, uint8_t guid, uint32_t relation, uint32_t value = 0) {
        GsMsgAllianceAdd m = { GS_MSG_ALLIANCE_ADD, index, {}, relation, value };
        std::memcpy(m.guid, G(guid).b, 16);
        Server(m);
    }
    // Starts from a zeroed record, so the fields not named here are zero. wcscpy checks no bounds:
    // both strings must fit the record's arrays. An empty display name makes the client show the
    // plain name instead.
    void Member (const wchar_t name[], uint32_t rank, const wchar_t display[] = L"") {
        GsMsgMember m = {};
        m.code = GS_MSG_MEMBER;
        std::wcscpy(m.name, name);
        std::wcscpy(m.displayName, display);
        m.rank = rank;
        Server(m);
    }
    // Sends an invitation from Bob. The client keeps kinds 0, 1 and 2; tests pass other kinds to
    // see them dropped.
    void Invite (uint8_t guid, uint32_t kind) {
        GsMsgInviteAdd m = { GS_MSG_INVITE_ADD, {}, L"Inviter guild", L"IG", L"Bob", 1, 2, kind };
        std::memcpy(m.guid, G(guid).b, 16);
        Server(m);
    }
};

TEST_F(Guild, SummaryAndFullRecords) {
    // Flag value 3 sets both server bits: the lower one is read back as the feature bit, the upper
    // one makes the state value this guild's index, 3. Level 19 is one short of a cape.
    Summary(3, 1, 19, 1, 10, 3);
    In([] {
        EXPECT_STREQ(GuildCliGetName(3), L"Guild");
        EXPECT_STREQ(GuildCliGetTag(3), L"TAG");
        EXPECT_EQ(GuildCliGetCape(3), nullptr); // level 19
        EXPECT_EQ(GuildCliGetFeatureBit(3), 1u);
        EXPECT_EQ(GuildCliGetStateValue(), 3u);
        EXPECT_EQ(GuildCliGetTerritory(3), 0u);
        EXPECT_EQ(GuildCliGetName(4), nullptr);
        EXPECT_EQ(GuildCliGetTerritory(4), GUILD_TERRITORY_NONE);
        // No record exists at index 9, so the sentinel faction must be written, not left as the
        // caller had it.
        uint32_t faction, points;
        GuildCliGetFaction(9, &faction, &points);
        EXPECT_EQ(faction, GUILD_FACTION_NONE);
    });
    // Same identifier, this time with flags 0. A summary adds flag bits but takes none away, so
    // the feature bit set earlier survives.
    Summary(3, 1, 20);
    In([] {
        ASSERT_TRUE(GuildCliGetCape(3));
        EXPECT_EQ(GuildCliGetCape(3)->values[5], 600u);
        EXPECT_EQ(GuildCliGetFeatureBit(3), 1u); // flags stay
    });
    // A full record assigns the flags afresh, so the same bit now goes back to 0.
    Full(3, 1);
    In([] {
        EXPECT_EQ(GuildCliGetPosition(3), 50u);
        EXPECT_EQ(GuildCliGetPoints(3), 40u);
        EXPECT_EQ(GuildCliGetRating(3), 30u);
        EXPECT_EQ(GuildCliGetTerritory(3), 3u);
        EXPECT_EQ(GuildCliGetFeatureBit(3), 0u);
    });
    // Another guild's summary at that index clears what only full records set.
    Summary(3, 2);
    // The territory is now the "none" value, whereas a brand-new summary record read 0 above: the
    // reset happens only when a slot changes identifier.
    In([] {
        EXPECT_EQ(GuildCliGetPosition(3), 0u);
        EXPECT_EQ(GuildCliGetPoints(3), 0u);
        EXPECT_EQ(GuildCliGetTerritory(3), GUILD_TERRITORY_NONE);
    });
    // Four records came by summary or full message, three of the first sort and one of the second,
    // and each posted its own kind of message once.
    EXPECT_EQ(PostsOf(UI_MSG_GUILD_RECORD).size(), 3u);
    EXPECT_EQ(PostsOf(UI_MSG_GUILD_RECORD_FULL).size(), 1u);
}

// Alliance entries are tied to guilds by identifier, and their index follows. The second Ally call
// is accepted because index 5 now has a record, though identifier 2 belongs to the record at 3.
// The next summary for index 3 finds the entry by identifier and moves its index from 5 to 3.
TEST_F(Guild, ARecordThatChangesIdentifierIsFoundByTheNewOne) {
    Summary(3, 1);
    Summary(3, 2);
    Ally(5, 2, 2); // no record at 5: logged and ignored
    Summary(5, 9);
    Ally(5, 2, 2);
    // The entry for identifier 2 moves to the record that now holds it.
    Summary(3, 2);
    In([] {
        EXPECT_EQ(GuildCliGetAllianceRelation(3), 2u);
        EXPECT_EQ(GuildCliIsInAlliance(3), 1u);
    });
    GsMsgGuid remove = { GS_MSG_ALLIANCE_REMOVE, {} };
    std::memcpy(remove.guid, G(2).b, 16);
    // Removal names the identifier alone, and must also take the alliance flag off the record that
    // holds it.
    Server(remove);
    In([] {
        EXPECT_EQ(GuildCliIsInAlliance(3), 0u);
        EXPECT_EQ(GuildCliGetAllianceRelation(3), 0u);
    });
}

// The hall map needs two things, the hall message and a level of at least 40. The guild starts at
// 39 with map 120 already sent, so raising the level by one is enough to reveal the map.
TEST_F(Guild, OwnGuildHallAndRank) {
    Full(4, 7, 39);
    Join(4, 7, 3);
    ASSERT_EQ(PostsOf(UI_MSG_GUILD_INFO).size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const wchar_t *>(PostsOf(UI_MSG_GUILD_INFO)[0].w[0]), L"Full");
    Server(GS_MSG_HALL, 120);
    In([] {
        EXPECT_EQ(GuildCliGetPlayerGuildId(), 4u);
        EXPECT_STREQ(GuildCliGetPlayerName(), L"Me");
        EXPECT_EQ(GuildCliGetHallMapId(), GUILD_MAP_NONE); // level 39
    });
    Server(GS_MSG_DATA_LEVEL, 4, 40);
    In([] { EXPECT_EQ(GuildCliGetHallMapId(), 120u); });
    Server(GS_MSG_RATING, 4, 77);
    Server(GS_MSG_RATING, 9, 77); // no record
    Server(GS_MSG_POINTS, 4, 5);
    Full(8, 8);
    // Cleared after the record for guild 8 has arrived, so that the check below sees nothing but
    // the three messages about a foreign guild.
    s_posts.clear();
    Server(GS_MSG_POINTS, 8, 5);
    Server(GS_MSG_FACTION, 8, 1, 5);
    Server(GS_MSG_POSITION, 8, 5);
    EXPECT_TRUE(s_posts.empty()); // foreign guilds
    // Unlike points, faction and position, a level change is announced for foreign guilds too.
    Server(GS_MSG_DATA_LEVEL, 8, 41);
    EXPECT_EQ(Ids(), std::vector<uint32_t>{ UI_MSG_GUILD_LEVEL_CHANGED });
    // Leaving drops what belongs to the player's membership, while the record of guild 8 must
    // remain readable.
    Server(GS_MSG_LEAVE);
    In([] {
        EXPECT_EQ(GuildCliGetPlayerGuildId(), 0u);
        EXPECT_EQ(GuildCliGetPlayerRank(), 0u);
        EXPECT_EQ(GuildCliGetHallMapId(), GUILD_MAP_NONE);
        EXPECT_STREQ(GuildCliGetName(8), L"Full"); // records stay
    });
}

// The join message can arrive before the guild's record. The name is then posted as an empty
// string, and the player's own alliance entry takes its identifier from the join message.
TEST_F(Guild, JoinWithoutItsRecordStillJoins) {
    Join(6, 6, 5);
    ASSERT_EQ(PostsOf(UI_MSG_GUILD_INFO).size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const wchar_t *>(PostsOf(UI_MSG_GUILD_INFO)[0].w[0]), L"");
    In([] {
        EXPECT_EQ(GuildCliGetPlayerGuildId(), 6u);
        EXPECT_EQ(GuildCliGetPlayerRank(), 5u);
        // The own alliance entry carries the joined identifier.
        ASSERT_TRUE(GuildCliGetAllianceGuid(0));
        EXPECT_EQ(std::memcmp(GuildCliGetAllianceGuid(0), G(6).b, 16), 0);
        EXPECT_EQ(GuildCliGetAllianceLeader(), 6u);
    });
}

// Covers the order of the alliance list and the points summed over it. Guild 1 is added last but
// with the leader relation, so it goes to the front and the order is 1, 2, 3, 4.
TEST_F(Guild, AllianceOrderAndFactionPoints) {
    Summary(1, 1, 20, 2, 100);
    Summary(2, 2, 20, 2, 10);
    Summary(3, 3, 20, 2, 1);
    Summary(4, 4, 20, 1, 1000);
    Join(1, 1, 5);
    // With no alliance list yet, the player's own entry stands in: the guild leads itself, and the
    // faction points are its own 100.
    In([] {
        uint32_t faction, points;
        GuildCliGetFactionInfo(&faction, &points);
        EXPECT_EQ(faction, 2u);
        EXPECT_EQ(points, 100u);
        EXPECT_EQ(GuildCliGetAllianceLeader(), 1u);
        EXPECT_EQ(GuildCliIsAllianceLeader(), 1u);
    });
    Ally(2, 2, 2);
    Ally(3, 3, 1);
    Ally(4, 4, 2);
    Ally(1, 1, 3);
    // Guilds 1 and 2 give 100 + 10 = 110. Guild 3 is left out for its relation of 1, guild 4 for
    // its faction, although it has the most points.
    In([] {
        std::vector<uint32_t> order;
        for (const GuildAllianceEntry * e = GuildCliEnumAlliance(nullptr); e; e = GuildCliEnumAlliance(e))
            order.push_back(e->guildIndex);
        EXPECT_EQ(order, (std::vector<uint32_t>{ 1, 2, 3, 4 }));
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(GuildCliGetAllianceGuild(i), order[i]);
        EXPECT_EQ(GuildCliGetAllianceGuild(4), 0u);
        uint32_t faction, points;
        GuildCliGetFactionInfo(&faction, &points);
        EXPECT_EQ(faction, 2u);
        EXPECT_EQ(points, 110u); // relation 1 and the other faction add nothing
    });
    // Discards whatever was sent earlier, so the next Received shows only the leave request, which
    // must send nothing here.
    Received();
    In([] { GuildCliRequestLeaveAlliance(1); });
    EXPECT_TRUE(Received().empty());
    s_posts.clear();
    GsMsgGuid remove = { GS_MSG_ALLIANCE_REMOVE, {} };
    std::memcpy(remove.guid, G(1).b, 16);
    Server(remove); // the own guild's: the list goes
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{ UI_MSG_GUILD_ALLIANCE_CLEARED, UI_MSG_GUILD_ALLIANCE_CHANGED }));
    // With the list empty, enumeration falls back to the player's own entry, so it still yields
    // guild 1.
    In([] { EXPECT_EQ(GuildCliEnumAlliance(nullptr)->guildIndex, 1u); });
}

// Sends three entries more than each table holds and expects the count to stop at the limit, with
// a log line for the refusal.
TEST_F(Guild, TablesFromTheServerStopAtTheirBounds) {
    CLogCapture log;
    for (unsigned i = 0; i < GUILD_MEMBERS_MAX + 3; ++i)
        Member((L"M" + std::to_wstring(i)).c_str(), 1);
    // The cast wraps at 256, so the three surplus invitations carry identifiers 0 to 2 again. They
    // must be refused all the same, because the store is full.
    for (unsigned i = 0; i < GUILD_INVITATIONS_MAX + 3; ++i)
        Invite((uint8_t)i, 1 + i % 2); // kind 0 goes when an alliance forms
    for (unsigned i = 0; i < GUILD_EVENTS_MAX + 3; ++i) {
        GsMsgEvent e = { GS_MSG_EVENT, i, L"Event" };
        Server(e);
    }
    // No end message is sent, so the client treats this as one unfinished batch and does not start
    // the table afresh.
    for (unsigned i = 0; i < GUILD_TERRITORIES_MAX + 3; ++i) {
        GsMsgTerritory t = { GS_MSG_TERRITORY, i, 1, 0, 2, L"Holder", L"HO", {} };
        Server(t);
    }
    // Starts at 1 because index 0 means the player's own guild. Each guild needs its record first,
    // since an alliance message for an unknown index is ignored.
    for (unsigned i = 1; i <= GUILD_ALLIANCE_MAX + 3; ++i) {
        Summary(i, (uint8_t)i);
        Ally(i, (uint8_t)i, 2);
    }
    In([] {
        const GuildContext * g = GuildCliContext();
        EXPECT_EQ(g->memberCount, GUILD_MEMBERS_MAX);
        EXPECT_EQ(g->inviteCounts[0] + g->inviteCounts[1] + g->inviteCounts[2], GUILD_INVITATIONS_MAX);
        EXPECT_EQ(g->events.Count(), GUILD_EVENTS_MAX);
        EXPECT_EQ(g->territories.entries.Count(), GUILD_TERRITORIES_MAX);
        EXPECT_EQ(g->allianceList.Count(), GUILD_ALLIANCE_MAX);
    });
    // The numbers name the first entry turned away: territory keys start at 0, so key 1024 is the
    // 1025th, while alliance guilds start at 1, so guild 65 is the 65th.
    for (const char * line : { "Guild: member refused, the roster holds 1024 already", "Guild: invitation refused, 256 are kept already", "Guild: event refused, 256 are kept already",
             "Guild: territory 1024 refused, the table holds 1024 already", "Guild: alliance guild 65 refused, the alliance holds 64 already" })
        EXPECT_TRUE(log.Contains(line)) << line;
    // A member already on the roster is still replaced when it is full.
    Member(L"M5", 3);
    // The other members were sent with rank 1, so a count of one at rank 3 proves that the
    // replacement went through.
    In([] { EXPECT_EQ(GuildCliContext()->rankCounts[3], 1u); });
}

TEST_F(Guild, AnAllianceMessageForAnUnknownGuildIsLoggedAndIgnored) {
    // The capture has to exist before the message is sent, or the line would be missed.
    CLogCapture log;
    Ally(9, 9, 2);
    EXPECT_TRUE(log.Contains("Guild: 9 Rank: 2"));
}

TEST_F(Guild, TerritoryBatches) {
    // Out of order and with 10 twice, so lookups succeed only if the end of the batch sorts the
    // table and equal keys do no harm.
    const uint32_t keys[] = { 40, 10, 30, 20, 10 };
    for (uint32_t k : keys) {
        GsMsgTerritory m = { GS_MSG_TERRITORY, k, 1, k == 30 ? 1u : 0u, 2, L"Holder", L"HO", {} };
        Server(m);
    }
    Server(GS_MSG_TERRITORY_END, 99, 7);
    // One message is posted for the whole batch, not one for each entry.
    EXPECT_EQ(PostsOf(UI_MSG_GUILD_TERRITORIES_CHANGED).size(), 1u);
    In([] {
        EXPECT_EQ(GuildCliGetTerritoryValue(), 7u);
        ASSERT_TRUE(GuildCliFindTerritory(30));
        EXPECT_STREQ(GuildCliFindTerritory(30)->name, L"Holder");
        // Key 25 falls in a gap between 20 and 30 and key 41 lies past the last entry, the two
        // places where a search can end without a match.
        EXPECT_EQ(GuildCliFindTerritory(25), nullptr);
        EXPECT_EQ(GuildCliFindTerritory(41), nullptr);
        EXPECT_EQ(GuildCliContext()->territories.sideCounts[1], 1u);
    });
    GsMsgTerritory next = { GS_MSG_TERRITORY, 50, 1, 5, 2, L"", L"", {} }; // side 5: counted nowhere
    // The first entry after an end message empties the old table and its side counts. Key 30 is
    // therefore gone below, and the count it gave side 1 is back to zero.
    Server(next);
    Server(GS_MSG_TERRITORY_END, 0, 0);
    In([] {
        EXPECT_EQ(GuildCliFindTerritory(30), nullptr);
        EXPECT_TRUE(GuildCliFindTerritory(50));
        EXPECT_EQ(GuildCliContext()->territories.sideCounts[0] + GuildCliContext()->territories.sideCounts[1], 0u);
    });
}

// Slots are numbered from 1, and slot 0 yields null. Of ranks 5, 3 and 1, the last doesn't count
// as a full member, which makes two.
TEST_F(Guild, MembersReuseSlotsAndCountRanks) {
    Member(L"Ann", 5);
    Member(L"Bob", 3, L"Bobby");
    Member(L"Cid", 1);
    In([] {
        EXPECT_EQ(GuildCliCountFullMembers(), 2u);
        EXPECT_STREQ(GuildCliGetMember(1)->displayName, L"Ann");
        EXPECT_STREQ(GuildCliGetMember(2)->displayName, L"Bobby");
        EXPECT_EQ(GuildCliGetMember(0), nullptr);
    });
    s_posts.clear();
    // Sending a known name again replaces the member in place: a removal for slot 2 is posted
    // first, then an addition, and Bob is still found in slot 2.
    Member(L"Bob", 4);
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{ UI_MSG_GUILD_MEMBER_REMOVED, UI_MSG_GUILD_MEMBER_ADDED }));
    EXPECT_EQ(s_posts[0].w[0], 2u);
    In([] { EXPECT_STREQ(GuildCliGetMember(2)->name, L"Bob"); });
    GsMsgName remove = { GS_MSG_MEMBER_REMOVE, L"Cid" };
    Server(remove);
    GsMsgName unknown = { GS_MSG_MEMBER_REMOVE, L"Nobody" };
    s_posts.clear();
    Server(unknown);
    EXPECT_TRUE(s_posts.empty());
    // Takes slot 3, which Cid's removal freed. Ann and Bob alone make up the two full members.
    Member(L"Dan", 9); // outside the ranks: counted nowhere
    In([] {
        EXPECT_EQ(GuildCliGetMember(3)->rank, 9u);
        EXPECT_EQ(GuildCliCountFullMembers(), 2u);
        // The cursor starts at 0 and is advanced by the call itself; null ends the walk.
        unsigned cursor = 0;
        unsigned n = 0;
        while (GuildCliFindMemberByCursor(&cursor))
            ++n;
        EXPECT_EQ(n, 3u);
    });
}

// Rank, name and status messages name no member. They gather in a pending update until a commit
// names the member it applies to.
TEST_F(Guild, MemberUpdatesMoveTheRankCount) {
    Member(L"Ann", 1);
    Member(L"Bob", 3);
    Server(GS_MSG_MEMBER_RANK, 4);
    GsMsgName nobody = { GS_MSG_MEMBER_COMMIT, L"Nobody" };
    // A commit for a name not on the roster must not use up the update; the commit for Ann further
    // down still applies all of it.
    Server(nobody); // stays pending
    GsMsgName name = { GS_MSG_MEMBER_NAME, L"Annie" };
    Server(name);
    Server(GS_MSG_MEMBER_STATUS, 15, 2);
    s_posts.clear();
    GsMsgName commit = { GS_MSG_MEMBER_COMMIT, L"Ann" };
    Server(commit);
    ASSERT_EQ(PostsOf(UI_MSG_GUILD_MEMBER_UPDATED).size(), 1u);
    In([] {
        const GuildMember * m = GuildCliGetMember(1);
        EXPECT_EQ(m->rank, 4u);
        EXPECT_STREQ(m->displayName, L"Annie");
        EXPECT_EQ(m->offlineMinutes, 15u);
        EXPECT_EQ(m->status, 2u);
        // Ann moved from rank 1 to 4, so she now counts as a full member beside Bob.
        EXPECT_EQ(GuildCliCountFullMembers(), 2u);
        EXPECT_EQ(GuildCliContext()->memberUpdate, nullptr);
    });
    // Starts a new pending update. Rank 0 is the lowest, and removing Bob afterwards must take him
    // out of the count for his new rank, not for rank 3 again.
    Server(GS_MSG_MEMBER_RANK, 0);
    GsMsgName commitBob = { GS_MSG_MEMBER_COMMIT, L"Bob" };
    Server(commitBob);
    GsMsgName removeBob = { GS_MSG_MEMBER_REMOVE, L"Bob" };
    Server(removeBob);
    In([] {
        EXPECT_EQ(GuildCliCountFullMembers(), 1u);
        // One decrement too many would wrap an unsigned count round to a huge number, which the
        // bound of 100 catches.
        for (unsigned r = 0; r < GUILD_RANKS; ++r)
            EXPECT_LT(GuildCliContext()->rankCounts[r], 100u) << r; // nothing below 0
    });
}

// The first four invitations fill slots 1 to 4 with kinds 0, 2, 1 and 2, and later steps empty
// them by kind. Joining a guild drops kind 2 without posting anything, whereas joining an alliance
// drops kind 0 and posts each removal.
TEST_F(Guild, InvitationsSlotsAndSweeps) {
    Invite(1, 0);
    Invite(2, 2);
    Invite(3, 1);
    Invite(4, 2);
    Invite(5, 7); // unknown kind: dropped
    In([] {
        EXPECT_EQ(GuildCliGetInviteCount(0), 1u);
        EXPECT_EQ(GuildCliGetInviteCount(2), 2u);
        EXPECT_EQ(GuildCliGetInvitation(5), nullptr);
        EXPECT_STREQ(GuildCliGetInvitation(1)->inviter, L"Bob");
    });
    s_posts.clear();
    Summary(6, 6);
    Join(6, 6, 4);
    EXPECT_TRUE(PostsOf(UI_MSG_GUILD_INVITE_REMOVED).empty());
    In([] {
        EXPECT_EQ(GuildCliGetInviteCount(2), 0u);
        EXPECT_EQ(GuildCliGetInvitation(2), nullptr);
    });
    Ally(6, 6, 2); // sweeps kind 0 with messages
    ASSERT_EQ(PostsOf(UI_MSG_GUILD_INVITE_REMOVED).size(), 1u);
    EXPECT_EQ(PostsOf(UI_MSG_GUILD_INVITE_REMOVED)[0].w[0], 1u);
    // Slots 1, 2 and 4 are free by now, and the lowest is taken.
    Invite(8, 1); // reuses a freed slot
    In([] {
        const GuildInvitation * i = GuildCliGetInvitation(1);
        ASSERT_TRUE(i);
        EXPECT_EQ(i->guid[0], 8u);
    });
    // Removal must match identifier and kind together. Identifier 3 is stored with kind 1, so
    // asking for kind 0 changes nothing, and the same request with kind 1 then frees slot 3.
    GsMsgInviteRemove wrongKind = { GS_MSG_INVITE_REMOVE, {}, 0 };
    std::memcpy(wrongKind.guid, G(3).b, 16);
    s_posts.clear();
    Server(wrongKind);
    EXPECT_TRUE(s_posts.empty());
    GsMsgInviteRemove right = { GS_MSG_INVITE_REMOVE, {}, 1 };
    std::memcpy(right.guid, G(3).b, 16);
    Server(right);
    EXPECT_EQ(PostsOf(UI_MSG_GUILD_INVITE_REMOVED)[0].w[0], 3u);
}

TEST_F(Guild, RequestGatesAndRecordSizes) {
    // Fills slot 1, which the accept and cancel rows below refer to.
    Invite(1, 1);
    // Rows on both sides of a limit pin it down: the leader action goes out at ranks 5 and 6 but
    // not at 4, while the leader rank action goes out at 5 but not at 6. For invitations the kind
    // matters too, since rank 4 may send kind 1 but not kind 0.
    const struct {
        uint32_t rank;
        void (*request)();
        uint32_t code; // 0: refused with 25
        size_t bytes;
    } cases[] = {
        { 5, [] { GuildCliRequestLeaderAction(1, L"A"); }, GC_MSG_LEADER_ACTION, 48 },
        { 6, [] { GuildCliRequestLeaderAction(1, L"A"); }, GC_MSG_LEADER_ACTION, 48 },
        { 4, [] { GuildCliRequestLeaderAction(1, L"A"); }, 0, 0 },
        { 5, [] { GuildCliRequestLeaderRankAction(1, L"A"); }, GC_MSG_LEADER_RANK_ACTION, 48 },
        { 6, [] { GuildCliRequestLeaderRankAction(1, L"A"); }, 0, 0 },
        { 4, [] { GuildCliRequestLeaderRankAction(1, L"A"); }, 0, 0 },
        { 4, [] { GuildCliRequestInvite(1, L"G", 0); }, 0, 0 },
        { 4, [] { GuildCliRequestInvite(1, L"C", 1); }, GC_MSG_INVITE, 76 },
        { 3, [] { GuildCliRequestInvite(1, L"C", 2); }, 0, 0 },
        { 0, [] { GuildCliRequestInviteAccept(1, 1); }, GC_MSG_INVITE_ACCEPT, 28 },
        { 4, [] { GuildCliRequestMemberActionC0(1, L"A"); }, GC_MSG_MEMBER_C0, 48 },
        { 3, [] { GuildCliRequestMemberActionC2(1, L"A"); }, 0, 0 },
        { 5, [] { GuildCliRequestAllianceGuildAction(1, 9); }, GC_MSG_ALLIANCE_GUILD, 12 },
        { 4, [] { GuildCliRequestAllianceGuildAction(1, 9); }, 0, 0 },
        { 0, [] { GuildCliRequestLeave(1); }, GC_MSG_LEAVE, 8 },
        { 4, [] { GuildCliRequestAnnouncement(1, L"Hello"); }, GC_MSG_ANNOUNCEMENT, 520 },
        { 4, [] { GuildCliRequestInviteCancel(1, 1, L"C"); }, GC_MSG_INVITE_CANCEL, 76 },
        { 3, [] { GuildCliRequestInviteCancel(1, 1, L"C"); }, 0, 0 },
    };
    for (const auto & c : cases) {
        s_posts.clear();
        In([&] {
            // Sets the rank directly, so a row needs no join message and leaves no posts of its
            // own.
            GuildCliContext()->playerRank = c.rank;
            c.request();
        });
        auto sent = Received();
        if (c.code) {
            ASSERT_EQ(sent.size(), 1u) << std::hex << c.code;
            EXPECT_EQ(sent[0].code, c.code);
            EXPECT_EQ(sent[0].record.size(), c.bytes) << std::hex << c.code;
            EXPECT_TRUE(s_posts.empty());
        } else {
            EXPECT_TRUE(sent.empty());
            // A refusal stays on the client: nothing is sent, and the reason arrives as the second
            // word of a transaction result.
            ASSERT_EQ(PostsOf(UI_MSG_GUILD_TRANSACTION_RESULT).size(), 1u);
            EXPECT_EQ(PostsOf(UI_MSG_GUILD_TRANSACTION_RESULT)[0].w[1], GUILD_RESULT_RANK);
        }
    }
    // Three ways to name no invitation: the reserved slot 0, a slot that was not filled, and one
    // far beyond the end.
    for (unsigned slot : { 0u, 2u, 100u }) {
        s_posts.clear();
        In([&] { GuildCliRequestInviteDecline(4, slot); });
        EXPECT_TRUE(Received().empty());
        EXPECT_EQ(PostsOf(UI_MSG_GUILD_TRANSACTION_RESULT)[0].w[1], GUILD_RESULT_NO_INVITATION);
    }
}

// The announcement is another player's text, kept by the server and sent
// to every member at each log-in: no character of it may end the client.
TEST_F(Guild, AnnouncementsOfAnyCharactersAreShown) {
    // Control characters come out as spaces, while brackets and backslashes pass through
    // unchanged. A hexadecimal escape swallows each hex digit after it, so the letter that follows
    // one here must not be a to f.
    GsMsgAnnouncement a = { GS_MSG_ANNOUNCEMENT, L"Raid\x0001tonight\x0009[at]\\8", L"A\x0002nn" };
    Server(a);
    EXPECT_EQ(s_chat, std::vector<std::wstring>{ L"532(A nn|Raid tonight [at]\\8)" });
}

TEST_F(Guild, AnnouncementTransferValueAndEvents) {
    GsMsgAnnouncement a = { GS_MSG_ANNOUNCEMENT, L"Raid tonight", L"Ann" };
    Server(a);
    EXPECT_EQ(s_chat, std::vector<std::wstring>{ L"532(Ann|Raid tonight)" });
    // An empty announcement is still posted to the interface, so that the shown text can be
    // cleared, but adds no chat line.
    GsMsgAnnouncement empty = { GS_MSG_ANNOUNCEMENT, L"", L"Ann" };
    s_posts.clear();
    Server(empty);
    EXPECT_EQ(s_chat.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const wchar_t *>(PostsOf(UI_MSG_GUILD_ANNOUNCEMENT)[0].w[1]), L"");
    // A 5 after a 9 leaves the value at 9, and a 0 clears it.
    Server(GS_MSG_TRANSFER_VALUE, 9);
    Server(GS_MSG_TRANSFER_VALUE, 5);
    In([] { EXPECT_EQ(GuildCliGetTransferValue(), 9u); });
    Server(GS_MSG_TRANSFER_VALUE, 0);
    In([] { EXPECT_EQ(GuildCliGetTransferValue(), 0u); });
    GsMsgEvent e1 = { GS_MSG_EVENT, 1, L"One" };
    GsMsgEvent e2 = { GS_MSG_EVENT, 2, L"Two" };
    Server(e1);
    Server(e2);
    // Events are numbered from 0 with the newest first, so after two events index 1 is the older
    // one and index 2 is past the end.
    In([] {
        EXPECT_EQ(GuildCliGetEvent(1)->sequence, 1u);
        EXPECT_EQ(GuildCliGetEvent(2), nullptr);
    });
    Server(GS_MSG_RESET);
    In([] {
        EXPECT_EQ(GuildCliGetEvent(0), nullptr);
        GuildCliReset();
        EXPECT_EQ(GuildCliIsDataReady(), 0u);
    });
}

// Contrasts the two ways of clearing. Dropping the guild records leaves the data-ready mark set
// and the alliance entries in place with index 0; a reset removes the members, invitations and
// entries as well.
TEST_F(Guild, ClearGuildsAndReset) {
    Summary(2, 2);
    Join(2, 2, 5);
    Ally(2, 2, 3);
    Member(L"Ann", 4);
    Invite(1, 1);
    Server(GS_MSG_DATA_READY);
    In([] {
        GuildCliClearGuilds();
        EXPECT_EQ(GuildCliGetPlayerGuildId(), 0u);
        EXPECT_EQ(GuildCliGetName(2), nullptr);
        EXPECT_EQ(GuildCliGetAllianceLeader(), 0u);
        EXPECT_EQ(GuildCliIsDataReady(), 1u);
        GuildCliReset();
        EXPECT_EQ(GuildCliIsDataReady(), 0u);
        EXPECT_EQ(GuildCliGetMember(1), nullptr);
        EXPECT_EQ(GuildCliGetInvitation(1), nullptr);
        EXPECT_EQ(GuildCliEnumAlliance(nullptr), nullptr);
    });
    // The roster must still accept members after a reset, again starting at slot 1.
    Member(L"Bob", 4);
    In([] { EXPECT_TRUE(GuildCliGetMember(1)); });
}

} // namespace

namespace {

// Messages that name what the client does not have: logged and ignored.
TEST_F(Guild, CorruptMessagesAreIgnored) {
    // The one record the client knows. Its level must still be 20 after the messages below, which
    // name guild 9 or no guild.
    Summary(2, 2);
    const std::vector<std::vector<uint32_t>> messages = {
        { GS_MSG_RATING, 9, 1 },
        { GS_MSG_FACTION, 9, 1, 2 },
        { GS_MSG_POSITION, 9, 1 },
        { GS_MSG_DATA_LEVEL, 9, 50 },
        { GS_MSG_POINTS, 9, 1 },
        { GS_MSG_RATING, 0, 1 }, // no own guild
        { GS_MSG_MEMBER_RANK, 2 },
    };
    for (const auto & m : messages) {
        s_posts.clear();
        // Rows are of different length, so missing words go out as zero.
        Server(m[0], m[1], m.size() > 2 ? m[2] : 0, m.size() > 3 ? m[3] : 0);
        EXPECT_TRUE(s_posts.empty()) << std::hex << m[0];
    }
    GsMsgName commit = { GS_MSG_MEMBER_COMMIT, L"Nobody" };
    Server(commit);
    Ally(9, 9, 3);
    // Kind 3 and, below, side 2 are the first values beyond the ranges the client counts.
    Invite(1, 3);
    GsMsgTerritory side = { GS_MSG_TERRITORY, 5, 1, 2, 1, L"", L"", {} };
    Server(side);
    In([] {
        EXPECT_EQ(GuildCliGetDataLevel(2), 20u);
        EXPECT_EQ(GuildCliEnumAlliance(nullptr), nullptr);
        EXPECT_EQ(GuildCliGetInvitation(1), nullptr);
        EXPECT_EQ(GuildCliGetInviteCount(0) + GuildCliGetInviteCount(1) + GuildCliGetInviteCount(2), 0u);
    });
    // The connection still works.
    Server(GS_MSG_DATA_READY);
    In([] { EXPECT_EQ(GuildCliIsDataReady(), 1u); });
}

} // namespace

namespace {

// Compares the size of each wire struct with the record size computed from the registered message
// format. If the two differ, a handler would read fields at the wrong offsets.
TEST(GuildChannel, RecordsMatchTheRegisteredFormats) {
    const struct {
        uint32_t code;
        unsigned bytes;
    } server[] = {
        { GS_MSG_ALLIANCE_ADD, sizeof(GsMsgAllianceAdd) },
        { GS_MSG_ALLIANCE_REMOVE, sizeof(GsMsgGuid) },
        { GS_MSG_TERRITORY, sizeof(GsMsgTerritory) },
        { GS_MSG_EVENT, sizeof(GsMsgEvent) },
        { GS_MSG_JOIN, sizeof(GsMsgJoin) },
        { GS_MSG_GUILD, sizeof(GsMsgGuild) },
        { GS_MSG_GUILD_FULL, sizeof(GsMsgGuildFull) },
        { GS_MSG_FACTION, sizeof(GsMsgThree) },
        { GS_MSG_INVITE_ADD, sizeof(GsMsgInviteAdd) },
        { GS_MSG_INVITE_REMOVE, sizeof(GsMsgInviteRemove) },
        { GS_MSG_MEMBER, sizeof(GsMsgMember) },
        { GS_MSG_MEMBER_COMMIT, sizeof(GsMsgName) },
        { GS_MSG_MEMBER_TEXT, sizeof(GsMsgMemberText) },
        { GS_MSG_ANNOUNCEMENT, sizeof(GsMsgAnnouncement) },
        { GS_MSG_TRANSACTION_RESULT, sizeof(GsMsgTwo) },
    };
    for (const auto & s : server)
        EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, s.code), s.bytes) << std::hex << s.code;
    // Codes without a format give 0 and aren't counted, so gaps in a range are allowed.
    // Registering another message within these ranges means raising the matching constant as well.
    unsigned serverCount = 0, clientCount = 0;
    for (unsigned code = GS_MSG_ALLIANCE_ADD; code <= GS_MSG_CAPE_REFRESH; ++code)
        serverCount += MsgRecvRecordBytes(MSG_PROTOCOL_GAME, code) ? 1 : 0;
    for (unsigned code = GC_MSG_LEADER_ACTION; code <= GC_MSG_INVITE_CANCEL; ++code)
        clientCount += MsgRecvRecordBytes(MSG_PROTOCOL_GAME, code, true) ? 1 : 0;
    EXPECT_EQ(serverCount, GS_SERVER_MESSAGES);
    EXPECT_EQ(clientCount, GC_CLIENT_MESSAGES);
}

} // namespace

// Every server message of the channels this program registers, with random
// fields and damaged bytes: refused or handled, never a failed check.
TEST_F(Guild, RandomServerMessagesNeverReachACheck) {
    ServerMutations(92, TestMutationCount(2000));
}
