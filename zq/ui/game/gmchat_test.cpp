// The chat window: its states and tabs by observing, guild and the stored
// preferences; the input line's designators, whisper form, blank lines,
// commands, history and character marks; inserted links.
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charplayer.h"
#include "zq/chat/chat.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/templates/templates.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// What the tests' listener heard: broadcast ids and their texts.
struct Heard {
    // The broadcast's id, so that one list can hold what different broadcasts raised, in the order
    // they were heard.
    uint32_t msgId;
    // Depends on the id: the reported name for UI_MSG_REPORT_PLAYER, the channel as decimal digits
    // for UI_MSG_CHAT_TEXT, empty for the other three.
    std::wstring text;
};
// The frame procedure is a plain function without a fixture pointer, so it records into this
// static. It outlives a test, which is why SetUp clears it.
std::vector<Heard> & HeardList () {
    static std::vector<Heard> s_heard;
    return s_heard;
}
// Addresses handed to the open procedure that SetUp installs, kept as strings so that they outlast
// the call; a null address is recorded as empty.
std::vector<std::string> & Opened () {
    static std::vector<std::string> s_opened;
    return s_opened;
}

// The listener subscribes to these on creation. An id added here also needs a case in
// ListenerProc, or its broadcast falls through to FrameDefProc unrecorded.
const uint32_t s_listened[] = { UI_MSG_REPORT_PLAYER, UI_MSG_SHOW_HELP, UI_MSG_EXAMINE_TARGET, UI_MSG_TOGGLE_EXAMINE, UI_MSG_CHAT_TEXT };

// Creation subscribes and then goes on to FrameDefProc; the recorded broadcasts return 0 at once.
int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            for (uint32_t id : s_listened)
                FrameSubscribe(hdr.frameId, id);
            break;
        case UI_MSG_REPORT_PLAYER:
            // The name is copied into a std::wstring, so the sender's buffer may go afterwards; it
            // must not be null.
            HeardList().push_back({ hdr.msgId, static_cast<const UiMsgReportPlayer *>(msg)->name });
            return 0;
        case UI_MSG_CHAT_TEXT:
            HeardList().push_back({ hdr.msgId, std::to_wstring(static_cast<const UiMsgChatText *>(msg)->channel) });
            return 0;
        case UI_MSG_SHOW_HELP:
        case UI_MSG_EXAMINE_TARGET:
        case UI_MSG_TOGGLE_EXAMINE:
            HeardList().push_back({ hdr.msgId, {} });
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Fixture with a listener but no chat window. Tests set preferences, map and fragments first and
// then call Create, because the window picks its state and tab while it is being created.
class Chat : public uitest::RootInterface {
protected:
    // Zero while there is no window. A test that destroys the window and makes no new one must
    // zero this, or TearDown destroys the frame a second time.
    FrameId m_chat = 0;

