// The store screen over the loopback authentication server: its states,
// named frames, transactions, replies and dialogs, driven by the
// notifications its pages and buttons raise; and no card number left
// behind in the log or in memory.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/uidialog.h"
#include "zq/ui/uitest.h"

#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/osinput.h"
#include "base/os/win32/ostestsecret.h"
#include "base/os/win32/ostime.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/ui/dialog/uidlg.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

const char s_accounts[] = "account linked@example.test swordfish\n"
                          "account retried@example.test pw subtotal=34x2\n"
                          "account refused@example.test pw subtotal=7\n"
                          "account unlinked@example.test pw store=176\n"
                          "account closed@example.test pw store=11\n";

// The card typed in the purchases. No four digits in a row of it, of the
// security and phone codes or of the phone number below (past its leading
// 0) read as a number under 5000 or stand in a number the sources spell
// out: the memory search would find such a piece in numbered names, log
// lines and tables (Wine's relay entries, the text ids).
constexpr wchar_t CARD[] = L"7878687969998955";
constexpr char CARD_ASCII[] = "7878687969998955";
constexpr wchar_t CARD_DECLINED[] = L"4000000000000002";
constexpr wchar_t CARD_FAILED[] = L"4000000000009999";
// The billing address the orders give.
constexpr wchar_t ADDRESS[] = L"1 Quay Street";
constexpr char ADDRESS_ASCII[] = "1 Quay Street";

std::vector<uint32_t> & Heard () {
    static std::vector<uint32_t> s_heard;
    return s_heard;
}
std::vector<uint32_t> & Replies () {
    static std::vector<uint32_t> s_replies;
    return s_replies;
}
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY)
        Heard().push_back(static_cast<const FrameNotify *>(msg)->notifyId);
    if (hdr.msgId == FRAME_MSG_APP_MESSAGE)
        Replies().push_back(static_cast<const FrameMsgAppMessage *>(msg)->code);
    return FrameDefProc(hdr, msg, result);
}

void Enter (FrameId page, int32_t child, const wchar_t text[]) {
    const FrameId field = FrameGetChild(page, child);
    CtlEditSetText(FrameGetChild(field, 0), text);
    FrameNotifyParent(field, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
}
void Pick (FrameId page, int32_t child, uint32_t data) {
    const FrameId list = FrameGetChild(page, child);
    for (unsigned i = 0; i < CtlDropListGetCount(list); ++i) {
        if (CtlDropListGetItemData(list, i) == data) {
            FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void *>((uintptr_t)i), nullptr);
            FrameNotifyParent(list, CTL_DROPLIST_NOTIFY_CHANGED, i, nullptr);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << data;
}

// A country's list data: its table index + 1.
uint32_t CountryData (const wchar_t code[]) {
    for (unsigned i = 0; i < CONST_COUNTRIES; ++i) {
        if (std::wstring(ConstCountryGetCode(i)) == code)
            return i + 1;
    }
    ADD_FAILURE() << "no country";
    return 0;
}

// The navigation bar's cart tab glows.
bool NavGlows (FrameId nav) {
    StoreTabState tab = {};
    if (const FrameId cart = FrameGetChild(nav, STORE_NAV_CHILD_CART))
        FrameSendMessage(cart, STORE_TAB_MSG_GET_STATE, nullptr, &tab);
    return tab.glow;
}

class StoreScreen : public uitest::Interface {
protected:
    GcSrv * m_srv = nullptr;
    FrameId m_parent = 0;
    FrameId m_store = 0;
    int m_year = 0; // this year on the context's clock

    void SetUp () override {
        uitest::Interface::SetUp();
        Heard().clear();
        Replies().clear();
        In([&] {
            GcStartup();
            m_parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, ParentProc, nullptr, nullptr);
            FrameSubscribe(m_parent, FRAME_MSG_APP_MESSAGE);
        });
        m_srv = GcSrvStartAuth(0, s_accounts);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcAuthConnect(addr); });
        ASSERT_TRUE(Pump([] { return GcAuthIsReady(); }));
        // The Game frame's loading screen gives way to its login screen at
        // its next tick once the server is ready, and the login screen's
        // dialog takes the focus: that happens here, not at whatever pass
        // the clock reaches it while a test types into a box.
        ASSERT_TRUE(Pump([] {
            const FrameId pregame = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_PREGAME);
            return pregame && FrameGetFocus() && FrameIsAncestor(pregame, FrameGetFocus());
        }));
    }
    void TearDown () override {
        In([&] {
            if (m_parent && FrameIsValid(m_parent))
                FrameDestroy(m_parent);
            if (const FrameId store = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_STORE))
                FrameDestroy(store);
        });
        // The store's close is answered before the channel goes: the
        // loopback server in this process shares its tables.
        if (m_srv) {
            EXPECT_TRUE(Pump([] { return GcStorePending() == 0; }));
        }
        In([] { GcShutdown(); });
        if (m_srv)
            GcSrvStop(m_srv);
        uitest::Interface::TearDown();
    }
    // Passes until done holds on the context, its clock following the
    // real one.
    template <class T>
    bool Pump (T done) {
        const auto holds = [&] {
            bool yes = false;
            In([&] { yes = done(); });
            return yes;
        };
        return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, holds);
    }
    void LogIn (const wchar_t account[], const wchar_t password[] = L"pw") {
        In([&] { GcLogin(account, password, nullptr, L""); });
        ASSERT_TRUE(Pump([] { return std::find(Replies().begin(), Replies().end(), GC_REPLY_LOGIN) != Replies().end(); }));
    }
    // Opens the store and waits for its first item list (or the dialog).
    void Open (const wchar_t account[], const wchar_t password[] = L"pw", uint32_t flags = 0, uint32_t promo = 0, int32_t until = -1) {
        LogIn(account, password);
        In([&] {
            StoreCreateParam param = { 0, flags, promo };
            m_store = FrameCreate(m_parent, FRAME_STYLE_VIEW | FRAME_STYLE_FILL_PARENT, 4, StoreProc, &param, L"Store");
        });
        // Nothing applied, the wait box up, until the item list.
        In([&] {
            EXPECT_TRUE(Child(STORE_CHILD_OPEN_WAIT));
            EXPECT_FALSE(Child(STORE_CHILD_NAV_BAR));
        });
        if (until < 0)
            ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_START_PAGE && Child(STORE_CHILD_NAV_BAR) != 0; }));
        else
            ASSERT_TRUE(Pump([&] { return Child(until) != 0; }));
    }
    FrameId Child (int32_t child) const { return FrameGetChild(m_store, child); }
    // The existing account's login as typed into its page.
    void SetLogin (const wchar_t login[], const wchar_t password[]) const {
        const FrameId link = Child(STORE_CHILD_LINK_EXISTING);
        CtlEditSetText(FrameGetChild(FrameGetChild(link, 3), 0), login);
        CtlEditSetText(FrameGetChild(FrameGetChild(link, 4), 0), password);
    }
    StoreScreenInfo Info () const {
        StoreScreenInfo info = {};
        EXPECT_TRUE(StoreGetScreenInfo(m_store, &info));
        return info;
    }
    StoreShop & Shop () const {
        StoreShop * shop = nullptr;
        FrameSendMessage(m_store, STORE_MSG_GET_SHOP, nullptr, &shop);
        return *shop;
    }
    void Notify (int32_t child, uint32_t code, uint32_t value = 0, void * param = nullptr) {
        In([&] {
            const FrameId frame = Child(child);
            ASSERT_TRUE(frame) << child;
            FrameNotifyParent(frame, code, value, param);
        });
    }
    // Posts a reply as the network client posts one, and lets it arrive.
    void Reply (uint32_t code, const void * data, uint32_t bytes) {
        In([&] { ASSERT_TRUE(EventPost(EventContextGetActive(), 0, code, data, bytes)); });
        Pass(5);
        Pass(5);
    }
    // A dialog's answer: it tells the store and goes.
    void Answer (int32_t child, uint32_t code) {
        In([&] {
            const FrameId frame = Child(child);
            ASSERT_TRUE(frame) << child;
            FrameNotifyParent(frame, code, 0, nullptr);
            if (FrameIsValid(frame))
                FrameDestroy(frame);
        });
    }
    bool Shown (int32_t child) const {
        const FrameId f = Child(child);
        return f && FrameIsEnabled(f);
    }
    // Pages that exist and are enabled.
    std::vector<int32_t> Pages () const {
        std::vector<int32_t> pages;
        for (int32_t c = 0; c < STORE_NAMED_FRAMES; ++c) {
            if (Shown(c))
                pages.push_back(c);
        }
        return pages;
    }
    // The player puts the caret at the end of a box and types: each
    // character posted with its key held, and taken by the box before the
    // next (the input reaches the frames on the input's own thread, which
    // a loaded machine may hold back).
    void TypeInto (FrameId box, const wchar_t keys[]) {
        unsigned chars = 0;
        In([&] {
            FrameSetFocus(box);
            chars = CtlEditGetTextLength(box);
            CtlEditSetSelection(box, chars, chars);
        });
        for (const wchar_t * k = keys; *k; ++k) {
            const WPARAM key = (WPARAM)(VkKeyScanW(*k) & 0xff);
            const LPARAM scan = (LPARAM)(MapVirtualKeyW((UINT)key, MAPVK_VK_TO_VSC) << 16);
            OsInputPostMessage(nullptr, WM_KEYDOWN, key, scan | 1);
            OsInputPostMessage(nullptr, WM_CHAR, *k, scan | 1);
            Pass(5);
            const bool taken = Pump([&] { return CtlEditGetTextLength(box) > chars; });
            In([&] {
                std::string chain;
                for (FrameId f = FrameGetFocus(); f && f != m_store; f = FrameGetParent(f))
                    chain += " " + std::to_string(FrameGetChildId(f));
                EXPECT_TRUE(taken) << "typed character " << (k - keys) << " not taken; the box focused " << (FrameGetFocus() == box) << ", enabled " << FrameIsEnabled(box) << ", state " << Info().state << ", focus on child ids" << chain;
            });
            In([&] { chars = CtlEditGetTextLength(box); });
            OsInputPostMessage(nullptr, WM_KEYUP, key, (LPARAM)(0xc0000001u | (uint32_t)scan));
            Pass(5);
        }
    }
    FrameId Checkout () const { return Child(STORE_CHILD_CHECKOUT); }
    FrameId Card () const { return FrameGetChild(Checkout(), STORE_CHECKOUT_CHILD_CARD); }
    FrameId Address () const { return FrameGetChild(Checkout(), STORE_CHECKOUT_CHILD_ADDRESS); }
    static FrameId BoxOf (FrameId panel, int32_t child) { return FrameGetChild(FrameGetChild(panel, child), 0); }
    uint32_t CheckoutFlags () const {
        uint32_t flags = 0;
        FrameSendMessage(Checkout(), STORE_CHECKOUT_MSG_GET_FLAGS, nullptr, &flags);
        return flags;
    }
    StoreCheckoutOptions Options () const {
        StoreCheckoutOptions options = {};
        FrameSendMessage(Card(), STORE_CHECKOUT_MSG_GET_OPTIONS, &options, nullptr);
        return options;
    }
    // A linked account's cart of product 1 at the checkout, its subtotal
    // and payment options there.
    void ToCheckout (const wchar_t account[] = L"linked@example.test", const wchar_t password[] = L"swordfish") {
        Open(account, password);
        In([&] { StoreShopAddItem(&Shop(), 1); });
        Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CHECKOUT);
        ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_CHECKOUT && Checkout() && (CheckoutFlags() & 4); }));
    }
    // The card typed as the player types it, the expiry two years on.
    void TypeCard (const wchar_t number[], const wchar_t code[]) {
        if (!StoreFieldLength(Card(), 0))
            TypeInto(BoxOf(Card(), 0), L"Ilse Vantrell");
        TypeInto(BoxOf(Card(), 1), number);
        TypeInto(BoxOf(Card(), 2), code);
    }
    static unsigned StoreFieldLength (FrameId panel, int32_t child) { return CtlEditGetTextLength(BoxOf(panel, child)); }
    static int ThisYear () {
        OsDate today = {};
        OsTimeFileTimeToDate(TimeGetFileTime(), &today);
        return today.year;
    }
    // The subtotal requests the server has had, the last one's record.
    unsigned SubtotalsSent (GcStoreMsgSubtotal * last = nullptr) const {
        unsigned n = 0;
        for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
            GcStoreMsgSubtotal msg = {};
            GcSrvGetMessage(m_srv, i, &msg, sizeof(msg));
            if (msg.code == GC_STORE_MSG_SUBTOTAL) {
                ++n;
                if (last)
                    *last = msg;
            }
        }
        return n;
    }
    // The card panel's option of a kind chosen, as the player picks it.
    void ChooseKind (uint32_t kind) {
        const StoreCheckoutOptions options = Options();
        for (unsigned i = 0; i < options.count; ++i) {
            if (options.kinds[i] == kind) {
                Pick(Card(), 18, i);
                return;
            }
        }
        ADD_FAILURE() << "no option of kind " << kind;
    }
    bool CardShown (int32_t child) const { return FrameIsShown(FrameGetChild(Card(), child)); }
    FrameId Phone () const { return Child(STORE_CHILD_PHONE_PAYMENT); }
    StorePhoneInfo PhoneInfo () const {
        StorePhoneInfo info = { 99, 99 };
        FrameSendMessage(Phone(), STORE_PHONE_MSG_GET_INFO, nullptr, &info);
        return info;
    }
    FrameId CodePanel (uint32_t method) const { return FrameGetChild(Phone(), 2 + (int32_t)method); }
    FrameId CodeBox (uint32_t method = 1) const { return FrameGetChild(CodePanel(method), 6); }
    FrameId SendButton (uint32_t method = 1) const { return FrameGetChild(CodePanel(method), 0); }
    // Buys a product by phone and waits for its code panel.
    void ToPhone (uint32_t product) {
        In([&] { FrameBroadcast(STORE_MSG_BUY_DIRECT, reinterpret_cast<void *>((uintptr_t)product), nullptr); });
        ASSERT_TRUE(Pump([&] { return Phone() && !FrameGetChild(Phone(), 4) && FrameIsShown(CodePanel(1)); }));
    }
    bool Closed () const { return std::find(Heard().begin(), Heard().end(), STORE_NOTIFY_CLOSED) != Heard().end(); }
};

