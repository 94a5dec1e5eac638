// The game view's chat window: the frame "Chat" (child 12 of the game
// view) with its state button, message and whisper-name boxes, channel
// filters, log and tabs; the per-channel colours and margins that the log
// and other windows read; the chat log and its lines; the tab skins.
#pragma once

#include "engine/frame/frame.h"
#include "zq/comm/comm.h"

#include <cstdint>
#include <string>
#include <vector>

// Tabs, each sending on one channel.
constexpr unsigned CHAT_TABS = 6;
constexpr unsigned CHAT_TAB_WHISPER = 5;
constexpr unsigned CHAT_TAB_NONE = CHAT_TABS;

// States of the window: closed, full, the input line only; none before
// the first state is set.
constexpr unsigned CHAT_STATE_CLOSED = 0;
constexpr unsigned CHAT_STATE_FULL = 1;
constexpr unsigned CHAT_STATE_INPUT = 2;
constexpr unsigned CHAT_STATE_NONE = 3;

// Children of the chat frame.
constexpr int32_t CHAT_CHILD_STATE_BUTTON = 0;
constexpr int32_t CHAT_CHILD_MESSAGE = 1;
constexpr int32_t CHAT_CHILD_NAME = 2;
constexpr int32_t CHAT_CHILD_FILTERS = 3;
constexpr int32_t CHAT_CHILD_LOG = 4;
constexpr int32_t CHAT_CHILD_TABS = 5;
// The warning tip under the message box.
constexpr int32_t CHAT_CHILD_WARNING_TIP = 0x1000000;

// Private messages of the chat frame.
constexpr uint32_t CHAT_MSG_CLOSE = 70;
constexpr uint32_t CHAT_MSG_FOCUS = 71;
constexpr uint32_t CHAT_MSG_IS_CLOSED = 72; // result: uint32_t
constexpr uint32_t CHAT_MSG_OPEN_FULL = 73; // when closed
constexpr uint32_t CHAT_MSG_OPEN_INPUT = 74; // when closed
constexpr uint32_t CHAT_MSG_WHISPER_TO = 75; // msg: the name, or null

// The boxes' limits, as the edit box counts them (the terminator
// included): 121 for the message, on the whisper tab 120 less the whisper
// name; 20 for the name; the checked copy 122. An inserted text may make
// the message at most CHAT_WHISPER_MESSAGE_CHARS long.
constexpr unsigned CHAT_MESSAGE_CHARS = 121;
constexpr unsigned CHAT_WHISPER_MESSAGE_CHARS = 120;
constexpr unsigned CHAT_NAME_CHARS = 20;
constexpr unsigned CHAT_CHECK_CHARS = 122;

// Engine keys the boxes and the window read.
constexpr uint32_t CHAT_KEY_ESCAPE = 9;
constexpr uint32_t CHAT_KEY_ENTER = 20;
constexpr uint32_t CHAT_KEY_TAB = 22;
constexpr uint32_t CHAT_KEY_DOWN = 28;
constexpr uint32_t CHAT_KEY_UP = 31;
constexpr uint32_t CHAT_KEY_KEYPAD_ENTER = 105;
constexpr uint32_t CHAT_KEY_MODIFIER_SHIFT = 4;
// The command that opens the chat with "/" typed.
constexpr uint32_t CHAT_KEY_COMMAND_SLASH = 192;
// The command of the hold key.
constexpr uint32_t CHAT_KEY_COMMAND_HOLD = 148;

// Notifications the boxes raise to the window beside the edit box's own.
constexpr uint32_t CHAT_NOTIFY_COLOR = 12; // param: uint32_t * colour (0: the default)
constexpr uint32_t CHAT_NOTIFY_KEY = 13; // param: const FrameMsgKey *

// Preferences of the window.
constexpr unsigned CHAT_PREF_VALUE_STATE = 1;
constexpr unsigned CHAT_PREF_VALUE_TAB = 2;
constexpr unsigned CHAT_PREF_FLAG_HINT = 47;
constexpr unsigned CHAT_PREF_FLAG_TIME_STAMPS = 86;

// Texts.
constexpr uint32_t CHAT_TEXT_TITLE = 845;
constexpr uint32_t CHAT_TEXT_NAME_PROMPT = 730;
constexpr uint32_t CHAT_TEXT_WHISPER_PROMPT = 729;
constexpr uint32_t CHAT_TEXT_HINT_PROMPT = 728;
constexpr uint32_t CHAT_TEXT_WARN_INVALID = 715;
constexpr uint32_t CHAT_TEXT_WARN_NOT_ALLOWED = 714;
constexpr uint32_t CHAT_TEXT_WARN_NONE = 100298;
constexpr uint32_t CHAT_TEXT_INSERT_TOO_LONG = 63457;

