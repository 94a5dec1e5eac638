// The chat log: the newest 512 lines, the channels it hides and never
// logs, expiry, time stamps, history replay, and template links.
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmchattest.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlmarkup.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "engine/text/texttest.h"
#include "zq/account/cli/accountcli.h"
#include "zq/chat/chat.h"
#include "zq/comm/comm.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/templates/templates.h"

#include <string>
#include <vector>

namespace {

// Sent to a line's own frame, not to the log; the answer comes back through the result pointer as
// a uint32_t, non-zero once the line has expired.
constexpr uint32_t LINE_MSG_IS_EXPIRED = 71;

// One open-code message as the listener received it. The strings are copied, so a test can read
// them after the broadcast's own pointers are gone.
struct Opened {
    uint32_t agent, type;
    std::wstring code, name;
};
// ListenerProc has no state of its own, so it records here. The list lives as long as the process,
// which is why SetUp empties it before each test.
std::vector<Opened> & OpenedCodes () {
    static std::vector<Opened> s_opened;
    return s_opened;
}

// Subscribes on creation and then lets the default procedure see the create message too; the
// open-code message is recorded and goes no further.
int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_TEMPLATES_OPEN_CODE);
    if (hdr.msgId == UI_MSG_TEMPLATES_OPEN_CODE) {
        const UiMsgTemplatesOpenCode & m = *static_cast<const UiMsgTemplatesOpenCode *>(msg);
        OpenedCodes().push_back({ m.agentId, m.type, m.code->Ptr(), m.name });
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Steps at the test's pace, so that the lines' timers follow the clock.
class ChatLog : public uitest::Interface {
protected:
    // Zero until Create has run; TearDown destroys the log only when this is set, so a test that
    // makes no log still ends properly.
    FrameId m_log = 0;
    CFileTestDir m_dir{ L"zq-gmchatlog" };
    std::wstring m_path;

    // The string table has to be written before the text engine is pointed at it, and the base
    // fixture has to be up before In is used. The chat history and preferences are reset last, so
    // each test begins with no history and no hidden channels.
    void SetUp () override {
        OpenedCodes().clear();
        uitest::Interface::SetUp();
        // Strings: 8 decodes to a word, the others to nothing.
        static unsigned s_files = 0;
        // The counter outlives the fixture, so each test in a run gets its own file: chatlog1.dat,
        // then chatlog2.dat, and so on.
        m_path = m_dir.Path((L"chatlog" + std::to_wstring(++s_files) + L".dat").c_str());
        std::string records;
        // A record's place in the file is its string id, so ids without a text must still write an
        // empty record; leaving one out would shift the ones after it.
        for (unsigned id = 0; id < Strings(); ++id)
            records += TextWriterPlain(StringText(id));
        EXPECT_TRUE(TestWriteFile(m_path, records));
        In([&] {
            TextSetDownloadFunc(nullptr, Strings());
            const wchar_t * paths[] = { m_path.c_str() };
            TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
        });
        // Tests turn on flags 4 and 9 and the time stamps; left set, they would hide or alter the
        // lines of a later test.
        In([] {
            ChatLogTerm();
            for (unsigned pref : { 4u, 6u, 7u, 8u, 9u, 10u, (unsigned)CHAT_PREF_FLAG_TIME_STAMPS })
                PrefSetFlag(pref, 0);
        });
    }
    // SetUp runs after construction, so its calls to Strings and StringText reach a derived
    // fixture's overrides. That lets ChatLogText supply other wording without a SetUp of its own.
    virtual unsigned Strings () const { return 16; }
    // The literal string has no place for an argument here, so posted text can't be read from the
    // decoded line. Tests on this fixture look for it in the coded text instead.
    virtual std::wstring StringText (unsigned id) const { return id == UI_TEXT_LITERAL ? L"line" : L""; }
    void TearDown () override {
        // The log goes before the history it was filled from, and both go before the base fixture
        // closes down.
        In([&] {
            if (m_log)
                FrameDestroy(m_log);
            ChatLogTerm();
        });
        uitest::Interface::TearDown();
    }
    void Create () {
        In([&] { m_log = FrameCreate(UiGetRootFrame(), 0, 91, GmChatLogProc, nullptr, nullptr); });
        ASSERT_TRUE(m_log);
    }
    // Sends the line the way the program does, as a broadcast, so only a log that already exists
    // can take it. The coded string is a local and is valid only while the broadcast runs.
    void Post (unsigned channel, const wchar_t text[]) {
        In([&] {
            const std::wstring coded = TextEncodeFormat(UI_TEXT_LITERAL, 7, text, 0);
            UiMsgChatText m = { channel, coded.c_str() };
            FrameBroadcast(UI_MSG_CHAT_TEXT, &m, nullptr);
        });
    }
    // The log's child 0 is a scroll view, and the lines are children of that view's page. The
    // callers here call it inside In.
    FrameId Page () const { return CtlViewGetPage(FrameGetChild(m_log, 0)); }
    // Returns the lines in child order, oldest first, so back() is the line posted last. The ids
    // are a snapshot: after another Post the list has to be fetched again.
    std::vector<FrameId> Lines () {
        std::vector<FrameId> lines;
        In([&] {
            for (FrameId line = FrameGetRelative(Page(), FRAME_REL_FIRST_CHILD, 0); line; line = FrameGetRelative(Page(), FRAME_REL_NEXT_CHILD, line))
                lines.push_back(line);
        });
        return lines;
    }
    // Reads the text as coded, before any decoding. An empty array is answered with an empty
    // string, without using its pointer.
    std::wstring Coded (FrameId line) {
        TArray<wchar_t> coded;
        In([&] { CtlTextMlGetCodedText(FrameGetChild(line, 0), &coded); });
        return coded.Count() ? coded.Ptr() : L"";
    }
    // The page's list knows its items by child id, not by frame id, hence the translation. A line
    // can exist and still not be shown.
    bool Shown (FrameId line) {
        bool shown = false;
        In([&] { shown = CtlFrameListIsItemShown(Page(), FrameGetChildId(line)); });
        return shown;
    }
    bool Expired (FrameId line) {
        uint32_t expired = 0;
        In([&] { FrameSendMessage(line, LINE_MSG_IS_EXPIRED, nullptr, &expired); });
        return expired != 0;
    }
    void Layout () {
        In([] {
            for (unsigned i = 0; i < 4; ++i)
                IFrameLayoutPass();
        });
    }
    // The same coding that Post uses, for tests that put a line straight into the history.
    static std::wstring Literal (const wchar_t text[]) { return TextEncodeFormat(UI_TEXT_LITERAL, 7, text, 0); }
};

TEST_F(ChatLog, KeepsTheNewest512Lines) {
    Create();
    // The message pointer itself carries the on or off value; it is not an address.
    In([&] { FrameSendMessage(m_log, CHAT_LOG_MSG_SET_ACTIVE, reinterpret_cast<void *>(1), nullptr); });
    // The bound is inclusive: 513 posts, L0 to L512, one more than the log holds, so exactly L0
    // has to go.
    for (unsigned i = 0; i <= CHAT_LOG_LINES; ++i)
        Post(3, (L"L" + std::to_wstring(i)).c_str());
    const std::vector<FrameId> lines = Lines();
    ASSERT_EQ(lines.size(), (size_t)CHAT_LOG_LINES);
    In([&] { EXPECT_EQ(GmChatLogGetLineCount(m_log), CHAT_LOG_LINES); });
    // The oldest item took the newest line and moved to the end.
    In([&] {
        EXPECT_EQ(FrameGetChildId(lines.front()), 1);
        EXPECT_EQ(FrameGetChildId(lines.back()), 0);
    });
    EXPECT_NE(Coded(lines.back()).find(L"L512"), std::wstring::npos);
    EXPECT_NE(Coded(lines.front()).find(L"L1"), std::wstring::npos);
}

// With the active log scrolled back, the line that leaves the top takes
// the view's position with it: the lines in view stay where they were.
TEST_F(ChatLog, TheLinesInViewStayWhenTheOldestLeaves) {
    Create();
    In([&] {
        FrameSetRect(m_log, MathVec2{ 0, 0 }, MathVec2{ 400, 300 });
        FrameSendMessage(m_log, CHAT_LOG_MSG_SET_ACTIVE, reinterpret_cast<void *>(1), nullptr);
    });
    // Fills the log exactly, L0 to L511, so nothing has left yet and the next post is the first to
    // push a line out.
    for (unsigned i = 0; i < CHAT_LOG_LINES; ++i)
        Post(3, (L"L" + std::to_wstring(i)).c_str());
    Settle();
    Layout();
    CtlViewScrollData data{};
    In([&] { CtlViewGetScrollDataV(FrameGetChild(m_log, 0), &data); });
    // Without a scroll range the middle would equal the top, and the position could not move.
    ASSERT_GT(data.max, data.min);
    const int32_t middle = (data.min + data.max) / 2;
    In([&] { CtlViewSetScrollPosV(FrameGetChild(m_log, 0), middle); });
    Layout();
    MathVec2 size{};
    // The position is read back after layout, in case the view settled elsewhere than asked. The
    // front line's height is taken now because that line is the one the next post removes.
    In([&] {
        CtlViewGetScrollDataV(FrameGetChild(m_log, 0), &data);
        FrameGetRects(Lines().front(), nullptr, &size, nullptr, nullptr);
    });
    const int32_t before = data.pos;
    ASSERT_GT(size.y, 0.0f);
    Post(3, L"newest");
    Settle();
    Layout();
    In([&] { CtlViewGetScrollDataV(FrameGetChild(m_log, 0), &data); });
    EXPECT_EQ(data.pos, before - (int32_t)size.y);
}

TEST_F(ChatLog, ChannelsHiddenNeverLoggedOrUnknown) {
    Create();
    // Seven posts, of which 7 and 15 leave no line; the five that remain are, in order, channels
    // 0, 1, 11, 3 and 14.
    const unsigned channels[] = { 0, 1, 11, 3, 7, 15, 14 };
    for (unsigned channel : channels)
        Post(channel, L"x");
    Settle();
    std::vector<FrameId> lines = Lines();
    // Channel 7 is never logged; a channel past the table is dropped.
    ASSERT_EQ(lines.size(), 5u);
    for (FrameId line : lines)
        EXPECT_TRUE(Shown(line));
    In([] { PrefSetFlag(9, 1); });
    // Indexed like the surviving lines: preference flag 9 hides the second and third, channels 1
    // and 11, and leaves 0, 3 and 14 alone.
    const bool hiddenWith9[] = { false, true, true, false, false };
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(Shown(lines[i]), !hiddenWith9[i]) << i;
    // Clearing flag 9 has to bring channel 1 back, while flag 4 hides channel 0. Lines already in
    // the log follow the preference without being posted again.
    In([] {
        PrefSetFlag(9, 0);
        PrefSetFlag(4, 1);
    });
    EXPECT_FALSE(Shown(lines[0]));
    EXPECT_TRUE(Shown(lines[1]));
    // A new line of a hidden channel comes in hidden.
    Post(0, L"y");
    Settle();
    lines = Lines();
    EXPECT_FALSE(Shown(lines.back()));
}

TEST_F(ChatLog, HistoryArrivesExpiredAndNewLinesExpireLater) {
    // The history is filled before the log exists, so whatever the log holds after Create can only
    // have come from replay. The channel 7 entry must not appear.
    In([] {
        ChatLogInit();
        ChatLogAdd(Literal(L"old").c_str(), 3);
        ChatLogAdd(Literal(L"never").c_str(), 7);
    });
    Create();
    std::vector<FrameId> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Expired(lines[0]));
    EXPECT_NE(Coded(lines[0]).find(L"old"), std::wstring::npos);
    Post(3, L"new");
    Settle();
    lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(Expired(lines[1]));
    // The two steps bracket the lifetime: still fresh 18400 after settling, expired at 18600. The
    // replayed line was expired from the start.
    Advance(18400);
    EXPECT_FALSE(Expired(lines[1]));
    Advance(200);
    EXPECT_TRUE(Expired(lines[1]));
    // Inactive, an expired line is not shown; active, it is.
    In([&] { FrameSendMessage(m_log, CHAT_LOG_MSG_SET_ACTIVE, nullptr, nullptr); });
    EXPECT_FALSE(Shown(lines[1]));
    In([&] { FrameSendMessage(m_log, CHAT_LOG_MSG_SET_ACTIVE, reinterpret_cast<void *>(1), nullptr); });
    EXPECT_TRUE(Shown(lines[1]));
}