std::vector<int32_t> PagesOfMask (uint32_t state, bool hasNext) {
    // The named-frame rows' masks and whether they need a next state.
    static const struct {
        uint32_t mask;
        bool needsNext;
    } rows[STORE_NAMED_FRAMES] = { { 0x30, false }, { 0x18, true }, { 0x4d, false }, { 0x600, false }, { 0x680, false }, { 0x1, false },
        { 0x1, true }, { 0x2, false }, { 0x4, false }, { 0x8, false }, { 0x4, true }, { 0x30, false },
        { 0x20, true }, { 0x1, false }, { 0x40, false }, { 0x80, false }, { 0x780, false }, { 0x100, false },
        { 0x600, false }, { 0x780, false }, { 0x641, false } };
    std::vector<int32_t> pages;
    for (int32_t c = 0; c < STORE_NAMED_FRAMES; ++c) {
        const uint32_t mask = c == STORE_CHILD_LOGO ? 0xfffffeff : rows[c].mask;
        if ((mask & (1u << state)) && (!rows[c].needsNext || hasNext))
            pages.push_back(c);
    }
    return pages;
}

TEST_F(StoreScreen, UnlinkedAccountOpensTheFrontPageWithoutAnAccount) {
    Open(L"unlinked@example.test");
    In([&] {
        const StoreScreenInfo info = Info();
        EXPECT_EQ(info.accountStatus, 0u);
        EXPECT_TRUE(FrameIsEnabled(m_store));
        EXPECT_FALSE(Child(STORE_CHILD_OPEN_WAIT));
        EXPECT_EQ(Pages(), PagesOfMask(STORE_STATE_START_PAGE, false));
        EXPECT_EQ(Shop().currency, 0u);
        // The unlinked list: six items priced.
        float prices[NET_SHOP_CURS];
        StoreGetPrices(0, prices);
        EXPECT_GT(prices[0], 0.0f);
    });
}

// A card order typed into the checkout page on the loopback server:
// declined, failed, then accepted. Number and security code leave their
// boxes with each try, so a retry asks for them again.
TEST_F(StoreScreen, CardPurchaseAcceptedDeclinedFailed) {
    Open(L"linked@example.test", L"swordfish");
    In([&] { EXPECT_EQ(Info().accountStatus, 2u); });
    In([&] { StoreShopAddItem(&Shop(), 1); });
    In([&] {
        // A payable cart: the nav bar glows and the front page leads on to
        // the checkout.
        EXPECT_TRUE(NavGlows(Child(STORE_CHILD_NAV_BAR)));
        EXPECT_EQ(Info().next, (int)STORE_STATE_CHECKOUT);
    });
    Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CHECKOUT);
    In([&] {
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_CHECKOUT);
        EXPECT_EQ(Info().back, (int)STORE_STATE_START_PAGE);
        EXPECT_FALSE(Shown(STORE_CHILD_CHECKOUT_NEXT));
    });
    // The subtotal asked at once; its options listed but kind 3, the
    // first chosen.
    ASSERT_TRUE(Pump([&] { return (CheckoutFlags() & 4) != 0; }));
    In([&] {
        EXPECT_EQ(CheckoutFlags(), 4u | 8u);
        const StoreCheckoutOptions options = Options();
        EXPECT_EQ(std::vector<uint32_t>(options.kinds, options.kinds + options.count), (std::vector<uint32_t>{ 1, 4, 8, 9, 12, 13 }));
        EXPECT_EQ(options.chosenKind, 1u);
        Enter(Address(), 0, ADDRESS);
        Enter(Address(), 1, L"Flat 2");
        Enter(Address(), 2, L"Lyon");
        Pick(Address(), 9, CountryData(L"FR"));
        Enter(Address(), 5, L"69001");
        EXPECT_EQ(CheckoutFlags(), 1u | 4u | 8u);
        m_year = ThisYear();
        Pick(Card(), 12, (uint32_t)m_year + 2);
        Pick(Card(), 11, 5);
    });
    const struct {
        const wchar_t * card;
        bool accepted;
    } cases[] = { { CARD_DECLINED, false }, { CARD_FAILED, false }, { CARD, true } };
    for (const auto & c : cases) {
        // The trace names the try, not the card: the search for card
        // numbers left in memory runs in this program.
        SCOPED_TRACE(c.accepted ? "accepted" : c.card == CARD_FAILED ? "failed"
                                                                     : "declined");
        TypeCard(c.card, L"123");
        In([&] {
            EXPECT_EQ(CheckoutFlags(), 15u);
            EXPECT_EQ(Info().next, (int)STORE_STATES);
            EXPECT_EQ(Pages(), PagesOfMask(STORE_STATE_CHECKOUT, true));
        });
        Notify(STORE_CHILD_CHECKOUT_NEXT, 6);
        In([&] {
            EXPECT_FALSE(FrameIsEnabled(m_store));
            EXPECT_TRUE(Child(STORE_CHILD_PURCHASE_WAIT));
            // Sent: the number and code boxes are empty, the card no longer
            // complete.
            EXPECT_EQ(StoreFieldLength(Card(), 1), 0u);
            EXPECT_EQ(StoreFieldLength(Card(), 2), 0u);
            EXPECT_EQ(StoreFieldLength(Card(), 0), 13u);
            EXPECT_EQ(CheckoutFlags() & 2, 0u);
        });
        ASSERT_TRUE(Pump([&] { return !Child(STORE_CHILD_PURCHASE_WAIT); }));
        // The server kept the order's products and billing, not the card.
        GcStoreMsgBilling * sent = new GcStoreMsgBilling{};
        GcSrvGetMessage(m_srv, GcSrvMessages(m_srv) - 1, sent, sizeof(*sent));
        EXPECT_EQ(sent->count, 1u);
        EXPECT_EQ(sent->serverIds[0], StoreGetServerProductId(1));
        EXPECT_EQ(sent->counts[0], 1u);
        EXPECT_EQ(sent->cardKind, 1u);
        EXPECT_STREQ(sent->name, L"Ilse Vantrell");
        EXPECT_STREQ(sent->address, L"1 Quay Street\nFlat 2");
        EXPECT_STREQ(sent->city, L"Lyon");
        EXPECT_STREQ(sent->country, L"FR");
        EXPECT_STREQ(sent->state, L"Ot");
        EXPECT_STREQ(sent->postal, L"69001");
        EXPECT_EQ(std::wstring(sent->expiry), L"05/" + std::to_wstring(m_year + 2));
        EXPECT_STREQ(sent->cardNumber, L"");
        EXPECT_STREQ(sent->securityCode, L"");
        delete sent;
        In([&] {
            if (c.accepted) {
                EXPECT_EQ(Info().state, (unsigned)STORE_STATE_CONFIRM);
                EXPECT_TRUE(FrameIsEnabled(m_store));
                EXPECT_FALSE(Child(STORE_CHILD_ERROR_PURCHASE));
            } else {
                EXPECT_EQ(Info().state, (unsigned)STORE_STATE_CHECKOUT);
                ASSERT_TRUE(Child(STORE_CHILD_ERROR_PURCHASE));
                EXPECT_FALSE(FrameIsEnabled(m_store));
                EXPECT_EQ(Info().next, -1);
            }
        });
        if (!c.accepted) {
            // Trying again sends nothing: the number and code are to be
            // typed again first.
            const unsigned before = GcSrvMessages(m_srv);
            Answer(STORE_CHILD_ERROR_PURCHASE, UI_DIALOG_NOTIFY_SECOND);
            Pass(20);
            In([&] {
                EXPECT_TRUE(FrameIsEnabled(m_store));
                EXPECT_FALSE(Child(STORE_CHILD_PURCHASE_WAIT));
            });
            EXPECT_EQ(GcSrvMessages(m_srv), before);
        }
    }
    // Continue shopping: the front page with an empty cart.
    Notify(STORE_CHILD_CONFIRM, 7);
    In([&] {
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_START_PAGE);
        EXPECT_EQ(Shop().cartCount, 0u);
        EXPECT_EQ(Info().next, -1);
    });
    Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CLOSE);
    EXPECT_TRUE(Closed());
}

