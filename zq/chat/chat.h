// The chat module: the word filter applied to incoming chat text.
#pragma once

#include "base/rtl/array.h"
#include "engine/event/event.h"

#include <cstdint>

// Filters the text in place at the chat filter level 0..3: the built-in
// words of that level, the player's "ChatFilter.ini" in the user-data
// folder (re-read at most once a second when its time stamp grows) and,
// at levels above 0, the word list of data file 10 (read once, when the
// downloaded data is usable). A word either censors (its characters
// become '-') or suppresses: a suppressed text comes back empty.
void ChatFilterText (wchar_t text[], unsigned level);

// Forgets the loaded word lists, so that the next filtered text reads the
// files again.
void ChatFilterReset ();

// The chat log: the newest CHAT_LOG_LINES lines shown in the chat window,
// each with its channel (below COMM_TYPES) and its time of reception.
constexpr unsigned CHAT_LOG_LINES = 512;

// Creates the log when it does not exist; ChatLogTerm frees it and its
// lines.
void ChatLogInit ();
void ChatLogTerm ();
// Appends a line of coded text; nothing on channel 7 or without a log.
void ChatLogAdd (const wchar_t text[], unsigned channel);
// The lines oldest first: index counts from 0 and is advanced past the
// line given; at the end, null with channel COMM_TYPES and time 0.
const wchar_t * ChatLogEnum (unsigned * index, unsigned * channel, uint64_t * time);

// While held, incoming whispers wait in arrival order; Release shows them.
// A new log is held. The chat window releases the log while it shows and
// holds it again when it goes.
void ChatLogHold ();
void ChatLogRelease ();
bool ChatLogExists ();
// The log-in connection's chat notifications (event 35): whispers and
// notices.
void ChatOnNetEvent (const EventHdr & hdr, const void * data);

// Writes the lines of the channels not hidden to the next free
// "ChatDumps\zq000.txt" .. "zq999.txt" in the user-data folder.
void ChatLogDump ();

// The preference flag that hides a channel's lines, 93 for channels that
// cannot be hidden; ChatIsChannelHidden reads that flag.
unsigned ChatGetChannelHidePref (unsigned channel);
bool ChatIsChannelHidden (unsigned channel);
// False only for channel 7, which is never logged.
bool ChatIsChannelLogged (unsigned channel);

// The first name of a text: blanks are skipped and the words up to the
// end, a '(' or a '[' are joined without them, as much as the destination
// holds; always terminated.
void ChatExtractName (wchar_t dest[], const wchar_t source[], unsigned destCharCount);

// The edit line's input history: the newest 50 lines typed, browsed with
// Older and Newer (none at the ends; Older stays at the oldest line). A
// line equal to the one just recalled is not added again.
void ChatEditAddHistory (const wchar_t text[]);
const wchar_t * ChatEditHistoryOlder ();
const wchar_t * ChatEditHistoryNewer ();
void ChatEditHistoryReset ();

// The unfinished texts of the edit line and the whisper-name field, kept
// while the chat window is closed (empty texts at first).
void ChatEditSetMessageFragment (const wchar_t text[], bool hadFocus);
void ChatEditGetMessageFragment (TArray<wchar_t> * text, bool * hadFocus);
void ChatEditSetWhisperFragment (const wchar_t text[], bool hadFocus);
void ChatEditGetWhisperFragment (TArray<wchar_t> * text, bool * hadFocus);
// Empties the input history and both fragments (at log-in and log-out).
void ChatEditClear ();

// The last 8 players whispered with, most recent first (names equal over
// 20 characters are one entry). Names are kept only while completion is
// enabled.
void ChatEditAddWhisperName (const wchar_t name[]);
const wchar_t * ChatEditGetHistoryHead ();
// The names offered for completion: coded texts of text id 8, one after
// another, each zero-terminated. A change is broadcast as
// UI_MSG_CHAT_NAMES_CHANGED with the set's array.
constexpr uint32_t UI_MSG_CHAT_NAMES_CHANGED = 0x1000007d;
void ChatEditEnableCompletion ();
void ChatEditDisableCompletion ();
void ChatEditRebuildCompletion ();
void ChatEditGetCompletionSet (TArray<wchar_t> * set);
// Friend and guild list changes rebuild the set.
void ChatEditOnNetEvent (const EventHdr & hdr, const void * data);
