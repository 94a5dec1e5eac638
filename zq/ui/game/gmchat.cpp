// The chat window: its states, tabs and channels, filters, keys, the
// broadcasts it follows, and the input line: composing, checking and
// sending a line, the slash commands it runs itself, and the sent-line
// history.
#include "zq/ui/game/gmchat.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "net/gamelib/gamelib.h"
#include "zq/agentview/av.h"
#include "zq/chat/chat.h"
#include "zq/comm/comm.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/ui.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace {

// One chat window's state, made by Create, kept in the frame's slot and fetched from there by
// GmChatProc for each message. Keys, clicks and broadcasts lead to GmChatSetState, the one place
// that changes state and tab and brings the child frames in line with them. Typed text takes
// another path: an edit box notifies its parent, GmChatValidateInput checks the text, and Enter
// passes it through GmChatSend to a local command or to CommCliSendText. Children are looked up by
// id at each use, so replacing the tab control leaves no stale id behind.
struct GmChatInstance {
    FrameId frame;
    // Set once the first line has gone to CommCliSendText, when the current tab is stored as the
    // preference. GmChatSetState does not store the tab picked at creation, so this is how that
    // tab gets saved if the user talks without switching.
    bool tabSaved;
    unsigned state;
    unsigned tab;
    // Slot of the frame class that GmChatSetState swaps between the active and passive procedures.
    // It holds 0 until Create has added the class, so no state may be set before then.
    unsigned classIndex;
    // Flags from the last ChatTextValidate call. While any is set, Enter does not send and the
    // text is drawn white.
    unsigned warnings;
    bool guild;
    // Set while the tab control is rebuilt, whose selections are no
    // user's choice.
    bool rebuilding;
};

// The row's index is the tab number used everywhere: in GmChatInstance, as the page code in the
// tab control and in the saved preference. The two off flags are read when the tabs are built, and
// key serves both as the window's hotkey and as the shortcut inside an empty edit box.
struct TabRow {
    unsigned channel;
    uint32_t label;
    uint32_t observerLabel;
    bool offWhenObserving;
    bool offWithoutGuild;
    uint32_t key;
};
// For example, key 50 picks tab 2, which talks on channel 9, is disabled without a guild and is
// the second page added. A new row needs matching entries in s_pageOrder and s_inputColors.
const TabRow s_tabs[CHAT_TABS] = {
    { 3, 722, 722, true, false, 49 },
    { 0, 16194, 16194, false, true, 53 },
    { 9, 723, 723, false, true, 50 },
    { 11, 725, 724, false, false, 51 },
    { 12, 726, 726, true, false, 52 },
    { 14, 727, 727, false, false, 3 },
};
// The order the pages are added in.
const unsigned s_pageOrder[CHAT_TABS] = { 0, 2, 3, 4, 1, 5 };

struct ChannelColors {
    uint32_t text;
    uint32_t sender;
};
// Indexed by channel number, not by tab; the getters below return COLOR_OTHER for a number past
// the end.
const ChannelColors s_colors[COMM_TYPES] = {
    { 0xFFE0E0E0, 0xFFFFC060 },
    { 0xFFE0E0E0, 0xFF60A0FF },
    { 0xFFC0D0FF, 0xFFC0D0FF },
    { 0xFFFFFFFF, 0xFFFFFF80 },
    { 0xFFB0B0B0, 0xFFCCCCCC },
    { 0xFF50FFDF, 0xFF50FFDF },
    { 0xFFFFFFFF, 0xFFFFFFFF },
    { 0xFFCCCCCC, 0xFFCCCCCC },
    { 0xFF50FFDF, 0xFFCCCCCC },
    { 0xFFE0E0E0, 0xFF00FF60 },
    { 0xFF80FF80, 0xFF80FF80 },
    { 0xFFE0E0E0, 0xFF80C0FF },
    { 0xFFFFC4C0, 0xFFFFC0C4 },
    { 0xFFFF9020, 0xFFFF9020 },
    { 0xFFE0E0E0, 0xFF80C0FF },
};
constexpr uint32_t COLOR_OTHER = 0xFFCCCCCC;

// The message box's text colour by tab.
const uint32_t s_inputColors[CHAT_TABS] = { 0xFFFFFFFF, 0xFFFFC060, 0xFF00FF60, 0xFF80C0FF, 0xFFFFC0C4, 0xFFE0E0E0 };

// Filter button i shows channel s_filterChannels[i].
constexpr unsigned FILTERS = 6;
// Runs parallel to s_filterLabels, and the index is also the button's child id. Button 2, channel
// 11, takes FILTER_LABEL_OBSERVING instead of its own label while observing.
const unsigned s_filterChannels[FILTERS] = { 3, 9, 11, 12, 0, 6 };
const uint32_t s_filterLabels[FILTERS] = { 718, 717, 720, 721, 27504, 716 };
constexpr uint32_t FILTER_LABEL_OBSERVING = 719;
// The value GmChatFiltersProc takes to mean that a channel has no hide preference, which it
// asserts against before writing the flag.
constexpr unsigned PREF_FLAGS_COUNT = 93;

// Designators put in front of a line by channel.
constexpr wchar_t DESIGNATORS[] = L"!\"#$%/@";

// The help command in its translations.
const wchar_t * const s_helpWords[] = { L"help", L"\xb3c4\xc6c0", L"\xb3c4\xc6c0\xc918", L"aide", L"hilfe", L"aiuto", L"ayuda", L"\x5e6b\x52a9", L"\x5e2e\x52a9", L"\x30d8\x30eb\x30d7", L"pomoc" };

constexpr unsigned URL_CHARS = 256;
constexpr uint32_t URL_ID_WIKI = 20;

FrameId Child (const GmChatInstance * c, int32_t id) {
    return FrameGetChild(c->frame, id);
}

// Frame messages carry one pointer-sized argument. Small numbers travel in it directly, and the
// receiver must cast back instead of dereferencing, as message 85 does in GmChatEditClassProc.
void * AsWord (uintptr_t value) {
    return reinterpret_cast<void *>(value);
}

bool IsObserving () {
    return MissionCliIsObserver();
}

// Consulted only while the tabs are built, so a change of guild or observer status shows up after
// the next GmChatRebuildTabs.
bool TabDisabled (const GmChatInstance * c, unsigned tab) {
    const TabRow & row = s_tabs[tab];
    return (row.offWhenObserving && IsObserving()) || (row.offWithoutGuild && !c->guild);
}

FrameId Tabs (const GmChatInstance * c) {
    return Child(c, CHAT_CHILD_TABS);
}

bool PageUsable (const GmChatInstance * c, unsigned tab) {
    if (tab >= CHAT_TABS)
        return false;
    const FrameId tabs = Tabs(c);
    // Asks the live control rather than TabDisabled, so the tabs must exist by now. A page's frame
    // has the complement of its code as child id: tab 0 is child -1 and tab 3 is child -4.
    return tabs && FrameGetChild(tabs, ~(int32_t)tab) && CtlPageIsEnabled(tabs, (int32_t)tab);
}