// The card panel's options from a subtotal reply: kinds 0 and past 13 and
// options past the table left out, kinds 3 and 5 not offered, the option
// with a value preselected; each kind shows its own fields.
TEST_F(StoreScreen, CheckoutCardKindsShowTheirFields) {
    ToCheckout();
    // The options are taken while the list is empty: a purchase's reset
    // empties it.
    In([] { FrameBroadcast(STORE_MSG_PURCHASE_DONE, reinterpret_cast<void *>(1), nullptr); });
    ShopSubtotalReply sub = {};
    sub.amounts.amounts[0] = 4.99f;
    sub.optionCount = 20;
    const uint32_t kinds[NET_SHOP_CARDS] = { 0, 1, 2, 3, 4, 5, 20, 7, 8, 9, 10, 11, 12, 13 };
    for (unsigned i = 0; i < NET_SHOP_CARDS; ++i) {
        sub.cardKinds[i] = kinds[i];
        sub.optionValues[i] = kinds[i] == 2 ? 7 : -1;
    }
    Reply(GC_STORE_REPLY_SUBTOTAL, &sub, sizeof(sub));
    In([&] {
        const StoreCheckoutOptions options = Options();
        EXPECT_EQ(std::vector<uint32_t>(options.kinds, options.kinds + options.count), (std::vector<uint32_t>{ 1, 2, 4, 7, 8, 9, 10, 11, 12, 13 }));
        EXPECT_EQ(options.chosenKind, 2u);
    });
    const struct {
        uint32_t kind;
        std::vector<int32_t> shown, hidden;
    } cases[] = {
        { 1, { 0, 1, 2, 8, 9, 11, 12 }, { 3, 4, 5, 6, 10, 13, 14, 15, 17 } },
        { 8, { 0, 1, 2, 6, 8, 9, 10, 11, 12, 13, 14, 15, 17 }, { 3, 4, 5 } },
        { 9, { 0, 1, 2, 6, 8, 9, 10, 11, 12, 13, 14 }, { 3, 4, 5, 15, 17 } },
        { 12, { 0, 1, 2, 3, 4, 5, 9 }, { 6, 8, 10, 11, 12, 13, 14, 15, 17 } },
        { 13, {}, { 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 17 } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.kind);
        In([&] {
            ChooseKind(c.kind);
            EXPECT_EQ(Options().chosenKind, c.kind);
            for (int32_t child : c.shown)
                EXPECT_TRUE(CardShown(child)) << child;
            for (int32_t child : c.hidden)
                EXPECT_FALSE(CardShown(child)) << child;
            // Kind 13 needs nothing typed.
            EXPECT_EQ((CheckoutFlags() & 2) != 0, c.kind == 13);
        });
    }
}

// What makes a card complete: the security code's length by kind, the
// start date before the expiry for kinds 8 and 9 unless kind 8's box says
// there is none, and then no start date is sent.
TEST_F(StoreScreen, CheckoutCardCompletenessAndStartDates) {
    ToCheckout();
    In([&] {
        Enter(Address(), 0, ADDRESS);
        Enter(Address(), 2, L"Lyon");
        Pick(Address(), 9, CountryData(L"FR"));
        Enter(Address(), 5, L"69001");
        m_year = ThisYear();
    });
    const struct {
        const char * what;
        uint32_t kind;
        const wchar_t * code;
        uint32_t startMonth, expiryMonth;
        int expiryYears; // after this year
        bool noStart;
        bool complete;
    } cases[] = {
        { "kind 1, three digits", 1, L"123", 0, 5, 1, false, true },
        { "kind 4, three digits", 4, L"123", 0, 5, 1, false, false },
        { "kind 4, four digits", 4, L"1234", 0, 5, 1, false, true },
        { "kind 9, same year, same month", 9, L"123", 5, 5, 0, false, false },
        { "kind 9, same year, a month before", 9, L"123", 4, 5, 0, false, true },
        { "kind 9, a year on", 9, L"123", 12, 1, 1, false, true },
        { "kind 8, same month, no start date", 8, L"123", 5, 5, 0, true, true },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        In([&] {
            ChooseKind(c.kind);
            FrameId box = FrameGetChild(Card(), 15);
            FrameSendMessage(box, CTL_BTN_MSG_SET_CHECKED, reinterpret_cast<void *>((uintptr_t)c.noStart), nullptr);
            FrameNotifyParent(box, c.noStart ? CTL_BTN_NOTIFY_CHECKED : CTL_BTN_NOTIFY_UNCHECKED, 0, nullptr);
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(Card(), 13)), !c.noStart);
            Pick(Card(), 12, (uint32_t)(m_year + c.expiryYears));
            Pick(Card(), 11, c.expiryMonth);
            if (c.startMonth) {
                Pick(Card(), 14, (uint32_t)m_year);
                Pick(Card(), 13, c.startMonth);
                Enter(Card(), 6, L"3");
            }
            Enter(Card(), 0, L"Ilse Vantrell");
            CtlEditWipe(BoxOf(Card(), 1));
            CtlEditWipe(BoxOf(Card(), 2));
        });
        TypeCard(CARD, c.code);
        In([&] { EXPECT_EQ((CheckoutFlags() & 2) != 0, c.complete); });
    }
    // The last case sent: kind 8 without a start date.
    Notify(STORE_CHILD_CHECKOUT_NEXT, 6);
    ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_CONFIRM; }));
    GcStoreMsgBilling * sent = new GcStoreMsgBilling{};
    GcSrvGetMessage(m_srv, GcSrvMessages(m_srv) - 1, sent, sizeof(*sent));
    EXPECT_EQ(sent->cardKind, 8u);
    EXPECT_EQ(sent->startMonth, 0u);
    EXPECT_EQ(sent->startYear, 0u);
    EXPECT_EQ(sent->issue, 3u);
    delete sent;
}

// The address panel asks for a country's name for "Ot", for the state in
// the United States, and for the province for state "Ot".
TEST_F(StoreScreen, CheckoutAddressByCountryAndState) {
    ToCheckout();
    In([&] {
        Enter(Address(), 0, ADDRESS);
        Enter(Address(), 2, L"Springfield");
        Enter(Address(), 5, L"12345");
        const auto shown = [&] (int32_t child) { return FrameIsShown(FrameGetChild(Address(), child)); };
        EXPECT_EQ(CheckoutFlags() & 1, 0u); // no country
        Pick(Address(), 9, CountryData(L"Ot"));
        EXPECT_TRUE(shown(4));
        EXPECT_FALSE(shown(10));
        EXPECT_EQ(CheckoutFlags() & 1, 0u);
        Enter(Address(), 4, L"Atlantis");
        EXPECT_EQ(CheckoutFlags() & 1, 1u);
        Pick(Address(), 9, CountryData(L"US"));
        EXPECT_FALSE(shown(4));
        EXPECT_TRUE(shown(10));
        EXPECT_TRUE(shown(8));
        unsigned other = 0, state = 0;
        while (other < CONST_STATES && std::wstring(ConstStateGetCode(other)) != L"Ot")
            ++other;
        while (state == other)
            ++state;
        Pick(Address(), 10, state + 1);
        EXPECT_FALSE(shown(3));
        EXPECT_EQ(CheckoutFlags() & 1, 1u);
        Pick(Address(), 10, other + 1);
        EXPECT_TRUE(shown(3));
        EXPECT_EQ(CheckoutFlags() & 1, 0u);
        Enter(Address(), 3, L"Outer Province");
        EXPECT_EQ(CheckoutFlags() & 1, 1u);
    });
}

