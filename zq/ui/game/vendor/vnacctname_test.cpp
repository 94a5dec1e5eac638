// The account name page: the names offered (the account's characters from
// the loopback authentication server and the player's account name), the
// mark and the set button against the current display name, the order,
// the confirmation, and the request against the loopback game server, done
// and refused.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/services/profile.h"
#include "engine/frame/frlocal.h"
#include "engine/text/textshowtest.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/comm/comm.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gclogin.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace {

using namespace vendortest;
using texttest::Show;

constexpr unsigned ME = 9;

const char s_accounts[] =
    "account names@example.test pw\n"
    "character Cid|1|20|1|0|0\n"
    "character Bea|2|20|1|0|0\n"
    "character Abe|3|20|1|0|0\n"
    "character Al|3|20|1|0|0\n"
    "character Alan|3|20|1|0|0\n"
    "character Cy Ro|1|20|1|0|0\n";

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

class AcctName : public VendorOnline {
protected:
    GcSrv * m_auth = nullptr;
    FrameId m_window = 0;

    // The account logs in first (its characters), then the game server
    // connects.
    void SetUp () override {
        Vendor::SetUp();
        s_chat.clear();
        In([] { GcStartup(); });
        m_auth = GcSrvStartAuth(0, s_accounts);
        ASSERT_TRUE(m_auth);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_auth)));
        In([&] { GcAuthConnect(addr); });
        ASSERT_TRUE(Pump([&] {
            bool ready = false;
            In([&] { ready = GcAuthIsReady(); });
            return ready;
        }));
        In([] { GcLogin(L"names@example.test", L"pw", nullptr, L""); });
        ASSERT_TRUE(Pump([&] {
            CharacterInfo info;
            bool all = false;
            In([&] { all = GcGetCharacter(5, &info); });
            return all;
        }));
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr game;
        ASSERT_TRUE(ExeAddrParse(&game, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcConnectGameServer(1, 77, &game, 0, 0, 0); });
        ASSERT_TRUE(Pump([this] { return GcSrvRequests(m_srv) > 0 && GcGetGameConn() != nullptr; }));
        In([] {
            MissionCliContext()->playerId = ME;
            FrameCreate(UiGetRootFrame(), 0, 0x4756, ChatSpyProc, nullptr, nullptr);
        });
    }
    void TearDown () override {
        In([] {
            if (const FrameId spy = FrameGetChild(UiGetRootFrame(), 0x4756))
                FrameDestroy(spy);
            CharCliReset();
            CharCliSetAccountNameData(L"");
            MissionCliContext()->playerId = 0;
        });
        VendorOnline::TearDown();
        if (m_auth)
            GcSrvStop(m_auth);
    }
    FrameId Child (int32_t id) const { return FrameGetChild(Page(Window(), 0), id); }
    FrameId List () const { return CtlViewGetPage(Child(VN_ACCT_NAME_CHILD_LIST)); }
    static std::wstring NameOf (FrameId entry) {
        wchar_t name[VN_ACCT_NAME_CHARS] = {};
        FrameSendMessage(entry, VN_ACCT_NAME_ENTRY_MSG_GET_NAME, nullptr, name);
        return name;
    }
    // The names listed in order, a '*' after a marked one.
    std::wstring Listed () const {
        std::wstring out;
        FrameId item = 0;
        int32_t code = 0;
        for (CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code); item; CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, code, &item, &code)) {
            out += (out.empty() ? L"" : L" ") + NameOf(item);
            if (FrameGetChild(item, VN_ACCT_NAME_ENTRY_CHILD_MARK))
                out += L"*";
        }
        return out;
    }
    void OpenWith (const wchar_t current[], const wchar_t own[]) {
        In([&] {
            CharCliSetAccountNameData(current);
            CharCliReset();
            if (own)
                CharCliPlayerAdd(ME, PLAYER, own);
            if (const FrameId w = Window())
                FrameDestroy(w);
            m_window = Open({ Service(CHAR_TRANSACTION_ACCT_NAME_SET, true) });
        });
    }
    int32_t CodeOf (const wchar_t name[]) const {
        FrameId item = 0;
        int32_t code = 0;
        for (CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code); item; CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, code, &item, &code))
            if (NameOf(item) == name)
                return code;
        ADD_FAILURE() << "no entry";
        return -1;
    }
};