    void SetUp () override {
        HeardList().clear();
        Opened().clear();
        UrlSetOpenProc([] (const char * url, const wchar_t *) -> uintptr_t {
            Opened().push_back(url ? url : "");
            return 33;
        });
        uitest::RootInterface::SetUp();
        In([] {
            CommCliReset();
            ChatEditClear();
            Map(1, false);
            // The baseline is a closed chat on tab 0, so a test that needs the full window stores
            // state 1 before Create.
            PrefSetValue(CHAT_PREF_VALUE_STATE, 0);
            PrefSetValue(CHAT_PREF_VALUE_TAB, 0);
            PrefSetFlag(CHAT_PREF_FLAG_HINT, 0);
            // Made before the chat window so that broadcasts raised during the window's creation
            // are heard too; the held whispers depend on this.
            FrameCreate(UiGetRootFrame(), 0, 90, ListenerProc, nullptr, nullptr);
        });
    }
    // The window goes first, because its going stores the box texts as fragments; ChatEditClear
    // after it keeps them from the next test.
    void TearDown () override {
        In([&] {
            if (m_chat)
                FrameDestroy(m_chat);
            ChatEditClear();
            CommCliReset();
            Map(2, false);
        });
        uitest::RootInterface::TearDown();
        UrlSetOpenProc(nullptr);
    }
    // Overwrites playerFlags as a whole, so a flag from an earlier call does not linger: Map(1,
    // true) followed by Map(1, false) leaves no observer.
    static void Map (unsigned kind, bool observing, bool gameMaster = false) {
        MissionContext * c = MissionCliContext();
        c->mapKind = kind;
        c->playerFlags = (observing ? PLAYER_FLAG_OBSERVER : 0) | (gameMaster ? PLAYER_FLAG_GAME_MASTER : 0);
    }
    // The fatal assertion leaves just this helper; a test that called it would still run on with a
    // zero frame.
    void Create () {
        // Child code 12 of the root is where GmViewCommandKey looks for the chat when it is given
        // the root as the view.
        In([&] { m_chat = FrameCreate(UiGetRootFrame(), 0, 12, GmChatProc, nullptr, L"Chat"); });
        ASSERT_TRUE(m_chat);
    }
    FrameId Child (int32_t id) const { return FrameGetChild(m_chat, id); }
    FrameId Box () const { return Child(CHAT_CHILD_MESSAGE); }
    FrameId Name () const { return Child(CHAT_CHILD_NAME); }
    // Asks the window itself through its private message. The result starts at 0, so a message
    // that nobody answers reads as open.
    bool Closed () {
        uint32_t closed = 0;
        In([&] { FrameSendMessage(m_chat, CHAT_MSG_IS_CLOSED, nullptr, &closed); });
        return closed != 0;
    }
    int32_t Tab () {
        // -1 is no tab's code, so an unanswered query cannot pass for tab 0.
        int32_t tab = -1;
        In([&] { FrameSendMessage(Child(CHAT_CHILD_TABS), CTL_PAGE_MSG_GET_CODE, nullptr, &tab); });
        return tab;
    }
    // Collected in ascending tab order, so expected lists must be written in that order as well.
    std::vector<int32_t> DisabledTabs () {
        std::vector<int32_t> off;
        In([&] {
            for (int32_t t = 0; t < (int32_t)CHAT_TABS; ++t)
                if (!CtlPageIsEnabled(Child(CHAT_CHILD_TABS), t))
                    off.push_back(t);
        });
        return off;
    }
    // Text typed into a box, as the box reports it.
    void Type (FrameId box, const wchar_t text[]) {
        In([&] {
            CtlEditSetText(box, text);
            // The box's parent is the chat window; this notification lets it react to the new text
            // as it would to typing.
            FrameNotifyParent(box, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        });
    }
    // A key as the frame system hands it to a frame.
    static void SendKey (FrameId frame, uint32_t code, uint32_t modifiers = 0) {
        FrameMsgKey key = { code, 1, modifiers };
        // Goes straight to the given frame whether or not it has the focus. A test about focus
        // routing has to use IFrameKeyDown instead.
        CMsg::Lookup(frame)->msg.Send(FRAME_MSG_KEY_DOWN, &key, nullptr);
    }
    void Key (FrameId box, uint32_t code, uint32_t modifiers = 0) {
        In([&] { SendKey(box, code, modifiers); });
    }
    // Replaces what the box held and presses Enter there. The current tab and whisper name are
    // left alone, so they decide how the line goes out.
    void Say (const wchar_t text[]) {
        Type(Box(), text);
        Key(Box(), CHAT_KEY_ENTER);
    }
    std::wstring Text (FrameId box) {
        // 256 characters hold either box's longest text, as their limits are 121 and 20 with the
        // terminator.
        wchar_t text[256] = {};
        In([&] { CtlEditGetText(box, 256, text); });
        return text;
    }
    // Reads the sent slots in slot order and skips those without a text. The expected lists hold
    // one line at most, so they do not depend on how slots are reused.
    static std::vector<std::wstring> Sent () {
        std::vector<std::wstring> sent;
        for (unsigned slot = 0; slot < COMM_SENT_SLOTS; ++slot)
            if (const wchar_t * text = CommCliGetSentText(slot))
                sent.push_back(text);
        return sent;
    }
    void SelectTab (unsigned tab) {
        // Raises the tab control's own select notification to the window, as if a tab had been
        // clicked, without going through the tab keys.
        In([&] { FrameNotifyParent(Child(CHAT_CHILD_TABS), CTL_PAGE_NOTIFY_SELECT, tab, nullptr); });
    }
};

// A whisper that came while no chat window showed (the chat log holds
// them) shows once the window is made; the window's going holds them again.
TEST_F(Chat, WhispersHeldBeforeTheWindowShowInIt) {
    // Builds a whisper event as one block: EventMessage, then GcNetEventWhisper, then the text
    // with its terminator. "Well met" is 8 characters, so textBytes is 9 * sizeof(wchar_t).
    auto whisper = [] (const wchar_t name[], const wchar_t text[]) {
        const unsigned textBytes = (unsigned)((std::wcslen(text) + 1) * sizeof(wchar_t));
        std::vector<uint8_t> data(sizeof(EventMessage) + sizeof(GcNetEventWhisper) + textBytes);
        GcNetEventWhisper e = {};
        e.kind = GC_NET_EVENT_WHISPER;
        // For a name shorter than 19 characters wcsncpy fills up with zeros, which terminates it.
        wcsncpy(e.senderName, name, 19);
        // This size covers what follows the EventMessage, the event and its text; hdr.bytes below
        // counts the whole block.
        const EventMessage msg = { GC_NET_EVENT_WHISPER, 0, (unsigned)(sizeof(e) + textBytes) };
        std::memcpy(data.data(), &msg, sizeof(msg));
        std::memcpy(data.data() + sizeof(msg), &e, sizeof(e));
        std::memcpy(data.data() + sizeof(msg) + sizeof(e), text, textBytes);
        EventHdr hdr = {};
        hdr.id = EVENT_MESSAGE;
        hdr.bytes = (unsigned)data.size();
        ChatOnNetEvent(hdr, data.data());
    };
    // Counts chat texts on the whisper channel alone, so that lines on other channels do not
    // disturb the numbers.
    auto whispers = [] {
        unsigned count = 0;
        for (const Heard & h : HeardList())
            count += h.msgId == UI_MSG_CHAT_TEXT && h.text == std::to_wstring(COMM_CHANNEL_WHISPER);
        return count;
    };
    In([&] {
        // Taken down and set up again so that the log starts afresh before the first whisper
        // arrives.
        ChatLogTerm();
        ChatLogInit();
        whisper(L"Ode Vane", L"Well met");
        EXPECT_EQ(whispers(), 0u);
    });
    Create();
    In([&] {
        // The held whisper was broadcast during Create; from here on a whisper is broadcast as
        // soon as it arrives.
        EXPECT_EQ(whispers(), 1u);
        whisper(L"Ode Vane", L"Again");
        EXPECT_EQ(whispers(), 2u);
        FrameDestroy(m_chat);
        m_chat = 0;
        whisper(L"Ode Vane", L"Gone");
        // Still 2: with the window gone, the third whisper is held and not broadcast.
        EXPECT_EQ(whispers(), 2u);
        ChatLogTerm();
    });
}

// The first state and tab by what the preferences stored and what the map
// allows.
TEST_F(Chat, OpensAsStoredWhereTheTabsAllow) {
    // The fields up to whisperName are what is set before the window exists; closed and the fields
    // after it are what it must show. wantState is read back from the stored preference.
    struct Case {
        const char * what;
        unsigned mapKind;
        bool observing;
        unsigned state, tab;
        bool hint;
        const wchar_t * whisperName;
        bool closed;
        unsigned wantState;
        int32_t wantTab;
        std::vector<int32_t> disabled;
    };
    // In the observing row the stored tab 0 is disabled along with tab 4, so tab 1 is the first
    // one left. Stored tab 5 without a whisper name falls back to tab 0. The hint turns stored
    // state 0 into 2 for map kind 0, but not for kind 1.
    const Case cases[] = {
        { "stored", 1, false, 1, 2, false, nullptr, false, 1, 2, {} },
        { "closed", 1, false, 0, 3, false, nullptr, true, 0, 3, {} },
        { "observing falls to the first enabled tab", 1, true, 1, 0, false, nullptr, false, 1, 1, { 0, 4 } },
        { "whisper without a name", 1, false, 1, 5, false, nullptr, false, 1, 0, {} },
        { "whisper with a name", 1, false, 1, 5, false, L"Ann", false, 1, 5, {} },
        { "outpost hint opens the input", 0, false, 0, 0, true, nullptr, false, 2, 0, {} },
        { "no hint in a game map", 1, false, 0, 0, true, nullptr, true, 0, 0, {} },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        In([&] {
            Map(c.mapKind, c.observing);
            PrefSetValue(CHAT_PREF_VALUE_STATE, c.state);
            PrefSetValue(CHAT_PREF_VALUE_TAB, c.tab);
            PrefSetFlag(CHAT_PREF_FLAG_HINT, c.hint);
            // Destroying the previous case's window stored its whisper name as a fragment; without
            // this, a row without a name would inherit it.
            ChatEditClear();
            if (c.whisperName)
                ChatEditSetWhisperFragment(c.whisperName, false);
        });
        Create();
        EXPECT_EQ(Closed(), c.closed);
        EXPECT_EQ(Tab(), c.wantTab);
        EXPECT_EQ(PrefGetValue(CHAT_PREF_VALUE_STATE), c.wantState);
        EXPECT_EQ(DisabledTabs(), c.disabled);
        In([&] {
            // The name box needs both an open chat and the whisper tab; the filters below need the
            // full state.
            EXPECT_EQ(FrameIsShown(Name()), !c.closed && c.wantTab == (int32_t)CHAT_TAB_WHISPER);
            EXPECT_EQ(FrameIsShown(Child(CHAT_CHILD_FILTERS)), c.wantState == CHAT_STATE_FULL);
            // Presence means that the window exists: it holds for the closed rows too and ends
            // with the frame.
            EXPECT_TRUE(UiIsChatPresent());
            FrameDestroy(m_chat);
            EXPECT_FALSE(UiIsChatPresent());
        });
        m_chat = 0;
    }
}

TEST_F(Chat, LosingTheGuildMovesOffItsTabs) {
    In([] {
        PrefSetValue(CHAT_PREF_VALUE_STATE, 1);
        PrefSetValue(CHAT_PREF_VALUE_TAB, 2);
    });
    Create();
    ASSERT_EQ(Tab(), 2);
    // Tabs 1 and 2 go off. As tab 2 was the current one, the window moves to tab 0 and stores that
    // as the preference too.
    In([] { FrameBroadcast(UI_MSG_GUILD_CHANGED, nullptr, nullptr); });
    EXPECT_EQ(DisabledTabs(), (std::vector<int32_t>{ 1, 2 }));
    EXPECT_EQ(Tab(), 0);
    EXPECT_EQ(PrefGetValue(CHAT_PREF_VALUE_TAB), 0u);
    // A tab key of a disabled tab does nothing.
    Key(m_chat, 50);
    EXPECT_EQ(Tab(), 0);
    In([] { FrameBroadcast(UI_MSG_GUILD_INFO, nullptr, nullptr); });
    EXPECT_TRUE(DisabledTabs().empty());
    // Key 50 is tab 2's key. It was ignored while the tab was off and works again after the guild
    // info broadcast.
    Key(m_chat, 50);
    EXPECT_EQ(Tab(), 2);
    EXPECT_FALSE(Closed());
}

TEST_F(Chat, TheSlashCommandOpensTheInputWithASlash) {
    Create();
    ASSERT_TRUE(Closed());
    // Sent to the window and not to a box, since the chat is still closed.
    Key(m_chat, CHAT_KEY_COMMAND_SLASH);
    EXPECT_FALSE(Closed());
    EXPECT_EQ(PrefGetValue(CHAT_PREF_VALUE_STATE), (uint32_t)CHAT_STATE_INPUT);
    EXPECT_EQ(Text(Box()), L"/");
    In([&] { EXPECT_TRUE(FrameHasFocus(Box())); });
    // Escape in the input-only state closes the chat.
    Key(Box(), CHAT_KEY_ESCAPE);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Text(Box()), L"");
}

