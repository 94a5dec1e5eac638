// The chat log: at most CHAT_LOG_LINES lines in a scroll view, refilled
// from the chat module's history, coloured by channel, hidden by the
// channel preferences, fading while the window is inactive, and with
// pasted templates turned into links.
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmchattest.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlmarkup.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charplayer.h"
#include "zq/chat/chat.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/templates/templates.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

// Line messages.
constexpr uint32_t LINE_MSG_REDECODE = 70;
constexpr uint32_t LINE_MSG_IS_EXPIRED = 71; // result: uint32_t
constexpr uint32_t LINE_MSG_SET_EXPIRED = 72; // msg: flag as a word
constexpr uint32_t LINE_MSG_BUILD = 73; // msg: const LineRecord *
constexpr uint32_t LINE_MSG_IS_NOT_EMPTY = 74; // result: uint32_t

// Notifications of the lines to the log.
constexpr uint32_t LINE_NOTIFY_DISCLAIMERS = 46; // param: const std::wstring **, set to the log's ACCOUNT_TEMPLATE_TYPES texts
constexpr uint32_t LINE_NOTIFY_NAME = 47; // param: the name
constexpr uint32_t LINE_NOTIFY_EMPTY = 48;

// Anchor ids within one line: 1 is the sender's name, and links count up from 2. OnAnchor tells
// the two kinds apart by id alone, so the link numbering must never reach down to 1.
constexpr uint32_t ANCHOR_SENDER = 1;
constexpr uint32_t ANCHOR_FIRST_LINK = 2;
// Excludes the terminator; buffers are declared one character larger.
constexpr unsigned SENDER_CHARS = 255;
constexpr uint32_t TIME_STAMP_COLOR = 0xC8FFFFFF;
constexpr uint32_t LINK_HOVER_COLOR = 0xFFFF0000;
constexpr unsigned LINK_NAME_CHARS = 64;

// What AddLine hands to a line with LINE_MSG_BUILD. The text pointer is borrowed, and the line
// copies the characters while it handles the message, so the text need only live until the send
// returns.
struct LineRecord {
    const wchar_t * text;
    uint32_t channel;
    uint64_t time;
};

// The lists a line is put together in, kept from line to line up to
// KEPT_CHARS characters each (a longer line's lists are given back after
// it).
constexpr unsigned KEPT_CHARS = 4096;
// Gives the whole allocation back instead of shortening it, so one huge line does not pin its
// memory. A list of 4096 characters or fewer keeps both its storage and its contents.
void TrimKept (TArray<wchar_t> * list) {
    if (list->Count() > KEPT_CHARS)
        list->ArraySetAlloc(0, 0);
}

struct LineParts {
    TArray<wchar_t> name; // the sender's name as a quoted run
    TArray<wchar_t> sender;
    TArray<wchar_t> text;
    TArray<wchar_t> line;
    bool busy = false; // a line being put together (a line that comes meanwhile takes lists of its own)
};

struct LogInstance {
    FrameId frame = 0;
    // Items created so far, which is also the code given to the next new item. It stops growing at
    // CHAT_LOG_LINES, when AddLine starts to reuse the oldest item.
    unsigned count = 0;
    bool active = false;
    // The view showed the end before the last line came: it follows.
    bool atEnd = true;
    // Decoded link prefixes indexed by template type. They stay empty until the decoded text
    // arrives, and lines read them in place through LINE_NOTIFY_DISCLAIMERS.
    std::wstring disclaimers[ACCOUNT_TEMPLATE_TYPES];
    LineParts parts;
};

struct LineInstance {
    FrameId frame = 0;
    uint32_t channel = 3;
    // Set from the start for history lines and by the log's timer for new ones. An expired line
    // still exists and comes back when the log turns active.
    bool expired = false;
    // True when the rewrite left nothing to show, for instance because the filter suppressed the
    // text. It keeps the line hidden whatever its channel or age.
    bool empty = false;
    std::wstring text;
    uint64_t time = 0;
    // The links of the last decoded text, matched by anchor id on a click. They are rebuilt at
    // each decode, since the ids are only valid for that text.
    std::vector<GmChatLink> links;
};

// Carries a number in a message's pointer argument. The receiver casts it back to uintptr_t and
// must not dereference it.
void * AsWord (uintptr_t value) {
    return reinterpret_cast<void *>(value);
}

FrameId View (const LogInstance * log) {
    return FrameGetChild(log->frame, 0);
}

// The list that holds the lines is the page of the scroll view, and the view is child 0 of the
// log. Gives 0 when there is no view.
FrameId List (const LogInstance * log) {
    const FrameId view = View(log);
    return view ? CtlViewGetPage(view) : 0;
}

bool IsNotEmpty (FrameId line) {
    // Starts at 1, so a frame that leaves the result unwritten counts as having text. IsExpired
    // starts at 0 for the same reason: an unanswered question leaves the line visible.
    uint32_t notEmpty = 1;
    FrameSendMessage(line, LINE_MSG_IS_NOT_EMPTY, nullptr, &notEmpty);
    return notEmpty != 0;
}

bool IsExpired (FrameId line) {
    uint32_t expired = 0;
    FrameSendMessage(line, LINE_MSG_IS_EXPIRED, nullptr, &expired);
    return expired != 0;
}

