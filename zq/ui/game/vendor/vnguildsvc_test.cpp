// The guild service and faction pages: the offered and owned services, the
// buy button's rule and tooltip, the faction rules and texts, the name
// confirmation, and both requests against the loopback server, done and
// refused.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "base/rtl/math.h"
#include "base/rtl/rand.h"
#include "base/rtl/str.h"
#include "engine/frame/frtext.h"
#include "engine/text/textshowtest.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/charvendor.h"
#include "zq/char/cli/charvote.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/guild/cli/guildwire.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/game/controls/colorpick.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

using namespace vendortest;
using texttest::Show;

// Guild index, and first guid word, that InGuild and InGuildWithCape put in both the guild record
// and the join. The two must agree, or the join would name a guild the client has not been told
// about.
constexpr unsigned OWN = 3;
// SetUp makes this the client's own player id, and the faction tests add a player under the same
// id so that the page can find a name for it.
constexpr unsigned ME = 9;

// Chat lines in order of arrival. It lives at file level because ChatSpyProc is a plain function
// with no fixture to reach, and SetUp empties it so that a test never reads the lines of the one
// before.
std::vector<std::wstring> s_chat;
// Subscribes while it is being created and still passes that message on to the default procedure.
// A chat message with a payload is recorded and ends here; one with a null payload goes on to the
// default procedure like everything else.
int32_t ChatSpyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_CHAT_TEXT);
    if (hdr.msgId == UI_MSG_CHAT_TEXT && msg) {
        s_chat.push_back(static_cast<const UiMsgChatText *>(msg)->text);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Builds a service message whose two words mean different things by kind: for guild services the
// offered and the owned bit masks, for the faction page the faction number and 0. The first is
// copied as raw bits into factor, so no numeric conversion can change a mask such as 0x5002.
UiMsgVendorService Masks (uint32_t kind, uint32_t word4, uint32_t word5) {
    UiMsgVendorService s = Service(kind, true);
    std::memcpy(&s.factor, &word4, sizeof(word4));
    s.count = word5;
    return s;
}

// The vendor with the guild client fed by the loopback server.
class GuildVendor : public VendorOnline {
protected:
    // Number of the last marker Send put on the connection. It grows with each Send, so a wait
    // cannot be satisfied by the marker of an earlier one in the same test.
    uint32_t m_mark = 0;
    // Set by OpenPage and not cleared when the window closes, which is why the tests that wait for
    // closing ask Window() instead.
    FrameId m_window = 0;

    void SetUp () override {
        VendorOnline::SetUp();
        s_chat.clear();
        In([] {
            // The player id has to be in place before a page opens. The spy is created under the
            // root frame with an id of its own, by which TearDown finds it again.
            MissionCliContext()->playerId = ME;
            FrameCreate(UiGetRootFrame(), 0, 0x4755, ChatSpyProc, nullptr, nullptr);
        });
    }
    void TearDown () override {
        In([] {
            // The client state reset here is shared by the whole process and outlives the fixture,
            // so whatever a test leaves behind would show in the next one. The allegiance test,
            // for instance, starts by expecting neutral without setting a stat first. All of it
            // happens before the base class takes down the connection.
            if (const FrameId spy = FrameGetChild(UiGetRootFrame(), 0x4755))
                FrameDestroy(spy);
            GuildCliReset();
            CharCliReset();
            for (unsigned stat = 1; stat <= 4; ++stat)
                CharCliSetStat(stat, 0);
            MissionCliContext()->playerId = 0;
        });
        VendorOnline::TearDown();
    }
    // A guild message, read by the client before the call returns.
    template <class T>
    void Send (const T & record) {
        // Sends the record's bytes as they stand, so T must be a plain wire record that begins
        // with its message code; a bare code in a uint32_t will do. The marker goes out second,
        // and since the connection keeps its order, a client that reports the marker's value has
        // already read the record. A failed assertion leaves only this function, and the calling
        // test goes on.
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(record), &record));
        const GsMsgValue mark = { GS_MSG_TRANSFER_VALUE, ++m_mark };
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(mark), &mark));
        uint32_t seen = 0;
        ASSERT_TRUE(Pump([&] {
            In([&] { seen = GuildCliGetTransferValue(); });
            return seen == m_mark;
        }));
    }
    // Describes the guild first and joins the player second, so the index in the join refers to a
    // guild the client already holds. The last field of the join is the player's rank, here 5. The
    // faction tests read the guild's name and points back out of the page's texts.
    void InGuild (uint32_t faction, uint32_t factionPoints = 0) {
        GsMsgGuildFull g = {};
        g.code = GS_MSG_GUILD_FULL;
        g.guildIndex = OWN;
        g.guid[0] = OWN;
        StrCopy(g.name, L"Own Guild", 32);
        StrCopy(g.tag, L"OWN", 6);
        g.dataLevel = 40;
        g.faction = faction;
        g.factionPoints = factionPoints;
        g.territory = GUILD_TERRITORY_NONE;
        Send(g);
        GsMsgJoin j = { GS_MSG_JOIN, OWN, {}, 5 };
        j.guid[0] = OWN;
        Send(j);
    }
    // Looks the frame up afresh on each call, so it stays right when the page replaces its
    // children, as it does on joining, leaving or a guild reset. A child that does not exist gives
    // 0, and the tests use that to check for absence.
    FrameId Child (int32_t id) const { return FrameGetChild(Page(m_window, 0), id); }
    // The list is not the child itself but the page held inside that view, so items must be looked
    // up through this.
    FrameId List () const { return CtlViewGetPage(Child(VN_GUILD_SVC_CHILD_LIST)); }
    void OpenPage (const UiMsgVendorService & s) {
        In([&] { m_window = Open({ s }); });
    }
    // Waits until the server holds a message whose first word is the code, then returns its first
    // count words. The connection is flushed first so that a request still buffered by the client
    // goes out. The search runs from the oldest message, so of several with the same code it
    // returns the first one sent. If none arrives, the expectation fails and the result is empty,
    // so a caller that indexes into it must check the size first.
    std::vector<uint32_t> Words (uint32_t code, unsigned count) {
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        std::vector<uint32_t> found;
        EXPECT_TRUE(Pump([&] {
            for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
                // A new zero-filled buffer for each message, so nothing of a longer message shows
                // through behind a shorter one. Its 40 words are also the largest count a caller
                // can usefully ask for.
                std::vector<uint32_t> r(40);
                const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
                if (bytes >= 4 && r[0] == code) {
                    r.resize(count);
                    found = r;
                    return true;
                }
            }
            return false;
        }));
        return found;
    }
};