// The subtotal: a cart with a count of 0 asks none and is not payable; a
// cart change asks again a second later; error 34 is asked again each
// second without a dialog; another error shows one, whose second answer
// asks again.
TEST_F(StoreScreen, CheckoutSubtotalRequests) {
    ToCheckout();
    Pass(1100);
    Pass(20);
    // The server records a request once it has answered it.
    ASSERT_TRUE(Pump([&] { return SubtotalsSent() >= 1; }));
    const unsigned sent = SubtotalsSent();
    In([&] {
        StoreShopAddItem(&Shop(), 2);
        EXPECT_EQ(CheckoutFlags() & 4, 0u);
    });
    Pass(500);
    Pass(20);
    EXPECT_EQ(SubtotalsSent(), sent);
    Pass(600);
    ASSERT_TRUE(Pump([&] { return (CheckoutFlags() & 4) != 0 && SubtotalsSent() == sent + 1; }));
    GcStoreMsgSubtotal last = {};
    SubtotalsSent(&last);
    EXPECT_EQ(last.count, 2u);
    EXPECT_EQ(last.serverIds[1], StoreGetServerProductId(2));
    // A count of 0: nothing asked, the cart not payable.
    In([&] { StoreShopSetCount(&Shop(), 1, 0); });
    Pass(1100);
    Pass(20);
    In([&] { EXPECT_EQ(CheckoutFlags() & 8, 0u); });
    ASSERT_TRUE(Pump([&] { return SubtotalsSent() == sent + 2; }));
    SubtotalsSent(&last);
    EXPECT_EQ(last.count, 1u); // only the product counted
    In([&] { StoreShopSetCount(&Shop(), 2, 0); });
    Pass(1100);
    Pass(100);
    In([&] { EXPECT_EQ(CheckoutFlags() & 8, 0u); });
    EXPECT_EQ(SubtotalsSent(), sent + 2);
}

TEST_F(StoreScreen, CheckoutSubtotalErrors) {
    Open(L"retried@example.test");
    In([&] { StoreShopAddItem(&Shop(), 1); });
    Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CHECKOUT);
    ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_CHECKOUT && SubtotalsSent() == 1; }));
    Pass(20);
    In([&] {
        EXPECT_EQ(CheckoutFlags() & 4, 0u);
        EXPECT_FALSE(FrameGetChild(Checkout(), STORE_CHECKOUT_CHILD_ERROR));
    });
    Pass(1000);
    ASSERT_TRUE(Pump([&] { return SubtotalsSent() == 2; }));
    Pass(1000);
    ASSERT_TRUE(Pump([&] { return (CheckoutFlags() & 4) != 0 && SubtotalsSent() == 3; }));
    In([&] { EXPECT_FALSE(FrameGetChild(Checkout(), STORE_CHECKOUT_CHILD_ERROR)); });
    // Another error: the dialog, and its second answer asks again.
    ShopSubtotalReply refused = {};
    refused.amounts.error = 7;
    Reply(GC_STORE_REPLY_SUBTOTAL, &refused, sizeof(refused));
    In([&] { EXPECT_TRUE(FrameGetChild(Checkout(), STORE_CHECKOUT_CHILD_ERROR)); });
    In([&] {
        const FrameId dialog = FrameGetChild(Checkout(), STORE_CHECKOUT_CHILD_ERROR);
        FrameNotifyParent(dialog, UI_DIALOG_NOTIFY_SECOND, 0, nullptr);
        FrameDestroy(dialog);
    });
    ASSERT_TRUE(Pump([&] { return SubtotalsSent() == 4; }));
}

// Ten minutes without input close the checkout: the store shows its
// notice and what was typed for the card is gone.
TEST_F(StoreScreen, CheckoutClosesAfterTenIdleMinutes) {
    ToCheckout();
    TypeCard(CARD, L"123");
    Pass(599000);
    In([&] {
        EXPECT_FALSE(Child(STORE_CHILD_INACTIVITY));
        EXPECT_EQ(StoreFieldLength(Card(), 1), 16u);
    });
    Pass(2000);
    In([&] {
        EXPECT_TRUE(Child(STORE_CHILD_INACTIVITY));
        EXPECT_EQ(StoreFieldLength(Card(), 1), 0u);
        EXPECT_EQ(StoreFieldLength(Card(), 2), 0u);
    });
}

// A phone payment on the loopback server: method 1 at once (no product
// offers the choice), its details asked with the page disabled, its code
// panel in; send follows the typed code; the code leaves with the order.
TEST_F(StoreScreen, PhonePaymentOnTheLoopbackServer) {
    Open(L"linked@example.test", L"swordfish");
    // A screen, so that frames are drawn and the panels move.
    const EventSize screen = { 800, 600 };
    In([&] { EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(screen), &screen, true, false); });
    In([] { FrameBroadcast(STORE_MSG_BUY_DIRECT, reinterpret_cast<void *>(37), nullptr); });
    In([&] {
        ASSERT_TRUE(Phone());
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_PHONE);
        EXPECT_EQ(PhoneInfo().method, 1u);
        EXPECT_EQ(PhoneInfo().serverId, StoreGetServerProductId(37));
        EXPECT_TRUE(FrameGetChild(Phone(), 4)); // the wait box
        EXPECT_FALSE(FrameIsEnabled(Phone()));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(Phone(), 0)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(Phone(), 1)));
        // The page's place, as the store's form gives it.
        FrameSetRect(Phone(), { 0, 0 }, { 800, 600 });
    });
    ASSERT_TRUE(Pump([&] { return !FrameGetChild(Phone(), 4); }));
    GcStoreMsgPhoneInfo asked = {};
    GcSrvGetMessage(m_srv, GcSrvMessages(m_srv) - 1, &asked, sizeof(asked));
    EXPECT_EQ(asked.code, GC_STORE_MSG_PHONE_INFO);
    EXPECT_EQ(asked.serverId, StoreGetServerProductId(37));
    EXPECT_EQ(asked.method, 0u); // 1 - method
    In([&] {
        EXPECT_TRUE(FrameIsEnabled(Phone()));
        EXPECT_TRUE(FrameIsShown(CodePanel(1)));
        EXPECT_FALSE(FrameIsEnabled(SendButton()));
        uint32_t language = 9;
        FrameSendMessage(CodePanel(1), STORE_PHONE_MSG_GET_LANGUAGE, &language, nullptr);
        EXPECT_EQ(language, 0u); // "GB"
    });
    // The panel slides in from above to the middle.
    MathVec2 first = {}, later = {}, size = {}, parent = {}, page = {};
    uint32_t align = 0;
    Pass(20);
    In([&] { FrameGetRects(CodePanel(1), &first, &size, &parent, &align); });
    Advance(1500);
    In([&] {
        FrameGetRects(CodePanel(1), &later, &size, &parent, &align);
        MathVec2 pagePos = {};
        FrameGetRects(Phone(), &pagePos, &page, &parent, &align);
    });
    EXPECT_GT(first.y, later.y);
    EXPECT_NEAR(later.y, (page.y - size.y) / 2, 2);
    TypeInto(CodeBox(), L"12");
    In([&] { EXPECT_TRUE(FrameIsEnabled(SendButton())); });
    In([&] {
        CtlEditSetText(CodeBox(), L"");
        FrameNotifyParent(CodeBox(), CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        EXPECT_FALSE(FrameIsEnabled(SendButton()));
    });
    TypeInto(CodeBox(), L"55500002");
    In([&] { FrameNotifyParent(SendButton(), 6, 0, nullptr); });
    In([&] {
        EXPECT_EQ(CtlEditGetTextLength(CodeBox()), 0u);
        EXPECT_FALSE(FrameIsEnabled(m_store));
        EXPECT_TRUE(Child(STORE_CHILD_PURCHASE_WAIT));
    });
    ASSERT_TRUE(Pump([&] { return Child(STORE_CHILD_ERROR_PURCHASE) != 0; }));
    GcStoreMsgPhonePay paid = {};
    GcSrvGetMessage(m_srv, GcSrvMessages(m_srv) - 1, &paid, sizeof(paid));
    EXPECT_EQ(paid.code, GC_STORE_MSG_PHONE_PAY);
    EXPECT_EQ(paid.serverId, StoreGetServerProductId(37));
    EXPECT_EQ(paid.method, 0u);
    EXPECT_EQ(paid.text[0], 0); // the server keeps no code
    // Declined: back on the page to type the code again.
    Answer(STORE_CHILD_ERROR_PURCHASE, UI_DIALOG_NOTIFY_SECOND);
    In([&] {
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_PHONE);
        EXPECT_TRUE(FrameIsEnabled(m_store));
        EXPECT_TRUE(FrameIsEnabled(CodeBox()));
        EXPECT_FALSE(FrameIsEnabled(SendButton()));
    });
    TypeInto(CodeBox(), L"12345678");
    In([&] { FrameNotifyParent(SendButton(), 6, 0, nullptr); });
    ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_CONFIRM; }));
    Notify(STORE_CHILD_CONFIRM, 6);
    EXPECT_TRUE(Closed());
}

// Phone details from the server: a language other than "GB" or "DE" keeps
// the one before; texts that fill their fields are cut there; an error
// goes back and shows the store's phone error.
TEST_F(StoreScreen, PhoneDetailsLanguageTextsAndErrors) {
    Open(L"linked@example.test", L"swordfish");
    ToPhone(37);
    const auto language = [&] {
        uint32_t l = 9;
        FrameSendMessage(CodePanel(1), STORE_PHONE_MSG_GET_LANGUAGE, &l, nullptr);
        return l;
    };
    ShopPhoneInfoReply info = {};
    wcscpy(info.language, L"DE");
    for (wchar_t & c : info.method1Text)
        c = L'A';
    Reply(GC_STORE_REPLY_PHONE_INFO, &info, sizeof(info));
    In([&] {
        EXPECT_EQ(language(), 1u);
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(CodePanel(1), 9), &coded);
        const std::wstring text(coded.Ptr());
        EXPECT_NE(text.find(std::wstring(20, L'A')), std::wstring::npos);
        EXPECT_EQ(text.find(std::wstring(21, L'A')), std::wstring::npos);
    });
    wcscpy(info.language, L"FR");
    Reply(GC_STORE_REPLY_PHONE_INFO, &info, sizeof(info));
    In([&] { EXPECT_EQ(language(), 1u); });
    const ShopPhoneInfoReply failed = { 9, 0, 0, {}, {}, {} };
    Reply(GC_STORE_REPLY_PHONE_INFO, &failed, sizeof(failed));
    In([&] {
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_START_PAGE);
        EXPECT_TRUE(Child(STORE_CHILD_ERROR_PHONE));
    });
    // A currency past the table is the server's error.
    Answer(STORE_CHILD_ERROR_PHONE, UI_DIALOG_NOTIFY_OK);
    ToPhone(37);
    ShopPhoneInfoReply odd = {};
    odd.currency = 4;
    Reply(GC_STORE_REPLY_PHONE_INFO, &odd, sizeof(odd));
    In([&] { EXPECT_TRUE(Child(STORE_CHILD_ERROR_PHONE)); });
}