TEST_F(ChatLog, TimeStampsComeAndGoAtOnce) {
    Create();
    Post(3, L"stamped");
    const FrameId line = Lines().front();
    // Kept to show that switching the stamps off restores exactly the earlier coding, not merely
    // something similar.
    const std::wstring plain = Coded(line);
    // Nothing is posted or settled between the switch and the next read, so the existing line has
    // to be recoded by the preference change itself.
    In([] { PrefSetFlag(CHAT_PREF_FLAG_TIME_STAMPS, 1); });
    const std::wstring stamped = Coded(line);
    EXPECT_NE(stamped, plain);
    EXPECT_NE(stamped.find(L"stamped"), std::wstring::npos);
    EXPECT_EQ(stamped.find(TextEncode(1)), std::wstring::npos);
    In([] { PrefSetFlag(CHAT_PREF_FLAG_TIME_STAMPS, 0); });
    EXPECT_EQ(Coded(line), plain);
}

// The link pass by channel: three anchors a link in most channels, literal
// text in channels 3 and 12, and the rest literal after a code of no type.
TEST(ChatLogLinks, TheLinkPassByChannel) {
    // One text for each template type: in the cases below, codes beginning with O take the first
    // and codes beginning with P the second.
    const std::wstring disclaimers[2] = { L"S:", L"E:" };
    struct Case {
        unsigned channel;
        const wchar_t * decoded;
        const wchar_t * shown;
        unsigned links;
    };
    // The rewritten quote mark carries the number of characters to show literally: "see " gives 4
    // and "Build" 5. A link's three anchors share one id, starting at 2, and the next link takes
    // 3. In the QAAA case the untyped code makes all 17 characters literal, so the valid link
    // after it is not made. An empty name or code makes no link, and text without a quote mark is
    // left as it is.
    const Case cases[] = {
        { 9, L"Ann: <quote>see [Build;OAAA] ok", L"Ann: <quote=4>see <a=2 color=@Quest>[S:</a><a=2 color=4292927712><quote=5>Build</a><a=2 color=@Quest>]</a><quote=3> ok", 1 },
        { 9, L"<quote>[A;PAAA][B;OAAA]", L"<a=2 color=@Quest>[E:</a><a=2 color=4292927712><quote=1>A</a><a=2 color=@Quest>]</a><a=3 color=@Quest>[S:</a><a=3 color=4292927712><quote=1>B</a><a=3 color=@Quest>]</a>", 2 },
        { 3, L"<quote>see [Build;OAAA]", L"<quote>see [Build;OAAA]", 0 },
        { 12, L"<quote>see [Build;OAAA]", L"<quote>see [Build;OAAA]", 0 },
        { 9, L"<quote>[A;QAAA] [B;OAAA]", L"<quote=17>[A;QAAA] [B;OAAA]", 0 },
        { 9, L"<quote>[;OAAA] [A;]", L"<quote=12>[;OAAA] [A;]", 0 },
        { 9, L"no quote [A;OAAA]", L"no quote [A;OAAA]", 0 },
        { 11, L"<quote>one<p>two", L"<quote=3>one<p><quote=3>two", 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.decoded)));
        std::vector<GmChatLink> links;
        EXPECT_EQ(GmChatRewriteLine(c.channel, c.decoded, disclaimers, 2, 0, &links), c.shown);
        EXPECT_EQ(links.size(), c.links);
    }
    std::vector<GmChatLink> links;
    (void)GmChatRewriteLine(9, L"<quote>[Build;OAAA]", disclaimers, 2, 0, &links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].anchorId, 2u);
    EXPECT_EQ(links[0].type, (uint32_t)ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_EQ(links[0].code, L"OAAA");
    EXPECT_EQ(links[0].name, L"Build");
}