// Broadcasts the window and its log follow or send.
constexpr uint32_t UI_MSG_WHISPER_TO = 0x10000090; // UiMsgWhisperTo
// UI_MSG_CHAT_MESSAGE, UI_MSG_CHAT_MESSAGE_EXTRA and
// UI_MSG_CHAT_PLAYER_MESSAGE are the communication channel's (comm.h).
constexpr uint32_t UI_MSG_CHAT_FILTER_CHANGED = 0x1000013d;
constexpr uint32_t UI_MSG_REPORT_PLAYER = 0x1000006d; // UiMsgReportPlayer
constexpr uint32_t UI_MSG_EXAMINE_TARGET = 0x10000191;
constexpr uint32_t UI_MSG_TOGGLE_EXAMINE = 0x10000192;
constexpr uint32_t UI_MSG_SHOW_HELP = 0x10000196;

struct UiMsgWhisperTo {
    const wchar_t * name;
};
struct UiMsgReportPlayer {
    uint32_t reason;
    const wchar_t * name;
};

int32_t GmChatProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The channel of a tab, COMM_TYPES for anything else; the tab of an
// engine key ('1', '5', '2', '3', '4' and the quote key), CHAT_TAB_NONE
// for any other.
unsigned GmChatTabToChannel (unsigned tab);
unsigned GmChatKeyToTab (uint32_t key);
// Channels 3, 11 and 12 follow the territory's character rules.
bool GmChatIsRestrictedChannel (unsigned channel);
// The ARGB colours of a channel's text and of its sender and links.
uint32_t GmChatGetTextColor (unsigned channel);
uint32_t GmChatGetSenderColor (unsigned channel);
// The log lines' bottom margin for a text language.
float GmChatGetLogMargin (unsigned language);
// True when the client is not observing and a key bound to the hold
// command is held.
bool GmChatIsHoldKeyDown ();

// The line composed for a tab from the message and the whisper name: the
// tab channel's designator in front unless the message has one; on the
// whisper tab the designator, the name, a comma and the message.
void GmChatComposeLine (unsigned tab, const wchar_t message[], const wchar_t name[], wchar_t out[], unsigned chars);

// The chat log (child 4 of the chat window): CHAT_LOG_LINES lines, the
// stored history first. Private message 70 switches it active (a word).
constexpr uint32_t CHAT_LOG_MSG_SET_ACTIVE = 70;
constexpr float CHAT_LOG_EXPIRE_SECONDS = 18.5f;
constexpr float CHAT_LOG_FADE_SECONDS = 2.5f;
// The disclaimer texts of the template types, decoded for the links.
constexpr uint32_t CHAT_TEXT_DISCLAIMER_SKILL = 75648;
constexpr uint32_t CHAT_TEXT_DISCLAIMER_EQUIP = 75647;
constexpr uint32_t CHAT_TEXT_LINE = 1643; // {10 sender, 11 text}
constexpr uint32_t CHAT_TEXT_LINE_OBSERVER = 1644;
constexpr uint32_t CHAT_TEXT_LINE_ALLIANCE = 36304;
constexpr uint32_t CHAT_TEXT_SENDER_EXTRA = 2067; // {7 sender, 8 extra}
constexpr uint32_t CHAT_TEXT_TIME_STAMP = 100270; // {7 colour digits, 11 clock}
constexpr uint32_t CHAT_TEXT_SLASH_PREFIX = 57736;
int32_t GmChatLogProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmChatLineProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A template link of a line: its anchor, type, code and name.
struct GmChatLink {
    uint32_t anchorId;
    uint32_t type;
    std::wstring code;
    std::wstring name;
};
// A decoded line's text as the log shows it: the quote pass, then (for
// channels other than 3 and 12) the link pass, whose links are appended
// with anchor ids from firstAnchor on; names are masked at the filter
// level. disclaimers are the two types' decoded texts.
std::wstring GmChatRewriteLine (unsigned channel, const std::wstring & decoded, const std::wstring disclaimers[2], uint32_t firstAnchor, unsigned filterLevel, std::vector<GmChatLink> * links);

// The tab skins: the state button's marker (private message 81 sets the
// state) and the tab control with its own tab background (private
// message 79 sets the state).
constexpr uint32_t CHAT_BTN_MSG_SET_STATE = 81;
constexpr uint32_t CHAT_PAGE_MSG_SET_STATE = 79;
constexpr uint32_t CHAT_ART_BTN_MARKERS = 143014;
constexpr uint32_t CHAT_ART_TAB_BACKGROUND = 134756;
int32_t GmChatBtnProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmChatPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