std::vector<std::string> & Opened () {
    static std::vector<std::string> s_opened;
    return s_opened;
}

// The help links by product group, method and language; a product without
// a group, or a method-0 entry that is empty, opens nothing.
TEST_F(StoreScreen, PhoneHelpLinks) {
    const struct {
        unsigned link;
        uint32_t product, method, language;
        const char * address; // null: none
    } cases[] = {
        { 0, 37, 0, 0, "https://pay.example.test/privacy.aspx?PaywinID=922" },
        { 2, 19, 1, 0, "https://pay.example.test/terms.aspx?PaywinID=911" },
        { 1, 50, 1, 1, "https://pay.example.test/support.aspx?PaywinID=2125&langID=2" },
        { 1, 55, 1, 0, "https://pay.example.test/support.aspx?PaywinID=2102" },
        { 0, 50, 0, 0, nullptr },
        { 0, 5, 1, 0, nullptr },
        { 3, 37, 0, 0, nullptr },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.link << " " << c.product << " " << c.method << " " << c.language);
        char out[128] = {};
        EXPECT_EQ(StorePhoneHelpAddress(c.link, c.product, c.method, c.language, out, sizeof(out)), c.address != nullptr);
        if (c.address) {
            EXPECT_STREQ(out, c.address);
        }
    }
    // Clicked on the page.
    Opened().clear();
    UrlSetOpenProc([] (const char url[], const wchar_t *) -> uintptr_t {
        Opened().push_back(url ? url : "");
        return 33;
    });
    Open(L"linked@example.test", L"swordfish");
    // A screen, so that frames are drawn and fades run.
    const EventSize screen = { 800, 600 };
    In([&] { EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(screen), &screen, true, false); });
    for (uint32_t product : { 19u, 5u }) {
        ToPhone(product);
        In([&] { FrameNotifyParent(FrameGetChild(CodePanel(1), 14), CTL_TEXTML_NOTIFY_ANCHOR, 0, nullptr); });
    }
    UrlSetOpenProc(nullptr);
    EXPECT_EQ(Opened(), (std::vector<std::string>{ "https://pay.example.test/support.aspx?PaywinID=911" }));
    // The help line opens the help dialog once; its close button fades it
    // out and it goes.
    In([&] {
        for (int i = 0; i < 2; ++i)
            FrameNotifyParent(FrameGetChild(CodePanel(1), 10), CTL_TEXTML_NOTIFY_ANCHOR, 0, nullptr);
        const FrameId help = FrameGetChild(CodePanel(1), 17);
        ASSERT_TRUE(help);
        EXPECT_EQ(FrameGetChild(CodePanel(1), 17), help);
        FrameNotifyParent(FrameGetChild(help, 14), 6, 0, nullptr);
    });
    Pass(300);
    Pass(20);
    In([&] { EXPECT_FALSE(FrameGetChild(CodePanel(1), 17)); });
}

TEST_F(StoreScreen, LoginFromTheAccountPageOpensTheCheckout) {
    Open(L"unlinked@example.test");
    In([&] { StoreShopAddItem(&Shop(), 2); });
    In([&] { EXPECT_EQ(Info().next, (int)STORE_STATE_LINK_CHOICE); });
    Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CHECKOUT);
    In([&] {
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_LINK_CHOICE);
        EXPECT_EQ(Pages(), PagesOfMask(STORE_STATE_LINK_CHOICE, false));
    });
    // An existing account chosen, its input complete.
    Notify(STORE_CHILD_LINK_EXISTING, 6, 1);
    In([&] {
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_LINK_LOGIN);
        EXPECT_EQ(Info().next, (int)STORE_STATES);
        EXPECT_TRUE(Shown(STORE_CHILD_LOGIN_NEXT));
        SetLogin(L"ilse", L"pw"); // the account's own password
    });
    Notify(STORE_CHILD_LOGIN_NEXT, 6);
    In([&] {
        EXPECT_EQ(Info().accountStatus, 1u);
        EXPECT_TRUE(Child(STORE_CHILD_ACCOUNT_WAIT));
    });
    // The login and the item list after it: the checkout, whose back state
    // is the front page.
    ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_CHECKOUT; })) << Info().state << " " << Info().accountStatus << " " << (Child(STORE_CHILD_ERROR_STATUS) != 0);
    In([&] {
        const StoreScreenInfo info = Info();
        EXPECT_EQ(info.back, (int)STORE_STATE_START_PAGE);
        EXPECT_EQ(info.accountStatus, 2u);
        EXPECT_FALSE(Child(STORE_CHILD_ACCOUNT_WAIT));
        EXPECT_TRUE(FrameIsEnabled(m_store));
        GcStoreMsgLogin sent = {};
        GcSrvGetMessage(m_srv, GcSrvMessages(m_srv) - 2, &sent, sizeof(sent));
        EXPECT_EQ(sent.code, GC_STORE_MSG_LOGIN);
        EXPECT_STREQ(sent.login, L"ilse");
        // Removing the last product goes back to the front page.
        StoreShopRemoveItem(&Shop(), 2);
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_START_PAGE);
        EXPECT_FALSE(NavGlows(Child(STORE_CHILD_NAV_BAR)));
    });
}

TEST_F(StoreScreen, WrongLoginShowsTheErrorAndDismissingItOnTheAccountPageCloses) {
    Open(L"unlinked@example.test");
    In([&] { StoreShopAddItem(&Shop(), 2); });
    Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CHECKOUT);
    Notify(STORE_CHILD_LINK_EXISTING, 6, 1);
    In([&] { SetLogin(L"ilse", L"wrong"); });
    Notify(STORE_CHILD_LOGIN_NEXT, 6);
    ASSERT_TRUE(Pump([&] { return Child(STORE_CHILD_ERROR_STATUS) != 0; }));
    In([&] { EXPECT_EQ(Info().accountStatus, 0u); });
    Answer(STORE_CHILD_ERROR_STATUS, UI_DIALOG_NOTIFY_OK);
    EXPECT_TRUE(Closed());
}

TEST_F(StoreScreen, AnUnavailableStoreClosesWhenItsErrorIsDismissed) {
    Open(L"closed@example.test", L"pw", 0, 0, STORE_CHILD_ERROR_UNAVAILABLE);
    In([&] { EXPECT_FALSE(Child(STORE_CHILD_OPEN_WAIT)); });
    Answer(STORE_CHILD_ERROR_UNAVAILABLE, UI_DIALOG_NOTIFY_OK);
    EXPECT_TRUE(Closed());
}

TEST_F(StoreScreen, ItemListsOutsideTheirLimitsAreServerErrors) {
    Open(L"linked@example.test", L"swordfish");
    ShopItemsReply * good = new ShopItemsReply{};
    good->itemCount = 2;
    good->serverIds[0] = 1;
    good->serverIds[1] = 2;
    good->prices1[0][0] = 4.99f;
    const struct {
        const char * what;
        void (*spoil)(ShopItemsReply *);
        uint32_t bytes;
    } cases[] = {
        { "short", [] (ShopItemsReply *) {}, 64 },
        { "currency 4", [] (ShopItemsReply * r) { r->currency = 4; }, sizeof(ShopItemsReply) },
        { "discount 4", [] (ShopItemsReply * r) { r->discount = 4; }, sizeof(ShopItemsReply) },
        { "79 items", [] (ShopItemsReply * r) { r->itemCount = NET_SHOP_ITEMS + 1; }, sizeof(ShopItemsReply) },
        { "not a number", [] (ShopItemsReply * r) { r->prices2[1][0] = NAN; }, sizeof(ShopItemsReply) },
        { "infinite", [] (ShopItemsReply * r) { r->prices3[3][1] = INFINITY; }, sizeof(ShopItemsReply) },
    };
    for (const auto & c : cases) {
        ShopItemsReply * bad = new ShopItemsReply(*good);
        c.spoil(bad);
        Reply(GC_STORE_REPLY_ITEMS, bad, c.bytes);
        In([&] {
            EXPECT_TRUE(Child(STORE_CHILD_ERROR_ITEMS)) << c.what;
            EXPECT_EQ(Info().state, (unsigned)STORE_STATE_START_PAGE) << c.what;
            EXPECT_LT(Shop().currency, NET_SHOP_CURS);
        });
        Answer(STORE_CHILD_ERROR_ITEMS, UI_DIALOG_NOTIFY_SECOND); // retry
        ASSERT_TRUE(Pump([&] { return !Child(STORE_CHILD_ERROR_ITEMS); }));
        delete bad;
    }
    // A purchase reply with a currency past the table, and one cut short.
    ShopPurchaseReply purchase = { 0, 0, 4, 7, { 1, 2, 3, 4, 5 } };
    for (uint32_t bytes : { (uint32_t)sizeof(purchase), 8u }) {
        Reply(GC_STORE_REPLY_PURCHASE, &purchase, bytes);
        In([&] {
            EXPECT_TRUE(Child(STORE_CHILD_ERROR_PURCHASE));
            EXPECT_NE(Info().state, (unsigned)STORE_STATE_CONFIRM);
        });
        Answer(STORE_CHILD_ERROR_PURCHASE, UI_DIALOG_NOTIFY_OK);
    }
    delete good;
}