// Keeps the wanted tab if it can be used, otherwise takes the first usable one by tab number, not
// by page order. An observer without a guild has tabs 0, 1 and 2 disabled, so a request for tab 0
// gives tab 3.
unsigned GmChatChooseTab (const GmChatInstance * c, unsigned tab) {
    if (PageUsable(c, tab))
        return tab;
    for (unsigned t = 0; t < CHAT_TABS; ++t)
        if (PageUsable(c, t))
            return t;
    ASSERT(!"chosenTab != CHAT_TABS");
    return 0;
}

unsigned TextLength (FrameId box) {
    return box ? CtlEditGetTextLength(box) : 0;
}

std::wstring BoxText (FrameId box) {
    if (!box)
        return {};
    const unsigned chars = CtlEditGetTextLength(box);
    // Leaves room for the terminator that CtlEditGetText writes; the resize below then cuts the
    // string at its first null, so size() counts characters alone.
    std::wstring text(chars + 1, L'\0');
    CtlEditGetText(box, chars + 1, text.data());
    text.resize(wcslen(text.c_str()));
    return text;
}

// Leaves the caret behind the last character with nothing selected. It does not check the new
// text, so whoever fills the message box follows up with GmChatValidateInput or GmChatUpdateLimit.
void SetBoxText (FrameId box, const wchar_t text[]) {
    if (!box)
        return;
    CtlEditSetText(box, text);
    const unsigned chars = CtlEditGetTextLength(box);
    CtlEditSetSelection(box, chars, chars);
}

bool GmChatIsHintActive () {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST && PrefGetFlag(CHAT_PREF_FLAG_HINT);
}

// True when the channel's text falls under the stricter check; GmChatValidateInput passes the
// opposite to ChatTextValidate. Observers and missions with unrestricted chat are exempt.
bool IsRestrictedNow (unsigned channel) {
    return GmChatIsRestrictedChannel(channel) && !IsObserving() && !MissionCliIsChatUnrestricted();
}

// Has ChatTextValidate write its version of the text into copy and marks each position where the
// two differ. If "abc" came back as "a?c", the marks would be 0, 1, 0. Positions past the end of a
// shorter copy are marked too.
void GmChatValidateInput (GmChatInstance * c, unsigned tab) {
    if (tab >= CHAT_TABS)
        return;
    const FrameId box = Child(c, CHAT_CHILD_MESSAGE);
    if (!box)
        return;
    const std::wstring text = BoxText(box);
    wchar_t copy[CHAT_CHECK_CHARS];
    unsigned flags = 0;
    (void)ChatTextValidate(copy, text.c_str(), CHAT_CHECK_CHARS, GcGetTerritory(), !IsRestrictedNow(s_tabs[tab].channel), &flags);
    TArray<uint32_t> marks;
    bool changed = false;
    const unsigned copyChars = (unsigned)wcslen(copy);
    marks.ArraySetCount((unsigned)text.size());
    for (unsigned i = 0; i < text.size(); ++i) {
        marks[i] = i >= copyChars || copy[i] != text[i] ? 1 : 0;
        changed |= marks[i] != 0;
    }
    // A text without differences sends an empty set, which replaces marks left from an earlier
    // check. The message points into a local array, so the pointer holds only during the send.
    const CtlEditMarks set = { changed ? marks.Count() : 0, changed ? marks.Ptr() : nullptr };
    FrameSendMessage(box, CTL_EDIT_MSG_SET_MARKS, const_cast<CtlEditMarks *>(&set), nullptr);
    // The tip is touched only when the flags change, not on each keystroke. With both flags set
    // the invalid text warning wins. Message 85 is handled by GmChatEditClassProc, with the text
    // id as its argument.
    if (flags != c->warnings) {
        c->warnings = flags;
        const uint32_t textId = (flags & CHAT_TEXT_INVALID) ? CHAT_TEXT_WARN_INVALID : (flags & CHAT_TEXT_NOT_ALLOWED) ? CHAT_TEXT_WARN_NOT_ALLOWED
                                                                                                                       : CHAT_TEXT_WARN_NONE;
        FrameSendMessage(box, 85, AsWord(textId), nullptr);
    }
}

void GmChatUpdateLimit (GmChatInstance * c) {
    const FrameId box = Child(c, CHAT_CHILD_MESSAGE);
    if (!box)
        return;
    unsigned limit = CHAT_MESSAGE_CHARS;
    if (c->tab == CHAT_TAB_WHISPER) {
        const unsigned name = TextLength(Child(c, CHAT_CHILD_NAME));
        // In a whisper, name and message share one allowance: a name of 12 characters leaves
        // CHAT_WHISPER_MESSAGE_CHARS less 12. A name that uses it all up still leaves 1, so the
        // limit does not reach zero or wrap around.
        limit = name < CHAT_WHISPER_MESSAGE_CHARS ? CHAT_WHISPER_MESSAGE_CHARS - name : 1;
    }
    FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX_CHARS, AsWord(limit), nullptr);
    GmChatValidateInput(c, c->tab);
}

// The frame's class in every state but full. It reports no hit for the window's own area and skips
// the default content update, while other messages go on as usual.
int32_t GmChatPassiveClassProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_HIT_TEST:
        case FRAME_MSG_BOUNDS_TEST:
            if (const FrameMsgHitTest * test = static_cast<const FrameMsgHitTest *>(msg))
                if (test->result)
                    *test->result = 0;
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            return 0;
        default:
            return FrameDefProc(hdr, msg, result);
    }
}

// Adds nothing of its own: put in the class slot for the full state, it gives the frame back its
// default hit testing and content.
int32_t GmChatActiveClassProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}

