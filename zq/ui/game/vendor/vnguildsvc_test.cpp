// The guild service and faction pages: the offered and owned services, the
// buy button's rule and tooltip, the faction rules and texts, the name
// confirmation, and both requests against the loopback server, done and
// refused.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "base/rtl/str.h"
#include "engine/frame/frtext.h"
#include "engine/text/textshowtest.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/guild/cli/guildwire.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace vendortest;
using texttest::Show;

constexpr unsigned OWN = 3;
constexpr unsigned ME = 9;

std::vector<std::wstring> s_chat;
int32_t ChatSpyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_CHAT_TEXT);
    if (hdr.msgId == UI_MSG_CHAT_TEXT && msg) {
        s_chat.push_back(static_cast<const UiMsgChatText *>(msg)->text);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

UiMsgVendorService Masks (uint32_t kind, uint32_t word4, uint32_t word5) {
    UiMsgVendorService s = Service(kind, true);
    std::memcpy(&s.factor, &word4, sizeof(word4));
    s.count = word5;
    return s;
}

// The vendor with the guild client fed by the loopback server.
class GuildVendor : public VendorOnline {
protected:
    uint32_t m_mark = 0;
    FrameId m_window = 0;

    void SetUp () override {
        VendorOnline::SetUp();
        s_chat.clear();
        In([] {
            MissionCliContext()->playerId = ME;
            FrameCreate(UiGetRootFrame(), 0, 0x4755, ChatSpyProc, nullptr, nullptr);
        });
    }
    void TearDown () override {
        In([] {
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
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(record), &record));
        const GsMsgValue mark = { GS_MSG_TRANSFER_VALUE, ++m_mark };
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(mark), &mark));
        uint32_t seen = 0;
        ASSERT_TRUE(Pump([&] {
            In([&] { seen = GuildCliGetTransferValue(); });
            return seen == m_mark;
        }));
    }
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
    FrameId Child (int32_t id) const { return FrameGetChild(Page(m_window, 0), id); }
    FrameId List () const { return CtlViewGetPage(Child(VN_GUILD_SVC_CHILD_LIST)); }
    void OpenPage (const UiMsgVendorService & s) {
        In([&] { m_window = Open({ s }); });
    }
    std::vector<uint32_t> Words (uint32_t code, unsigned count) {
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        std::vector<uint32_t> found;
        EXPECT_TRUE(Pump([&] {
            for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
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
            for (CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code); item; CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, code, &item, &code))
                listed.push_back(code);
            EXPECT_EQ(listed, c.listed);
            for (int32_t s : c.listed) {
                const FrameId entry = CtlFrameListGetItemFrameId(List(), s);
                const bool owned = std::find(c.owns.begin(), c.owns.end(), s) != c.owns.end();
                EXPECT_EQ(FrameIsShown(FrameGetChild(entry, VN_GUILD_SERVICE_CHILD_OWNED)) != 0, owned) << s;
                EXPECT_EQ(FrameIsShown(FrameGetChild(entry, VN_GUILD_SERVICE_CHILD_PRICE)) != 0, !owned) << s;
                EXPECT_EQ(Show(TextOf(FrameGetChild(entry, VN_GUILD_SERVICE_CHILD_NAME)).c_str()), std::to_wstring(VnGuildServiceNameText((uint32_t)s)));
            }
            EXPECT_FALSE(FrameIsEnabled(Child(VN_GUILD_SVC_CHILD_BUY)));
            FrameDestroy(m_window);
        });
    }
}

TEST_F(GuildVendor, TheBuyButtonsTooltipSaysWhyItIsDisabled) {
    In([] {
        const uint32_t cost = ConstGuildGetServiceCost(1);
        ASSERT_GT(cost, 0u);
        const std::wstring name = std::to_wstring(VnGuildServiceNameText(1));
        const std::wstring missing = Show(ItemCliFormatGold(1, 0));
        EXPECT_EQ(name, L"986");
        EXPECT_EQ(Show(VnGuildServiceBuyTip(1, true, cost, cost).c_str()), L"984(" + name + L")");
        EXPECT_EQ(Show(VnGuildServiceBuyTip(1, false, cost - 1, cost).c_str()), L"983(" + name + L"|" + missing + L")");
        EXPECT_EQ(VnGuildServiceBuyTip(1, false, cost, cost), L"");
        EXPECT_EQ(VnGuildServiceBuyTip(CONST_GUILD_SERVICES, false, 0, cost), L"");
        EXPECT_EQ(VnGuildServiceNameText(12), 79112u);
        EXPECT_EQ(VnGuildServiceNameText(40), VN_TEXT_NONE);
    });
}