TEST_F(Chat, InsertedLinksFitOrAreRefused) {
    Create();
    // Exactly CHAT_WHISPER_MESSAGE_CHARS long, the longest insertion that is taken; it also opens
    // the closed chat.
    const std::wstring fits(120, L'a');
    In([&] { FrameBroadcast(UI_MSG_CHAT_INSERT_TEXT, const_cast<wchar_t *>(fits.c_str()), nullptr); });
    EXPECT_FALSE(Closed());
    EXPECT_EQ(Text(Box()), fits);
    Type(Box(), L"");
    const std::wstring tooLong(121, L'b');
    // Cleared so that the count below covers the refused insertion alone.
    HeardList().clear();
    In([&] { FrameBroadcast(UI_MSG_CHAT_INSERT_TEXT, const_cast<wchar_t *>(tooLong.c_str()), nullptr); });
    // One character too many refuses the insertion whole instead of cutting it; a single chat text
    // on channel 7 is heard in its place.
    EXPECT_EQ(Text(Box()), L"");
    ASSERT_EQ(HeardList().size(), 1u);
    EXPECT_EQ(HeardList()[0].text, L"7");
}

// Lines as they go out, by tab, whisper name and typed text.
TEST_F(Chat, LinesGoOutWithTheirTabsDesignator) {
    struct Case {
        unsigned tab;
        const wchar_t * name;
        const wchar_t * typed;
        const wchar_t * sent; // null: nothing
    };
    // A typed designator wins over the tab's: "@party" on the whisper tab goes out unchanged,
    // without the name. A line starting with "/" gets no designator either. "!   " counts as
    // blank, since nothing but spaces follows the designator.
    const Case cases[] = {
        { 2, nullptr, L"hello", L"@hello" },
        { 2, nullptr, L"!hello", L"!hello" },
        { 0, nullptr, L"hi", L"!hi" },
        { 1, nullptr, L"hi", L"%hi" },
        { 3, nullptr, L"hi", L"#hi" },
        { 4, nullptr, L"hi", L"$hi" },
        { 5, L"Ann Bee", L"hi", L"\"Ann Bee,hi" },
        { 5, L"Ann Bee", L"@party", L"@party" },
        { 0, nullptr, L"   \t ", nullptr },
        { 0, nullptr, L"!   ", nullptr },
        { 0, nullptr, L"/.examine", L"/.examine" },
        { 0, nullptr, L"/report", L"/report" },
    };
    In([] { PrefSetValue(CHAT_PREF_VALUE_STATE, 1); });
    Create();
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.tab << " " << testing::PrintToString(std::wstring(c.typed)));
        // Empties the sent slots, so that the single line expected below belongs to this row.
        In([] { CommCliReset(); });
        // The whisper rows are the ones with a name. The others press their tab's key on the
        // window: 49, 53, 50, 51 and 52 for tabs 0 to 4.
        if (c.name) {
            Type(Name(), c.name);
            SelectTab(c.tab);
        } else
            Key(m_chat, c.tab == 0 ? 49u : c.tab == 1 ? 53u
                    : c.tab == 2                      ? 50u
                    : c.tab == 3                      ? 51u
                                                      : 52u);
        ASSERT_EQ(Tab(), (int32_t)c.tab);
        Say(c.typed);
        const std::vector<std::wstring> sent = Sent();
        if (c.sent) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], c.sent);
        } else
            EXPECT_TRUE(sent.empty());
        // The box empties after a blank line too, although nothing was sent.
        EXPECT_EQ(Text(Box()), L"");
    }
    // Blank lines were not kept in the history.
    In([] {
        // Puts recall back at the newest end without dropping lines, so the next older line is the
        // last one kept.
        ChatEditHistoryReset();
        EXPECT_STREQ(ChatEditHistoryOlder(), L"/report");
    });
}