TEST_F(AcctName, TheNamesOfferedTheirMarkAndTheSetButton) {
    struct Case {
        const wchar_t * current;
        const wchar_t * own;
        const wchar_t * listed;
        // The set button with each name selected: enabled ones.
        std::vector<const wchar_t *> settable;
    };
    const Case cases[] = {
        // The display name is a character's: marked, and not set again.
        { L"Bea", L"Abe", L"Abe Al Alan Bea* Cid Cy Ro", { L"Abe", L"Al", L"Alan", L"Cid" } },
        // No display name: every name can be set.
        { L"", L"Abe", L"Abe Al Alan Bea Cid Cy Ro", { L"Abe", L"Al", L"Alan", L"Bea", L"Cid" } },
        // The own account name, not a character's, listed once more.
        { L"Zed", L"Zed", L"Abe Al Alan Bea Cid Cy Ro Zed*", { L"Abe", L"Al", L"Alan", L"Bea", L"Cid" } },
        // An own name of two words is its character's, not offered again
        // run together.
        { L"", L"Cy Ro", L"Abe Al Alan Bea Cid Cy Ro", { L"Abe", L"Al", L"Alan", L"Bea", L"Cid" } },
        // An account name the client does not know gives no own entry.
        { L"Cid", nullptr, L"Abe Al Alan Bea Cid* Cy Ro", { L"Abe", L"Al", L"Alan", L"Bea" } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << (c.own ? c.own : L"(none)") << " " << c.current);
        OpenWith(c.current, c.own);
        In([&] {
            EXPECT_EQ(Listed(), c.listed);
            // The first name starts selected.
            int32_t selected = -1;
            EXPECT_TRUE(CtlFrameListGetSelection(List(), &selected));
            EXPECT_EQ(selected, CodeOf(L"Abe"));
            for (const wchar_t * name : { L"Abe", L"Al", L"Alan", L"Bea", L"Cid" }) {
                CtlFrameListSetSelection(List(), CodeOf(name));
                const bool settable = std::find_if(c.settable.begin(), c.settable.end(), [&] (const wchar_t * s) { return std::wcscmp(s, name) == 0; }) != c.settable.end();
                EXPECT_EQ(FrameIsEnabled(Child(VN_ACCT_NAME_CHILD_SET)) != 0, settable) << name;
            }
        });
    }
}

