#include "zq/chat/chat.h"

#include "base/rtl/err.h"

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

void ChatEditClear () {
    s_history = {};
    s_fragmentMessage = {};
    s_fragmentWhisperName = {};
}
