// Within the chat module: the log's whisper state, shared by the log and
// the notification handler.
#pragma once

#include <cstdint>
#include <string>

struct ChatWhisper {
    uint32_t senderValue = 0;
    std::wstring senderName;
    std::wstring text;
};

// Shows the whisper now, or holds it while the log is held.
void ChatLogQueueWhisper (ChatWhisper whisper);
// Forgets whisperers silent for three minutes, then notes the sender's
// whisper now; true when the sender was not among them.
bool ChatLogNoteWhisperer (const std::wstring & name);
// The known-players rule, the whisper sound and the post on channel 14.
void ChatShowWhisper (const ChatWhisper & whisper);
