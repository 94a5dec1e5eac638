#include "base/os/win32/install/install.h"
#include "base/rtl/array.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/chat/chat.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"

#include "engine/frame/frame.h"
#include "zq/friend/friend.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/net/cli/gc.h"
#include "zq/party/cli/partycli.h"

#include "base/rtl/err.h"

#include <cstring>
#include <cwchar>
#include <deque>
#include <string>

namespace {

constexpr unsigned CHAT_EDIT_HISTORY_MAX = 50;
constexpr int CHAT_EDIT_NOT_BROWSING = -1;

struct InputHistory {
    std::deque<std::wstring> entries; // oldest first
    // Between entries: cursor k sits after entry k - 1; or not browsing.
    int cursor = CHAT_EDIT_NOT_BROWSING;
};
InputHistory s_history;

struct Fragment {
    std::wstring text;
    bool hadFocus = false;
};
Fragment s_fragmentMessage;
Fragment s_fragmentWhisperName;

constexpr unsigned CHAT_EDIT_WHISPER_NAMES_MAX = 8;
constexpr unsigned CHAT_EDIT_NAME_COMPARE_CHARS = 20;
constexpr unsigned CHAT_TEXT_COMPLETION_NAME = 8;
constexpr unsigned FMT_LITERAL1 = 7;
constexpr uint32_t CHAT_EDIT_PARTY_PLAYER_PRESENT = 0x1; // state bit of a party player entry
constexpr unsigned CHAT_EDIT_NAME_CHARS = 20;

std::deque<std::wstring> s_whisperNames; // most recent first
bool s_completionEnabled = false;
TArray<wchar_t> s_packedEncodedTextSet;

void AppendName (TArray<wchar_t> * set, const wchar_t name[]) {
    const wchar_t * coded = TextEncodeFormat(CHAT_TEXT_COMPLETION_NAME, FMT_LITERAL1, name, 0);
    const unsigned chars = (unsigned)std::wcslen(coded) + 1;
    const unsigned at = set->Count();
    set->ArraySetCount(at + chars);
    std::memcpy(set->Ptr() + at, coded, chars * sizeof(wchar_t));
}

void FragmentGet (const Fragment & fragment, TArray<wchar_t> * text, bool * hadFocus) {
    ASSERT(text);
    ASSERT(hadFocus);
    text->ArrayAssign(fragment.text.c_str(), (unsigned)fragment.text.size() + 1);
    *hadFocus = fragment.hadFocus;
}

} // namespace

void ChatEditAddHistory (const wchar_t text[]) {
    const unsigned length = text ? (unsigned)std::char_traits<wchar_t>::length(text) : 0;
    ASSERT(length);
    if (s_history.cursor > 0 && s_history.entries[s_history.cursor - 1] == text)
        return;
    if (s_history.entries.size() >= CHAT_EDIT_HISTORY_MAX) {
        s_history.entries.pop_front();
        if (s_history.cursor > 0)
            --s_history.cursor;
    }
    s_history.entries.emplace_back(text);
}

const wchar_t * ChatEditHistoryOlder () {
    if (s_history.cursor == CHAT_EDIT_NOT_BROWSING) {
        s_history.cursor = (int)s_history.entries.size();
        return s_history.entries.empty() ? nullptr : s_history.entries.back().c_str();
    }
    if (s_history.cursor >= 2)
        --s_history.cursor;
    if (s_history.cursor < 1)
        return nullptr;
    return s_history.entries[s_history.cursor - 1].c_str();
}

const wchar_t * ChatEditHistoryNewer () {
    if (s_history.cursor == CHAT_EDIT_NOT_BROWSING)
        s_history.cursor = (int)s_history.entries.size();
    if ((unsigned)s_history.cursor >= s_history.entries.size())
        return nullptr;
    return s_history.entries[s_history.cursor++].c_str();
}

void ChatEditHistoryReset () {
    s_history.cursor = CHAT_EDIT_NOT_BROWSING;
}

void ChatEditSetMessageFragment (const wchar_t text[], bool hadFocus) {
    ASSERT(text);
    s_fragmentMessage = { text, hadFocus };
}

void ChatEditGetMessageFragment (TArray<wchar_t> * text, bool * hadFocus) {
    FragmentGet(s_fragmentMessage, text, hadFocus);
}