// A line shows when three things hold: it is unexpired or the log is active, its rewrite left some
// text, and its channel is not hidden. The channel is read from the frame's user data, which
// AddLine sets whenever it fills an item.
bool LineVisible (const LogInstance * log, FrameId line) {
    return (log->active || !IsExpired(line)) && IsNotEmpty(line) && !ChatIsChannelHidden(FrameGetUserData(line));
}

template <class F>
void ForEachLine (const LogInstance * log, F f) {
    const FrameId list = List(log);
    if (!list)
        return;
    for (FrameId line = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); line;) {
        // The next line is fetched before f runs, so f may move or remove the line it is given
        // without breaking the walk.
        const FrameId next = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, line);
        f(line);
        line = next;
    }
}

void ShowLine (const LogInstance * log, FrameId line) {
    CtlFrameListShow show = { FrameGetChildId(line), LineVisible(log, line) ? 1u : 0u };
    FrameSendMessage(List(log), CTL_FRAMELIST_MSG_SHOW_ITEM, &show, nullptr);
}

void ScrollToEnd (const LogInstance * log) {
    const FrameId view = View(log);
    CtlViewScrollData data{};
    CtlViewGetScrollDataV(view, &data);
    CtlViewSetScrollPosV(view, data.max);
}

// Puts one coded line at the end of the log. Below the limit it creates an item, and at the limit
// it moves the oldest item to the end and refills it, so the number of frames stays bounded. With
// history set, the line starts expired and transparent and is seen once the log turns active.
void AddLine (LogInstance * log, unsigned channel, const wchar_t text[], uint64_t time, bool history) {
    ASSERT(log->count <= CHAT_LOG_LINES && "m_itemCount <= CHAT_LOG_SIZE");
    // Lines from the chat history come here without passing through Logged, so the channel range
    // is checked here as well.
    if (channel >= COMM_TYPES) {
        LogMsg(1, L"Chat log: a line of channel %u is dropped", channel);
        return;
    }
    if (!text)
        return;
    const FrameId list = List(log);
    {
        // Measured before the list changes, because the new line moves the maximum. The answer is
        // used later, when the view reports that its page was resized.
        CtlViewScrollData data{};
        CtlViewGetScrollDataV(View(log), &data);
        log->atEnd = data.pos >= data.max;
    }
    FrameId item = 0;
    if (log->count < CHAT_LOG_LINES) {
        // The item's code is its creation number, from 0 to CHAT_LOG_LINES - 1. Later calls
        // address the item by its child id and not by its position, which changes as items are
        // moved.
        item = CtlFrameListAddItem(list, 0, (int32_t)log->count, GmChatLineProc, nullptr);
        ASSERT(item && "itemFrameId");
        FrameSetMouseFlags(item, 0, 0xffffffff);
        ++log->count;
    } else {
        int32_t code = 0;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
        ASSERT(item && "itemFrameId");
        // A hidden item takes no place in view, and an inactive log is scrolled to the end below
        // anyway, so neither needs this correction.
        if (log->active && FrameIsShown(item)) {
            // The oldest line leaves the top: the lines in view stay put
            // unless the view follows the end.
            const FrameId view = View(log);
            CtlViewScrollData data{};
            CtlViewGetScrollDataV(view, &data);
            if (data.pos < data.max) {
                MathVec2 size{};
                FrameGetRects(item, nullptr, &size, nullptr, nullptr);
                const int32_t pos = data.pos - (int32_t)size.y;
                CtlViewSetScrollPosV(view, pos > data.min ? pos : data.min);
            }
        }
        CtlFrameListMoveItem(list, code, CTL_FRAMELIST_REL_LAST, 0);
    }
    // The user data must hold the new channel before visibility is next worked out; a reused item
    // still carries the channel of its former line.
    FrameSetUserData(item, channel);
    // A reused item may have been hidden, so it is shown again here by its channel alone. This
    // comes before the build because the build can find the text empty, and the line's
    // notification must then be able to hide it again.
    CtlFrameListShow show = { FrameGetChildId(item), ChatIsChannelHidden(channel) ? 0u : 1u };
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SHOW_ITEM, &show, nullptr);
    const LineRecord record = { text, channel, time };
    FrameSendMessage(item, LINE_MSG_BUILD, const_cast<LineRecord *>(&record), nullptr);
    // Sent for new lines as well, since a reused item is usually still marked expired from its
    // former text. The fade after it resets the opacity for the same reason.
    FrameSendMessage(item, LINE_MSG_SET_EXPIRED, AsWord(history), nullptr);
    FrameFade(item, history ? 0.0f : 1.0f, history ? 0.0f : 1.0f, 0, 0);
    // An inactive log always follows the newest line. An active one is left to the resize
    // notification, which follows only if the view was at the end.
    if (!log->active)
        ScrollToEnd(log);
    // The timer's code is the item's child id, from which the timer handler finds the line again.
    FrameSetTimer(log->frame, (uint32_t)FrameGetChildId(item), CHAT_LOG_EXPIRE_SECONDS);
}