// A click on a link opens the code window with the template's type, code
// and name, and no agent.
TEST_F(ChatLog, ALinkClickOpensTheCodeWindow) {
    // The listener must exist before the click, since the open-code message reaches it by
    // subscription.
    In([] { FrameCreate(UiGetRootFrame(), 0, 92, ListenerProc, nullptr, nullptr); });
    Create();
    Post(9, L"x");
    const FrameId line = Lines().front();
    In([&] {
        TArray<wchar_t> decoded;
        const wchar_t text[] = L"Ann: <quote>[Build;PAAA]";
        // The size counts the closing zero as well, so the array's pointer can be read as a
        // string.
        decoded.ArrayAssign(text, (unsigned)(sizeof(text) / sizeof(text[0])));
        const FrameId ml = FrameGetChild(line, 0);
        // This fixture's literal string decodes to a fixed word, so a line with a link is handed
        // to the line's frame as if its text control had just decoded it. The line must learn its
        // links from this before a click can name one.
        FrameNotifyParent(ml, CTL_TEXTML_NOTIFY_REDECODED, 0, &decoded);
        FrameNotify click = { 0, 0, CTL_TEXTBTN_NOTIFY_CLICK, 0, nullptr };
        // Anchor 2 is the id the first link of a line gets.
        FrameNotifyParent(ml, CTL_TEXTML_NOTIFY_ANCHOR, 2, &click);
    });
    ASSERT_EQ(OpenedCodes().size(), 1u);
    EXPECT_EQ(OpenedCodes()[0].agent, 0u);
    EXPECT_EQ(OpenedCodes()[0].type, (uint32_t)ACCOUNT_TEMPLATE_TYPE_EQUIP);
    EXPECT_EQ(OpenedCodes()[0].code, L"PAAA");
    EXPECT_EQ(OpenedCodes()[0].name, L"Build");
}