TEST_F(GuildVendor, AServiceIsBoughtOnceTheGoldCoversItAndRefusedShowsWhy) {
    const uint32_t cost = ConstGuildGetServiceCost(12);
    In([&] { ItemCliSetGold(cost - 1); });
    OpenPage(Masks(CHAR_TRANSACTION_GUILD_ADD_SERVICE, 0x5002, 0));
    In([&] {
        CtlFrameListSetSelection(List(), 12);
        const FrameId buy = Child(VN_GUILD_SVC_CHILD_BUY);
        EXPECT_FALSE(FrameIsEnabled(buy));
        EXPECT_TRUE(FrameHasTooltip(buy));
        ItemCliSetGold(cost);
        EXPECT_TRUE(FrameIsEnabled(buy));
        EXPECT_FALSE(FrameHasTooltip(buy));
        EXPECT_TRUE(FrameIsShown(Child(VN_GUILD_SVC_CHILD_DETAIL)));
    });
    // Refused first: the message frame, and the button comes back.
    GcSrvSetVendorAnswer(m_srv, 3);
    In([] { Click(Page(Window(), 0), VN_GUILD_SVC_CHILD_BUY); });
    In([&] { EXPECT_FALSE(FrameIsEnabled(Child(VN_GUILD_SVC_CHILD_BUY))); });
    EXPECT_EQ(Words(CHAR_MSG_GUILD_BUY_SERVICE, 4), (std::vector<uint32_t>{ CHAR_MSG_GUILD_BUY_SERVICE, 12, cost, 0 }));
    ASSERT_TRUE(Pump([&] {
        bool shown = false;
        In([&] { shown = Child(VN_GUILD_SVC_CHILD_MESSAGE) != 0; });
        return shown;
    }));
    In([&] { EXPECT_TRUE(FrameIsEnabled(Child(VN_GUILD_SVC_CHILD_BUY))); });
    // Done: owned, announced, and not for sale again.
    GcSrvSetVendorAnswer(m_srv, 0);
    In([] { Click(Page(Window(), 0), VN_GUILD_SVC_CHILD_BUY); });
    ASSERT_TRUE(Pump([&] { return !s_chat.empty(); }));
    In([&] {
        EXPECT_EQ(Show(s_chat[0].c_str()), L"1834(79112)");
        const FrameId entry = CtlFrameListGetItemFrameId(List(), 12);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(entry, VN_GUILD_SERVICE_CHILD_OWNED)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Child(VN_GUILD_SVC_CHILD_DETAIL), VN_GUILD_SERVICE_CHILD_OWNED)));
        EXPECT_FALSE(FrameIsEnabled(Child(VN_GUILD_SVC_CHILD_BUY)));
        EXPECT_TRUE(FrameHasTooltip(Child(VN_GUILD_SVC_CHILD_BUY)));
    });
}

// ---------------------------------------------------------------------------
// Faction.

TEST(GuildFaction, EligibilityAndInfoTextByCase) {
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
        const FrameMsgDecodedText decoded = { VN_FACTION_DECODE_NAME, L"Sir Kay [OW]" };
        IFrameLookup(Page(m_window, 0))->msg.Send(FRAME_MSG_DECODED_TEXT, const_cast<FrameMsgDecodedText *>(&decoded), nullptr);
    });
    In([&] {
        EXPECT_TRUE(FrameIsShown(Child(VN_FACTION_CHILD_TITLE)));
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
    InGuild(1, 10);
    In([] {
        CharCliPlayerAdd(ME, PLAYER, L"Other");
        CharCliSetStat(CHAR_STAT_FACTION_1, 9000);
        CharCliSetStat(CHAR_STAT_FACTION_0_TOTAL, 1);
    });
    OpenPage(Masks(CHAR_TRANSACTION_GUILD_ADJUST_FACTION, 1, 0));
    In([&] {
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
    InGuild(0, 10);
    In([] { CharCliSetStat(CHAR_STAT_FACTION_0, 9000); });
    OpenPage(Masks(CHAR_TRANSACTION_GUILD_ADJUST_FACTION, 7, 0));
    In([&] {
        EXPECT_FALSE(FrameIsShown(Child(VN_FACTION_CHILD_TITLE)));
        EXPECT_FALSE(FrameIsShown(Child(VN_FACTION_CHILD_ADJUST)));
        EXPECT_FALSE(FrameIsShown(Child(VN_FACTION_CHILD_CONFIRM)));
        Click(Page(Window(), 0), VN_FACTION_CHILD_ADJUST);
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    for (unsigned i = 0; i < 20; ++i) {
        Pass(5);
        Sleep(2);
    }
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
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "|" << c.tag << " " << c.gold);
        In([&] {
            ItemCliSetGold(c.gold);
            TypeInto(FrameGetChild(editor(), VN_GUILD_NAMETAG_CHILD_NAME), c.name);
            TypeInto(FrameGetChild(editor(), VN_GUILD_NAMETAG_CHILD_TAG), c.tag);
            EXPECT_EQ(FrameIsEnabled(Child(VN_GUILD_REG_CHILD_REGISTER)) != 0, c.enabled);
        });
    }
    GcSrvSetVendorAnswer(m_srv, 14);
    In([] { Click(Page(Window(), 0), VN_GUILD_REG_CHILD_REGISTER); });
    In([&] { EXPECT_FALSE(FrameIsEnabled(Child(VN_GUILD_REG_CHILD_REGISTER))); });
    const std::vector<uint32_t> sent = Words(CHAR_MSG_GUILD_REGISTER, 2 + (CHAR_GUILD_NAME_CHARS + CHAR_GUILD_TAG_CHARS) / 2);
    ASSERT_EQ(sent.size(), 2u + (CHAR_GUILD_NAME_CHARS + CHAR_GUILD_TAG_CHARS) / 2);
    EXPECT_EQ(sent[1], 100u);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(&sent[2])), L"Order Of Dawn");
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

} // namespace