// Switches between the full log and the fading one. An active log shows expired lines at full
// opacity; an inactive one makes them transparent and takes them out of the list.
void SetActive (LogInstance * log, bool active) {
    // Must be set before the walk over the lines, because ShowLine reads it through LineVisible.
    log->active = active;
    const FrameId view = View(log);
    const FrameId page = List(log);
    if (active) {
        FrameSetMouseFlags(view, 0x11, 0x28);
        FrameSetMouseFlags(page, 0x11, 0x28);
    } else {
        FrameSetMouseFlags(page, 0, 0xffffffff);
        FrameSetMouseFlags(view, 0, 0xffffffff);
    }
    ForEachLine(log, [&] (FrameId line) {
        const float opacity = active || !IsExpired(line) ? 1.0f : 0.0f;
        FrameFade(line, opacity, opacity, 0, 0);
        ShowLine(log, line);
    });
}

// Asks for both link prefixes in the current language. The template type goes along as the code
// and comes back with FRAME_MSG_DECODED_TEXT, where it is the index into the log's disclaimers.
void RequestDisclaimers (const LogInstance * log) {
    FrameDecodeText(log->frame, TextEncode(CHAT_TEXT_DISCLAIMER_SKILL), ACCOUNT_TEMPLATE_TYPE_SKILL);
    FrameDecodeText(log->frame, TextEncode(CHAT_TEXT_DISCLAIMER_EQUIP), ACCOUNT_TEMPLATE_TYPE_EQUIP);
}