// ---------------------------------------------------------------------------
// Services.

TEST_F(GuildVendor, TheOfferListsItsServicesLowestFirstAndMarksTheOwnedOnes) {
    // Bit n of a mask stands for service n. 0x5002 is bits 1, 12 and 14, so those three are
    // listed, and 1 << 12 marks only service 12 as owned. In 0x18002 bits 15 and 16 are dropped
    // and service 1 is left; bit 16 of the owned mask 0x10002 is dropped likewise.
    struct Case {
        uint32_t offered, owned;
        std::vector<int32_t> listed;
        std::vector<int32_t> owns;
    };
    // Bits 15 and up name no service: ignored.
    const Case cases[] = {
        { 0x5002, 1u << 12, { 1, 12, 14 }, { 12 } },
        { 0x18002, 0x10002, { 1 }, { 1 } },
        { 0, 0, {}, {} },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.offered);
        OpenPage(Masks(CHAR_TRANSACTION_GUILD_ADD_SERVICE, c.offered, c.owned));
        In([&] {
            std::vector<int32_t> listed;
            FrameId item = 0;
            int32_t code = 0;
            // Walks the list in its own order, asking each time for the item after the last code,
            // until no item comes back. Comparing the collected codes with the table therefore
            // checks the order as well as the contents.
            for (CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code); item; CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, code, &item, &code))
                listed.push_back(code);
            EXPECT_EQ(listed, c.listed);
            for (int32_t s : c.listed) {
                const FrameId entry = CtlFrameListGetItemFrameId(List(), s);
                const bool owned = std::find(c.owns.begin(), c.owns.end(), s) != c.owns.end();
                // The owned mark and the price exclude each other: an entry shows exactly one of
                // them.
                EXPECT_EQ(FrameIsShown(FrameGetChild(entry, VN_GUILD_SERVICE_CHILD_OWNED)) != 0, owned) << s;
                EXPECT_EQ(FrameIsShown(FrameGetChild(entry, VN_GUILD_SERVICE_CHILD_PRICE)) != 0, !owned) << s;
                EXPECT_EQ(Show(TextOf(FrameGetChild(entry, VN_GUILD_SERVICE_CHILD_NAME)).c_str()), std::to_wstring(VnGuildServiceNameText((uint32_t)s)));
            }
            // No entry has been selected yet, so there is nothing to buy, whatever the gold. The
            // window is then destroyed so that the next case opens with its own masks.
            EXPECT_FALSE(FrameIsEnabled(Child(VN_GUILD_SVC_CHILD_BUY)));
            FrameDestroy(m_window);
        });
    }
}

TEST_F(GuildVendor, TheBuyButtonsTooltipSaysWhyItIsDisabled) {
    In([] {
        // The cost must be above zero because the test uses cost - 1, which would wrap round to a
        // huge unsigned amount at 0.
        const uint32_t cost = ConstGuildGetServiceCost(1);
        ASSERT_GT(cost, 0u);
        const std::wstring name = std::to_wstring(VnGuildServiceNameText(1));
        // The gap in the test below is cost - (cost - 1) = 1 gold, so the tooltip must carry the
        // formatted amount of 1. Show writes a text as its id with the arguments in brackets, so
        // an owned service reads 984(986), where 986 is the name of service 1.
        const std::wstring missing = Show(ItemCliFormatGold(1, 0));
        EXPECT_EQ(name, L"986");
        EXPECT_EQ(Show(VnGuildServiceBuyTip(1, true, cost, cost).c_str()), L"984(" + name + L")");
        EXPECT_EQ(Show(VnGuildServiceBuyTip(1, false, cost - 1, cost).c_str()), L"983(" + name + L"|" + missing + L")");
        EXPECT_EQ(VnGuildServiceBuyTip(1, false, cost, cost), L"");
        // One past the last service gives no tooltip although 0 gold would not cover the cost: the
        // service number is checked ahead of the gold. An owned service, two lines of expectations
        // earlier, gets its text even with enough gold.
        EXPECT_EQ(VnGuildServiceBuyTip(CONST_GUILD_SERVICES, false, 0, cost), L"");
        EXPECT_EQ(VnGuildServiceNameText(12), 79112u);
        EXPECT_EQ(VnGuildServiceNameText(40), VN_TEXT_NONE);
    });
}

TEST_F(GuildVendor, AServiceIsBoughtOnceTheGoldCoversItAndRefusedShowsWhy) {
    const uint32_t cost = ConstGuildGetServiceCost(12);
    // One short of the price, so that the later change to exactly the cost shows that equal gold
    // is enough.
    In([&] { ItemCliSetGold(cost - 1); });
    OpenPage(Masks(CHAR_TRANSACTION_GUILD_ADD_SERVICE, 0x5002, 0));
    In([&] {
        CtlFrameListSetSelection(List(), 12);
        const FrameId buy = Child(VN_GUILD_SVC_CHILD_BUY);
        EXPECT_FALSE(FrameIsEnabled(buy));
        EXPECT_TRUE(FrameHasTooltip(buy));
        // The page is already open and the service selected: the change of gold alone has to
        // enable the button and take its tooltip away.
        ItemCliSetGold(cost);
        EXPECT_TRUE(FrameIsEnabled(buy));
        EXPECT_FALSE(FrameHasTooltip(buy));
        EXPECT_TRUE(FrameIsShown(Child(VN_GUILD_SVC_CHILD_DETAIL)));
    });
    // Refused first: the message frame, and the button comes back.
    GcSrvSetVendorAnswer(m_srv, 3);
    In([] { Click(Page(Window(), 0), VN_GUILD_SVC_CHILD_BUY); });
    // While the request is waiting for its answer the button stays disabled, so a second click
    // cannot send it again. This is checked before the test starts to pump for the answer.
    In([&] { EXPECT_FALSE(FrameIsEnabled(Child(VN_GUILD_SVC_CHILD_BUY))); });
    EXPECT_EQ(Words(CHAR_MSG_GUILD_BUY_SERVICE, 4), (std::vector<uint32_t>{ CHAR_MSG_GUILD_BUY_SERVICE, 12, cost, 0 }));
    // The answer arrives some time later, so the test pumps until the page has created its message
    // frame. Only then is the button expected to be enabled again.
    ASSERT_TRUE(Pump([&] {
        bool shown = false;
        In([&] { shown = Child(VN_GUILD_SVC_CHILD_MESSAGE) != 0; });
        return shown;
    }));
    In([&] { EXPECT_TRUE(FrameIsEnabled(Child(VN_GUILD_SVC_CHILD_BUY))); });
    // Done: owned, announced, and not for sale again.
    GcSrvSetVendorAnswer(m_srv, 0);
    In([] { Click(Page(Window(), 0), VN_GUILD_SVC_CHILD_BUY); });
    // Waits for the chat line caught by ChatSpyProc. It must be text 1834 with 79112 as its
    // argument, the name id that VnGuildServiceNameText gives for service 12.
    ASSERT_TRUE(Pump([&] { return !s_chat.empty(); }));
    In([&] {
        EXPECT_EQ(Show(s_chat[0].c_str()), L"1834(79112)");
        const FrameId entry = CtlFrameListGetItemFrameId(List(), 12);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(entry, VN_GUILD_SERVICE_CHILD_OWNED)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Child(VN_GUILD_SVC_CHILD_DETAIL), VN_GUILD_SERVICE_CHILD_OWNED)));
        // The gold was enough a moment ago, but now the service is owned, so the button is
        // disabled again and has a tooltip to say so.
        EXPECT_FALSE(FrameIsEnabled(Child(VN_GUILD_SVC_CHILD_BUY)));
        EXPECT_TRUE(FrameHasTooltip(Child(VN_GUILD_SVC_CHILD_BUY)));
    });
}