TEST_F(StoreScreen, AFailedPhonePaymentIsTriedAgainOnThePhonePage) {
    Open(L"linked@example.test", L"swordfish");
    In([] { FrameBroadcast(STORE_MSG_BUY_DIRECT, reinterpret_cast<void *>(5), nullptr); });
    In([&] {
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_PHONE);
        EXPECT_EQ(Info().phoneMode, 1u);
        FrameBroadcast(STORE_MSG_PHONE_SUBMITTED, nullptr, nullptr);
        EXPECT_FALSE(FrameIsEnabled(m_store));
        EXPECT_TRUE(Child(STORE_CHILD_PURCHASE_WAIT));
    });
    const ShopPurchaseReply declined = { GC_STORE_RESULT_DECLINED, 0, 0, 0, {} };
    Reply(GC_STORE_REPLY_PHONE_PURCHASE, &declined, sizeof(declined));
    In([&] {
        EXPECT_FALSE(Child(STORE_CHILD_PURCHASE_WAIT));
        EXPECT_TRUE(Child(STORE_CHILD_ERROR_PURCHASE));
    });
    // Every request made so far has been answered, so the server has read
    // it: the count below is not that of messages still on their way.
    ASSERT_TRUE(Pump([] { return GcStorePending() == 0; }));
    const unsigned sent = GcSrvMessages(m_srv);
    Answer(STORE_CHILD_ERROR_PURCHASE, UI_DIALOG_NOTIFY_SECOND);
    Pass(20);
    ASSERT_TRUE(Pump([] { return GcStorePending() == 0; }));
    In([&] {
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_PHONE);
        EXPECT_TRUE(FrameIsEnabled(m_store));
        EXPECT_FALSE(Child(STORE_CHILD_PURCHASE_WAIT)); // no card order
    });
    EXPECT_EQ(GcSrvMessages(m_srv), sent);
}

TEST_F(StoreScreen, PromotionOnceAndCategoriesOverIt) {
    Open(L"linked@example.test", L"swordfish", 0, 1, STORE_CHILD_PROMO);
    In([&] {
        const StoreScreenInfo info = Info();
        EXPECT_EQ(info.state, (unsigned)STORE_STATE_PROMO);
        EXPECT_EQ(info.back, (int)STORE_STATE_START_PAGE);
        EXPECT_EQ(info.showPromo, 0u);
        EXPECT_EQ(Pages(), PagesOfMask(STORE_STATE_PROMO, false));
        // A category from the promotion: back to the front page first, whose
        // place the category takes.
        FrameBroadcast(STORE_MSG_SHOW_CATEGORY, reinterpret_cast<void *>(1), nullptr);
        EXPECT_EQ(Info().state, (unsigned)STORE_STATE_STORE_LAST);
        uint32_t category = 9;
        FrameBroadcast(STORE_MSG_GET_CATEGORY, nullptr, &category);
        EXPECT_EQ(category, 1u);
        EXPECT_EQ(Pages(), PagesOfMask(STORE_STATE_STORE_LAST, false));
    });
    // A second item list shows no promotion.
    In([] { GcStoreRequestItems(); });
    ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_START_PAGE; }));
    Pass(50);
    In([&] { EXPECT_EQ(Info().state, (unsigned)STORE_STATE_START_PAGE); });
    // The logo leads home from a category.
    In([] { FrameBroadcast(STORE_MSG_SHOW_CATEGORY, nullptr, nullptr); });
    Notify(STORE_CHILD_LOGO, 6);
    In([&] { EXPECT_EQ(Info().state, (unsigned)STORE_STATE_START_PAGE); });
}

TEST_F(StoreScreen, CloseWithACartAsksFirst) {
    Open(L"linked@example.test", L"swordfish");
    In([&] { StoreShopAddItem(&Shop(), 1); });
    Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CLOSE);
    In([&] { EXPECT_TRUE(Child(STORE_CHILD_CLOSE_QUESTION)); });
    EXPECT_FALSE(Closed());
    // "No" keeps everything.
    Answer(STORE_CHILD_CLOSE_QUESTION, DLG_MSG_NOTIFY_NO);
    In([&] { EXPECT_EQ(Shop().cartCount, 1u); });
    EXPECT_FALSE(Closed());
    Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CLOSE);
    Answer(STORE_CHILD_CLOSE_QUESTION, DLG_MSG_NOTIFY_YES);
    In([&] { EXPECT_EQ(Shop().cartCount, 0u); });
    EXPECT_TRUE(Closed());
}

TEST_F(StoreScreen, BackdropFollowsStateAndProduct) {
    Open(L"linked@example.test", L"swordfish");
    In([&] {
        StoreScreenInfo info = Info();
        EXPECT_EQ(info.backdropModel, 0u);
        EXPECT_EQ(info.colorTarget[0], 77.0f);
        // On the front page a product changes nothing.
        FrameBroadcast(STORE_MSG_SELECT_ITEM, reinterpret_cast<void *>(16), nullptr);
        info = Info();
        EXPECT_EQ(info.backdropModel, 0u);
        EXPECT_EQ(info.music, 0u);
        // A category shows its first listed product (the server's list
        // prices it): the backdrop takes that product's model and colour.
        FrameBroadcast(STORE_MSG_SHOW_CATEGORY, nullptr, nullptr);
        info = Info();
        EXPECT_EQ(info.state, (unsigned)STORE_STATE_STORE_START);
        EXPECT_EQ(info.backdropModel, 0u);
        EXPECT_EQ(info.colorTarget[0], 4.0f);
        EXPECT_EQ(info.colorTarget[1], 16.0f);
        EXPECT_EQ(info.colorTarget[2], 97.0f);
    });
    // The colour moves over about a second: on its way, then there.
    Advance(300);
    In([&] {
        const StoreScreenInfo info = Info();
        EXPECT_GT(info.color[0], 0.5f);
        EXPECT_LT(info.color[0], 3.9f);
    });
    Advance(3000);
    In([&] {
        const StoreScreenInfo info = Info();
        EXPECT_NEAR(info.color[0], 4.0f, 1.0f);
    });
}

// The backdrop is drawn frame after frame with its one camera, well past
// the depth of the transform stacks: with a hardware cursor nothing else
// resets the view between frames (a camera multiplied onto the last
// frame's view overflowed the stack after 96 frames).
class StoreScreenDrawn : public StoreScreen {
protected:
    void SetUp () override {
        m_adapterCaps = DDI_ADAPTER_HARDWARE_CURSOR;
        StoreScreen::SetUp();
    }
};

TEST_F(StoreScreenDrawn, TheBackdropKeepsItsCameraFrameAfterFrame) {
    Open(L"linked@example.test", L"swordfish");
    const EventSize size = { 800, 600 };
    In([&] {
        EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(size), &size, true, false);
        frgr::ClearCalls();
    });
    Pass(16);
    GrMatrix first = {};
    In([&] { first = frgr::Transform(GR_TRANSFORM_VIEW); });
    // The camera stands 60 units in front of the backdrop.
    EXPECT_NEAR(std::fabs(first.m[2][3]), 60.0f, 0.01f);
    for (unsigned frame = 0; frame < 300; ++frame)
        Pass(16);
    In([&] {
        // Each frame clears the screen to the backdrop's colour.
        EXPECT_GE(frgr::Count(DDI_CMD_CLEAR), 300u);
        const GrMatrix & now = frgr::Transform(GR_TRANSFORM_VIEW);
        for (unsigned r = 0; r < 3; ++r) {
            for (unsigned c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(now.m[r][c], first.m[r][c]) << r << ", " << c;
        }
    });
}

// Whether the bytes occur in the process's writable memory (heaps, stacks,
// statics), the test's own constants aside.
const void * InMemory (const void * needle, size_t bytes) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const char * p = static_cast<const char *>(si.lpMinimumApplicationAddress);
    while (p < static_cast<const char *>(si.lpMaximumApplicationAddress)) {
        MEMORY_BASIC_INFORMATION mbi;
        if (!VirtualQuery(p, &mbi, sizeof(mbi)))
            break;
        const bool writable = mbi.State == MEM_COMMIT && !(mbi.Protect & (PAGE_GUARD | PAGE_NOACCESS)) && (mbi.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE));
        if (writable) {
            const char * base = static_cast<const char *>(mbi.BaseAddress);
            for (size_t i = 0; i + bytes <= mbi.RegionSize; ++i) {
                if (base[i] == *static_cast<const char *>(needle) && std::memcmp(base + i, needle, bytes) == 0 && base + i != needle)
                    return base + i;
            }
        }
        p = static_cast<const char *>(mbi.BaseAddress) + mbi.RegionSize;
    }
    return nullptr;
}