// The chat's texts as the data set words them, to read lines as a player
// does.
class ChatLogText : public ChatLog {
protected:
    // The table must be long enough to include the chat strings that StringText words below; the
    // base fixture's 16 records are too few to count on.
    unsigned Strings () const override { return 2048; }
    // The formats pass their arguments through, so a decoded line reads "Ann: text" and can be
    // compared with what a player would see.
    std::wstring StringText (unsigned id) const override {
        switch (id) {
            case UI_TEXT_LITERAL:
                return L"%str1%";
            case CHAT_TEXT_LINE:
                return L"%str1%: %str2%";
            case CHAT_TEXT_SENDER_EXTRA:
                return L"%str1% (%str2%)";
            default:
                return L"";
        }
    }
};

// A stretch of characters drawn in one style; anchor 0 means that the run lies outside any link.
struct ShownRun {
    std::wstring text;
    uint32_t color;
    int32_t anchor;
    uint32_t flags;
};

// The run's text is taken by its count, not up to a closing zero. The count is left unchanged,
// which accepts the whole run, and the bounds are set empty as nothing is drawn.
void CollectRun (const CtlTextMl::Style & style, const MathRect &, MathVec2 *, MathRect * bounds, unsigned * chars, const wchar_t text[], void * param) {
    static_cast<std::vector<ShownRun> *>(param)->push_back({ std::wstring(text, *chars), style.textColor, style.inAnchor ? style.anchorId : 0, style.textStyleFlags });
    *bounds = { 0, 0, 0, 0 };
}