// ---------------------------------------------------------------------------
// Faction.

TEST(GuildFaction, EligibilityAndInfoTextByCase) {
    // The state holds the vendor's faction, whether the player is in a guild, the player's
    // leaning, the guild's faction, two point counts, the last being the player's. basic is the
    // answer without the points rule, full the answer with it. At 4999 points a player is eligible
    // only in the basic sense and reads 1016, at 2499 the text drops to 1014, and at 5000 both
    // hold. A neutral player counts as matching; one leaning to the other faction, or in its
    // guild, fails both ways whatever the points.
    struct Case {
        const char * what;
        VnFactionState state;
        bool basic, full;
        uint32_t info;
    };
    const Case cases[] = {
        { "5000 points", { 0, true, 0, 0, 10, 5000 }, true, true, 1011 },
        { "4999 points", { 0, true, 0, 0, 10, 4999 }, true, false, 1016 },
        { "2500 points", { 0, true, 0, 0, 10, 2500 }, true, false, 1016 },
        { "2499 points", { 0, true, 0, 0, 10, 2499 }, true, false, 1014 },
        { "neutral", { 0, true, CHAR_ALLEGIANCE_NEUTRAL, 0, 10, 6000 }, true, true, 1011 },
        { "leaning to the other", { 0, true, 1, 0, 10, 6000 }, false, false, 1013 },
        { "guild of the other", { 0, true, 0, 1, 10, 6000 }, false, false, 1015 },
        { "no guild", { 0, false, 0, GUILD_FACTION_NONE, 0, 6000 }, false, false, 1017 },
        { "faction 1", { 1, true, 1, 1, 10, 5000 }, true, true, 31190 },
        { "faction 1, leaning to 0", { 1, true, 0, 1, 10, 5000 }, false, false, 31191 },
        { "no faction", { 7, true, 0, 7, 10, 5000 }, false, false, VN_TEXT_NONE },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VnGuildFactionEligible(c.state, false), c.basic);
        EXPECT_EQ(VnGuildFactionEligible(c.state, true), c.full);
        EXPECT_EQ(VnGuildFactionInfoText(c.state), c.info);
    }
}

TEST_F(GuildVendor, TheAllegianceFollowsTheFactionTotals) {
    In([] {
        // The larger total decides and a tie is neutral, including 0 against 0. The steps run 0:0
        // neutral, then faction 1 ahead with 5 to 0, faction 0 ahead with 6 to 5, and neutral
        // again at 6 to 6.
        EXPECT_EQ(CharCliGetAllegiance(), CHAR_ALLEGIANCE_NEUTRAL);
        CharCliSetStat(CHAR_STAT_FACTION_1_TOTAL, 5);
        EXPECT_EQ(CharCliGetAllegiance(), CHAR_FACTION_1);
        CharCliSetStat(CHAR_STAT_FACTION_0_TOTAL, 6);
        EXPECT_EQ(CharCliGetAllegiance(), CHAR_FACTION_0);
        CharCliSetStat(CHAR_STAT_FACTION_1_TOTAL, 6);
        EXPECT_EQ(CharCliGetAllegiance(), CHAR_ALLEGIANCE_NEUTRAL);
    });
}