std::string FileBytes (const wchar_t path[]) {
    std::ifstream in(std::string(path, path + wcslen(path)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The payment data typed below: the card number, its security code and a
// phone code.
constexpr wchar_t SECURITY_CODE[] = L"5679";
constexpr char SECURITY_CODE_ASCII[] = "5679";
constexpr wchar_t PHONE_CODE[] = L"656957957565867567";
constexpr char PHONE_CODE_ASCII[] = "656957957565867567";
struct Secret {
    const wchar_t * wide;
    const char * ascii;
};
// A new store account's password and phone number, typed below.
constexpr wchar_t ACCOUNT_PASSWORD[] = L"Harbour9Tide";
constexpr char ACCOUNT_PASSWORD_ASCII[] = "Harbour9Tide";
constexpr wchar_t ACCOUNT_PHONE[] = L"0688796698";
constexpr char ACCOUNT_PHONE_ASCII[] = "0688796698";
constexpr Secret s_secrets[] = { { CARD, CARD_ASCII }, { SECURITY_CODE, SECURITY_CODE_ASCII }, { PHONE_CODE, PHONE_CODE_ASCII }, { ACCOUNT_PASSWORD, ACCOUNT_PASSWORD_ASCII }, { ACCOUNT_PHONE, ACCOUNT_PHONE_ASCII } };

// Whether the bytes hold the text, in ASCII or UTF-16. The texts are
// looked for where they stand: a copy would be one more the memory search
// finds.
bool Holds (const std::string & bytes, const wchar_t wide[], const char ascii[]) {
    const std::string_view utf16(reinterpret_cast<const char *>(wide), wcslen(wide) * sizeof(wchar_t));
    return bytes.find(ascii) != std::string::npos || bytes.find(utf16) != std::string::npos;
}

// Whether the bytes hold any of them.
bool HoldsSecret (const std::string & bytes) {
    for (const Secret & secret : s_secrets)
        if (Holds(bytes, secret.wide, secret.ascii))
            return true;
    return false;
}

// The purchase below runs with the run recorded and the local data archive
// open, as in the program.
class StoreScreenRecorded : public StoreScreen {
protected:
    // The bytes that came off the server's sockets hold none of the secrets
    // sent, nor the order's address, which the messages the server read
    // keep (its copies lose only the secrets): the whole stream is
    // enciphered. The copies are cleared before they go, and no failure
    // message names a secret: the memory search follows.
    void ExpectOnlyEnciphered (std::initializer_list<Secret> sent) const {
        std::string wire(GcSrvGetWire(m_srv, nullptr, 0), '\0');
        GcSrvGetWire(m_srv, wire.data(), (unsigned)wire.size());
        std::string read;
        for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
            std::string record(GcSrvGetMessage(m_srv, i, nullptr, 0), '\0');
            GcSrvGetMessage(m_srv, i, record.data(), (unsigned)record.size());
            read += record;
            SecureZeroMemory(record.data(), record.size());
        }
        EXPECT_TRUE(Holds(read, ADDRESS, ADDRESS_ASCII));
        EXPECT_FALSE(Holds(wire, ADDRESS, ADDRESS_ASCII));
        unsigned n = 0;
        for (const Secret & secret : sent)
            EXPECT_FALSE(Holds(wire, secret.wide, secret.ascii)) << "secret " << n++ << " in the clear on the wire";
        SecureZeroMemory(read.data(), read.size());
        SecureZeroMemory(wire.data(), wire.size());
    }

    // Any piece of the secrets (four characters in a row) in the heaps'
    // blocks, used or freed, or on a thread's stack.
    static void ExpectNoPiece (std::initializer_list<Secret> secrets) {
        std::vector<const wchar_t *> wide;
        for (const Secret & secret : secrets)
            wide.push_back(secret.wide);
        const TestSecretHit hit = TestFindSecretPiece(wide.data(), (unsigned)wide.size());
        EXPECT_EQ(hit.at, nullptr) << TestDescribeSecretHit(hit);
    }

    static constexpr wchar_t RECORDING[] = L"storecard.rec";
    static constexpr wchar_t ARCHIVE[] = L"storecard.dat";
    HArchive m_archive = nullptr;
    // With the heap checks on, the test runs again in a copy of the program
    // without them: they fill freed blocks, which would hide what those
    // blocks still hold.
    bool m_relayed = false;

    bool Relayed () {
        if (!m_relayed)
            return false;
        const testing::TestInfo * info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name();
        EXPECT_EQ(TestRunWithoutHeapChecks(name.c_str()), 0) << name;
        return true;
    }

    void SetUp () override {
        if (TestHeapChecksOn()) {
            m_relayed = true;
            return;
        }
        DeleteFileW(RECORDING);
        DeleteFileW(ARCHIVE);
        m_recordFile = RECORDING;
        int error = 0;
        m_archive = ArchiveOpen(ARCHIVE, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        StoreScreen::SetUp();
    }
    void TearDown () override {
        if (m_relayed)
            return;
        StoreScreen::TearDown();
        HandleClose(m_archive);
        const std::string recording = FileBytes(RECORDING);
        EXPECT_FALSE(recording.empty());
        EXPECT_FALSE(HoldsSecret(recording)) << "the recording";
        const std::string archive = FileBytes(ARCHIVE);
        EXPECT_FALSE(archive.empty());
        EXPECT_FALSE(HoldsSecret(archive)) << "the archive";
        DeleteFileW(RECORDING);
        DeleteFileW(ARCHIVE);
    }
};

TEST_F(StoreScreenRecorded, NoPaymentDataLeftInTheLogMemoryCrashReportRecordingOrArchive) {
    if (Relayed())
        return;
    LogQueue * log = LogQueueCreate(0);
    Open(L"linked@example.test", L"swordfish");
    In([&] { StoreShopAddItem(&Shop(), 1); });
    Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CHECKOUT);
    ASSERT_TRUE(Pump([&] { return (CheckoutFlags() & 4) != 0; }));
    In([&] {
        Enter(Address(), 0, ADDRESS);
        Enter(Address(), 2, L"Lyon");
        Pick(Address(), 9, CountryData(L"FR"));
        Enter(Address(), 5, L"69001");
    });
    // The number given lives in the program's read-only constants, which
    // the search leaves out; it is typed as the player types it.
    TypeCard(CARD, SECURITY_CODE);
    In([&] { EXPECT_EQ(CheckoutFlags(), 15u); });
    Notify(STORE_CHILD_CHECKOUT_NEXT, 6);
    ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_CONFIRM; }));
    // Shopping on: a product paid by phone.
    Notify(STORE_CHILD_CONFIRM, 7);
    ToPhone(37);
    TypeInto(CodeBox(), PHONE_CODE);
    In([&] { FrameNotifyParent(SendButton(), 6, 0, nullptr); });
    ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_CONFIRM; }));
    Notify(STORE_CHILD_CONFIRM, 6);
    EXPECT_TRUE(Closed());
    Pass(20);
    int severity;
    unsigned lines = 0;
    while (const wchar_t * line = LogQueueNext(log, &severity)) {
        if (severity == LOG_END)
            break;
        ++lines;
        for (const Secret & secret : s_secrets)
            EXPECT_EQ(std::wstring(line).find(secret.wide), std::wstring::npos) << line;
    }
    LogQueueDestroy(log);
    ExpectOnlyEnciphered({ s_secrets[0], s_secrets[1], s_secrets[2] });
    // The loopback server runs in this process and reads the order in the
    // clear: it goes first.
    GcSrvStop(m_srv);
    m_srv = nullptr;
    const void * found = InMemory(CARD, sizeof(CARD) - sizeof(wchar_t));
    if (found) {
        const wchar_t * w = static_cast<const wchar_t *>(found);
        std::wstring around;
        for (int i = -200; i < 40; ++i)
            around += w[i] >= 32 && w[i] < 127 ? w[i] : L'.';
        MEMORY_BASIC_INFORMATION mbi;
        VirtualQuery(found, &mbi, sizeof(mbi));
        ADD_FAILURE() << "at " << found << " needle " << (const void *)CARD << " type " << std::hex << mbi.Type << " protect " << mbi.Protect << " base " << mbi.AllocationBase << " exe " << (void *)GetModuleHandle(nullptr) << ": " << std::string(around.begin(), around.end());
    }
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(InMemory(CARD_ASCII, sizeof(CARD_ASCII) - 1), nullptr);
    // The phone code too; the security code is too short to look for in
    // all of memory, but no piece of any of them (four characters in a
    // row) is in the heaps or on a stack.
    EXPECT_EQ(InMemory(PHONE_CODE, sizeof(PHONE_CODE) - sizeof(wchar_t)), nullptr);
    EXPECT_EQ(InMemory(PHONE_CODE_ASCII, sizeof(PHONE_CODE_ASCII) - 1), nullptr);
    ExpectNoPiece({ s_secrets[0], s_secrets[1], s_secrets[2] });
    // A crash report written now: its log, sections and this thread's
    // registers, memory and stack; and the minidump beside it.
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_FULL;
    RtlCaptureContext(&context);
    ErrReport * report = ErrReportCreate();
    ASSERT_TRUE(report);
    ErrSymbols symbols;
    ErrSymbolsOpen(&symbols, nullptr);
    ErrReportApplication(report);
    ErrReportErrorLogs(report);
    ErrReportExtraSections(report);
    ErrReportThread(report, &symbols, GetCurrentThread(), L"", &context, true);
    ErrSymbolsClose(&symbols);
    EXPECT_GT(report->m_used, 0u);
    EXPECT_FALSE(HoldsSecret(std::string(report->m_text, report->m_used))) << "the crash report";
    ErrReportDestroy(report);
    EXCEPTION_RECORD exception = {};
    exception.ExceptionCode = EXCEPTION_BREAKPOINT;
    exception.ExceptionAddress = reinterpret_cast<void *>(context.Eip);
    EXCEPTION_POINTERS pointers = { &exception, &context };
    wchar_t dump[MAX_PATH];
    ErrProgramFilePath(L"Crash.dmp", dump, MAX_PATH);
    DeleteFileW(dump);
    ErrWriteMinidump(&pointers);
    const std::string minidump = FileBytes(dump);
    EXPECT_EQ(minidump.substr(0, 4), "MDMP");
    EXPECT_FALSE(HoldsSecret(minidump)) << "the minidump";
    DeleteFileW(dump);
}