// What the text shows: its runs' characters, each run's colour, anchor and
// style, as the marked-up text walks it.
std::vector<ShownRun> Walk (const std::wstring & text) {
    std::vector<ShownRun> runs;
    CtlTextMl::Markup(CtlTextMl::DefaultStyle(), 16, { 0, 0, 100000, 100000 }, nullptr, text.c_str(), nullptr, 0, nullptr, CollectRun, &runs);
    return runs;
}

// Another player's line, and a name, of markup: the line shows their
// characters, tags and all, in the channel's plain style; only a template
// link in the text becomes an anchor (and, in the alliance channel, a
// paragraph mark a paragraph).
TEST_F(ChatLogText, AnotherPlayersMarkupShowsAsItsCharacters) {
    Create();
    struct Case {
        unsigned channel;
        const wchar_t * sender;
        const wchar_t * text;
        const wchar_t * shown;
    };
    // The cases cover closed tags, an imitation link and quote count, a sender's name holding
    // markup, and a tag that never closes. In channel 11 the paragraph mark yields no characters,
    // so "one" and the next tag meet in the expected text.
    const Case cases[] = {
        { 3, L"Ann", L"<c=#ff0000>RED</c>", L"Ann: <c=#ff0000>RED</c>" },
        { 9, L"Ann", L"<a=1>click me</a> <quote=2>ab<b>x", L"Ann: <a=1>click me</a> <quote=2>ab<b>x" },
        // The alliance channel keeps a paragraph mark as a paragraph.
        { 11, L"<b>Bo<quote>", L"one<p><c=#ff0000>two", L"<b>Bo<quote>: one<c=#ff0000>two" },
        { 12, L"Ann", L"<img fileId=5><bad", L"Ann: <img fileId=5><bad" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        In([&] {
            const std::wstring coded = TextEncodeFormat(UI_TEXT_LITERAL, 7, c.text, 0);
            // The outside flag marks the text as another player's; the test after this one sends 0
            // and gets its markup honoured.
            UiMsgChatMessage m = { c.channel, coded.c_str(), c.sender, nullptr, UI_CHAT_MESSAGE_FLAG_OUTSIDE };
            FrameBroadcast(UI_MSG_CHAT_MESSAGE, &m, nullptr);
        });
        Settle();
        Layout();
        TArray<wchar_t> decoded;
        In([&] { CtlTextMlGetDecodedText(FrameGetChild(Lines().back(), 0), &decoded); });
        ASSERT_TRUE(decoded.Count());
        std::wstring shown;
        // Joining the runs shows that no character was lost. The zero checks show that none of the
        // typed tags changed a colour, anchor or style.
        for (const ShownRun & run : Walk(decoded.Ptr())) {
            shown += run.text;
            EXPECT_EQ(run.color, 0u) << testing::PrintToString(run.text);
            EXPECT_EQ(run.anchor, 0) << testing::PrintToString(run.text);
            EXPECT_EQ(run.flags, 0u) << testing::PrintToString(run.text);
        }
        EXPECT_EQ(shown, c.shown);
    }
    // A link in the text is the one markup it makes.
    In([&] {
        const std::wstring coded = TextEncodeFormat(UI_TEXT_LITERAL, 7, L"<b>see</b> [Build;OAAA]", 0);
        UiMsgChatMessage m = { 9, coded.c_str(), L"Ann", nullptr, UI_CHAT_MESSAGE_FLAG_OUTSIDE };
        FrameBroadcast(UI_MSG_CHAT_MESSAGE, &m, nullptr);
    });
    Settle();
    TArray<wchar_t> decoded;
    In([&] { CtlTextMlGetDecodedText(FrameGetChild(Lines().back(), 0), &decoded); });
    ASSERT_TRUE(decoded.Count());
    std::wstring plain, linked;
    // Sorts the characters by whether they lie in an anchor. The tags typed by the sender must all
    // land in the plain part, and the template's name in the linked part.
    for (const ShownRun & run : Walk(decoded.Ptr()))
        (run.anchor ? linked : plain) += run.text;
    EXPECT_EQ(plain, L"Ann: <b>see</b> ");
    EXPECT_NE(linked.find(L"Build"), std::wstring::npos);
}

// The program's own lines keep their markup.
TEST_F(ChatLogText, TheProgramsOwnLinesKeepTheirMarkup) {
    Create();
    In([&] {
        const std::wstring coded = TextEncodeFormat(UI_TEXT_LITERAL, 7, L"<c=#ff0000>RED</c>", 0);
        UiMsgChatMessage m = { 3, coded.c_str(), L"Guide", nullptr, 0 };
        FrameBroadcast(UI_MSG_CHAT_MESSAGE, &m, nullptr);
    });
    Settle();
    TArray<wchar_t> decoded;
    In([&] { CtlTextMlGetDecodedText(FrameGetChild(Lines().back(), 0), &decoded); });
    ASSERT_TRUE(decoded.Count());
    const std::vector<ShownRun> runs = Walk(decoded.Ptr());
    ASSERT_FALSE(runs.empty());
    // The sender's name comes first in the line, so the coloured text is the last run.
    EXPECT_EQ(runs.back().text, L"RED");
    // The tag gives only red, green and blue; the run's colour has full alpha in the top byte.
    EXPECT_EQ(runs.back().color, 0xFFFF0000u);
}

} // namespace