TEST_F(GuildVendor, TheFactionIsAdjustedAfterThePlayerTypesTheNameWithoutItsBrackets) {
    // The guild's 700 points appear only as a text argument. What decides is the player's own
    // points, set to 4999 just below, one short of the 5000 needed.
    InGuild(0, 700);
    In([] {
        CharCliPlayerAdd(ME, PLAYER, Named(L"Sir Kay [OW]").c_str());
        CharCliSetStat(CHAR_STAT_FACTION_0, 4999);
    });
    OpenPage(Masks(CHAR_TRANSACTION_GUILD_ADJUST_FACTION, 0, 0));
    const auto confirm = [this] { return Child(VN_FACTION_CHILD_CONFIRM); };
    // The decoded name arrives as the frame system delivers it.
    for (unsigned i = 0; i < 5; ++i)
        Pass(5);
    In([&] {
        // The message carries the page's own decode id, which tells it that this text is the
        // player's name. The page then uses it without the space and the bracketed tag, as SirKay.
        const FrameMsgDecodedText decoded = { VN_FACTION_DECODE_NAME, L"Sir Kay [OW]" };
        IFrameLookup(Page(m_window, 0))->msg.Send(FRAME_MSG_DECODED_TEXT, const_cast<FrameMsgDecodedText *>(&decoded), nullptr);
    });
    In([&] {
        EXPECT_TRUE(FrameIsShown(Child(VN_FACTION_CHILD_TITLE)));
        // The arguments are the guild's points, the player's points, the points needed, the
        // player's name and the guild's name.
        EXPECT_EQ(Show(MlTextOf(Child(VN_FACTION_CHILD_INFO)).c_str()), L"1016(700|4999|5000|SirKay|Own Guild)");
        EXPECT_FALSE(FrameIsShown(confirm()));
        EXPECT_FALSE(FrameIsShown(Child(VN_FACTION_CHILD_ADJUST)));
        // Enough points: the box and the button appear, the button waits
        // for the name.
        CharCliSetStat(CHAR_STAT_FACTION_0, 5000);
        EXPECT_EQ(Show(MlTextOf(Child(VN_FACTION_CHILD_INFO)).c_str()), L"1011(700|5000|5000|SirKay|Own Guild)");
        EXPECT_TRUE(FrameIsShown(confirm()));
        EXPECT_TRUE(FrameIsShown(Child(VN_FACTION_CHILD_ADJUST)));
        EXPECT_FALSE(FrameIsEnabled(Child(VN_FACTION_CHILD_ADJUST)));
        EXPECT_EQ(Show(MlTextOf(FrameGetChild(confirm(), VN_FACTION_CONFIRM_CHILD_PROMPT)).c_str()), L"1020(SirKay|Own Guild)");
        const FrameId edit = FrameGetChild(confirm(), VN_FACTION_CONFIRM_CHILD_EDIT);
        // The typed text must match exactly: the first still has the tag, the second lacks a
        // letter and the third differs only in case. Each time the edit's change is reported to
        // its parent, which makes the page compare again.
        for (const wchar_t * typed : { L"SirKay [OW]", L"SirKa", L"sirkay" }) {
            CtlEditSetText(edit, typed);
            FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
            EXPECT_FALSE(FrameIsEnabled(Child(VN_FACTION_CHILD_ADJUST))) << typed;
        }
        CtlEditSetText(edit, L"SirKay");
        FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        EXPECT_TRUE(FrameIsEnabled(Child(VN_FACTION_CHILD_ADJUST)));
    });
    // Refused, then done.
    GcSrvSetVendorAnswer(m_srv, 3);
    // Pressing Enter in the edit sends the request just as the button would, and disables the
    // button until the answer comes.
    In([&] { FrameNotifyParent(FrameGetChild(confirm(), VN_FACTION_CONFIRM_CHILD_EDIT), CTL_EDIT_NOTIFY_ENTER, 0, nullptr); });
    In([&] { EXPECT_FALSE(FrameIsEnabled(Child(VN_FACTION_CHILD_ADJUST))); });
    EXPECT_EQ(Words(CHAR_MSG_GUILD_ADJUST_FACTION, 4), (std::vector<uint32_t>{ CHAR_MSG_GUILD_ADJUST_FACTION, 0, 0, 5000 }));
    ASSERT_TRUE(Pump([&] {
        bool shown = false;
        In([&] { shown = Child(VN_FACTION_CHILD_MESSAGE) != 0; });
        return shown;
    }));
    In([&] { EXPECT_TRUE(FrameIsEnabled(Child(VN_FACTION_CHILD_ADJUST))); });
}

TEST_F(GuildVendor, APlayerLeaningToTheOtherFactionSeesInfoBAndNoButton) {
    // The guild is of the vendor's faction and the 9000 points are plenty, so the leaning alone
    // keeps the player out: the faction 0 total is 1 against 0.
    InGuild(1, 10);
    In([] {
        CharCliPlayerAdd(ME, PLAYER, L"Other");
        CharCliSetStat(CHAR_STAT_FACTION_1, 9000);
        CharCliSetStat(CHAR_STAT_FACTION_0_TOTAL, 1);
    });
    OpenPage(Masks(CHAR_TRANSACTION_GUILD_ADJUST_FACTION, 1, 0));
    In([&] {
        // Only the text's id is compared here, not its arguments.
        EXPECT_EQ(Show(MlTextOf(Child(VN_FACTION_CHILD_INFO)).c_str()).substr(0, 6), L"31191(");
        EXPECT_FALSE(FrameIsShown(Child(VN_FACTION_CHILD_TITLE)));
        EXPECT_FALSE(FrameIsShown(Child(VN_FACTION_CHILD_ADJUST)));
        // Neutral again: eligible without reopening.
        CharCliSetStat(CHAR_STAT_FACTION_1_TOTAL, 1);
        EXPECT_TRUE(FrameIsShown(Child(VN_FACTION_CHILD_TITLE)));
        EXPECT_TRUE(FrameIsShown(Child(VN_FACTION_CHILD_ADJUST)));
    });
}

TEST_F(GuildVendor, AServerFactionThatIsNoneOffersNoAdjustment) {
    // Guild, points and neutral leaning would all do for faction 0, so it is the vendor's faction
    // number 7, which names no faction, that hides everything.
    InGuild(0, 10);
    In([] { CharCliSetStat(CHAR_STAT_FACTION_0, 9000); });
    OpenPage(Masks(CHAR_TRANSACTION_GUILD_ADJUST_FACTION, 7, 0));
    In([&] {
        EXPECT_FALSE(FrameIsShown(Child(VN_FACTION_CHILD_TITLE)));
        EXPECT_FALSE(FrameIsShown(Child(VN_FACTION_CHILD_ADJUST)));
        EXPECT_FALSE(FrameIsShown(Child(VN_FACTION_CHILD_CONFIRM)));
        Click(Page(Window(), 0), VN_FACTION_CHILD_ADJUST);
        // The connection keeps its messages' order: once the server has a
        // vote sent after the click, anything the click sent is there.
        EXPECT_TRUE(CharCliSendVote(L"Marker", 0));
    });
    // Without this check the loop below could pass merely because nothing had arrived yet. Once
    // the vote is there, a request sent by the click would be there too.
    ASSERT_EQ(Words(CHAR_MSG_VOTE, 1).size(), 1u);
    for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
        uint32_t code = 0;
        (void)GcSrvGetMessage(m_srv, i, &code, sizeof(code));
        EXPECT_NE(code, CHAR_MSG_GUILD_ADJUST_FACTION);
    }
}

// ---------------------------------------------------------------------------
// Registration.

void TypeInto (FrameId creator, const wchar_t text[]) {
    const FrameId edit = FrameGetChild(creator, UI_NAME_CHILD_EDIT);
    CtlEditSetText(edit, text);
    FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
}

