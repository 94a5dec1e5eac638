// Within the chat module: the log's whisper state, shared by the log and
// the notification handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IncomingWhisper {
    uint32_t senderValue = 0;
    std::wstring senderName;
    std::wstring text;
};

// The whispers held while the log is held: at most this many, and this
// many characters of names and texts in all. One more drops the oldest
// held (logged); one larger than the whole bound is refused (logged).
constexpr unsigned CHAT_HELD_WHISPERS_MAX = 64;
// The most whisperers remembered for the whisper sound: a new one past it
// makes the least recent one forgotten.
constexpr unsigned CHAT_WHISPERERS_MAX = 256;
constexpr size_t CHAT_HELD_WHISPER_CHARS_MAX = 256 * 1024;

// Shows the whisper now, or holds it while the log is held.
void ChatLogQueueWhisper (IncomingWhisper whisper);
// Forgets whisperers silent for three minutes, then notes the sender's
// whisper now; true when the sender was not among them.
bool ChatLogNoteWhisperer (const std::wstring & name);
// The known-players rule, the whisper sound and the post on channel 14.
void ChatShowWhisper (const IncomingWhisper & whisper);