// Brings children, form, class, prompt, limit and preferences in line with the new state and tab.
// Calling it with the current pair does nothing, so a caller that has replaced a child must update
// that child itself, as GmChatRebuildTabs does.
void GmChatSetState (GmChatInstance * c, unsigned state, unsigned tab) {
    if (state == c->state && tab == c->tab)
        return;
    ASSERT(state <= CHAT_STATE_INPUT);
    // A closed window may be without a valid tab; an open one may not, because its input row
    // depends on the tab.
    ASSERT(state == CHAT_STATE_CLOSED || tab < CHAT_TABS);
    const unsigned oldState = c->state;
    const unsigned oldTab = c->tab;
    // Stored before any child is touched, since GmChatUpdateLimit and the notifications that come
    // back from the children read the new values from c.
    c->state = state;
    c->tab = tab;
    const bool open = state != CHAT_STATE_CLOSED;
    const bool whisper = tab == CHAT_TAB_WHISPER;
    FrameShow(Child(c, CHAT_CHILD_FILTERS), state == CHAT_STATE_FULL);
    FrameShow(Child(c, CHAT_CHILD_MESSAGE), open);
    FrameShow(Child(c, CHAT_CHILD_NAME), open && whisper);
    FrameShow(Tabs(c), open);
    const FrameId log = Child(c, CHAT_CHILD_LOG);
    FrameShow(log, 1);
    FrameSendMessage(log, CHAT_LOG_MSG_SET_ACTIVE, AsWord(state == CHAT_STATE_FULL), nullptr);
    FrameApplyForm(c->frame, !open ? L"" : whisper ? L"GmChat-NameAndMessage"
                                                   : L"GmChat-MessageOnly");
    FrameSetClass(c->frame, c->classIndex, state == CHAT_STATE_FULL ? GmChatActiveClassProc : GmChatPassiveClassProc, 0);
    FrameInvalidate(c->frame);
    FrameInvalidateLayout(c->frame);
    FrameSendMessage(Child(c, CHAT_CHILD_STATE_BUTTON), CHAT_BTN_MSG_SET_STATE, AsWord(state), nullptr);
    FrameSendMessage(Tabs(c), CHAT_PAGE_MSG_SET_STATE, AsWord(state), nullptr);
    if (const FrameId box = Child(c, CHAT_CHILD_MESSAGE)) {
        // A null prompt removes the previous one. On the whisper tab the whisper prompt takes
        // precedence over the hint.
        const wchar_t * prompt = nullptr;
        if (whisper)
            prompt = TextEncode(CHAT_TEXT_WHISPER_PROMPT);
        else if (GmChatIsHintActive())
            prompt = TextEncode(CHAT_TEXT_HINT_PROMPT);
        FrameSendMessage(box, CTL_EDIT_MSG_SET_PROMPT, const_cast<wchar_t *>(prompt), nullptr);
        // Repaints the box, whose text colour depends on the tab.
        FrameSendMessage(box, 84, nullptr, nullptr);
    }
    GmChatUpdateLimit(c);
    if (tab != oldTab && tab < CHAT_TABS && Tabs(c)) {
        // Selecting a page may notify this window just as a click does, and the flag makes
        // GmChatOnChildNotify ignore that. The old value is put back instead of false, so a
        // rebuild already under way keeps its protection.
        const bool rebuilding = c->rebuilding;
        c->rebuilding = true;
        FrameSendMessage(Tabs(c), CTL_PAGE_MSG_SELECT, AsWord(tab), nullptr);
        c->rebuilding = rebuilding;
    }
    if (state != oldState)
        PrefSetValue(CHAT_PREF_VALUE_STATE, state);
    // The first tab set after creation is not stored: it may be a substitute for a saved tab that
    // cannot be used just now, and storing it would lose the user's choice. The state above has no
    // such exception.
    if (oldTab != CHAT_TAB_NONE && tab != oldTab && tab < CHAT_TABS)
        PrefSetValue(CHAT_PREF_VALUE_TAB, tab);
}

// The state to use when something needs the input row: an open window keeps its state, a closed or
// new one shows just the input.
unsigned OpenState (const GmChatInstance * c) {
    return c->state != CHAT_STATE_CLOSED && c->state != CHAT_STATE_NONE ? c->state : CHAT_STATE_INPUT;
}

void Focus (FrameId box) {
    if (!box)
        return;
    FrameSetFocus(box);
    const unsigned chars = CtlEditGetTextLength(box);
    CtlEditSetSelection(box, chars, chars);
}

// Opens the whisper tab with an empty message. Text that is not empty supplies the name; with null
// or empty text a name already in the box stays, and an empty box gets the head of the name
// history. The name box takes the focus only if all of these leave it empty.
void GmChatWhisperTo (GmChatInstance * c, const wchar_t text[]) {
    if (!PageUsable(c, CHAT_TAB_WHISPER))
        return;
    GmChatSetState(c, OpenState(c), CHAT_TAB_WHISPER);
    const FrameId message = Child(c, CHAT_CHILD_MESSAGE);
    const FrameId name = Child(c, CHAT_CHILD_NAME);
    SetBoxText(message, L"");
    bool focusName = false;
    if (text && text[0]) {
        wchar_t extracted[CHAT_NAME_CHARS];
        ChatExtractName(extracted, text, CHAT_NAME_CHARS);
        SetBoxText(name, extracted);
    } else if (!TextLength(name)) {
        if (const wchar_t * last = ChatEditGetHistoryHead(); last && last[0])
            SetBoxText(name, last);
        else
            focusName = true;
    }
    // Must follow the changes to the name, whose length decides how long the message may be.
    GmChatUpdateLimit(c);
    Focus(focusName ? name : message);
}

// The route for keys: it clears the message, and a disabled tab leaves everything as it was. A
// click on a tab goes through GmChatOnChildNotify instead and keeps the typed text.
void GmChatSelectTab (GmChatInstance * c, unsigned tab) {
    if (!PageUsable(c, tab))
        return;
    if (tab == CHAT_TAB_WHISPER) {
        GmChatWhisperTo(c, nullptr);
        return;
    }
    GmChatSetState(c, OpenState(c), tab);
    const FrameId message = Child(c, CHAT_CHILD_MESSAGE);
    SetBoxText(message, L"");
    GmChatValidateInput(c, c->tab);
    Focus(message);
}

// Labels and disabled pages are set as pages are added, so a change of guild or observer status is
// shown by replacing the whole control. Its selection and visibility are read first and carried
// over.
void GmChatRebuildTabs (GmChatInstance * c) {
    int32_t current = CHAT_TAB_NONE;
    bool shown = true;
    if (const FrameId old = Tabs(c)) {
        FrameSendMessage(old, CTL_PAGE_MSG_GET_CODE, nullptr, &current);
        shown = FrameIsShown(old);
        // Destroyed before the new control is made under the same child id, so that Tabs finds the
        // new one.
        FrameDestroy(old);
    }
    c->rebuilding = true;
    const FrameId tabs = FrameCreate(c->frame, 0, CHAT_CHILD_TABS, GmChatPageProc, nullptr, L"Tabs");
    FrameSetLayer(tabs, -1);
    FrameApplyForm(c->frame, L"GmChat");
    const bool observing = IsObserving();
    for (unsigned tab : s_pageOrder) {
        const TabRow & row = s_tabs[tab];
        // The tab number is given as the page's code, so a selection reports the tab and not its
        // position: the page added second reports 2.
        CtlPageAdd(tabs, TextEncode(observing ? row.observerLabel : row.label), 0, (int32_t)tab, nullptr, nullptr);
        if (TabDisabled(c, tab))
            FrameSendMessage(tabs, CTL_PAGE_MSG_DISABLE, AsWord(tab), nullptr);
    }
    // The old page may have just been disabled, for instance after leaving a guild. It is then not
    // selected here, and GmChatChooseTab finds a replacement below.
    if (current >= 0 && PageUsable(c, (unsigned)current))
        FrameSendMessage(tabs, CTL_PAGE_MSG_SELECT, AsWord((unsigned)current), nullptr);
    FrameShow(tabs, shown);
    c->rebuilding = false;
    // Create builds the tabs while the state is still CHAT_STATE_NONE and sets the state itself
    // afterwards, so this part is skipped then.
    if (c->state != CHAT_STATE_NONE) {
        // The tab control is new: select the page again on the next state.
        const unsigned tab = GmChatChooseTab(c, c->tab);
        const unsigned state = c->state;
        if (tab != c->tab)
            GmChatSetState(c, state, tab);
        else {
            // GmChatSetState would return at once for an unchanged state and tab, so the new
            // control is given its page and state directly.
            c->rebuilding = true;
            FrameSendMessage(tabs, CTL_PAGE_MSG_SELECT, AsWord(tab), nullptr);
            FrameSendMessage(tabs, CHAT_PAGE_MSG_SET_STATE, AsWord(state), nullptr);
            c->rebuilding = false;
        }
    }
}