void ChatEditSetWhisperFragment (const wchar_t text[], bool hadFocus) {
    ASSERT(text);
    s_fragmentWhisperName = { text, hadFocus };
}

void ChatEditGetWhisperFragment (TArray<wchar_t> * text, bool * hadFocus) {
    FragmentGet(s_fragmentWhisperName, text, hadFocus);
}

void ChatEditAddWhisperName (const wchar_t name[]) {
    ASSERT(name);
    if (!s_completionEnabled)
        return;
    for (auto entry = s_whisperNames.begin(); entry != s_whisperNames.end(); ++entry) {
        if (std::wcsncmp(entry->c_str(), name, CHAT_EDIT_NAME_COMPARE_CHARS) == 0) {
            std::wstring found = std::move(*entry);
            s_whisperNames.erase(entry);
            s_whisperNames.push_front(std::move(found));
            return;
        }
    }
    if (s_whisperNames.size() >= CHAT_EDIT_WHISPER_NAMES_MAX)
        s_whisperNames.pop_back();
    s_whisperNames.emplace_front(name);
    ChatEditRebuildCompletion();
}

const wchar_t * ChatEditGetHistoryHead () {
    return s_whisperNames.empty() ? nullptr : s_whisperNames.front().c_str();
}

void ChatEditEnableCompletion () {
    s_completionEnabled = true;
    ChatEditRebuildCompletion();
}

void ChatEditDisableCompletion () {
    s_completionEnabled = false;
}

void ChatEditRebuildCompletion () {
    if (!s_completionEnabled)
        return;
    const wchar_t * ownName = GuildCliGetPlayerName();
    if (!ownName)
        ownName = L"";
    TArray<wchar_t> set;
    for (const std::wstring & name : s_whisperNames) {
        if (name != ownName)
            AppendName(&set, name.c_str());
    }
    const unsigned ownPlayerId = MissionCliGetPlayerId();
    const unsigned players = PartyCliGetPlayerCount(0);
    for (unsigned i = 0; i < players; ++i) {
        const PartyPlayer * player = PartyCliGetPlayer(0, i);
        if (!player || !(player->state & CHAT_EDIT_PARTY_PLAYER_PRESENT) || player->playerId == ownPlayerId)
            continue;
        const wchar_t * playerName = CharCliPlayerGetName(player->playerId);
        if (!playerName)
            continue;
        wchar_t name[CHAT_EDIT_NAME_CHARS];
        ChatExtractName(name, playerName, CHAT_EDIT_NAME_CHARS);
        if (std::wcscmp(name, ownName) != 0)
            AppendName(&set, name);
    }
    unsigned cursor = 0;
    while (const FriendEntry * entry = FriendEnum(&cursor))
        if (entry->status && std::wcscmp(entry->characterName, ownName) != 0)
            AppendName(&set, entry->characterName);
    cursor = 0;
    while (const GuildMember * member = GuildCliFindMemberByCursor(&cursor))
        if (member->status && std::wcscmp(member->name, ownName) != 0)
            AppendName(&set, member->name);
    const bool changed = set.Count() != s_packedEncodedTextSet.Count() || (set.Count() && std::memcmp(set.Ptr(), s_packedEncodedTextSet.Ptr(), set.Count() * sizeof(wchar_t)) != 0);
    s_packedEncodedTextSet = std::move(set);
    if (changed)
        FrameBroadcast(UI_MSG_CHAT_NAMES_CHANGED, &s_packedEncodedTextSet, nullptr);
}

void ChatEditGetCompletionSet (TArray<wchar_t> * set) {
    ASSERT(set);
    set->ArrayAssign(s_packedEncodedTextSet.Ptr(), s_packedEncodedTextSet.Count());
}

void ChatEditOnNetEvent (const EventHdr & hdr, const void * data) {
    if (hdr.bytes < sizeof(EventMessage))
        return;
    auto * msg = static_cast<const EventMessage *>(data);
    if (msg->code == GC_NET_EVENT_FRIEND_CHANGE || msg->code == GC_NET_EVENT_GUILD_CHANGE)
        ChatEditRebuildCompletion();
}

void ChatEditClear () {
    s_whisperNames.clear();
    s_history = {};
    s_fragmentMessage = {};
    s_fragmentWhisperName = {};
}
