#include "base/os/win32/install/install.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/chat/chat.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "base/services/profile.h"

#include <cstdint>
#include <cwchar>

namespace {

// The data file of the extra word list.
constexpr FileId CHAT_FILTER_DATA_FILE = 10;
// The local file is looked at again when more than this passed.
constexpr unsigned CHAT_FILTER_CHECK_MS = 999;
constexpr unsigned CHAT_FILTER_PATH_CHARS = 260;

// Entry modes: whole words only, or anywhere in the text.
constexpr wchar_t CHAT_FILTER_MODE_WORD = L'w';
constexpr wchar_t CHAT_FILTER_MODE_ANY = L'a';

// A list: entries of a mode character, the word and its terminator, then
// a final 0 character.
struct WordLists {
    TArray<wchar_t> censor;
    TArray<wchar_t> suppress;
};

struct FilterState {
    WordLists local;
    WordLists extra;
    bool localLoaded = false;
    bool localChecked = false; // looked for at least once since the reset
    uint64_t localFileTime = 0;
    unsigned lastCheckMs = 0;
    bool extraLoaded = false;
};
FilterState s_filter;

bool IsWordBoundary (wchar_t ch) {
    switch (ch) {
        case 0:
        case L' ':
        case L'"':
        case L',':
        case L'-':
        case L'.':
        case L':':
        case L';':
        case L'<':
        case L'>':
            return true;
        default:
            return false;
    }
}

void ListAddWord (TArray<wchar_t> * list, wchar_t mode, const wchar_t word[]) {
    list->ArrayAdd(mode);
    for (const wchar_t * ch = word; *ch; ++ch)
        list->ArrayAdd(*ch);
    list->ArrayAdd(0);
}

void ListsEmpty (WordLists * lists) {
    lists->censor.ArraySetCount(0);
    lists->suppress.ArraySetCount(0);
}

void ListsTerminate (WordLists * lists) {
    lists->censor.ArrayAdd(0);
    lists->suppress.ArrayAdd(0);
}

// Value 0 "Censor" (also when absent) or "Suppress"; value 1 "Word" for
// whole words. A key with any other value 0 is skipped. False when the
// file cannot be read.
bool ListsLoad (WordLists * lists, const wchar_t path[]) {
    static const wchar_t SECTION[] = L"ChatFilter";
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, path)) {
        HandleClose(profile);
        return false;
    }
    HProfKeyEnum keys = ProfileEnumKeys(profile, SECTION);
    while (const wchar_t * word = ProfileEnumNextKey(keys)) {
        if (!word[0])
            continue;
        const wchar_t * action = ProfileGetString(profile, SECTION, word, L"Censor", 0);
        TArray<wchar_t> * list;
        if (!StrCmpI(action, L"Censor"))
            list = &lists->censor;
        else if (!StrCmpI(action, L"Suppress"))
            list = &lists->suppress;
        else
            continue;
        const wchar_t * match = ProfileGetString(profile, SECTION, word, L"", 1);
        ListAddWord(list, StrCmpI(match, L"Word") ? CHAT_FILTER_MODE_ANY : CHAT_FILTER_MODE_WORD, word);
    }
    HandleClose(keys);
    HandleClose(profile);
    return true;
}

// True when an entry matched a suppress list: the text is then empty.
bool ChatFilterMatch (wchar_t text[], const TArray<wchar_t> & matches, bool suppress) {
    ASSERT(matches.Count() != 0);
    for (const wchar_t * entry = matches.Ptr(); *entry; entry += StrLen(entry) + 1) {
        const wchar_t mode = *entry++;
        const unsigned chars = StrLen(entry);
        if (!chars)
            continue;
        wchar_t * found = StrStrI(text, entry);
        if (!found)
            continue;
        if (mode == CHAT_FILTER_MODE_WORD) {
            if (found > text && !IsWordBoundary(found[-1]))
                continue;
            if (!IsWordBoundary(found[chars]))
                continue;
        }
        if (suppress) {
            text[0] = 0;
            return true;
        }
        for (unsigned i = 0; i < chars; ++i)
            found[i] = L'-';
    }
    return false;
}

// True when the lists suppressed the text.
bool ListsApply (wchar_t text[], const WordLists & lists) {
    if (ChatFilterMatch(text, lists.suppress, true))
        return true;
    ChatFilterMatch(text, lists.censor, false);
    return false;
}

void LocalCheck () {
    const unsigned now = TimeGetMs();
    // Most players have no file: a missing one is looked for no more often
    // than a present one is checked for changes.
    if (s_filter.localChecked && now - s_filter.lastCheckMs <= CHAT_FILTER_CHECK_MS)
        return;
    s_filter.localChecked = true;
    s_filter.lastCheckMs = now;

    wchar_t folder[CHAT_FILTER_PATH_CHARS];
    wchar_t path[CHAT_FILTER_PATH_CHARS];
    InstallGetUserDataPath(folder, CHAT_FILTER_PATH_CHARS);
    PathCombine(path, folder, L"ChatFilter.ini", CHAT_FILTER_PATH_CHARS);
    HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
    if (!file)
        return;
    const uint64_t fileTime = FileGetTime(file);
    HandleClose(file);
    if (s_filter.localLoaded && fileTime <= s_filter.localFileTime)
        return;

    s_filter.localFileTime = fileTime;
    ListsEmpty(&s_filter.local);
    if (!ListsLoad(&s_filter.local, path))
        LogMsg(1, L"ChatFilter: %s could not be read", path);
    ListsTerminate(&s_filter.local);
    s_filter.localLoaded = true;
}

// False while the downloaded data is not usable yet.
bool ExtraLoad () {
    if (s_filter.extraLoaded)
        return true;
    if (GcGetDataPending() != 0)
        return false;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(CHAT_FILTER_DATA_FILE, path);
    if (!ListsLoad(&s_filter.extra, path))
        LogMsg(1, "Failed to load message of the day file.");
    ListsTerminate(&s_filter.extra);
    s_filter.extraLoaded = true;
    return true;
}

} // namespace

void ChatFilterText (wchar_t text[], unsigned level) {
    ASSERT(text);
    ChatFilterBuiltIn(text, level);

    LocalCheck();
    if (s_filter.localLoaded && ListsApply(text, s_filter.local))
        return;

    if (level == 0)
        return;
    if (!ExtraLoad())
        return;
    ListsApply(text, s_filter.extra);
}

void ChatFilterReset () {
    ListsEmpty(&s_filter.local);
    ListsEmpty(&s_filter.extra);
    s_filter.localLoaded = false;
    s_filter.localChecked = false;
    s_filter.localFileTime = 0;
    s_filter.lastCheckMs = 0;
    s_filter.extraLoaded = false;
}
