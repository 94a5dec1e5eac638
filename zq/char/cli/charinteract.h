// Dialogues: the answers to an object's or a character's dialogue, and the
// server's blurb lines.
#pragma once

#include <cstdint>

struct MsgConn;

// Answers to a dialogue, the option's value: to an object's (game message
// CHAR_MSG_GADGET_INTERACT {value}) and to a character's
// (CHAR_MSG_INTERACT {value}), on the game connection. Without a
// controlled character or while it is blocked nothing is answered; without
// a game connection the answer is not sent (each logged). The last answer
// given and how many were given are kept.
constexpr uint32_t CHAR_MSG_INTERACT = 66;
constexpr uint32_t CHAR_MSG_GADGET_INTERACT = 90;
struct CharMsgInteract {
    uint32_t code;
    uint32_t value;
};
constexpr unsigned CHAR_INTERACT_GADGET = 0;
constexpr unsigned CHAR_INTERACT_CHARACTER = 1;
struct CharInteractAnswer {
    unsigned kind;
    uint32_t value;
    unsigned count;
};
void CharCliSendGadgetInteract (uint32_t value);
void CharCliSendInteract (uint32_t value);
void CharCliGetLastInteract (CharInteractAnswer * answer);
// Blurb lines (server texts) in arrival order. A line with
// CHAR_BLURB_FLAG_NEW_LIST starts a new list; the newest CHAR_BLURBS_MAX
// lines are kept, and a coded text longer than CHAR_BLURB_CHARS_MAX is
// refused, logged.
constexpr uint32_t CHAR_BLURB_FLAG_HEADING = 1;
constexpr uint32_t CHAR_BLURB_FLAG_NEW_LIST = 2;
constexpr unsigned CHAR_BLURBS_MAX = 64;
constexpr unsigned CHAR_BLURB_CHARS_MAX = 1024;
struct CharBlurb {
    const wchar_t * codedText;
    uint32_t flags;
};
bool CharCliBlurbAdd (const wchar_t codedText[], uint32_t flags); // Only the tests call this.
void CharCliBlurbClear ();
// The line at *cursor (0 at the start), advancing it; false at the end.
bool CharCliBlurbEnum (unsigned * cursor, CharBlurb * line);

// The server opens the account storage, as the player talks to its keeper:
// CHAR_MSG_STORAGE_OPEN {a word the window does not use, panes (bit 0 the
// material pane, bit 1 the extra pane)}, broadcast to the interface as
// UI_MSG_STORAGE_OPEN {word, material pane 0 or 1, extra pane 0 or 1}.
constexpr uint32_t CHAR_MSG_STORAGE_OPEN = 0x7e13;
constexpr uint32_t CHAR_STORAGE_MATERIAL_PANE = 0x1;
constexpr uint32_t CHAR_STORAGE_EXTRA_PANE = 0x2;
constexpr uint32_t UI_MSG_STORAGE_OPEN = 0x10000040;
struct UiMsgStorageOpen {
    uint32_t word;
    uint32_t materialPane; // 0 or 1
    uint32_t extraPane; // 0 or 1
};
unsigned CharCliOnStorageOpen (void * owner, MsgConn * conn, const void * record, unsigned bytes);