TEST_F(Chat, CommandsRunHereAndSendNothing) {
    In([] { PrefSetValue(CHAT_PREF_VALUE_STATE, 1); });
    Create();
    Say(L"/help");
    Say(L"/HILFE");
    Say(L"/wiki");
    Say(L"/wiki dye vendor");
    Type(Name(), L"Cid");
    // "/report" takes its name from the whisper box and needs the whisper tab; on tab 0 the same
    // text goes out as chat.
    SelectTab(CHAT_TAB_WHISPER);
    Say(L"/report");
    EXPECT_TRUE(Sent().empty());
    // Two help broadcasts and one report. The two wiki commands open addresses instead and show up
    // in Opened.
    ASSERT_EQ(HeardList().size(), 3u);
    EXPECT_EQ(HeardList()[0].msgId, UI_MSG_SHOW_HELP);
    EXPECT_EQ(HeardList()[1].msgId, UI_MSG_SHOW_HELP);
    EXPECT_EQ(HeardList()[2].msgId, UI_MSG_REPORT_PLAYER);
    EXPECT_EQ(HeardList()[2].text, L"Cid");
    char wiki[256], search[256];
    // The expected addresses come from the same service functions, so the test holds no address of
    // its own.
    UrlGet(20, 256, wiki);
    UrlBuildSearch(L"dye vendor", 256, search);
    EXPECT_EQ(Opened(), (std::vector<std::string>{ wiki, search }));
    // With text after it, report is chat.
    Say(L"/report now");
    // Still on the whisper tab, yet neither the designator nor the name is put in front, because
    // the line starts with a slash.
    EXPECT_EQ(Sent(), (std::vector<std::wstring>{ L"/report now" }));
}