// An extra class on the list that changes only its margins; other messages pass through to the
// list's own handling. A margin query without a result pointer also goes on.
int32_t PageMarginsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_GET_MARGINS && result) {
        *static_cast<MathRect *>(result) = { 12, 0, 0, 0 };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Broadcasts the log wants to receive. A message added here also needs a case in GmChatLogProc, or
// it falls through to the default handling.
const uint32_t s_subscriptions[] = { FRAME_MSG_LANGUAGE, UI_MSG_CHAT_TEXT, UI_MSG_CHAT_MESSAGE, UI_MSG_CHAT_MESSAGE_EXTRA, UI_MSG_CHAT_PLAYER_MESSAGE, UI_MSG_CHAT_FILTER_CHANGED, UI_MSG_PREF_FLAG_CHANGED };

void CreateLog (LogInstance * log) {
    const FrameId frame = log->frame;
    FrameSetMouseFlags(frame, 0, 0xffffffff);
    const CtlViewFrameDef page = { 0, CtlFrameListProc, nullptr };
    const FrameId view = FrameCreate(frame, 0x92080, 0, UiCtlViewProc, const_cast<CtlViewFrameDef *>(&page), nullptr);
    if (const FrameId list = CtlViewGetPage(view))
        FrameAddClass(list, PageMarginsProc, 0);
    unsigned index = 0, channel = 0;
    uint64_t time = 0;
    // The history goes in before the frame subscribes, so old lines come ahead of any line
    // received by message. It passes through AddLine as well, so a history longer than
    // CHAT_LOG_LINES leaves just its last lines.
    while (const wchar_t * text = ChatLogEnum(&index, &channel, &time))
        AddLine(log, channel, text, time, true);
    // The history lines may be decoded before these texts arrive; the answer makes each line
    // decode again, which fills the prefixes in.
    RequestDisclaimers(log);
    for (uint32_t msgId : s_subscriptions)
        FrameSubscribe(frame, msgId);
}

// Names and other players' texts reach the line as their characters: a
// name as one quoted run of its length (the literal keeps every character
// as one), a text behind the quote mark that the rewrite passes start
// from, so that only the links they make are markup.
using CtlTextMl::QuotedRun;

// Writes the quote mark first and appends the coded text behind it. GmChatRewriteLine looks for
// this mark and treats what follows as characters, so markup typed by a player is shown and not
// obeyed. The values after a text id go in pairs of parameter number and text, ended by 0.
void QuotedText (TArray<wchar_t> * out, const wchar_t coded[]) {
    TextEncodeFormatTo(out, UI_TEXT_LITERAL, 7, L"<quote>", 0);
    TextAppendCoded(out, coded);
}

// Tested before a line is put together, so that a channel that is out of range or not logged costs
// no formatting. The range check comes first, so ChatIsChannelLogged is never asked about an
// unknown channel.
bool Logged (uint32_t channel) {
    if (channel >= COMM_TYPES) {
        LogMsg(1, L"Chat log: a line of channel %u is dropped", channel);
        return false;
    }
    return ChatIsChannelLogged(channel);
}

// The log's kept lists while it puts a line together; lists of the call's
// own for a line that comes while another is put together.
class CLineParts {
public:
    explicit CLineParts(LogInstance * log)
        : m_kept(log->parts.busy ? nullptr : &log->parts) {
        if (m_kept)
            m_kept->busy = true;
    }
    // Only the holder of the kept lists releases them. An instance that fell back to its own lists
    // must leave busy set, since the outer line is still using the kept ones.
    ~CLineParts() {
        if (!m_kept)
            return;
        m_kept->busy = false;
        for (TArray<wchar_t> * list : { &m_kept->name, &m_kept->sender, &m_kept->text, &m_kept->line })
            TrimKept(list);
    }
    CLineParts(const CLineParts &) = delete;
    CLineParts & operator= (const CLineParts &) = delete;
    // Kept lists can still hold the previous line's characters, so the first write to each list
    // has to replace its contents; only later writes may append.
    LineParts & Get () { return m_kept ? *m_kept : m_own; }

private:
    LineParts * m_kept;
    LineParts m_own;
};

// Turns the four kinds of chat message into coded lines. A plain text is used as it comes; the
// other kinds build a sender part and a text part and join them with a line format that takes the
// sender as parameter 10 and the text as 11.
void OnChatMessage (LogInstance * log, uint32_t msgId, const void * msg) {
    const uint64_t now = TimeGetFileTime();
    switch (msgId) {
        case UI_MSG_CHAT_TEXT: {
            const UiMsgChatText * m = static_cast<const UiMsgChatText *>(msg);
            if (m && m->text && Logged(m->channel))
                AddLine(log, m->channel, m->text, now, false);
            break;
        }
        case UI_MSG_CHAT_MESSAGE:
        case UI_MSG_CHAT_MESSAGE_EXTRA: {
            const UiMsgChatMessage * m = static_cast<const UiMsgChatMessage *>(msg);
            if (!m || !m->text || !Logged(m->channel))
                break;
            // Has to live until AddLine returns, because the line's text points into these lists.
            // Adding a line can set off another chat message, and that nested call then finds the
            // lists busy and uses its own.
            CLineParts lists(log);
            LineParts & p = lists.Get();
            const wchar_t * sender = CtlTextMl::QuotedRunTo(&p.name, m->sender ? m->sender : L"");
            if (msgId == UI_MSG_CHAT_MESSAGE_EXTRA && m->extra && m->extra[0])
                TextEncodeFormatTo(&p.sender, CHAT_TEXT_SENDER_EXTRA, 7, sender, 8, QuotedRun(m->extra).c_str(), 0);
            else
                TextEncodeFormatTo(&p.sender, UI_TEXT_LITERAL, 7, sender, 0);
            // Text marked as coming from outside is put behind the quote mark, so it is filtered,
            // searched for links and stripped of working markup. Other text is taken as already
            // coded, and without a quote mark the rewrite returns it unchanged.
            if (m->flags & UI_CHAT_MESSAGE_FLAG_OUTSIDE)
                QuotedText(&p.text, m->text);
            else
                p.text.ArrayAssign(m->text, (unsigned)std::wcslen(m->text) + 1);
            TextEncodeFormatTo(&p.line, CHAT_TEXT_LINE, 10, p.sender.Ptr(), 11, p.text.Ptr(), 0);
            AddLine(log, m->channel, p.line.Ptr(), now, false);
            break;
        }
        case UI_MSG_CHAT_PLAYER_MESSAGE: {
            const UiMsgChatPlayerMessage * m = static_cast<const UiMsgChatPlayerMessage *>(msg);
            if (!m || !m->text || !Logged(m->channel))
                break;
            uint32_t textId = CHAT_TEXT_LINE;
            // The observer test applies to channel 11 alone; for a player who is not observing,
            // channel 11 keeps the plain line format.
            if (m->channel == 11 && MissionCliIsObserver())
                textId = CHAT_TEXT_LINE_OBSERVER;
            else if (m->channel == 1)
                textId = CHAT_TEXT_LINE_ALLIANCE;
            const wchar_t * name = CharCliPlayerGetName(m->playerId);
            CLineParts lists(log);
            LineParts & p = lists.Get();
            TextEncodeFormatTo(&p.sender, UI_TEXT_LITERAL, 7, CtlTextMl::QuotedRunTo(&p.name, name ? name : L""), 0);
            QuotedText(&p.text, m->text);
            TextEncodeFormatTo(&p.line, textId, 10, p.sender.Ptr(), 11, p.text.Ptr(), 0);
            AddLine(log, m->channel, p.line.Ptr(), now, false);
            break;
        }
        default:
            break;
    }
}

// Handles what the lines report, after GmChatLogProc has unwrapped it from the list's own
// notification.
void OnLineNotify (LogInstance * log, const FrameNotify & n) {
    switch (n.notifyId) {
        case LINE_NOTIFY_DISCLAIMERS:
            // The parameter is an out pointer on the asking line's stack. It receives the address
            // of the log's array, not a copy, so it must not be kept beyond the call.
            if (n.param)
                *static_cast<const std::wstring **>(n.param) = log->disclaimers;
            break;
        case LINE_NOTIFY_NAME:
            // The log does not act on a sender's name itself but hands it on to its own parent.
            FrameNotifyParent(log->frame, FRAME_NOTIFY_EX, 0, n.param);
            break;
        case LINE_NOTIFY_EMPTY:
            if (FrameIsValid(n.frameId)) {
                CtlFrameListShow show = { FrameGetChildId(n.frameId), 0 };
                FrameSendMessage(List(log), CTL_FRAMELIST_MSG_SHOW_ITEM, &show, nullptr);
            }
            break;
        default:
            break;
    }
}

// Lines.

FrameId LineText (const LineInstance * line) {
    return FrameGetChild(line->frame, 0);
}

// The coded line a line's text is given, kept from line to line (up to
// KEPT_CHARS); a line built while another is (its text control answering
// at once) takes a list of its own.
TArray<wchar_t> s_builtLine;
// True while a BuildLine call is using s_builtLine. Only the call that found it false clears it,
// so a nested call cannot release the list under the outer one.
bool s_buildingLine;

// Puts together the coded text of a line from the stored text, with the time stamp and channel
// prefix in front, and gives it to the text control. It can be repeated at any time from the
// stored fields, which is how a changed time stamp preference takes effect.
void BuildLine (LineInstance * line) {
    // Cleared before the control gets the text, because OnDecoded may set it again during that
    // call.
    line->empty = false;
    TArray<wchar_t> own;
    const bool kept = !s_buildingLine;
    TArray<wchar_t> & coded = kept ? s_builtLine : own;
    s_buildingLine = true;
    if (PrefGetFlag(CHAT_PREF_FLAG_TIME_STAMPS)) {
        wchar_t color[16];
        // Eight hexadecimal digits and a terminator fit easily in the 16 characters.
        swprintf(color, 16, L"%08X", TIME_STAMP_COLOR);
        const std::wstring clockText = ConstTimeFormatClock(line->time, OsTimeGetClockFormat());
        TextEncodeFormatTo(&coded, CHAT_TEXT_TIME_STAMP, 7, color, 11, clockText.c_str(), 0);
        const std::wstring space = TextEncodeFormat(UI_TEXT_LITERAL, 7, L" ", 0);
        TextAppendCoded(&coded, space.c_str());
    } else
        TextEncodeTo(&coded, 1);
    if (line->channel == COMM_CHANNEL_SLASH)
        TextAppend(&coded, CHAT_TEXT_SLASH_PREFIX);
    TextAppendCoded(&coded, line->text.c_str());
    const FrameId text = LineText(line);
    CtlTextMlSetTextColor(text, GmChatGetTextColor(line->channel));
    CtlTextMlSetAnchorColor(text, GmChatGetSenderColor(line->channel));
    // The control reports the decoded text back to the line, where OnDecoded rewrites it. That may
    // happen inside this call, so the coded list must stay intact until it returns.
    CtlTextMlSetCodedText(text, coded.Ptr());
    if (kept) {
        TrimKept(&s_builtLine);
        s_buildingLine = false;
    }
}

// Rewrites the text control's decoded text in place: quoted parts are filtered and links get their
// anchors. It runs again for each redecode, so a new filter level or newly arrived prefixes take
// effect without the line being built again.
void OnDecoded (LineInstance * line, TArray<wchar_t> * text) {
    // The log's own texts, read where they are; none outside a log.
    static const std::wstring s_none[ACCOUNT_TEMPLATE_TYPES];
    const std::wstring * disclaimers = s_none;
    FrameNotifyParent(line->frame, LINE_NOTIFY_DISCLAIMERS, 0, &disclaimers);
    if (!FrameIsValid(line->frame))
        return;
    // GmChatRewriteLine only appends, so without this a second decode would leave old links with
    // the same anchor ids in front of the new ones.
    line->links.clear();
    const std::wstring decoded(text->Count() ? text->Ptr() : L"");
    const std::wstring rewritten = GmChatRewriteLine(line->channel, decoded, disclaimers, ANCHOR_FIRST_LINK, PrefGetChatFilterLevel(), &line->links);
    // The length includes the terminator, so an empty rewrite still leaves a list of one
    // character.
    text->ArrayAssign(rewritten.c_str(), (unsigned)rewritten.size() + 1);
    line->empty = rewritten.empty();
    if (line->empty)
        FrameNotifyParent(line->frame, LINE_NOTIFY_EMPTY, 0, nullptr);
}

// A click on the sender either targets that player's agent or passes the name up, depending on the
// parameter of the inner notification. Any other id is looked up among the line's links and opens
// the template; an unknown id does nothing.
void OnAnchor (LineInstance * line, uint32_t anchorId, const FrameNotify * note) {
    if (anchorId == ANCHOR_SENDER) {
        wchar_t sender[SENDER_CHARS + 1] = {};
        CtlTextMlGetAnchorText(LineText(line), ANCHOR_SENDER, sender, SENDER_CHARS + 1);
        const bool flag = note && note->param;
        if (flag) {
            wchar_t name[CHAT_NAME_CHARS + 1];
            ChatExtractName(name, sender, CHAT_NAME_CHARS + 1);
            const unsigned agent = CharCliPlayerGetAgent(CharCliPlayerFindByName(name));
            // No agent may be known for the name, or it may no longer be valid; the focus and the
            // target are then left as they were.
            if (agent && AvValidate(agent)) {
                FrameSetFocus(0);
                AvSetTarget(agent);
            }
        } else
            FrameNotifyParent(line->frame, LINE_NOTIFY_NAME, 0, sender);
        return;
    }
    for (const GmChatLink & link : line->links)
        if (link.anchorId == anchorId) {
            // The message takes a list and not a string, so the code is copied with its
            // terminator. This list and the name pointer are good only until the broadcast
            // returns.
            TArray<wchar_t> code;
            code.ArrayAssign(link.code.c_str(), (unsigned)link.code.size() + 1);
            UiMsgTemplatesOpenCode open = { 0, link.type, &code, link.name.c_str() };
            FrameBroadcast(UI_MSG_TEMPLATES_OPEN_CODE, &open, nullptr);
            return;
        }
}

// The rewrite passes.

std::wstring Quoted (const std::wstring & text) {
    return L"<quote=" + std::to_wstring(text.size()) + L">" + text;
}

// The first quote mark that is not inside a quoted run: a name quoted
// before it may hold any characters, a quote mark among them.
size_t FindQuoteMark (const std::wstring & text) {
    static const std::wstring MARK = L"<quote>";
    static const std::wstring RUN = L"<quote=";
    size_t pos = 0;
    for (;;) {
        const size_t at = text.find(L"<quote", pos);
        if (at == std::wstring::npos)
            return at;
        // Seven characters are compared, closing bracket included, so "<quote=" does not match
        // here.
        if (!text.compare(at, MARK.size(), MARK))
            return at;
        // By default the search goes on one character further, which covers a tag that only begins
        // like a quote and a run whose length is malformed.
        pos = at + 1;
        if (text.compare(at, RUN.size(), RUN))
            continue;
        size_t digits = at + RUN.size();
        unsigned long chars = 0;
        // Stops as soon as the number exceeds the text's length, so a long row of digits cannot
        // overflow it.
        while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9' && chars <= text.size())
            chars = chars * 10 + (text[digits++] - L'0');
        if (digits < text.size() && text[digits] == L'>')
            pos = chars >= text.size() - digits ? text.size() : digits + 1 + chars;
    }
}

// A literal run through the chat filter; a suppressed run empties the line.
std::wstring Filtered (const std::wstring & text, unsigned level, bool * suppressed) {
    if (text.empty())
        return text;
    // The filter works in place on a terminated buffer, so it gets a copy.
    std::vector<wchar_t> copy(text.begin(), text.end());
    copy.push_back(0);
    ChatFilterText(copy.data(), level);
    // The flag is only ever raised here, so one variable can gather the result of several runs.
    // Empty input returned earlier and does not count as suppressed.
    if (!copy[0])
        *suppressed = true;
    return copy.data();
}

// Finds the next link "[name;code]" from pos: true with its parts.
bool FindLink (const std::wstring & text, size_t pos, size_t * begin, size_t * end, std::wstring * name, std::wstring * code) {
    for (size_t open = text.find(L'[', pos); open != std::wstring::npos; open = text.find(L'[', open + 1)) {
        const size_t close = text.find(L']', open + 1);
        // With no closing bracket after this opening one, none follows a later one either, so the
        // search can end.
        if (close == std::wstring::npos)
            return false;
        const size_t semi = text.find(L';', open + 1);
        // Skips brackets with no semicolon inside them and those with an empty name or an empty
        // code.
        if (semi == std::wstring::npos || semi > close || semi == open + 1 || semi + 1 == close)
            continue;
        // Lets the innermost bracket win. In "x[[Fire;AB]" the bracket at 1 is passed over because
        // another opens before the semicolon; the one at 2 gives name "Fire", code "AB", begin 2
        // and end 11.
        if (text.find(L'[', open + 1) < semi)
            continue;
        *begin = open;
        *end = close + 1;
        *name = text.substr(open + 1, semi - open - 1);
        *code = text.substr(semi + 1, close - semi - 1);
        return true;
    }
    return false;
}

} // namespace