// A new store account (its phone number typed as the player types it),
// then paid for: its password and phone number are in no log line, the process's memory (its
// freed heap blocks too), the crash report, the recording or the archive.
TEST_F(StoreScreenRecorded, ANewAccountsPasswordAndPhoneNumberAreLeftNowhere) {
    if (Relayed())
        return;
    LogQueue * log = LogQueueCreate(0);
    Open(L"unlinked@example.test");
    In([&] { StoreShopAddItem(&Shop(), 2); });
    Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CHECKOUT);
    In([&] {
        ASSERT_EQ(Info().state, (unsigned)STORE_STATE_LINK_CHOICE);
        FrameNotifyParent(FrameGetChild(Child(STORE_CHILD_LINK_EXISTING), 2), CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
    });
    Notify(STORE_CHILD_BTN_NEXT, 6);
    FrameId details = 0;
    In([&] {
        ASSERT_EQ(Info().state, (unsigned)STORE_STATE_CREATE_NEW);
        details = Child(STORE_CHILD_CREATE_NEW);
        Enter(details, 8, L"Ilse");
        Enter(details, 9, L"Vantrell");
        Enter(details, 10, L"1 Quay Street");
        Enter(details, 12, L"Lyon");
        Enter(details, 13, L"69001");
        Pick(details, 1, CountryData(L"FR"));
        Pick(details, 2, 4);
        Pick(details, 3, 17);
        Pick(details, 4, 1960);
        Enter(details, 16, L"ilse@example.test");
    });
    TypeInto(BoxOf(details, 15), ACCOUNT_PHONE);
    In([&] { EXPECT_EQ(Info().next, (int)STORE_STATE_CREATE_LOGIN); });
    Notify(STORE_CHILD_BTN_NEXT, 6);
    FrameId login = 0;
    In([&] {
        ASSERT_EQ(Info().state, (unsigned)STORE_STATE_CREATE_LOGIN);
        login = Child(STORE_CHILD_CREATE_LOGIN);
        Enter(login, 2, L"ilsev");
        Enter(login, 5, L"Where?");
        Enter(login, 6, L"Lyon");
    });
    In([&] {
        Enter(login, 3, ACCOUNT_PASSWORD);
        Enter(login, 4, ACCOUNT_PASSWORD);
    });
    In([&] { EXPECT_EQ(Info().next, (int)STORE_STATES); });
    Notify(STORE_CHILD_NEW_NEXT, 6);
    ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_CHECKOUT; })) << Info().state;
    ASSERT_TRUE(Pump([&] { return (CheckoutFlags() & 4) != 0; }));
    In([&] {
        Enter(Address(), 0, ADDRESS);
        Enter(Address(), 2, L"Lyon");
        Pick(Address(), 9, CountryData(L"FR"));
        Enter(Address(), 5, L"69001");
    });
    TypeCard(CARD, SECURITY_CODE);
    Notify(STORE_CHILD_CHECKOUT_NEXT, 6);
    ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_CONFIRM; }));
    Notify(STORE_CHILD_CONFIRM, 6);
    EXPECT_TRUE(Closed());
    Pass(20);
    int severity;
    while (const wchar_t * line = LogQueueNext(log, &severity)) {
        if (severity == LOG_END)
            break;
        for (const Secret & secret : s_secrets)
            EXPECT_EQ(std::wstring(line).find(secret.wide), std::wstring::npos) << line;
    }
    LogQueueDestroy(log);
    ExpectOnlyEnciphered({ s_secrets[0], s_secrets[1], s_secrets[3], s_secrets[4] });
    // The loopback server in this process reads the account in the clear:
    // it goes first.
    GcSrvStop(m_srv);
    m_srv = nullptr;
    ExpectNoPiece({ s_secrets[0], s_secrets[1], s_secrets[3], s_secrets[4] });
    for (unsigned i : { 3u, 4u }) {
        EXPECT_EQ(InMemory(s_secrets[i].wide, wcslen(s_secrets[i].wide) * sizeof(wchar_t)), nullptr) << "secret " << i;
        EXPECT_EQ(InMemory(s_secrets[i].ascii, strlen(s_secrets[i].ascii)), nullptr) << "secret " << i;
    }
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_FULL;
    RtlCaptureContext(&context);
    ErrReport * report = ErrReportCreate();
    ASSERT_TRUE(report);
    ErrSymbols symbols;
    ErrSymbolsOpen(&symbols, nullptr);
    ErrReportApplication(report);
    ErrReportErrorLogs(report);
    ErrReportExtraSections(report);
    ErrReportThread(report, &symbols, GetCurrentThread(), L"", &context, true);
    ErrSymbolsClose(&symbols);
    EXPECT_FALSE(HoldsSecret(std::string(report->m_text, report->m_used))) << "the crash report";
    ErrReportDestroy(report);
}

} // namespace

namespace {

TEST_F(StoreScreen, TheGameFrameOpensTheStoreAsUiState6AndGetsItsScreenBack) {
    LogIn(L"unlinked@example.test");
    In([] {
        ASSERT_TRUE(UiGameGetState());
        UiGameGetState()->SetState(UI_GAME_STATE_PREGAME);
        EXPECT_TRUE(UiGameOpenStore(0, 0, 0));
        EXPECT_FALSE(UiGameOpenStore(0, 0, 0)); // open already
        EXPECT_EQ(UiGetUiState(), UI_STATE_STORE);
    });
    FrameId store = 0;
    In([&] { store = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_STORE); });
    ASSERT_TRUE(store);
    ASSERT_TRUE(Pump([&] { return FrameGetChild(store, STORE_CHILD_NAV_BAR) != 0; }));
    In([&] { FrameNotifyParent(FrameGetChild(store, STORE_CHILD_NAV_BAR), STORE_NAV_NOTIFY_CLOSE, 0, nullptr); });
    ASSERT_TRUE(Pump([] { return !FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_STORE); }));
    In([] {
        EXPECT_EQ(UiGameGetState()->GetState(), (int)UI_GAME_STATE_PREGAME);
        EXPECT_EQ(UiGetUiState(), UI_STATE_PREGAME_LOGIN);
    });
}

} // namespace

namespace {

// The player's input on an account page: a field's text as typed, or an
// entry of a drop list by its data word.
// A new store account through the account pages, then the checkout, whose
// back state is the front page; the passwords leave their fields once sent.
TEST_F(StoreScreen, ANewAccountThroughItsPagesLeadsToTheCheckout) {
    Open(L"unlinked@example.test");
    In([&] { StoreShopAddItem(&Shop(), 2); });
    Notify(STORE_CHILD_NAV_BAR, STORE_NAV_NOTIFY_CHECKOUT);
    In([&] {
        ASSERT_EQ(Info().state, (unsigned)STORE_STATE_LINK_CHOICE);
        // The new account's radio button.
        FrameNotifyParent(FrameGetChild(Child(STORE_CHILD_LINK_EXISTING), 2), CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
        EXPECT_EQ(Info().next, (int)STORE_STATE_CREATE_NEW);
    });
    Notify(STORE_CHILD_BTN_NEXT, 6);
    In([&] {
        ASSERT_EQ(Info().state, (unsigned)STORE_STATE_CREATE_NEW);
        const FrameId page = Child(STORE_CHILD_CREATE_NEW);
        Enter(page, 8, L"Ilse");
        Enter(page, 9, L"Vantrell");
        Enter(page, 10, L"1 Quay Street");
        Enter(page, 12, L"Lyon");
        Enter(page, 13, L"69001");
        unsigned france = 0;
        while (france < CONST_COUNTRIES && std::wstring(ConstCountryGetCode(france)) != L"FR")
            ++france;
        Pick(page, 1, france + 1);
        Pick(page, 2, 4);
        Pick(page, 3, 17);
        Pick(page, 4, 1960);
        Enter(page, 15, L"+33 4 12 34 56 78");
        // The phone number's box keeps typed keys out of recordings.
        FrameSetFocus(FrameGetChild(FrameGetChild(page, 15), 0));
        EXPECT_TRUE(EventIsSecretInput());
        FrameSetFocus(FrameGetChild(FrameGetChild(page, 16), 0));
        EXPECT_FALSE(EventIsSecretInput());
        EXPECT_EQ(Info().next, -1); // no e-mail yet
        Enter(page, 16, L"ilse@example.test");
        EXPECT_EQ(Info().next, (int)STORE_STATE_CREATE_LOGIN);
    });
    Notify(STORE_CHILD_BTN_NEXT, 6);
    In([&] {
        ASSERT_EQ(Info().state, (unsigned)STORE_STATE_CREATE_LOGIN);
        const FrameId page = Child(STORE_CHILD_CREATE_LOGIN);
        Enter(page, 2, L"ilsev");
        Enter(page, 3, L"harbour9");
        Enter(page, 4, L"Harbour9");
        Enter(page, 5, L"Where?");
        EXPECT_EQ(Info().next, -1);
        Enter(page, 6, L"Lyon");
        EXPECT_EQ(Info().next, (int)STORE_STATES);
    });
    Notify(STORE_CHILD_NEW_NEXT, 6);
    ASSERT_TRUE(Pump([&] { return Info().state == STORE_STATE_CHECKOUT; })) << Info().state;
    In([&] {
        EXPECT_EQ(Info().back, (int)STORE_STATE_START_PAGE);
        GcStoreMsgCreate sent = {};
        bool found = false;
        for (unsigned i = GcSrvMessages(m_srv); i-- > 0 && !found;) {
            GcSrvGetMessage(m_srv, i, &sent, sizeof(sent));
            found = sent.code == GC_STORE_MSG_CREATE;
        }
        ASSERT_TRUE(found);
        EXPECT_STREQ(sent.login, L"ilsev");
        // The server took the password (it refuses an account without
        // one); its copy of the record keeps none.
        EXPECT_STREQ(sent.password, L"");
        EXPECT_STREQ(sent.state, L"Ot"); // not the United States
        EXPECT_STREQ(sent.country, L"FR");
        EXPECT_EQ(sent.birth[0], 1960u);
        EXPECT_EQ(sent.birth[1], 4u);
        EXPECT_EQ(sent.birth[2], 17u);
        const FrameId page = Child(STORE_CHILD_CREATE_LOGIN);
        for (int32_t child : { 3, 4 })
            EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(FrameGetChild(page, child), 0)), 0u) << child;
        uint32_t flags = 0;
        FrameSendMessage(page, STORE_ACCOUNT_MSG_GET_FLAGS, nullptr, &flags);
        EXPECT_EQ(flags, 5u); // the password to be typed again
        // The phone number went and left its field: it is to be typed
        // again too.
        EXPECT_STREQ(sent.phone, L"+33 4 12 34 56 78");
        const FrameId details = Child(STORE_CHILD_CREATE_NEW);
        EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(FrameGetChild(details, 15), 0)), 0u);
        FrameSendMessage(details, STORE_ACCOUNT_MSG_GET_FLAGS, nullptr, &flags);
        EXPECT_EQ(flags & 8, 0u);
    });
}

} // namespace
