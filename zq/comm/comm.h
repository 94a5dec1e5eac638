// The communication channel: typed texts to a target on the game server,
// the ring of the last 16 texts sent (the server may ask for one of them
// to go over the log-in connection instead), and the one way every module
// puts a coded text into the chat window.
#pragma once

#include "net/msg/msg.h"

#include <cstdint>

// Chat channels: 10 notices and results, 13 the '/' notice, 14 incoming
// whispers; channel 7 is never logged.
constexpr unsigned COMM_TYPES = 15;
constexpr unsigned COMM_CHANNEL_NOTICE = 10;
constexpr unsigned COMM_CHANNEL_SLASH = 13;
constexpr unsigned COMM_CHANNEL_WHISPER = 14;

constexpr unsigned COMM_SENT_SLOTS = 16;
constexpr unsigned COMM_TEXT_CHARS = 138; // the wire's text slot, terminator included

// Messages of the channel.
constexpr uint32_t COMM_MSG_TEXT = 0x6b;
constexpr uint32_t COMM_MSG_FORWARD = 0x109;

struct CommMsgText {
    uint32_t code;
    uint32_t target;
    wchar_t text[COMM_TEXT_CHARS];
};
// A typed text begins with the designator of its channel ('"' a whisper,
// which goes over the log-in connection); '/' begins a command.
struct CommDesignator {
    wchar_t designator;
    uint32_t channel;
};
constexpr CommDesignator COMM_DESIGNATORS[] = { { L'%', 0 }, { L'!', 3 }, { L'@', 9 }, { L'#', 11 }, { L'$', 12 }, { L'"', COMM_CHANNEL_WHISPER } };
// The channel a designator names; false for a character that is none.
constexpr bool CommChannelOfDesignator (wchar_t designator, uint32_t * channel) {
    for (const CommDesignator & d : COMM_DESIGNATORS)
        if (d.designator == designator) {
            *channel = d.channel;
            return true;
        }
    return false;
}
// The designator of a channel; 0 for a channel that has none.
constexpr wchar_t CommDesignatorOf (uint32_t channel) {
    for (const CommDesignator & d : COMM_DESIGNATORS)
        if (d.channel == channel)
            return d.designator;
    return 0;
}
struct CommMsgForward {
    uint32_t code;
    uint32_t slot;
};

// The chat window's and the chat log's line.
constexpr uint32_t UI_MSG_CHAT_TEXT = 0x1000007e;
struct UiMsgChatText {
    uint32_t channel;
    const wchar_t * text;
};

// Another player's line as the game server relays it (net/PROTOCOL.md,
// "Chat lines"): {channel, sender's player id (0 none), sender's name, text}.
// A line from a player the character client knows posts
// UI_MSG_CHAT_PLAYER_MESSAGE {channel, text, player}, any other
// UI_MSG_CHAT_MESSAGE {channel, text, sender}; the text goes as a literal,
// whatever characters it holds. A channel from COMM_TYPES up or an empty
// text is refused, logged. The chat log and the game view's speech bubbles
// take both messages.
constexpr uint32_t COMM_MSG_CHAT_LINE = 0x7e68;
constexpr unsigned COMM_SENDER_CHARS = 20;
struct CommMsgChatLine {
    uint32_t code;
    uint32_t channel;
    uint32_t playerId;
    wchar_t sender[COMM_SENDER_CHARS];
    wchar_t text[COMM_TEXT_CHARS];
};
constexpr uint32_t UI_MSG_CHAT_MESSAGE = 0x1000007f; // UiMsgChatMessage
constexpr uint32_t UI_MSG_CHAT_MESSAGE_EXTRA = 0x10000080; // UiMsgChatMessage with extra
constexpr uint32_t UI_MSG_CHAT_PLAYER_MESSAGE = 0x10000081; // UiMsgChatPlayerMessage
struct UiMsgChatMessage {
    uint32_t channel;
    const wchar_t * text; // coded
    const wchar_t * sender; // plain
    const wchar_t * extra; // plain, UI_MSG_CHAT_MESSAGE_EXTRA only; may be empty
    uint32_t flags; // UI_CHAT_MESSAGE_FLAG_*
};
// The line shows in a speech bubble already: the game view makes none.
constexpr uint32_t UI_CHAT_MESSAGE_FLAG_SHOWN = 0x1;
// The text is another player's or a server's: the chat shows it as its
// characters, never as markup.
constexpr uint32_t UI_CHAT_MESSAGE_FLAG_OUTSIDE = 0x2;
struct UiMsgChatPlayerMessage {
    uint32_t channel;
    const wchar_t * text; // coded
    uint32_t playerId;
};
// Shown as it stands: parameter 7 of string 8.
constexpr uint32_t COMM_TEXT_LITERAL = 8;
unsigned CommCliOnChatLine (void * owner, MsgConn * conn, const void * record, unsigned bytes);

// Stores a copy of the text in the next ring slot, then sends it cut to
// 137 characters. Dropped (with a log line) while no game server is
// connected; the ring still keeps it.
void CommCliSendText (const wchar_t text[], uint32_t target);
// The handler of 0x109: a slot that holds a text goes to the log-in
// connection; any other slot does nothing.
unsigned CommCliOnForward (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// Game server tear-down: the next text goes to slot 0, every slot freed.
void CommCliReset ();
// Shutdown: every slot freed, every pending object unlinked.
void CommCliFree ();
// The text of a sent slot, null when empty (for the windows and tests).
const wchar_t * CommCliGetSentText (unsigned slot);

// Objects the channel waits on, such as a request whose answer has not
// come: each is polled once a frame with the elapsed seconds and unlinked
// once it reports itself done. The owner keeps the object alive while it
// is linked and unlinks it with CommCliRemovePending before it goes.
// Nothing of the channel itself waits yet; the pre-game scene and the
// creation doll poll every frame, as the game view will.
struct CommPending {
    // True when done: the object is unlinked after the call returns.
    bool (*poll)(CommPending & pending, float seconds);
    void * owner;
};
constexpr unsigned COMM_PENDING_MAX = 64;
// False (logged) when COMM_PENDING_MAX objects wait already or the object
// is linked already.
bool CommCliAddPending (CommPending & pending);
void CommCliRemovePending (CommPending & pending);
// Polls every linked object in the order they were added and unlinks
// those that are done; an object added while polling waits for the next
// poll.
void CommCliPollPending (float seconds);
unsigned CommCliPendingCount ();

// Posts UI_MSG_CHAT_TEXT {channel, the text re-parsed for display}.
void CommCliPostCodedText (unsigned channel, const wchar_t codedText[]);

// The text id of a notice code, 0 for a code without one.
unsigned ChatNoticeText (unsigned code);