// Rewrites the part behind the quote mark into quoted runs and link anchors. With "Ann: <quote>see
// [Fire;AB] now" in channel 0 and a valid code, the result is "Ann: ", a quoted run of 4 for "see
// ", three anchor pieces with id firstAnchor, and a quoted run of 4 for " now". Returns an empty
// string when the filter suppresses a literal run.
std::wstring GmChatRewriteLine (unsigned channel, const std::wstring & decoded, const std::wstring disclaimers[2], uint32_t firstAnchor, unsigned filterLevel, std::vector<GmChatLink> * links) {
    static const std::wstring QUOTE = L"<quote>";
    const size_t at = FindQuoteMark(decoded);
    // Without a quote mark there is nothing to treat as a player's text, so the line goes back as
    // it is, neither filtered nor searched for links.
    if (at == std::wstring::npos)
        return decoded;
    bool suppressed = false;
    std::wstring out = decoded.substr(0, at);
    std::wstring rest = decoded.substr(at + QUOTE.size());
    // The quote pass: in the alliance channel each paragraph mark of the
    // quoted part stays a paragraph.
    if (channel == 11) {
        static const std::wstring PARAGRAPH = L"<p>";
        for (size_t p = rest.find(PARAGRAPH); p != std::wstring::npos; p = rest.find(PARAGRAPH)) {
            out += Quoted(Filtered(rest.substr(0, p), filterLevel, &suppressed)) + PARAGRAPH;
            // Finished paragraphs leave rest here, so the link pass sees only what follows the
            // last mark: "a<p>b" puts a quoted "a" and the mark into out and leaves "b".
            rest.erase(0, p + PARAGRAPH.size());
        }
    }
    // The link pass.
    if (channel != 3 && channel != 12) {
        uint32_t anchor = firstAnchor;
        size_t pos = 0, begin = 0, end = 0;
        std::wstring name, code;
        while (FindLink(rest, pos, &begin, &end, &name, &code)) {
            const unsigned type = AccountCliTemplateGetType(code.c_str());
            // A code of no known type ends the pass. That bracket and everything after it, later
            // links included, become one literal run.
            if (type >= ACCOUNT_TEMPLATE_TYPES)
                break;
            if (name.size() > LINK_NAME_CHARS)
                name.resize(LINK_NAME_CHARS);
            // Kept apart from suppressed, so a link name that the filter empties does not empty
            // the whole line.
            bool nameSuppressed = false;
            std::wstring shown = Filtered(name, filterLevel, &nameSuppressed);
            if (begin > pos)
                out += Quoted(Filtered(rest.substr(pos, begin - pos), filterLevel, &suppressed));
            // Each link is made of three anchors with one id: bracket and prefix, name, closing
            // bracket. A click on any of them therefore reports the same link, while the name
            // alone takes the channel's colour.
            out += L"<a=" + std::to_wstring(anchor) + L" color=@Quest>[" + disclaimers[type] + L"</a>";
            wchar_t color[16];
            swprintf(color, 16, L"%u", GmChatGetTextColor(channel));
            out += L"<a=" + std::to_wstring(anchor) + L" color=" + color + L">" + Quoted(shown) + L"</a>";
            out += L"<a=" + std::to_wstring(anchor) + L" color=@Quest>]</a>";
            // The entry keeps the name cut to LINK_NAME_CHARS but unfiltered; the filtered form is
            // used for display only.
            if (links)
                links->push_back(GmChatLink{ anchor, type, code, name });
            ++anchor;
            pos = end;
        }
        // Drops what the loop has already written; pos is still 0 if no link was made, so the
        // whole text remains.
        rest.erase(0, pos);
        if (!rest.empty())
            out += Quoted(Filtered(rest, filterLevel, &suppressed));
    } else
        out += QUOTE + Filtered(rest, filterLevel, &suppressed);
    // An empty result makes OnDecoded mark the line empty and have the log hide it.
    if (suppressed)
        return {};
    return out;
}

