#include "zq/chat/chat.h"
#include "zq/chat/chatextern.h"

#include "zq/comm/comm.h"

#include "base/rtl/err.h"
#include "base/rtl/time.h"

#include <memory>
#include <string>

namespace {

// The channel that is never logged.
constexpr unsigned CHAT_CHANNEL_UNLOGGED = 7;
// The flag id given for channels that cannot be hidden (one past the last).
constexpr unsigned CHAT_HIDE_PREF_NONE = 93;

struct ChatLine {
    unsigned channel;
    uint64_t time;
    std::wstring text;
};

struct ChatLog {
    unsigned head = 0; // ring position of the oldest line
    unsigned ready = 0; // 0 while incoming whispers are held back
    std::unique_ptr<ChatLine> lines[CHAT_LOG_LINES];
};
std::unique_ptr<ChatLog> s_log;

bool IsBlank (wchar_t ch) {
    return ch == L' ' || (ch >= L'\t' && ch <= L'\r');
}

} // namespace

void ChatLogInit () {
    if (!s_log)
        s_log = std::make_unique<ChatLog>();
    ChatEditClear();
}

void ChatLogTerm () {
    s_log.reset();
    ChatEditClear();
}

void ChatLogAdd (const wchar_t text[], unsigned channel) {
    ASSERT(text);
    if (!s_log || !ChatIsChannelLogged(channel))
        return;
    auto line = std::make_unique<ChatLine>();
    line->channel = channel;
    line->time = TimeGetFileTime();
    line->text = text;
    s_log->lines[s_log->head] = std::move(line);
    s_log->head = (s_log->head + 1) & (CHAT_LOG_LINES - 1);
}

const wchar_t * ChatLogEnum (unsigned * index, unsigned * channel, uint64_t * time) {
    ASSERT(index);
    ASSERT(channel);
    if (s_log) {
        while (*index < CHAT_LOG_LINES) {
            const ChatLine * line = s_log->lines[(s_log->head + *index) & (CHAT_LOG_LINES - 1)].get();
            ++*index;
            if (!line)
                continue;
            *channel = line->channel;
            if (time)
                *time = line->time;
            return line->text.c_str();
        }
    }
    *channel = COMM_TYPES;
    if (time)
        *time = 0;
    return nullptr;
}

unsigned ChatGetChannelHidePref (unsigned channel) {
    switch (channel) {
        case 0:
            return 4;
        case 1:
        case 11:
            return 9;
        case 3:
            return 8;
        case 6:
            return 6;
        case 9:
            return 7;
        case 12:
            return 10;
        default:
            return CHAT_HIDE_PREF_NONE;
    }
}

bool ChatIsChannelHidden (unsigned channel) {
    ASSERT(channel < COMM_TYPES);
    const unsigned flag = ChatGetChannelHidePref(channel);
    return flag != CHAT_HIDE_PREF_NONE && PrefGetFlag(flag) != 0;
}

bool ChatIsChannelLogged (unsigned channel) {
    return channel != CHAT_CHANNEL_UNLOGGED;
}

void ChatExtractName (wchar_t dest[], const wchar_t source[], unsigned destCharCount) {
    ASSERT(dest);
    ASSERT(source);
    ASSERT(destCharCount);
    unsigned count = 0;
    for (;;) {
        while (IsBlank(*source))
            ++source;
        if (!*source || *source == L'(' || *source == L'[')
            break;
        while (*source && !IsBlank(*source) && count + 1 < destCharCount)
            dest[count++] = *source++;
        if (count + 1 >= destCharCount)
            break;
    }
    dest[count] = 0;
}