TEST_F(Chat, AWikiSearchOfWideCharactersIsCutAtWholeCharacters) {
    In([] { PrefSetValue(CHAT_PREF_VALUE_STATE, 1); });
    Create();
    // 110 characters and "/wiki " make 116, which fits the message box. Escaped at 9 characters
    // apiece they need 990, far more than the 255 that the address may have.
    const std::wstring query(110, L'\x4e2d');
    Say((L"/wiki " + query).c_str());
    ASSERT_EQ(Opened().size(), 1u);
    const std::string & url = Opened()[0];
    EXPECT_LT(url.size(), 256u);
    // Each character is three escapes; none is cut.
    const std::string one = "%E4%B8%AD";
    const size_t first = url.find(one);
    ASSERT_NE(first, std::string::npos);
    // The part from the first escape to the end must be whole groups of 9. If 215 characters were
    // left for the query, 23 groups (207) would fit and the last 8 places would stay unused.
    EXPECT_EQ((url.size() - first) % one.size(), 0u);
    EXPECT_EQ(url.substr(url.size() - one.size()), one);
}

TEST_F(Chat, GameMasterCommands) {
    In([] {
        PrefSetValue(CHAT_PREF_VALUE_STATE, 1);
        Map(1, false, true);
    });
    Create();
    Say(L"/.toggleexamine");
    // Without a manual target the examine goes out as chat.
    Say(L"/.examine");
    // The toggle is the one broadcast heard; an examine that ran as a command would have added
    // UI_MSG_EXAMINE_TARGET.
    ASSERT_EQ(HeardList().size(), 1u);
    EXPECT_EQ(HeardList()[0].msgId, UI_MSG_TOGGLE_EXAMINE);
    EXPECT_EQ(Sent(), (std::vector<std::wstring>{ L"/.examine" }));
}