TEST_F(GuildVendor, AMemberSeesItsGuildUntilTheGuildStateResets) {
    InGuild(0);
    UiMsgVendorService s = Service(CHAR_TRANSACTION_GUILD_REGISTER, true);
    s.value = 100;
    OpenPage(s);
    In([&] {
        EXPECT_EQ(Show(MlTextOf(Child(VN_GUILD_REG_CHILD_NOTE)).c_str()), L"1032(Own Guild)");
        EXPECT_TRUE(Child(VN_GUILD_REG_CHILD_EXIT));
        EXPECT_FALSE(Child(VN_GUILD_REG_CHILD_REGISTER));
    });
    // The open page must swap its children by itself: the note for a guild member goes, and the
    // name editor and the register button take its place.
    Send(GsMsgValue{ GS_MSG_RESET, 0 });
    In([&] {
        EXPECT_FALSE(Child(VN_GUILD_REG_CHILD_NOTE));
        EXPECT_TRUE(Child(VN_GUILD_REG_CHILD_REGISTER));
        EXPECT_TRUE(Child(VN_GUILD_REG_CHILD_EDITOR));
    });
}

TEST_F(GuildVendor, AGuildIsRegisteredWithAValidNameAndTagAndARefusedNameIsNamed) {
    UiMsgVendorService s = Service(CHAR_TRANSACTION_GUILD_REGISTER, true);
    s.value = 100;
    In([] { ItemCliSetGold(100); });
    OpenPage(s);
    const auto editor = [this] { return CtlViewGetPage(Child(VN_GUILD_REG_CHILD_EDITOR)); };
    struct Case {
        const wchar_t * name;
        const wchar_t * tag;
        uint32_t gold;
        bool enabled;
    };
    const Case cases[] = {
        { L"Order Of Dawn", L"", 100, false }, // no tag
        { L"", L"Dawn Tag", 100, false }, // no name
        { L"Order Of Dawn", L"Dawn Tag", 99, false }, // the gold short
        { L"Order Of Dawn", L"Dawn Tag", 100, true },
    };
    // The order of the cases matters: the last one must leave a valid name and tag and enough gold
    // behind, because the click after the loop registers with just that state.
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "|" << c.tag << " " << c.gold);
        In([&] {
            // The gold is set before the typing, so the notifications from the two edits make the
            // page judge the new amount.
            ItemCliSetGold(c.gold);
            TypeInto(FrameGetChild(editor(), VN_GUILD_NAMETAG_CHILD_NAME), c.name);
            TypeInto(FrameGetChild(editor(), VN_GUILD_NAMETAG_CHILD_TAG), c.tag);
            EXPECT_EQ(FrameIsEnabled(Child(VN_GUILD_REG_CHILD_REGISTER)) != 0, c.enabled);
        });
    }
    GcSrvSetVendorAnswer(m_srv, 14);
    In([] { Click(Page(Window(), 0), VN_GUILD_REG_CHILD_REGISTER); });
    In([&] { EXPECT_FALSE(FrameIsEnabled(Child(VN_GUILD_REG_CHILD_REGISTER))); });
    // The message is its code, the price, then the name and the tag in fixed-size fields of
    // two-byte characters, two to a word. The tag therefore starts CHAR_GUILD_NAME_CHARS
    // characters after the name, however short the name is.
    const std::vector<uint32_t> sent = Words(CHAR_MSG_GUILD_REGISTER, 2 + (CHAR_GUILD_NAME_CHARS + CHAR_GUILD_TAG_CHARS) / 2);
    ASSERT_EQ(sent.size(), 2u + (CHAR_GUILD_NAME_CHARS + CHAR_GUILD_TAG_CHARS) / 2);
    EXPECT_EQ(sent[1], 100u);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(&sent[2])), L"Order Of Dawn");
    // Compares only the first five characters of the tag, "Dawn " with its space.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(&sent[2]) + CHAR_GUILD_NAME_CHARS, 5), std::wstring(L"Dawn Tag").substr(0, 5));
    ASSERT_TRUE(Pump([&] {
        bool shown = false;
        In([&] { shown = Child(VN_GUILD_REG_CHILD_MESSAGE) != 0; });
        return shown;
    }));
    In([&] { EXPECT_TRUE(FrameIsEnabled(Child(VN_GUILD_REG_CHILD_REGISTER))); });
    // Done: the window closes.
    GcSrvSetVendorAnswer(m_srv, 0);
    In([] { Click(Page(Window(), 0), VN_GUILD_REG_CHILD_REGISTER); });
    // Words flushes the connection for the other requests; this part does not call it, so it
    // flushes for itself.
    In([] {
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    ASSERT_TRUE(Pump([&] {
        bool open = true;
        In([&] { open = Window() != 0; });
        return !open;
    }));
}

// ---------------------------------------------------------------------------
// The cape pickers and the cape page.

TEST(GuildTabard, PatternArrowsStepAndWrapByCase) {
    // There are designs 0 to 8 and variants 0 to 31. The small arrows step the variant and carry
    // into the design: right from 3/31 gives 4/0, and left from 0/0 borrows round to 8/31. The
    // large arrows step the design alone and wrap it, so left from 0/7 gives 8/7. A child that is
    // no arrow changes nothing.
    struct Case {
        int32_t arrow;
        uint32_t design, variant;
        uint32_t wantDesign, wantVariant;
    };
    const Case cases[] = {
        { VN_TABARD_PATTERN_CHILD_LEFT, 0, 0, 8, 31 },
        { VN_TABARD_PATTERN_CHILD_RIGHT, 8, 31, 0, 0 },
        { VN_TABARD_PATTERN_CHILD_RIGHT, 3, 31, 4, 0 },
        { VN_TABARD_PATTERN_CHILD_LEFT, 3, 5, 3, 4 },
        { VN_TABARD_PATTERN_CHILD_LEFT_LARGE, 0, 7, 8, 7 },
        { VN_TABARD_PATTERN_CHILD_RIGHT_LARGE, 8, 7, 0, 7 },
        { VN_TABARD_PATTERN_CHILD_TEXT, 2, 2, 2, 2 }, // not an arrow
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.arrow << " at " << c.design << "/" << c.variant);
        uint32_t d = c.design, v = c.variant;
        VnTabardPatternStep(c.arrow, &d, &v);
        EXPECT_EQ(d, c.wantDesign);
        EXPECT_EQ(v, c.wantVariant);
    }
}