// Input.

bool IsDesignator (wchar_t ch) {
    // The test for null is needed because wcschr also finds the terminator; without it an empty
    // message would count as one that starts with a designator.
    return ch && wcschr(DESIGNATORS, ch) != nullptr;
}

wchar_t DesignatorOf (unsigned channel) {
    if (const wchar_t designator = CommDesignatorOf(channel))
        return designator;
    ASSERT(!"commDesignator");
    return L'!';
}

bool IsSkipped (wchar_t ch) {
    return ch == L' ' || (ch >= 9 && ch <= 13);
}

// The command word of a message after '/', and where its rest begins.
std::wstring CommandWord (const wchar_t message[], const wchar_t ** rest) {
    // The caller has checked that the message starts with '/'. "/wiki  red dye" gives the word
    // "wiki" and the rest "red dye"; a lone "/" gives two empty strings.
    const wchar_t * p = message + 1;
    const wchar_t * end = p;
    while (*end && *end != L' ' && *end != L'\t')
        ++end;
    // A very long word is cut, but the rest is still found from the word's true end.
    std::wstring word(p, (size_t)(end - p) < CHAT_CHECK_CHARS ? (size_t)(end - p) : CHAT_CHECK_CHARS);
    while (*end == L' ' || *end == L'\t')
        ++end;
    *rest = end;
    return word;
}

// Returning true means the line is used up. On false GmChatSend tries the local commands and then
// sends the line, which is also what happens to .examine with text behind it or without a manual
// target.
bool GmChatRunGmCommand (const wchar_t message[]) {
    if (message[0] != L'/' || !MissionCliIsGameMaster())
        return false;
    const wchar_t * rest = nullptr;
    const std::wstring word = CommandWord(message, &rest);
    if (!StrCmpI(word.c_str(), L".chatDump")) {
        ChatLogDump();
        return true;
    }
    if (!StrCmpI(word.c_str(), L".examine")) {
        if (!AvGetManualTarget() || *rest)
            return false;
        FrameBroadcast(UI_MSG_EXAMINE_TARGET, nullptr, nullptr);
        return true;
    }
    if (!StrCmpI(word.c_str(), L".toggleexamine")) {
        FrameBroadcast(UI_MSG_TOGGLE_EXAMINE, nullptr, nullptr);
        return true;
    }
    return false;
}

// The wiki's search for the text, cut at whole characters so that the
// address fits URL_CHARS (its escapes are never cut).
void BuildWikiSearch (const wchar_t text[], char url[URL_CHARS]) {
    std::wstring query = text;
    // Larger than the result, so that an address which is too long can be built and measured
    // before it is accepted.
    char wide[4096];
    // Builds the whole address again after each character removed, because one character may take
    // several once escaped. An address of 255 characters plus its terminator is the longest that
    // fits.
    while (!query.empty()) {
        UrlBuildSearch(query.c_str(), sizeof(wide), wide);
        if (strlen(wide) < URL_CHARS) {
            memcpy(url, wide, strlen(wide) + 1);
            return;
        }
        query.pop_back();
        // A surrogate pair goes as a whole.
        if (!query.empty() && query.back() >= 0xD800 && query.back() <= 0xDBFF)
            query.pop_back();
    }
    // Reached when the text has been used up without a fit; the caller then still gets the plain
    // wiki address.
    UrlGet(URL_ID_WIKI, URL_CHARS, url);
}

// Command words are compared without regard to case. A false result lets GmChatSend pass the line
// on.
bool GmChatRunLocalCommand (const GmChatInstance * c, const wchar_t message[]) {
    if (message[0] != L'/')
        return false;
    const wchar_t * rest = nullptr;
    const std::wstring word = CommandWord(message, &rest);
    if (!StrCmpI(word.c_str(), L"wiki")) {
        char url[URL_CHARS];
        if (*rest)
            BuildWikiSearch(rest, url);
        else
            UrlGet(URL_ID_WIKI, URL_CHARS, url);
        UiOpenUrl(url);
        return true;
    }
    if (!StrCmpI(word.c_str(), L"report")) {
        const std::wstring name = BoxText(Child(c, CHAT_CHILD_NAME));
        // Reporting takes the player from the name box, so it needs the whisper tab and a name
        // there, and accepts no text after the command. Otherwise the line is sent like any other.
        if (*rest || c->tab != CHAT_TAB_WHISPER || name.empty())
            return false;
        // Points into the local name string, so receivers may use the pointer only while the
        // broadcast runs.
        UiMsgReportPlayer report = { 0, name.c_str() };
        FrameBroadcast(UI_MSG_REPORT_PLAYER, &report, nullptr);
        return true;
    }
    for (const wchar_t * help : s_helpWords)
        if (!StrCmpI(word.c_str(), help)) {
            FrameBroadcast(UI_MSG_SHOW_HELP, nullptr, nullptr);
            return true;
        }
    return false;
}

// Composes the line, drops it if blank, records it, and then offers it to the game master
// commands, the local commands and CommCliSendText in that order; the first to take it ends the
// search.
void GmChatSend (GmChatInstance * c) {
    const std::wstring message = BoxText(Child(c, CHAT_CHILD_MESSAGE));
    const std::wstring name = BoxText(Child(c, CHAT_CHILD_NAME));
    wchar_t line[CHAT_CHECK_CHARS + CHAT_NAME_CHARS + 4];
    GmChatComposeLine(c->tab, message.c_str(), name.c_str(), line, (unsigned)(sizeof(line) / sizeof(line[0])));
    // Skips the designator and the blanks behind it: three spaces on tab 0 leave nothing and are
    // dropped, as is a lone "/". In a whisper the name follows the designator, so an empty message
    // has to be tested for separately.
    const wchar_t * p = line[0] ? line + 1 : line;
    while (*p && IsSkipped(*p))
        ++p;
    if (message.empty() || !*p)
        return;
    // Keeps the text as typed, without the designator and name added by GmChatComposeLine, so that
    // recalling and sending it again does not add them twice. Commands are recorded too.
    ChatEditAddHistory(message.c_str());
    if (!GmChatRunGmCommand(message.c_str()) && !GmChatRunLocalCommand(c, message.c_str())) {
        // The target goes along only with slash commands, and only if it was picked by hand;
        // otherwise 0 is sent.
        const uint32_t target = message[0] == L'/' && AvGetManualTarget() ? AvGetTarget() : 0;
        if (!c->tabSaved) {
            c->tabSaved = true;
            PrefSetValue(CHAT_PREF_VALUE_TAB, c->tab);
        }
        CommCliSendText(line, target);
    }
    // The first line that is not blank ends the hint for good, even if it was a local command, and
    // takes its prompt out of the box.
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST && PrefGetFlag(CHAT_PREF_FLAG_HINT)) {
        PrefSetFlag(CHAT_PREF_FLAG_HINT, 0);
        FrameSendMessage(Child(c, CHAT_CHILD_MESSAGE), CTL_EDIT_MSG_SET_PROMPT, nullptr, nullptr);
    }
}

