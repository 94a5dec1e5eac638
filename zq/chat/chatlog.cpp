#include "base/os/win32/install/install.h"
#include "base/rtl/array.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/chat/chat.h"
#include "zq/chat/chatlogint.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"

#include "zq/comm/comm.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"

#include <deque>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The channel that is never logged.
constexpr unsigned CHAT_CHANNEL_UNLOGGED = 7;
// The flag id given for channels that cannot be hidden (one past the last).
constexpr unsigned CHAT_HIDE_PREF_NONE = 93;
// A sender silent this long plays the whisper sound again.
constexpr uint32_t CHAT_WHISPERER_EXPIRY_MS = 180000;

struct ChatLine {
    unsigned channel;
    uint64_t time;
    std::wstring text;
};

struct Whisperer {
    std::wstring name;
    uint32_t lastWhisperMs;
};

struct ChatLog {
    unsigned head = 0; // ring position of the oldest line
    unsigned ready = 0; // 0 while incoming whispers are held back
    std::unique_ptr<ChatLine> lines[CHAT_LOG_LINES];
    // Ordered by the time of the last whisper, oldest first.
    std::list<Whisperer> whisperers;
    std::unordered_map<std::wstring, std::list<Whisperer>::iterator> whisperersByName;
    std::deque<IncomingWhisper> held;
    size_t heldChars = 0;
};
std::unique_ptr<ChatLog> s_log;

bool IsBlank (wchar_t ch) {
    return ch == L' ' || (ch >= L'\t' && ch <= L'\r');
}

// The notifications arrive on the log-in's event context; without one
// (a tool or test driving the log directly) nothing is registered.
bool HasEventContext () {
    return PropContextGet() && EventContextGetActive();
}
void RegisterHandler (FEventHandler handler) {
    if (HasEventContext())
        EventRegister(EVENT_MESSAGE, handler, 0);
}
void UnregisterHandler (FEventHandler handler) {
    if (HasEventContext())
        EventUnregister(EVENT_MESSAGE, handler);
}

} // namespace

void ChatLogInit () {
    if (!s_log) {
        s_log = std::make_unique<ChatLog>();
        RegisterHandler(ChatOnNetEvent);
    }
    ChatEditClear();
    ChatEditRebuildCompletion();
    RegisterHandler(ChatEditOnNetEvent);
}

void ChatLogTerm () {
    if (s_log) {
        s_log.reset();
        UnregisterHandler(ChatOnNetEvent);
    }
    ChatEditClear();
    ChatEditRebuildCompletion();
    UnregisterHandler(ChatEditOnNetEvent);
}

bool ChatLogExists () {
    return s_log != nullptr;
}

void ChatLogHold () {
    if (s_log)
        s_log->ready = 0;
}

void ChatLogRelease () {
    ASSERT(s_log);
    if (!s_log)
        return;
    s_log->ready = 1;
    std::deque<IncomingWhisper> held = std::move(s_log->held);
    s_log->held.clear();
    s_log->heldChars = 0;
    for (const IncomingWhisper & whisper : held)
        ChatShowWhisper(whisper);
}

void ChatLogQueueWhisper (IncomingWhisper whisper) {
    if (!s_log)
        return;
    if (s_log->ready) {
        ChatShowWhisper(whisper);
        return;
    }
    const size_t chars = whisper.senderName.size() + whisper.text.size();
    if (chars > CHAT_HELD_WHISPER_CHARS_MAX) {
        LogMsgThrottled(2, __FILE__, __LINE__, "Chat: a whisper of %u characters is too long to hold: dropped", (unsigned)chars);
        return;
    }
    while (!s_log->held.empty() && (s_log->held.size() >= CHAT_HELD_WHISPERS_MAX || s_log->heldChars + chars > CHAT_HELD_WHISPER_CHARS_MAX)) {
        const IncomingWhisper & oldest = s_log->held.front();
        s_log->heldChars -= oldest.senderName.size() + oldest.text.size();
        s_log->held.pop_front();
        LogMsgThrottled(2, __FILE__, __LINE__, "Chat: too many whispers held before the chat log is ready: the oldest is dropped");
    }
    s_log->heldChars += chars;
    s_log->held.push_back(std::move(whisper));
}

bool ChatLogNoteWhisperer (const std::wstring & name) {
    if (!s_log)
        return false;
    const uint32_t now = TimeGetMs();
    auto & list = s_log->whisperers;
    while (!list.empty() && now - list.front().lastWhisperMs >= CHAT_WHISPERER_EXPIRY_MS) {
        s_log->whisperersByName.erase(list.front().name);
        list.pop_front();
    }
    auto found = s_log->whisperersByName.find(name);
    const bool isNew = found == s_log->whisperersByName.end();
    if (isNew) {
        if (list.size() >= CHAT_WHISPERERS_MAX) {
            s_log->whisperersByName.erase(list.front().name);
            list.pop_front();
        }
        list.push_back({ name, now });
        s_log->whisperersByName.emplace(name, std::prev(list.end()));
    } else {
        found->second->lastWhisperMs = now;
        list.splice(list.end(), list, found->second);
    }
    return isNew;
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