TEST(GuildTabard, ArrowImagesAndCapeRangesByCase) {
    // Only the exact values 1, 2, 4 and 8 choose an image pair of their own. Anything else gets
    // the pair starting at 2, including 3, which is not read as a mix of 1 and 2.
    const struct {
        uint32_t param;
        unsigned first;
    } arrows[] = { { 1, 0 }, { 2, 4 }, { 4, 6 }, { 8, 8 }, { 0, 2 }, { 3, 2 } };
    for (const auto & a : arrows) {
        unsigned images[2];
        VnTabardArrowImages(a.param, images);
        EXPECT_EQ(images[0], a.first) << a.param;
        EXPECT_EQ(images[1], a.first + 1) << a.param;
    }
    // Each row tests one word of the cape at its limit or one past it: the three colours end at
    // 255, the design at 8, the variant at 31 and the emblem at 171. The other words stay 0, which
    // is in range, so the result depends on the word under test alone.
    const struct {
        unsigned word;
        uint32_t value;
        bool valid;
    } capes[] = {
        { 0, 255, true }, { 0, 256, false }, { 1, 256, false }, { 2, 256, false },
        { 3, 8, true }, { 3, 9, false }, { 4, 31, true }, { 4, 32, false },
        { 5, 171, true }, { 5, 172, false }, { 6, 0xffffffff, true }, // flags are the guild's
    };
    for (const auto & c : capes) {
        GuildCape cape = {};
        cape.values[c.word] = c.value;
        EXPECT_EQ(VnTabardIsValid(cape), c.valid) << c.word << "=" << c.value;
    }
}

// Child id of the pickers' holder under the root frame. It must differ from the chat spy's id, as
// both sit there and are looked up by id.
constexpr int32_t PICKERS = 0x4756;

// Tests the cape in two settings: the pickers alone under a plain holder frame, without a window,
// and the whole page with its accept button. Written takes the parent as an argument and so serves
// both, while Picker, Cells and Highlighted look only under the holder.
class CapeVendor : public GuildVendor {
protected:
    void TearDown () override {
        In([] {
            if (const FrameId p = FrameGetChild(UiGetRootFrame(), PICKERS))
                FrameDestroy(p);
        });
        GuildVendor::TearDown();
    }
    // The three pickers under one plain frame, made with the cape given.
    void MakePickers (const GuildCape * cape) {
        In([&] {
            const FrameId holder = FrameCreate(UiGetRootFrame(), 0, PICKERS, FrameDefProc, nullptr, nullptr);
            void * param = const_cast<GuildCape *>(cape);
            FrameCreate(holder, 0, VN_CAPE_CHILD_COLOR, VnGuildTabardColor, param, nullptr);
            FrameCreate(holder, 0, VN_CAPE_CHILD_EMBLEM, VnGuildTabardEmblem, param, nullptr);
            FrameCreate(holder, 0, VN_CAPE_CHILD_PATTERN, VnGuldTabardPattern, param, nullptr);
        });
    }
    static FrameId Picker (int32_t id) { return FrameGetChild(FrameGetChild(UiGetRootFrame(), PICKERS), id); }
    static FrameId Cells () { return CtlViewGetPage(FrameGetChild(Picker(VN_CAPE_CHILD_EMBLEM), VN_TABARD_EMBLEM_CHILD_VIEW)); }
    // Asks every cell instead of stopping at the first selected one, so a test that expects a
    // single number also proves that no other cell is still marked.
    static std::vector<unsigned> Highlighted () {
        std::vector<unsigned> out;
        for (unsigned i = 0; i < ConstGuildGetValidEmblemCount(); ++i) {
            uint32_t selected = 0;
            FrameSendMessage(CtlFrameListGetItemFrameId(Cells(), (int32_t)i), VN_EMBLEM_CELL_MSG_IS_SELECTED, nullptr, &selected);
            if (selected)
                out.push_back(i);
        }
        return out;
    }
    // The parts the pickers write (the page's view of them).
    static GuildCape Written (FrameId parent) {
        GuildCape cape = {};
        for (int32_t id : { VN_CAPE_CHILD_COLOR, VN_CAPE_CHILD_EMBLEM, VN_CAPE_CHILD_PATTERN })
            FrameSendMessage(FrameGetChild(parent, id), VN_TABARD_MSG_WRITE, &cape, nullptr);
        return cape;
    }
    // Each colour gets its own id and brightness, so a picker that mixed them up would be noticed.
    // Word 0 is the background colour and word 2 the emblem's, which is why the brightness slider
    // starts at 9 in the test that reads this cape.
    static GuildCape Design (uint32_t design, uint32_t emblem) {
        GuildCape c = {};
        c.values[0] = ConstColorGuildPack(3, 4);
        c.values[1] = ConstColorGuildPack(5, 6);
        c.values[2] = ConstColorGuildPack(7, 9);
        c.values[3] = design;
        c.values[4] = 2;
        c.values[5] = emblem;
        return c;
    }
    void InGuildWithCape (const GuildCape & cape, uint32_t rank) {
        GsMsgGuildFull g = {};
        g.code = GS_MSG_GUILD_FULL;
        g.guildIndex = OWN;
        g.guid[0] = OWN;
        StrCopy(g.name, L"Own Guild", 32);
        StrCopy(g.tag, L"OWN", 6);
        g.dataLevel = 40;
        g.cape = cape;
        g.territory = GUILD_TERRITORY_NONE;
        Send(g);
        GsMsgJoin j = { GS_MSG_JOIN, OWN, {}, rank };
        j.guid[0] = OWN;
        Send(j);
    }
    void OpenCapePage (uint32_t price) {
        UiMsgVendorService s = Service(CHAR_TRANSACTION_GUILD_TABARD, true);
        s.value = price;
        OpenPage(s);
    }
    // A missing button counts as not accepting. The child is tested first, so FrameIsEnabled is
    // not called with frame 0.
    bool Accepting () {
        bool on = false;
        In([&] { on = Child(VN_CAPE_CHILD_ACCEPT) && FrameIsEnabled(Child(VN_CAPE_CHILD_ACCEPT)); });
        return on;
    }
    void ClickPicker (int32_t picker, int32_t button) {
        In([&] { Click(Child(picker), button); });
    }
};