int32_t GmChatLogProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    LogInstance * log = hdr.param ? static_cast<LogInstance *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(hdr.param && !log);
            log = new LogInstance;
            log->frame = hdr.frameId;
            *hdr.param = log;
            // The instance is stored before this call because the lines created in it send
            // notifications back to the log, and those need to find it.
            CreateLog(log);
            break;
        case FRAME_MSG_DESTROY:
            delete log;
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        default:
            // Messages that arrive before create or after destroy find no instance and get the
            // default handling.
            if (!log)
                break;
            switch (hdr.msgId) {
                case FRAME_MSG_CHILD_NOTIFY:
                    if (const FrameNotify * n = static_cast<const FrameNotify *>(msg)) {
                        if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->value) {
                            // The list wraps a line's notification in its own and carries the
                            // inner one's address as a number.
                            OnLineNotify(log, *reinterpret_cast<const FrameNotify *>((uintptr_t)n->value));
                            return 0;
                        }
                        // Scrolling waits for this notification because the new maximum is known
                        // only once the page has its new size. A reader who has scrolled up in an
                        // active log is left where they are.
                        if (n->notifyId == CTL_VIEW_NOTIFY_PAGE_RESIZED && (!log->active || log->atEnd)) {
                            ScrollToEnd(log);
                            return 0;
                        }
                    }
                    break;
                case FRAME_MSG_DECODED_TEXT:
                    if (const FrameMsgDecodedText * decoded = static_cast<const FrameMsgDecodedText *>(msg)) {
                        if (decoded->code >= ACCOUNT_TEMPLATE_TYPES) {
                            ASSERT(!"templateType < arrsize(m_decodedTemplateDisclaimers)");
                            return 0;
                        }
                        log->disclaimers[decoded->code] = decoded->text ? decoded->text : L"";
                        // Lines decoded earlier hold the old or empty prefix in their text, so
                        // they must all go through the rewrite again.
                        ForEachLine(log, [] (FrameId line) { FrameSendMessage(line, LINE_MSG_REDECODE, nullptr, nullptr); });
                    }
                    return 0;
                case FRAME_MSG_TIMER:
                    if (const FrameMsgTimer * timer = static_cast<const FrameMsgTimer *>(msg)) {
                        const FrameId line = CtlFrameListGetItemFrameId(List(log), (int32_t)timer->code);
                        if (line) {
                            // Recorded even while the log is active, so that turning it inactive
                            // later hides the line. The fade is only for an inactive log, and it
                            // does not take the line out of the list.
                            FrameSendMessage(line, LINE_MSG_SET_EXPIRED, AsWord(1), nullptr);
                            if (!log->active)
                                FrameFade(line, 1.0f, 0.0f, CHAT_LOG_FADE_SECONDS, 0);
                        }
                    }
                    return 0;
                case FRAME_MSG_LANGUAGE:
                    RequestDisclaimers(log);
                    break;
                case CHAT_LOG_MSG_SET_ACTIVE:
                    SetActive(log, reinterpret_cast<uintptr_t>(msg) != 0);
                    return 0;
                case UI_MSG_CHAT_TEXT:
                case UI_MSG_CHAT_MESSAGE:
                case UI_MSG_CHAT_MESSAGE_EXTRA:
                case UI_MSG_CHAT_PLAYER_MESSAGE:
                    OnChatMessage(log, hdr.msgId, msg);
                    return 0;
                case UI_MSG_CHAT_FILTER_CHANGED:
                    ForEachLine(log, [] (FrameId line) { FrameSendMessage(line, LINE_MSG_REDECODE, nullptr, nullptr); });
                    return 0;
                case UI_MSG_PREF_FLAG_CHANGED:
                    if (const PrefMsgChanged * changed = static_cast<const PrefMsgChanged *>(msg)) {
                        // These preferences only change which lines are visible, so the texts are
                        // left alone; the time stamp preference changes the text itself and needs
                        // a rebuild. The null record tells each line to reuse its stored text,
                        // channel and time.
                        if (changed->id >= 4 && changed->id <= 10)
                            ForEachLine(log, [&] (FrameId line) { ShowLine(log, line); });
                        else if (changed->id == CHAT_PREF_FLAG_TIME_STAMPS)
                            ForEachLine(log, [] (FrameId line) { FrameSendMessage(line, LINE_MSG_BUILD, nullptr, nullptr); });
                    }
                    return 0;
                default:
                    break;
            }
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmChatLineProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    LineInstance * line = hdr.param ? static_cast<LineInstance *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !line);
            line = new LineInstance;
            line->frame = hdr.frameId;
            *hdr.param = line;
            const FrameId text = FrameCreate(hdr.frameId, 0x8200, 0, CtlTextMlProc, nullptr, nullptr);
            FrameSendMessage(text, CTL_TEXTML_MSG_SET_REDECODE, AsWord(1), nullptr);
            FrameSendMessage(text, CTL_TEXTML_MSG_SET_STYLE_FLAGS, AsWord(24), nullptr);
            FrameSendMessage(text, CTL_TEXTML_MSG_SET_ANCHOR_STYLE_FLAGS, AsWord(24), nullptr);
            CtlTextMlSetAnchorHoverColor(text, LINK_HOVER_COLOR);
            break;
        }
        case FRAME_MSG_DESTROY:
            delete line;
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        default:
            if (!line)
                break;
            switch (hdr.msgId) {
                case FRAME_MSG_GET_MARGINS:
                    if (result)
                        *static_cast<MathRect *>(result) = { 0, 0, 0, GmChatGetLogMargin(TextGetLanguage()) };
                    return 0;
                case FRAME_MSG_LAYOUT:
                    if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                        if (const FrameId text = LineText(line))
                            FrameSetRect(text, MathVec2{ 0, 0 }, MathVec2{ layout->width, layout->height });
                    return 0;
                case FRAME_MSG_MEASURE:
                    // A line is as large as its text control measures for the given space, which
                    // lets the list give wrapped lines their height.
                    if (FrameMsgMeasure * measure = static_cast<FrameMsgMeasure *>(msg))
                        if (const FrameId text = LineText(line); text && measure->size)
                            FrameMeasure(measure->size, text, MathVec2{ measure->width, measure->height });
                    return 0;
                case FRAME_MSG_CHILD_NOTIFY:
                    if (const FrameNotify * n = static_cast<const FrameNotify *>(msg)) {
                        if (n->notifyId == CTL_TEXTML_NOTIFY_REDECODED && n->param) {
                            // The list belongs to the text control, and OnDecoded replaces its
                            // contents so that the control goes on with the rewritten text.
                            OnDecoded(line, static_cast<TArray<wchar_t> *>(n->param));
                            return 0;
                        }
                        if (n->notifyId == CTL_TEXTML_NOTIFY_ANCHOR) {
                            // The value is the anchor's id; the parameter is the inner
                            // notification, which may be null and then counts as a request for the
                            // name.
                            OnAnchor(line, n->value, static_cast<const FrameNotify *>(n->param));
                            return 0;
                        }
                    }
                    break;
                case LINE_MSG_REDECODE:
                    CtlTextMlRedecode(LineText(line));
                    return 0;
                case LINE_MSG_IS_EXPIRED:
                    if (result)
                        *static_cast<uint32_t *>(result) = line->expired;
                    return 0;
                case LINE_MSG_SET_EXPIRED:
                    line->expired = reinterpret_cast<uintptr_t>(msg) != 0;
                    return 0;
                case LINE_MSG_BUILD:
                    if (const LineRecord * record = static_cast<const LineRecord *>(msg)) {
                        // Copies the text, so the line can be built again long after the sender's
                        // buffer is gone.
                        line->text = record->text ? record->text : L"";
                        line->channel = record->channel;
                        line->time = record->time;
                    }
                    BuildLine(line);
                    return 0;
                case LINE_MSG_IS_NOT_EMPTY:
                    if (result)
                        *static_cast<uint32_t *>(result) = !line->empty;
                    return 0;
                default:
                    break;
            }
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Counts the lines by walking the list, hidden and expired ones included. It needs only the log's
// frame and gives 0 when the view or its list does not exist.
unsigned GmChatLogGetLineCount (FrameId logFrame) {
    unsigned count = 0;
    if (const FrameId view = FrameGetChild(logFrame, 0))
        if (const FrameId list = CtlViewGetPage(view))
            for (FrameId line = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); line; line = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, line))
                ++count;
    return count;
}