std::vector<UiMsgVendorService> s_offered;
int32_t ServiceSpyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_VENDOR_SERVICE);
    if (hdr.msgId == UI_MSG_VENDOR_SERVICE && msg) {
        s_offered.push_back(*static_cast<const UiMsgVendorService *>(msg));
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The loopback server's offer of the display name (its "acctname" order)
// comes as the account name service of its agent, the first of an
// interaction, and the window opened with it is the account name page.
TEST_F(AcctName, TheLoopbackServersOfferOpensTheAccountNamePage) {
    s_offered.clear();
    In([] { FrameCreate(UiGetRootFrame(), 0, 0x4757, ServiceSpyProc, nullptr, nullptr); });
    ASSERT_TRUE(GcSrvOfferAccountName(m_srv, 31));
    ASSERT_TRUE(Pump([] { return !s_offered.empty(); }));
    In([&] {
        FrameDestroy(FrameGetChild(UiGetRootFrame(), 0x4757));
        ASSERT_EQ(s_offered.size(), 1u);
        const UiMsgVendorService offer = s_offered[0];
        EXPECT_EQ(offer.kind, CHAR_TRANSACTION_ACCT_NAME_SET);
        EXPECT_EQ(offer.vendorAgent, 31u);
        EXPECT_EQ(offer.newInteraction, 1u);
        CharCliSetAccountNameData(L"Bea");
        CharCliPlayerAdd(ME, PLAYER, L"Abe");
        m_window = Open({ offer });
        EXPECT_EQ(Listed(), L"Abe Al Alan Bea* Cid Cy Ro");
        EXPECT_TRUE(FrameIsEnabled(Child(VN_ACCT_NAME_CHILD_SET)));
    });
}

TEST_F(AcctName, NamesCompareOverTheShorterLength) {
    OpenWith(L"", L"Abe");
    In([&] {
        const FrameId al = CtlFrameListGetItemFrameId(List(), CodeOf(L"Al"));
        const FrameId alan = CtlFrameListGetItemFrameId(List(), CodeOf(L"Alan"));
        const FrameId bea = CtlFrameListGetItemFrameId(List(), CodeOf(L"Bea"));
        EXPECT_FALSE(VnAcctNameCompare(al, alan));
        EXPECT_FALSE(VnAcctNameCompare(alan, al));
        EXPECT_TRUE(VnAcctNameCompare(bea, al));
        EXPECT_FALSE(VnAcctNameCompare(al, bea));
    });
}

TEST_F(AcctName, TheNameIsSetAfterItIsTypedAgainAndARefusalShowsWhy) {
    OpenWith(L"Bea", L"Abe");
    const auto typeAndConfirm = [this] (const wchar_t typed[]) {
        In([&] {
            const FrameId dialog = Child(VN_ACCT_NAME_CHILD_CONFIRM);
            ASSERT_TRUE(dialog);
            const FrameId edit = FrameGetChild(dialog, VN_ACCT_NAME_CONFIRM_CHILD_EDIT);
            CtlEditSetText(edit, typed);
            FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
            Click(dialog, VN_ACCT_NAME_CONFIRM_CHILD_OK);
        });
    };
    In([&] {
        CtlFrameListSetSelection(List(), CodeOf(L"Cid"));
        Click(Page(Window(), 0), VN_ACCT_NAME_CHILD_SET);
        const FrameId dialog = Child(VN_ACCT_NAME_CHILD_CONFIRM);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(Show(MlTextOf(FrameGetChild(dialog, VN_ACCT_NAME_CONFIRM_CHILD_PROMPT)).c_str()), L"58768(Cid)");
        EXPECT_FALSE(FrameIsEnabled(Child(VN_ACCT_NAME_CHILD_SET)));
        // Cancelled: back to the list.
        Click(dialog, VN_ACCT_NAME_CONFIRM_CHILD_CANCEL);
        EXPECT_FALSE(FrameIsShown(Child(VN_ACCT_NAME_CHILD_CONFIRM)));
        EXPECT_TRUE(FrameIsEnabled(Child(VN_ACCT_NAME_CHILD_SET)));
        Click(Page(Window(), 0), VN_ACCT_NAME_CHILD_SET);
    });
    // A mistyped name cannot confirm.
    typeAndConfirm(L"Ci");
    In([&] { EXPECT_TRUE(FrameIsShown(Child(VN_ACCT_NAME_CHILD_CONFIRM))); });
    GcSrvSetVendorAnswer(m_srv, 2);
    typeAndConfirm(L"Cid");
    In([&] {
        EXPECT_FALSE(FrameIsShown(Child(VN_ACCT_NAME_CHILD_CONFIRM)));
        EXPECT_FALSE(FrameIsEnabled(Child(VN_ACCT_NAME_CHILD_SET)));
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    ASSERT_TRUE(Pump([&] {
        bool shown = false;
        In([&] { shown = Child(VN_ACCT_NAME_CHILD_MESSAGE) != 0; });
        return shown;
    }));
    In([&] { EXPECT_TRUE(FrameIsEnabled(Child(VN_ACCT_NAME_CHILD_SET))); });
    bool sent = false;
    for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
        uint32_t r[2 + 122 / 2] = {};
        if (GcSrvGetMessage(m_srv, i, r, sizeof(r)) >= 12 && r[0] == CHAR_MSG_ACCOUNT_NAME_SET) {
            EXPECT_EQ(r[1], 0u);
            EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(r + 2)), L"Cid");
            sent = true;
        }
    }
    EXPECT_TRUE(sent);
    // Done: announced, and the window closes.
    GcSrvSetVendorAnswer(m_srv, 0);
    In([&] { Click(Page(Window(), 0), VN_ACCT_NAME_CHILD_SET); });
    typeAndConfirm(L"Cid");
    In([] {
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    ASSERT_TRUE(Pump([&] { return !s_chat.empty(); }));
    In([&] { EXPECT_EQ(Show(s_chat[0].c_str()), L"58769(Cid)"); });
}

// The confirmation's edit box reports a change as it loses the focus,
// also while the dialog is torn down and its buttons are gone; a change
// that finds no OK button is refused with a log line, and the window
// closes with the dialog open.
TEST_F(AcctName, AChangeWithoutTheOkButtonIsRefusedAndTheWindowClosesWithTheDialogOpen) {
    OpenWith(L"Bea", L"Abe");
    In([&] {
        CtlFrameListSetSelection(List(), CodeOf(L"Cid"));
        Click(Page(Window(), 0), VN_ACCT_NAME_CHILD_SET);
        const FrameId dialog = Child(VN_ACCT_NAME_CHILD_CONFIRM);
        ASSERT_TRUE(dialog);
        const FrameId edit = FrameGetChild(dialog, VN_ACCT_NAME_CONFIRM_CHILD_EDIT);
        EXPECT_EQ(FrameGetFocus(), edit);
        FrameDestroy(FrameGetChild(dialog, VN_ACCT_NAME_CONFIRM_CHILD_OK));
        CLogCapture log;
        CtlEditSetText(edit, L"Cid");
        FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        EXPECT_TRUE(log.Contains("has no OK button"));
        EXPECT_TRUE(FrameIsValid(dialog));
        // The window goes with the dialog open and its edit box focused.
        FrameDestroy(Window());
        EXPECT_FALSE(Window());
    });
}

// The data set's forms of the page: a name's cell keeps its name 4 units
// from its sides and its highlight 2 units from its top and bottom, the
// mark at the right end 2 units clear of the name; the confirmation's
// content lies within 300 units, its buttons 120 wide.
const char s_pageForms[] =
#include "tools/dataset/dsformsvendorpages.inc"
    ;
bool ReadPageForms (const wchar_t path[], TArray<uint8_t> * data) {
    if (wcscmp(path, L"vendorforms.ini"))
        return false;
    std::wstring text = L"\xFEFF";
    for (const char * c = s_pageForms; *c; ++c)
        text += (wchar_t)(unsigned char)*c;
    data->ArrayAssign(reinterpret_cast<const uint8_t *>(text.c_str()), (unsigned)(text.size() * sizeof(wchar_t)));
    return true;
}
MathRect RectOf (FrameId frame) {
    MathVec2 pos = {}, size = {};
    FrameGetRects(frame, &pos, &size, nullptr, nullptr);
    return { pos.x, pos.y, pos.x + size.x, pos.y + size.y };
}

TEST_F(AcctName, TheDataSetsFormsLayTheEntryAndTheConfirmationOut) {
    In([] {
        ProfileSetFileProcs(ReadPageForms, nullptr);
        EXPECT_TRUE(FrameLoadForms(L"vendorforms.ini"));
        ProfileSetFileProcs(nullptr, nullptr);
    });
    OpenWith(L"Bea", L"Abe");
    In([&] {
        IFrameLayoutPass();
        const FrameId entry = CtlFrameListGetItemFrameId(List(), CodeOf(L"Bea"));
        ASSERT_TRUE(entry);
        MathVec2 measured = {};
        FrameMeasure(&measured, entry, { 300, 0 });
        EXPECT_EQ(measured.y, 32);
        const MathRect cell = RectOf(entry);
        const float width = cell.x1 - cell.x0;
        ASSERT_GT(width, 100);
        EXPECT_EQ(cell.y1 - cell.y0, 32);
        ASSERT_TRUE(FrameGetChild(entry, VN_ACCT_NAME_ENTRY_CHILD_MARK)) << "Bea is the display name";
        const MathRect name = RectOf(FrameGetChild(entry, VN_ACCT_NAME_ENTRY_CHILD_NAME));
        const MathRect mark = RectOf(FrameGetChild(entry, VN_ACCT_NAME_ENTRY_CHILD_MARK));
        const MathRect highlight = RectOf(FrameGetChild(entry, VN_ACCT_NAME_ENTRY_CHILD_SELECTION));
        EXPECT_EQ(name.x0, 4);
        EXPECT_EQ(mark.x1, width - 4);
        EXPECT_EQ(mark.x0, name.x1 + 2);
        EXPECT_EQ(highlight.y0, 2);
        EXPECT_EQ(highlight.y1, 32 - 2);
        // The confirmation of another name.
        CtlFrameListSetSelection(List(), CodeOf(L"Cid"));
        FrameNotifyParent(Child(VN_ACCT_NAME_CHILD_SET), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        const FrameId confirm = Child(VN_ACCT_NAME_CHILD_CONFIRM);
        ASSERT_TRUE(confirm);
        IFrameLayoutPass();
        MathRect client = {};
        FrameGetMargins(confirm, &client);
        const MathRect dialog = RectOf(confirm);
        const float inner = dialog.x1 - dialog.x0 - client.x0 - client.x1;
        EXPECT_EQ(inner, 300) << "the content within 300 units";
        for (int32_t button : { VN_ACCT_NAME_CONFIRM_CHILD_OK, VN_ACCT_NAME_CONFIRM_CHILD_CANCEL }) {
            const MathRect r = RectOf(FrameGetChild(confirm, button));
            EXPECT_EQ(r.x1 - r.x0, 120) << button;
        }
        for (int32_t child : { VN_ACCT_NAME_CONFIRM_CHILD_PROMPT, VN_ACCT_NAME_CONFIRM_CHILD_EDIT, VN_ACCT_NAME_CONFIRM_CHILD_OK, VN_ACCT_NAME_CONFIRM_CHILD_CANCEL }) {
            const MathRect r = RectOf(FrameGetChild(confirm, child));
            EXPECT_GE(r.x0, 0) << child;
            EXPECT_LE(r.x1, 300) << child;
            EXPECT_GT(r.y1 - r.y0, 0) << child;
        }
    });
    // The other tests run without the data set's forms.
    In([this] {
        if (const FrameId w = Window())
            FrameDestroy(w);
        IFrameFormsResetForTest();
    });
}

} // namespace