TEST_F(CapeVendor, PickersWithoutACapeStartAtTheirFirstPartsAndLayTwoRows) {
    MakePickers(nullptr);
    In([&] {
        const GuildCape cape = Written(FrameGetChild(UiGetRootFrame(), PICKERS));
        const uint32_t want[7] = { 8, 8, 8, 0, 0, 0, 0 }; // three colours {0, 8}
        EXPECT_TRUE(std::equal(std::begin(want), std::end(want), std::begin(cape.values)));
        const FrameId color = Picker(VN_CAPE_CHILD_COLOR);
        EXPECT_TRUE(CtlBtnIsChecked(FrameGetChild(color, VN_TABARD_COLOR_CHILD_EMBLEM)));
        EXPECT_EQ(CtlSliderGetValue(FrameGetChild(color, VN_TABARD_COLOR_CHILD_BRIGHTNESS)), 8);
        // No cell is marked even though the written emblem is 0: starting without a cape is not
        // the same as having chosen emblem 0.
        EXPECT_TRUE(Highlighted().empty());
        FrameSetRect(FrameGetChild(UiGetRootFrame(), PICKERS), { 0, 0 }, { 600, 200 });
        FrameSetRect(Picker(VN_CAPE_CHILD_EMBLEM), { 0, 0 }, { 600, 200 });
    });
    // 172 cells, 86 in each row, the second under the first.
    In([&] {
        // The layout pass has to follow the new sizes and come before any rectangle is read, as it
        // is what places the cells.
        IFrameLayoutPass();
        unsigned first = 0, second = 0;
        MathVec2 top = {}, pos = {};
        FrameGetRects(CtlFrameListGetItemFrameId(Cells(), 0), &top, nullptr, nullptr, nullptr);
        for (unsigned i = 0; i < ConstGuildGetValidEmblemCount(); ++i) {
            FrameGetRects(CtlFrameListGetItemFrameId(Cells(), (int32_t)i), &pos, nullptr, nullptr, nullptr);
            (pos.y == top.y ? first : second) += 1;
            // Starts at a value no cell can have, so a cell that did not answer would not pass for
            // emblem 0.
            uint32_t emblem = ~0u;
            FrameSendMessage(CtlFrameListGetItemFrameId(Cells(), (int32_t)i), VN_EMBLEM_CELL_MSG_GET_EMBLEM, nullptr, &emblem);
            EXPECT_EQ(emblem, i);
        }
        EXPECT_EQ(first, 86u);
        EXPECT_EQ(second, 86u);
        // After the loop pos belongs to cell 171, the last of the second row, which has 85 cells
        // to its left. The vertical distance is taken as an absolute value, so the check does not
        // depend on which way y grows.
        EXPECT_EQ(pos.x, 85 * VN_EMBLEM_CELL_SIZE);
        EXPECT_EQ(std::fabs(pos.y - top.y), VN_EMBLEM_CELL_SIZE);
    });
}

TEST_F(CapeVendor, PickersReadACapeAndEditTheirPartsByCase) {
    const GuildCape start = Design(4, 170);
    MakePickers(&start);
    std::vector<int> notified;
    In([&] {
        const FrameId holder = FrameGetChild(UiGetRootFrame(), PICKERS);
        EXPECT_EQ(Highlighted(), std::vector<unsigned>{ 170 });
        GuildCape cape = Written(holder);
        EXPECT_TRUE(std::equal(std::begin(start.values), std::end(start.values), std::begin(cape.values)));
        const FrameId color = Picker(VN_CAPE_CHILD_COLOR);
        const FrameId slider = FrameGetChild(color, VN_TABARD_COLOR_CHILD_BRIGHTNESS);
        EXPECT_EQ(CtlSliderGetValue(slider), 9); // the emblem colour's
        // The background button: its brightness shows; a swatch sets its id.
        Click(color, VN_TABARD_COLOR_CHILD_BACKGROUND);
        EXPECT_EQ(CtlSliderGetValue(slider), 4);
        // The swatch gives the id and the slider the brightness, and both go to the button chosen
        // last. So word 0 becomes the pack of 11 and 14, while the emblem colour in word 2 keeps
        // its value.
        FrameNotifyParent(FrameGetChild(color, VN_TABARD_COLOR_CHILD_PICK), GM_CTL_COLOR_PICK_NOTIFY_SELECT, 11, nullptr);
        FrameNotifyParent(slider, CTL_SLIDER_NOTIFY_CHANGED, 14, nullptr);
        cape = Written(holder);
        EXPECT_EQ(cape.values[0], ConstColorGuildPack(11, 14));
        EXPECT_EQ(cape.values[2], start.values[2]);
        // A cell's click selects it alone.
        FrameNotifyParent(CtlFrameListGetItemFrameId(Cells(), 12), VN_EMBLEM_CELL_NOTIFY_CLICK, 0, nullptr);
        EXPECT_EQ(Highlighted(), std::vector<unsigned>{ 12 });
        EXPECT_EQ(Written(holder).values[5], 12u);
        // Message 72 reads a cape back into every picker.
        for (int32_t id : { VN_CAPE_CHILD_COLOR, VN_CAPE_CHILD_EMBLEM, VN_CAPE_CHILD_PATTERN })
            FrameSendMessage(Picker(id), VN_TABARD_MSG_READ, const_cast<GuildCape *>(&start), nullptr);
        cape = Written(holder);
        EXPECT_TRUE(std::equal(std::begin(start.values), std::end(start.values), std::begin(cape.values)));
        EXPECT_EQ(Highlighted(), std::vector<unsigned>{ 170 });
    });
}

TEST_F(CapeVendor, RandomPartsStayInRangeAndTheEmblemAlwaysChanges) {
    MakePickers(nullptr);
    In([&] {
        const FrameId holder = FrameGetChild(UiGetRootFrame(), PICKERS);
        const FrameId slider = FrameGetChild(Picker(VN_CAPE_CHILD_COLOR), VN_TABARD_COLOR_CHILD_BRIGHTNESS);
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            // A fixed seed for each round makes a failure repeatable, and the seed is printed with
            // it.
            RandomContextSeed(seed, seed * 7);
            // Read before randomizing, because the new emblem must differ from this one. In the
            // first round that is the 0 written with no cell marked.
            const uint32_t before = Written(holder).values[5];
            for (int32_t id : { VN_CAPE_CHILD_COLOR, VN_CAPE_CHILD_EMBLEM, VN_CAPE_CHILD_PATTERN })
                FrameSendMessage(Picker(id), VN_TABARD_MSG_RANDOMIZE, nullptr, nullptr);
            const GuildCape cape = Written(holder);
            EXPECT_NE(cape.values[5], before) << seed;
            EXPECT_TRUE(VnTabardIsValid(cape)) << seed;
            EXPECT_EQ(Highlighted(), std::vector<unsigned>{ cape.values[5] });
        }
        // The slider keeps its value until a colour button resets it.
        EXPECT_EQ(CtlSliderGetValue(slider), 8);
        Click(Picker(VN_CAPE_CHILD_COLOR), VN_TABARD_COLOR_CHILD_EMBLEM);
        unsigned id = 0, brightness = 0;
        // Unpacks the emblem colour, whose button was just clicked, to compare its brightness with
        // the slider.
        ConstColorGuildUnpack(Written(holder).values[2], &id, &brightness);
        EXPECT_EQ(CtlSliderGetValue(slider), (int32_t)brightness);
    });
}