TEST_F(Chat, TheWhisperNameLeavesTheRestForTheMessage) {
    In([] { PrefSetValue(CHAT_PREF_VALUE_STATE, 1); });
    Create();
    // The longest name, 19 characters, leaves 100 for the message.
    Type(Name(), std::wstring(30, L'n').c_str());
    // The name limit of 20 includes the terminator, so 30 typed characters are cut to 19.
    EXPECT_EQ(Text(Name()).size(), 19u);
    SelectTab(CHAT_TAB_WHISPER);
    Type(Box(), std::wstring(130, L'm').c_str());
    // The limit is 120 - 19 = 101 with the terminator, hence 100 characters.
    EXPECT_EQ(Text(Box()).size(), 100u);
    SelectTab(0);
    Type(Box(), std::wstring(130, L'm').c_str());
    // Off the whisper tab the name no longer counts, although its box still holds it: 121 less the
    // terminator is 120.
    EXPECT_EQ(Text(Box()).size(), 120u);
}

TEST_F(Chat, TheHistoryRecallsSentLines) {
    In([] { PrefSetValue(CHAT_PREF_VALUE_STATE, 1); });
    Create();
    Say(L"one");
    Say(L"two");
    // The first Up gives the newest line, the next one an older line, and Down goes back. Lines
    // return as typed, without the designator they were sent with.
    Key(Box(), CHAT_KEY_UP);
    EXPECT_EQ(Text(Box()), L"two");
    Key(Box(), CHAT_KEY_UP);
    EXPECT_EQ(Text(Box()), L"one");
    Key(Box(), CHAT_KEY_DOWN);
    EXPECT_EQ(Text(Box()), L"two");
    // In the full state Escape empties the box and leaves the chat open; in the input-only state
    // it closes the chat.
    Key(Box(), CHAT_KEY_ESCAPE);
    EXPECT_EQ(Text(Box()), L"");
    EXPECT_FALSE(Closed());
}

TEST_F(Chat, ShiftWithATabKeySwitchesOnlyAnEmptyBox) {
    In([] { PrefSetValue(CHAT_PREF_VALUE_STATE, 1); });
    Create();
    Type(Box(), L"x");
    // With text in the box the key leaves the tab alone, so a shifted character can be typed in
    // the middle of a line.
    Key(Box(), 50, CHAT_KEY_MODIFIER_SHIFT);
    EXPECT_EQ(Tab(), 0);
    Type(Box(), L"");
    Key(Box(), 50, CHAT_KEY_MODIFIER_SHIFT);
    EXPECT_EQ(Tab(), 2);
}

// The whisper shortcut "name,text: the quote key with Shift opens the
// whisper tab with the name box focused, the comma ends the name and the
// rest of the line is the message; Enter sends the whisper.
TEST_F(Chat, TheWhisperShortcutFillsTheNameAndTheText) {
    In([] { PrefSetValue(CHAT_PREF_VALUE_STATE, 1); });
    Create();
    Type(Name(), L"");
    // Key 3 is the quote key, which stands for the whisper tab.
    Key(Box(), 3, CHAT_KEY_MODIFIER_SHIFT);
    EXPECT_EQ(Tab(), (int32_t)CHAT_TAB_WHISPER);
    In([&] {
        ASSERT_TRUE(FrameHasFocus(Name()));
        for (const wchar_t * c = L"Ann,hi there"; *c; ++c) {
            FrameMsgKey key = { (uint32_t)*c, 0, 0 };
            // The focus is looked up anew for every character. The comma moves it from the name
            // box to the message box, so "Ann" lands in one and "hi there" in the other, and the
            // comma in neither.
            CMsg::Lookup(FrameGetFocus())->msg.Send(FRAME_MSG_CHAR, &key, nullptr);
        }
        EXPECT_TRUE(FrameHasFocus(Box()));
    });
    EXPECT_EQ(Text(Name()), L"Ann");
    EXPECT_EQ(Text(Box()), L"hi there");
    Key(Box(), CHAT_KEY_ENTER);
    EXPECT_EQ(Sent(), (std::vector<std::wstring>{ L"\"Ann,hi there" }));
}