// Leaves the input row, after Enter as well as after Escape. From the message box it also discards
// the text and returns the history to its start; from the name box both boxes keep their text.
void Escape (GmChatInstance * c, bool message) {
    if (message) {
        SetBoxText(Child(c, CHAT_CHILD_MESSAGE), L"");
        ChatEditHistoryReset();
        GmChatValidateInput(c, c->tab);
    }
    FrameSetFocus(0);
    // An input row opened just for typing closes again, while the full window stays open.
    if (c->state == CHAT_STATE_INPUT)
        GmChatSetState(c, CHAT_STATE_CLOSED, c->tab);
}

void Recall (GmChatInstance * c, const wchar_t * line) {
    // Null means the history has no further line in that direction, and the box keeps what it
    // shows.
    if (!line)
        return;
    SetBoxText(Child(c, CHAT_CHILD_MESSAGE), line);
    GmChatValidateInput(c, c->tab);
}

void OnKey (GmChatInstance * c, bool messageBox, const FrameMsgKey & key) {
    const FrameId self = Child(c, messageBox ? CHAT_CHILD_MESSAGE : CHAT_CHILD_NAME);
    // With Shift held in an empty box the tab keys switch tabs: Shift with key 49 picks tab 0.
    // Once the box holds text, the same keys type their characters.
    if ((key.modifiers & CHAT_KEY_MODIFIER_SHIFT) && !TextLength(self)) {
        const unsigned tab = GmChatKeyToTab(key.code);
        if (tab < CHAT_TABS) {
            GmChatSelectTab(c, tab);
            // Holds the keys on the chat frame so that the shortcut's own character does not land
            // in the newly focused box. GmChatProc releases them when FRAME_MSG_CHAR arrives.
            if (FrameIsValid(c->frame))
                FrameCaptureKeys(c->frame, 5);
            return;
        }
    }
    switch (key.code) {
        case CHAT_KEY_ENTER:
        case CHAT_KEY_KEYPAD_ENTER:
            if (messageBox) {
                // A line with warnings stays in the box to be corrected.
                if (c->warnings)
                    return;
                // Sending must come first, because Escape empties the box and may close the
                // window.
                GmChatSend(c);
                Escape(c, true);
            } else if (TextLength(self))
                Focus(Child(c, CHAT_CHILD_MESSAGE));
            else
                Escape(c, false);
            break;
        case CHAT_KEY_ESCAPE:
            Escape(c, messageBox);
            break;
        case CHAT_KEY_TAB:
            Focus(Child(c, messageBox ? CHAT_CHILD_NAME : CHAT_CHILD_MESSAGE));
            break;
        case CHAT_KEY_UP:
            if (messageBox)
                Recall(c, ChatEditHistoryOlder());
            break;
        case CHAT_KEY_DOWN:
            if (messageBox)
                Recall(c, ChatEditHistoryNewer());
            break;
        default:
            break;
    }
}

// Adds text from elsewhere behind what is already typed, opening a closed window in full.
void InsertText (GmChatInstance * c, const wchar_t text[]) {
    if (!text)
        return;
    if (c->state == CHAT_STATE_CLOSED)
        GmChatSetState(c, CHAT_STATE_FULL, c->tab);
    const FrameId box = Child(c, CHAT_CHILD_MESSAGE);
    const std::wstring current = BoxText(box);
    // Measured against the whisper limit on every tab. Text that would exceed it is refused as a
    // whole with a notice, not cut; a total equal to the limit is accepted.
    if (current.size() + wcslen(text) > CHAT_WHISPER_MESSAGE_CHARS) {
        CommCliPostCodedText(7, TextEncode(CHAT_TEXT_INSERT_TOO_LONG));
        return;
    }
    SetBoxText(box, (current + text).c_str());
    GmChatUpdateLimit(c);
}