TEST_F(CapeVendor, AGuildlessPlayerSeesTheEmptyFormUntilJoiningAndAfterLeaving) {
    OpenCapePage(10);
    In([&] {
        EXPECT_EQ(Show(MlTextOf(Child(VN_CAPE_CHILD_HELP)).c_str()), L"1037");
        EXPECT_FALSE(Child(VN_CAPE_CHILD_ACCEPT));
        EXPECT_TRUE(Child(VN_CAPE_CHILD_CANCEL));
    });
    // The page is already open when the guild arrives, so it has to replace the empty form with
    // the full one by itself, and go back again after the leave message.
    InGuildWithCape(Design(1, 1), 5);
    In([&] {
        EXPECT_EQ(Show(MlTextOf(Child(VN_CAPE_CHILD_HELP)).c_str()), L"1027");
        for (int32_t id : { VN_CAPE_CHILD_DOLL, VN_CAPE_CHILD_COLOR, VN_CAPE_CHILD_EMBLEM, VN_CAPE_CHILD_PATTERN, VN_CAPE_CHILD_ZOOM, VN_CAPE_CHILD_ACCEPT, VN_CAPE_CHILD_RANDOM, VN_CAPE_CHILD_CANCEL, VN_CAPE_CHILD_GOLD })
            EXPECT_TRUE(Child(id)) << id;
    });
    const uint32_t leave = GS_MSG_LEAVE;
    Send(leave);
    In([&] {
        EXPECT_EQ(Show(MlTextOf(Child(VN_CAPE_CHILD_HELP)).c_str()), L"1037");
        EXPECT_FALSE(Child(VN_CAPE_CHILD_COLOR));
    });
}

TEST_F(CapeVendor, ACapeOutOfRangeFromTheServerStartsAsNoCape) {
    struct Case {
        uint32_t design;
        uint32_t variant;
        uint32_t emblem;
    };
    // The first three rows are each one past a single limit, 9, 32 and 172, with the other parts
    // in range; the last breaks all three at once.
    const Case cases[] = { { 9, 0, 0 }, { 0, 32, 0 }, { 0, 0, 172 }, { 255, 255, 65535 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.design << "/" << c.variant << "/" << c.emblem);
        GuildCape bad = Design(c.design, c.emblem);
        bad.values[4] = c.variant;
        InGuildWithCape(bad, 5);
        // Rank 5 and gold equal to the price leave only the cape to decide whether the button is
        // enabled.
        In([] { ItemCliSetGold(10); });
        OpenCapePage(10);
        // The page designed a random cape, which differs from none.
        EXPECT_TRUE(Accepting());
        In([&] {
            EXPECT_TRUE(VnTabardIsValid(Written(Page(m_window, 0))));
            FrameDestroy(m_window);
        });
    }
}

TEST_F(CapeVendor, ARankFiveMemberBuysAChangedCapeAndARefusalShowsBesideTheHelp) {
    // Accepting takes rank 5, a cape that differs from the guild's, and enough gold. The test
    // fails these one at a time, so each disabled button has a single cause.
    const GuildCape current = Design(2, 40);
    InGuildWithCape(current, 4);
    In([] { ItemCliSetGold(500); });
    OpenCapePage(500);
    EXPECT_FALSE(Accepting()); // rank 4
    const GsMsgValue rank = { GS_MSG_PLAYER_RANK, 5 };
    Send(rank);
    EXPECT_FALSE(Accepting()); // the current cape
    // The large arrows move the design from 2 to 3 and back. Back at 2 the cape equals the guild's
    // again, so the page must compare the contents and not merely note that something was clicked.
    ClickPicker(VN_CAPE_CHILD_PATTERN, VN_TABARD_PATTERN_CHILD_RIGHT_LARGE);
    EXPECT_TRUE(Accepting());
    ClickPicker(VN_CAPE_CHILD_PATTERN, VN_TABARD_PATTERN_CHILD_LEFT_LARGE);
    EXPECT_FALSE(Accepting());
    ClickPicker(VN_CAPE_CHILD_PATTERN, VN_TABARD_PATTERN_CHILD_RIGHT_LARGE);
    In([] { ItemCliSetGold(499); });
    // The broadcast tells the open page that the gold has changed, and the test sends one after
    // each change.
    In([] { FrameBroadcast(UI_MSG_GOLD_CHARACTER_CHANGED, nullptr, nullptr); });
    EXPECT_FALSE(Accepting());
    In([] {
        ItemCliSetGold(500);
        FrameBroadcast(UI_MSG_GOLD_CHARACTER_CHANGED, nullptr, nullptr);
    });
    ASSERT_TRUE(Accepting());
    // Refused twice: one message frame, the help text kept.
    GcSrvSetVendorAnswer(m_srv, 7);
    // The second round shows that a refusal leaves the page able to send the same cape again
    // without another edit.
    for (int refusal = 0; refusal < 2; ++refusal) {
        In([&] { Click(Page(m_window, 0), VN_CAPE_CHILD_ACCEPT); });
        EXPECT_FALSE(Accepting());
        ASSERT_TRUE(Pump([&] { return Accepting(); }));
    }
    In([&] {
        EXPECT_TRUE(Child(VN_CAPE_CHILD_MESSAGE));
        EXPECT_EQ(Show(MlTextOf(Child(VN_CAPE_CHILD_HELP)).c_str()), L"1027");
    });
    const std::vector<uint32_t> sent = Words(CHAR_MSG_GUILD_SET_CAPE, 2 + CHAR_CAPE_WORDS);
    ASSERT_EQ(sent.size(), 2u + CHAR_CAPE_WORDS);
    EXPECT_EQ(sent[1], 500u);
    // The guild's cape with only the design changed from 2 to 3. The seven cape words follow the
    // code and the price of 500 in the message, so the comparison starts at the third word.
    GuildCape want = current;
    want.values[3] = 3;
    EXPECT_TRUE(std::equal(std::begin(want.values), std::end(want.values), sent.begin() + 2));
    // Done: the window closes.
    GcSrvSetVendorAnswer(m_srv, 0);
    In([&] { Click(Page(m_window, 0), VN_CAPE_CHILD_ACCEPT); });
    ASSERT_TRUE(Pump([&] {
        bool open = true;
        In([&] { open = Window() != 0; });
        return !open;
    }));
}

} // namespace