// Keys typed while the whisper's name box has the focus go to it, not to
// the hotkeys of the game view behind it.
TEST_F(Chat, FocusInTheNameBoxKeepsKeysFromTheGameView) {
    In([] { PrefSetValue(CHAT_PREF_VALUE_STATE, 1); });
    Create();
    SelectTab(CHAT_TAB_WHISPER);
    // Static because the view's procedure is a lambda passed as a plain function, which cannot
    // capture a local.
    static std::vector<uint32_t> s_viewKeys;
    s_viewKeys.clear();
    constexpr uint32_t KEY = 60;
    In([&] {
        const FrameId view = FrameCreate(
            UiGetRootFrame(), 0, 397, [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
                if (hdr.msgId == FRAME_MSG_KEY_DOWN && msg)
                    s_viewKeys.push_back(static_cast<const FrameMsgKey *>(msg)->code);
                return FrameDefProc(hdr, msg, result);
            },
            nullptr, nullptr);
        FrameAddHotkey(view, KEY, 4);
        // Without the focus the key is the view's.
        FrameSetFocus(0);
        // Enters through the frame system's own key handling, so that focus and hotkeys decide who
        // gets the key; SendKey would bypass both.
        IFrameKeyDown({ KEY, 0, 0 });
        IFrameKeyUp({ KEY, 0, 0 });
        EXPECT_EQ(s_viewKeys, std::vector<uint32_t>{ KEY });
        // The name box focused, as a click on it leaves it.
        FrameSetFocus(Name());
        IFrameKeyDown({ KEY, 0, 0 });
        IFrameKeyUp({ KEY, 0, 0 });
        // Still the single entry from before: the second press did not reach the view.
        EXPECT_EQ(s_viewKeys, std::vector<uint32_t>{ KEY });
        FrameDestroy(view);
    });
}

TEST_F(Chat, AnInvalidCharacterIsMarkedAndNotSent) {
    In([] { PrefSetValue(CHAT_PREF_VALUE_STATE, 1); });
    Create();
    // The literal is split because a hex escape takes as many hex digits as follow; joined, "b"
    // would become part of the character code.
    Type(Box(), L"a\x0300"
                L"b");
    In([&] { EXPECT_TRUE(FrameGetChild(Box(), CHAT_CHILD_WARNING_TIP)); });
    Key(Box(), CHAT_KEY_ENTER);
    EXPECT_TRUE(Sent().empty());
    // A refused line stays in the box to be corrected, unlike a blank line, which is cleared.
    EXPECT_EQ(Text(Box()), L"a\x0300"
                           L"b");
    Type(Box(), L"ab");
    In([&] { EXPECT_FALSE(FrameGetChild(Box(), CHAT_CHILD_WARNING_TIP)); });
    Key(Box(), CHAT_KEY_ENTER);
    EXPECT_EQ(Sent(), (std::vector<std::wstring>{ L"!ab" }));
    // The first line sent stores the tab.
    EXPECT_EQ(PrefGetValue(CHAT_PREF_VALUE_TAB), 0u);
}

TEST_F(Chat, TextsSurviveTheWindowAsFragments) {
    In([] { PrefSetValue(CHAT_PREF_VALUE_STATE, 1); });
    Create();
    Type(Box(), L"unsent");
    Type(Name(), L"Dee");
    // The handle is left stale here because Create overwrites it at once.
    In([&] { FrameDestroy(m_chat); });
    Create();
    EXPECT_EQ(Text(Box()), L"unsent");
    EXPECT_EQ(Text(Name()), L"Dee");
}