void GmChatOnChildNotify (GmChatInstance * c, const FrameNotify & n) {
    switch (n.childId) {
        case CHAT_CHILD_STATE_BUTTON:
            // Both open states go to closed, and closed goes to full; the button does not lead to
            // the input state.
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                GmChatSetState(c, c->state == CHAT_STATE_CLOSED ? CHAT_STATE_FULL : CHAT_STATE_CLOSED, c->tab);
            break;
        case CHAT_CHILD_LOG:
            if (n.notifyId == FRAME_NOTIFY_EX)
                GmChatWhisperTo(c, static_cast<const wchar_t *>(n.param));
            break;
        case CHAT_CHILD_TABS:
            // Selections made by the code itself, or before the first state is set, are ignored.
            // Without this, rebuilding the tabs would look like clicks, move the focus and change
            // the saved tab.
            if (n.notifyId == CTL_PAGE_NOTIFY_SELECT && !c->rebuilding && c->state != CHAT_STATE_NONE) {
                if (n.value >= CHAT_TABS) {
                    LogMsg(1, L"Chat: page %u has no tab", n.value);
                    break;
                }
                GmChatSetState(c, c->state, n.value);
                const FrameId name = Child(c, CHAT_CHILD_NAME);
                Focus(n.value == CHAT_TAB_WHISPER && !TextLength(name) ? name : Child(c, CHAT_CHILD_MESSAGE));
            }
            break;
        case CHAT_CHILD_MESSAGE:
        case CHAT_CHILD_NAME: {
            const bool messageBox = n.childId == CHAT_CHILD_MESSAGE;
            const FrameId box = Child(c, n.childId);
            switch (n.notifyId) {
                case FRAME_NOTIFY_DESTROYED: {
                    // The unfinished text and its focus are handed over here, and
                    // GmChatCreateChildren puts them back when a chat window is next created.
                    const std::wstring text = BoxText(box);
                    const bool focus = box && FrameHasFocus(box);
                    if (messageBox)
                        ChatEditSetMessageFragment(text.c_str(), focus);
                    else
                        ChatEditSetWhisperFragment(text.c_str(), focus);
                    break;
                }
                case CTL_EDIT_NOTIFY_CHANGED:
                    // A new message needs checking alone, but a new name also changes how long the
                    // message may be; GmChatUpdateLimit does both.
                    if (messageBox)
                        GmChatValidateInput(c, c->tab);
                    else
                        GmChatUpdateLimit(c);
                    break;
                case CHAT_NOTIFY_COLOR:
                    if (messageBox && n.param) {
                        const std::wstring text = BoxText(box);
                        // White marks text with warnings, a slash command or no valid tab. The tab
                        // test also keeps s_inputColors from being read past its end.
                        const bool white = c->warnings || (!text.empty() && text[0] == L'/') || c->tab >= CHAT_TABS;
                        *static_cast<uint32_t *>(n.param) = white ? 0xFFFFFFFF : s_inputColors[c->tab];
                    }
                    break;
                case CHAT_NOTIFY_KEY:
                    if (n.param)
                        OnKey(c, messageBox, *static_cast<const FrameMsgKey *>(n.param));
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

int32_t GmChatWarningTipProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            if (const FrameClassQuery * query = static_cast<const FrameClassQuery *>(msg))
                *query->baseProc = CtlTextMlProc;
            return 0;
        case FRAME_MSG_CREATE:
            FrameAddClass(hdr.frameId, UiCtlTipProc, 0);
            break;
        case FRAME_MSG_MEASURE:
            // Narrowed before the default handler measures, so the text wraps at 400. The layout
            // in GmChatEditClassProc offers the same width.
            if (FrameMsgMeasure * measure = static_cast<FrameMsgMeasure *>(msg))
                if (measure->width > 400)
                    measure->width = 400;
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Sits on both the message and the name box. It has no GmChatInstance at hand and so reaches the
// window through the box's parent; returning 0 keeps a message from the edit control beneath.
int32_t GmChatEditClassProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId box = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CHAR:
            // The whisper shortcut "name,text: the quote key opens the
            // whisper tab with the name box focused, and the comma, which no
            // name holds, ends the name and moves on to the message.
            if (msg && static_cast<const FrameMsgKey *>(msg)->code == L',' && FrameGetChildId(box) == CHAT_CHILD_NAME) {
                Focus(FrameGetChild(FrameGetParent(box), CHAT_CHILD_MESSAGE));
                return 0;
            }
            break;
        case FRAME_MSG_KEY_DOWN:
            if (msg)
                FrameNotifyParent(box, CHAT_NOTIFY_KEY, 0, msg);
            // Handling the key may send a line, change the tab or close the window, so the box is
            // checked again before the default handler uses it.
            if (!FrameIsValid(box))
                return 0;
            break;
        case FRAME_MSG_LAYOUT:
            if (const FrameId tip = FrameGetChild(box, CHAT_CHILD_WARNING_TIP)) {
                MathVec2 size{};
                FrameMeasure(&size, tip, MathVec2{ 400, 400 });
                MathVec2 boxSize{}, root{}, centre{};
                FrameGetRects(box, nullptr, &boxSize, nullptr, nullptr);
                FrameMapPoint(&centre, box, MathVec2{ boxSize.x / 2, boxSize.y / 2 }, 0);
                FrameGetRootSize(&root);
                // Towards the middle of the screen: right of a box on the
                // left half, below a box on the upper half.
                const float x = centre.x < root.x / 2 ? boxSize.x : -size.x;
                // Vertical positions grow upwards, so -size.y lies below the box. With a box 300
                // by 24 in the lower right part of the screen and a tip 200 by 40, the tip goes to
                // x = -200, y = 24.
                const float y = centre.y > root.y / 2 ? -size.y : boxSize.y;
                FrameSetRect(tip, MathVec2{ x, y }, size);
            }
            break;
        case CTL_EDIT_MSG_DRAW_TEXT: {
            // The parent fills this in for the message box alone. For the name box it stays 0 and
            // the text is drawn the default way.
            uint32_t color = 0;
            FrameNotifyParent(box, CHAT_NOTIFY_COLOR, 0, &color);
            if (color && msg) {
                const FrameTextMsg & text = *static_cast<const FrameTextMsg *>(msg);
                // Takes the colour apart from alpha in the top byte to blue in the lowest:
                // 0xFFFFC060 becomes 255, 192, 96 with alpha 255.
                const FrameTextColor rgba = { (uint8_t)(color >> 16), (uint8_t)(color >> 8), (uint8_t)color, (uint8_t)(color >> 24) };
                FrameAddTextContent(box, text.text, text.chars, text.rect, text.words[0], FRAME_TEXT_STYLE_DEFAULT, text.words[1], rgba, static_cast<FrameTextParams *>(const_cast<void *>(text.params)), static_cast<TArray<HGrModel> *>(text.models), 6);
                return 0;
            }
            break;
        }
        case 84:
            FrameInvalidate(box);
            return 0;
        case 85: {
            const uint32_t textId = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            FrameId tip = FrameGetChild(box, CHAT_CHILD_WARNING_TIP);
            if (textId == CHAT_TEXT_WARN_NONE) {
                if (tip)
                    FrameDestroy(tip);
                return 0;
            }
            // A tip already showing gets the new text instead of being made again. The layout
            // asked for below places it, since the text decides its size.
            if (!tip)
                tip = FrameCreate(box, 288, CHAT_CHILD_WARNING_TIP, GmChatWarningTipProc, nullptr, nullptr);
            if (tip)
                CtlTextMlSetCodedText(tip, TextEncode(textId));
            FrameInvalidateLayout(box);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The filter buttons.
int32_t GmChatFiltersProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            for (int32_t i = (int32_t)FILTERS - 1; i >= 0; --i) {
                const uint32_t label = i == 2 && IsObserving() ? FILTER_LABEL_OBSERVING : s_filterLabels[i];
                const FrameId button = FrameCreate(frame, CTL_BTN_STYLE_CHECK, i, UiCtlBtnProc, nullptr, nullptr);
                CtlBtnSetCodedText(button, TextEncode(label));
                // A checked button means a shown channel, while the preference stores a hidden
                // one, so the value is inverted here and again when a button changes.
                CtlBtnSetChecked(button, !ChatIsChannelHidden(s_filterChannels[i]));
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg)) {
                // A row 600 wide gives each button 100, with button 2 starting at 200.
                const float width = layout->width / FILTERS;
                for (unsigned i = 0; i < FILTERS; ++i)
                    if (const FrameId button = FrameGetChild(frame, (int32_t)i))
                        FrameSetRect(button, MathVec2{ width * (float)i, 0 }, MathVec2{ width, layout->height });
            }
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const FrameNotify * n = static_cast<const FrameNotify *>(msg)) {
                // The child id is used as an index into s_filterChannels, so it is checked against
                // the table first.
                if ((n->notifyId == CTL_BTN_NOTIFY_CHECKED || n->notifyId == CTL_BTN_NOTIFY_UNCHECKED) && n->childId >= 0 && n->childId < (int32_t)FILTERS) {
                    const unsigned pref = ChatGetChannelHidePref(s_filterChannels[n->childId]);
                    ASSERT(pref != PREF_FLAGS_COUNT && "PREF_FLAGS != prefFilterFlag");
                    PrefSetFlag(pref, n->notifyId == CTL_BTN_NOTIFY_CHECKED ? 0 : 1);
                    return 0;
                }
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Makes all children except the tabs, which GmChatRebuildTabs adds, and then restores unfinished
// text. The log stays hidden until GmChatSetState shows it. If both boxes are recorded as focused,
// the name box, restored last, gets the focus.
void GmChatCreateChildren (GmChatInstance * c) {
    const FrameId frame = c->frame;
    FrameCreate(frame, 0x10000, CHAT_CHILD_STATE_BUTTON, GmChatBtnProc, nullptr, L"BtnStateSwitch");
    const FrameId message = FrameCreate(frame, 0x2020000, CHAT_CHILD_MESSAGE, UiCtlEditProc, nullptr, L"EditMessage");
    FrameAddClass(message, GmChatEditClassProc, 0);
    const FrameId name = FrameCreate(frame, 0x492e000, CHAT_CHILD_NAME, UiCtlEditAutoCompleteProc, nullptr, L"EditName");
    FrameAddClass(name, GmChatEditClassProc, 0);
    FrameSendMessage(name, CTL_EDIT_MSG_SET_MAX_CHARS, AsWord(CHAT_NAME_CHARS), nullptr);
    FrameSendMessage(name, CTL_EDIT_MSG_SET_PROMPT, const_cast<wchar_t *>(TextEncode(CHAT_TEXT_NAME_PROMPT)), nullptr);
    FrameCreate(frame, 0, CHAT_CHILD_FILTERS, GmChatFiltersProc, nullptr, L"Filters");
    const FrameId log = FrameCreate(frame, 0, CHAT_CHILD_LOG, GmChatLogProc, nullptr, L"Log");
    FrameSetLayer(log, -1);
    FrameShow(log, 0);
    FrameApplyForm(frame, L"GmChat");

    TArray<wchar_t> fragment;
    bool focus = false;
    ChatEditGetMessageFragment(&fragment, &focus);
    if (fragment.Count() && fragment[0]) {
        SetBoxText(message, fragment.Ptr());
        if (focus)
            Focus(message);
    }
    ChatEditGetWhisperFragment(&fragment, &focus);
    if (fragment.Count() && fragment[0]) {
        SetBoxText(name, fragment.Ptr());
        if (focus)
            Focus(name);
    } else if (const wchar_t * last = ChatEditGetHistoryHead(); last && last[0])
        SetBoxText(name, last);
}

// The children from the bottom up: the state button and the input row,
// the tabs, the filters (full state), and the log above them.
void Layout (const GmChatInstance * c, float width, float height) {
    // For a full window of 400 by 300 on the whisper tab, the name gets 400 / 3, about 133,
    // instead of 140, and the message the remaining 243 or so. The tabs start at 24, the filters
    // at 50, and the log fills the 226 from 74 upwards.
    constexpr float ROW = 24, TABS = 26, NAME = 140;
    FrameSetRect(Child(c, CHAT_CHILD_STATE_BUTTON), MathVec2{ 0, 0 }, MathVec2{ ROW, ROW });
    float x = ROW;
    const FrameId name = Child(c, CHAT_CHILD_NAME);
    if (name && FrameIsShown(name)) {
        const float w = NAME < width / 3 ? NAME : width / 3;
        FrameSetRect(name, MathVec2{ x, 0 }, MathVec2{ w, ROW });
        x += w;
    }
    FrameSetRect(Child(c, CHAT_CHILD_MESSAGE), MathVec2{ x, 0 }, MathVec2{ width > x ? width - x : 0, ROW });
    float y = ROW;
    FrameSetRect(Tabs(c), MathVec2{ 0, y }, MathVec2{ width, TABS });
    y += TABS;
    const FrameId filters = Child(c, CHAT_CHILD_FILTERS);
    // Hidden children take no space, so visibility has to be settled before layout. GmChatSetState
    // shows and hides first and then invalidates the layout.
    if (filters && FrameIsShown(filters)) {
        FrameSetRect(filters, MathVec2{ 0, y }, MathVec2{ width, ROW });
        y += ROW;
    }
    FrameSetRect(Child(c, CHAT_CHILD_LOG), MathVec2{ 0, y }, MathVec2{ width, height > y ? height - y : 0 });
}

void GiveCompletionSet (GmChatInstance * c, const TArray<wchar_t> & set) {
    // Borrows the set's memory for the length of the send; an empty set is passed as an empty
    // string, not as null.
    const CtlEditAutoCompleteCandidates candidates = { set.Count() ? set.Ptr() : L"", 0, set.Count() };
    FrameSendMessage(Child(c, CHAT_CHILD_NAME), CTL_EDITAC_MSG_SET_CANDIDATES, const_cast<CtlEditAutoCompleteCandidates *>(&candidates), nullptr);
}

// Each of these broadcasts has its own case in GmChatProc.
const uint32_t s_subscriptions[] = { UI_MSG_CHAT_NAMES_CHANGED, UI_MSG_GUILD_INFO, UI_MSG_GUILD_CHANGED, UI_MSG_PREF_FLAG_CHANGED, UI_MSG_CHAT_INSERT_TEXT };

void Create (FrameId frame, void ** slot) {
    // The values follow the field order of GmChatInstance. CHAT_STATE_NONE marks a window still
    // being built, and a guild is assumed until a broadcast says otherwise. The slot is filled
    // before any child exists, because notifications from new children look the instance up there.
    GmChatInstance * c = new GmChatInstance{ frame, false, CHAT_STATE_NONE, CHAT_TAB_NONE, 0, 0, true, false };
    *slot = c;
    GmChatCreateChildren(c);
    GmChatRebuildTabs(c);
    FrameAddClass(frame, UiCtlBackgroundProc, UI_CTL_BG_VARIANT_B);
    c->classIndex = FrameAddClass(frame, GmChatActiveClassProc, 0);
    unsigned state = PrefGetValue(CHAT_PREF_VALUE_STATE);
    // A stored value outside the real states is treated as closed.
    if (state >= CHAT_STATE_NONE)
        state = CHAT_STATE_CLOSED;
    unsigned tab = PrefGetValue(CHAT_PREF_VALUE_TAB);
    // The whisper tab is resumed only if a name was restored or found in the history; otherwise
    // the window starts from tab 0.
    if (tab == CHAT_TAB_WHISPER && !TextLength(Child(c, CHAT_CHILD_NAME)))
        tab = 0;
    // Needs the tabs built above, since it asks the control which pages can be used.
    tab = GmChatChooseTab(c, tab);
    if (state == CHAT_STATE_CLOSED && GmChatIsHintActive())
        state = CHAT_STATE_INPUT;
    GmChatSetState(c, state, tab);
    UiSetChatPresent(true);
    TArray<wchar_t> set;
    ChatEditGetCompletionSet(&set);
    GiveCompletionSet(c, set);
    for (const TabRow & row : s_tabs)
        FrameAddHotkey(frame, row.key, FRAME_KEY_SHIFT);
    FrameAddHotkey(frame, CHAT_KEY_COMMAND_SLASH, FRAME_KEY_ANY_MODIFIERS);
    for (uint32_t msgId : s_subscriptions)
        FrameSubscribe(frame, msgId);
}

} // namespace

unsigned GmChatTabToChannel (unsigned tab) {
    return tab < CHAT_TABS ? s_tabs[tab].channel : COMM_TYPES;
}

unsigned GmChatKeyToTab (uint32_t key) {
    for (unsigned tab = 0; tab < CHAT_TABS; ++tab)
        if (s_tabs[tab].key == key)
            return tab;
    return CHAT_TAB_NONE;
}

// These are the channels of tabs 0, 3 and 4.
bool GmChatIsRestrictedChannel (unsigned channel) {
    return channel == 3 || channel == 11 || channel == 12;
}

uint32_t GmChatGetTextColor (unsigned channel) {
    return channel < COMM_TYPES ? s_colors[channel].text : COLOR_OTHER;
}

uint32_t GmChatGetSenderColor (unsigned channel) {
    return channel < COMM_TYPES ? s_colors[channel].sender : COLOR_OTHER;
}

float GmChatGetLogMargin (unsigned language) {
    return language == 1 || language == 6 || language == 7 || language == 8 ? 6.0f : 2.0f;
}

// Goes through every key bound to the hold command, with index as the search position, and one
// held key is enough. Observers get false whatever they hold.
bool GmChatIsHoldKeyDown () {
    if (MissionCliIsObserver())
        return false;
    unsigned index = 0;
    uint32_t key = 0;
    while (FrameFindOsKey(CHAT_KEY_COMMAND_HOLD, &index, &key))
        if (FrameIsKeyDown(key))
            return true;
    return false;
}

// Puts the tab's designator in front of the message, and on the whisper tab also the name and a
// comma: "hi" to Ann becomes the designator followed by "Ann,hi". A message that already starts
// with a designator is copied as it is, so typing one overrides the tab.
void GmChatComposeLine (unsigned tab, const wchar_t message[], const wchar_t name[], wchar_t out[], unsigned chars) {
    ASSERT(tab < CHAT_TABS && "tab < CHAT_TABS");
    ASSERT(out && chars);
    std::wstring line;
    if (IsDesignator(message[0]))
        line = message;
    else {
        line = DesignatorOf(s_tabs[tab].channel);
        if (tab == CHAT_TAB_WHISPER) {
            line += name ? name : L"";
            line += L',';
        }
        line += message;
    }
    // Cuts the line to leave room for the terminator: a buffer of 8 keeps 7 characters. It also
    // relies on chars being at least 1.
    const size_t n = line.size() < chars - 1 ? line.size() : chars - 1;
    wmemcpy(out, line.c_str(), n);
    out[n] = 0;
}

int32_t GmChatProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frame = hdr.frameId;
    // The slot is still empty before Create runs and again after destruction. Messages arriving
    // then go to the default handler.
    GmChatInstance * c = hdr.param ? static_cast<GmChatInstance *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CHAR:
            // Ends the capture OnKey starts when a shortcut switches tabs.
            FrameReleaseKeys(frame);
            break;
        case FRAME_MSG_CREATE:
            ASSERT(hdr.param && !c);
            Create(frame, hdr.param);
            // The whispers held while no chat window showed come now.
            if (ChatLogExists())
                ChatLogRelease();
            break;
        case FRAME_MSG_DESTROY:
            if (c) {
                // Incoming whispers are held back again before the window is reported as gone and
                // its state is freed.
                if (ChatLogExists())
                    ChatLogHold();
                UiSetChatPresent(false);
                delete c;
                *hdr.param = nullptr;
            }
            break;
        default:
            if (!c)
                break;
            switch (hdr.msgId) {
                case FRAME_MSG_KEY_DOWN: {
                    if (!msg)
                        break;
                    const FrameMsgKey & key = *static_cast<const FrameMsgKey *>(msg);
                    // The hotkeys registered in Create arrive here when no edit box handles the
                    // key.
                    const unsigned tab = GmChatKeyToTab(key.code);
                    if (tab < CHAT_TABS) {
                        GmChatSelectTab(c, tab);
                        return 0;
                    }
                    if (key.code == CHAT_KEY_COMMAND_SLASH) {
                        // Opens the input row on the current tab, or on the first usable one if
                        // none is set yet, and replaces any typed text with "/", ready for a
                        // command.
                        GmChatSetState(c, OpenState(c), c->tab < CHAT_TABS ? c->tab : GmChatChooseTab(c, 0));
                        const FrameId box = Child(c, CHAT_CHILD_MESSAGE);
                        SetBoxText(box, L"/");
                        GmChatValidateInput(c, c->tab);
                        Focus(box);
                        return 0;
                    }
                    break;
                }
                case FRAME_MSG_CHILD_NOTIFY:
                    if (msg)
                        GmChatOnChildNotify(c, *static_cast<const FrameNotify *>(msg));
                    break;
                case FRAME_MSG_MEASURE:
                    if (FrameMsgMeasure * measure = static_cast<FrameMsgMeasure *>(msg))
                        if (measure->size)
                            *measure->size = MathVec2{ measure->width, measure->height };
                    return 0;
                case FRAME_MSG_LAYOUT:
                    if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                        Layout(c, layout->width, layout->height);
                    break;
                case CHAT_MSG_CLOSE:
                    GmChatSetState(c, CHAT_STATE_CLOSED, c->tab);
                    return 0;
                case CHAT_MSG_FOCUS: {
                    const FrameId name = Child(c, CHAT_CHILD_NAME);
                    const FrameId box = Child(c, CHAT_CHILD_MESSAGE);
                    // A whisper without a name needs the name first; otherwise the message box
                    // gets the focus, provided it is shown.
                    if (name && FrameIsShown(name) && !TextLength(name))
                        Focus(name);
                    else if (box && FrameIsShown(box))
                        Focus(box);
                    return 0;
                }
                case CHAT_MSG_IS_CLOSED:
                    if (result)
                        *static_cast<uint32_t *>(result) = c->state == CHAT_STATE_CLOSED;
                    return 0;
                case CHAT_MSG_OPEN_FULL:
                case CHAT_MSG_OPEN_INPUT:
                    // A window that is already open keeps its state, so asking for the input alone
                    // does not shrink a full window.
                    if (c->state == CHAT_STATE_CLOSED)
                        GmChatSetState(c, hdr.msgId == CHAT_MSG_OPEN_FULL ? CHAT_STATE_FULL : CHAT_STATE_INPUT, c->tab);
                    return 0;
                case CHAT_MSG_WHISPER_TO:
                    GmChatWhisperTo(c, static_cast<const wchar_t *>(msg));
                    return 0;
                case UI_MSG_CHAT_NAMES_CHANGED:
                    if (msg)
                        GiveCompletionSet(c, *static_cast<const TArray<wchar_t> *>(msg));
                    return 0;
                case UI_MSG_GUILD_INFO:
                case UI_MSG_GUILD_CHANGED:
                    // Guild information means there is a guild, while a guild change clears the
                    // flag until information arrives again. The tabs are rebuilt either way, since
                    // two of them depend on it.
                    c->guild = hdr.msgId == UI_MSG_GUILD_INFO;
                    GmChatRebuildTabs(c);
                    return 0;
                case UI_MSG_PREF_FLAG_CHANGED:
                    if (const PrefMsgChanged * changed = static_cast<const PrefMsgChanged *>(msg))
                        if (changed->id == 4 || (changed->id >= 7 && changed->id <= 10))
                            GmChatRebuildTabs(c);
                    return 0;
                case UI_MSG_CHAT_INSERT_TEXT:
                    InsertText(c, static_cast<const wchar_t *>(msg));
                    return 0;
                default:
                    break;
            }
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