TEST_F(Chat, AWhisperFromTheLogOrAnotherWindowTakesTheFirstName) {
    Create();
    // The leading spaces, the guild in parentheses and the bracketed part are dropped, and what is
    // left is "Ann Bee".
    In([&] { FrameSendMessage(m_chat, CHAT_MSG_WHISPER_TO, const_cast<wchar_t *>(L"  Ann Bee (Guild) [x]"), nullptr); });
    EXPECT_EQ(Tab(), (int32_t)CHAT_TAB_WHISPER);
    EXPECT_FALSE(Closed());
    // The first name's words joined, as the name box writes names.
    EXPECT_EQ(Text(Name()), L"Annbee");
    In([&] { EXPECT_TRUE(FrameHasFocus(Box())); });
}

// The game view's chat key (Enter by default) on the chat, child 12 of the
// view (here the root): the closed chat opens its input with the message
// box focused, so that the next keys type the line and Enter sends it and
// closes the input; with Ctrl it whispers to the targeted player's
// character, and does nothing for a target that is no player's.
TEST_F(Chat, TheChatKeyOpensTheInputFocusedAndCtrlWhispersToTheTarget) {
    constexpr uint32_t KEY_CHAT = 136, CTRL = 0x2;
    // Ties the command to engine key 20, CHAT_KEY_ENTER, in the default key table.
    EXPECT_EQ(ConstKeyGetTable()[20], KEY_CHAT);
    Create();
    ASSERT_TRUE(Closed());
    In([&] { EXPECT_TRUE(GmViewCommandKey(UiGetRootFrame(), KEY_CHAT, 0)); });
    EXPECT_FALSE(Closed());
    In([&] { EXPECT_TRUE(FrameHasFocus(Box())); });
    Say(L"hello there");
    EXPECT_EQ(Sent(), (std::vector<std::wstring>{ L"!hello there" }));
    // The key opened the input-only state, so sending the line closes the chat and the box gives
    // up the focus.
    EXPECT_TRUE(Closed());
    In([&] { EXPECT_FALSE(FrameHasFocus(Box())); });

    In([&] {
        // The player's character is 70; 71 belongs to no player added here.
        ASSERT_TRUE(CharCliPlayerAdd(7, 70, L"Ann Bee"));
        AvSetTarget(71);
        // The command reports itself handled even when the target is no player's and the chat
        // stays closed.
        EXPECT_TRUE(GmViewCommandKey(UiGetRootFrame(), KEY_CHAT, CTRL));
    });
    EXPECT_TRUE(Closed());
    In([&] {
        AvSetTarget(70);
        EXPECT_TRUE(GmViewCommandKey(UiGetRootFrame(), KEY_CHAT, CTRL));
        // The target and the added player are dropped here because TearDown does not touch them.
        AvSetTarget(0);
        CharCliReset();
    });
    EXPECT_EQ(Tab(), (int32_t)CHAT_TAB_WHISPER);
    EXPECT_EQ(Text(Name()), L"Annbee");
    In([&] { EXPECT_TRUE(FrameHasFocus(Box())); });
}

// Without the fixture, since these functions need no window.
TEST(ChatChannels, TabsKeysColoursAndMargins) {
    const unsigned channels[CHAT_TABS] = { 3, 0, 9, 11, 12, 14 };
    // In tab order, not key order: 53 belongs to tab 1, so 50 to 52 fall on tabs 2 to 4.
    const uint32_t keys[CHAT_TABS] = { 49, 53, 50, 51, 52, 3 };
    for (unsigned tab = 0; tab < CHAT_TABS; ++tab) {
        EXPECT_EQ(GmChatTabToChannel(tab), channels[tab]);
        EXPECT_EQ(GmChatKeyToTab(keys[tab]), tab);
    }
    // 6 is the first value past the last tab; 54 below is a digit key that has no tab.
    EXPECT_EQ(GmChatTabToChannel(6), (unsigned)COMM_TYPES);
    EXPECT_EQ(GmChatKeyToTab(54), CHAT_TAB_NONE);
    EXPECT_EQ(GmChatGetTextColor(12), 0xFFFFC4C0u);
    EXPECT_EQ(GmChatGetSenderColor(12), 0xFFFFC0C4u);
    EXPECT_EQ(GmChatGetTextColor(15), 0xFFCCCCCCu);
    EXPECT_EQ(GmChatGetLogMargin(8), 6.0f);
    EXPECT_EQ(GmChatGetLogMargin(0), 2.0f);
    wchar_t line[64];
    GmChatComposeLine(5, L"hi", L"Ann", line, 64);
    EXPECT_STREQ(line, L"\"Ann,hi");
    // A buffer of 6 holds five characters and the terminator, so the designator and "hell" remain.
    // The name may be null off the whisper tab.
    GmChatComposeLine(0, L"hello world", nullptr, line, 6);
    EXPECT_STREQ(line, L"!hell");
}

} // namespace
