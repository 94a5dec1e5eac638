#include "base/os/win32/install/install.h"
#include "base/rtl/array.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/chat/chat.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"

#include "zq/comm/comm.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"

#include <cwchar>
#include <string>

namespace {

constexpr unsigned CHAT_DUMP_PATH_CHARS = 260;
constexpr unsigned CHAT_DUMP_FILES = 1000;
constexpr unsigned CHAT_TEXT_LINE_BREAK = 2;
constexpr unsigned CHAT_TEXT_DUMP_WRITTEN = 37650;
constexpr unsigned CHAT_TEXT_DUMP_FULL = 37651;
constexpr unsigned FMT_LITERAL1 = 7;

// The number of a dump file's name: the three digits before ".txt", or
// CHAT_DUMP_FILES for any other name.
unsigned DumpNumber (const wchar_t path[]) {
    wchar_t name[CHAT_DUMP_PATH_CHARS];
    wchar_t stem[CHAT_DUMP_PATH_CHARS];
    PathGetFileName(name, path, CHAT_DUMP_PATH_CHARS);
    PathRemoveExtension(stem, name, CHAT_DUMP_PATH_CHARS);
    const size_t length = std::wcslen(stem);
    if (length < 3)
        return CHAT_DUMP_FILES;
    unsigned number = 0;
    for (size_t i = length - 3; i < length; ++i) {
        if (stem[i] < L'0' || stem[i] > L'9')
            return CHAT_DUMP_FILES;
        number = number * 10 + (unsigned)(stem[i] - L'0');
    }
    return number;
}

void WriteDump (uintptr_t, const wchar_t text[]) {
    wchar_t userData[CHAT_DUMP_PATH_CHARS];
    wchar_t folder[CHAT_DUMP_PATH_CHARS];
    InstallGetUserDataPath(userData, CHAT_DUMP_PATH_CHARS);
    PathCombine(folder, userData, L"ChatDumps", CHAT_DUMP_PATH_CHARS);
    if (PathCreateDirectory(folder, PATH_CREATE_FLAG_SKIP_ROOT) != PATH_CREATE_OK)
        return;

    wchar_t pattern[CHAT_DUMP_PATH_CHARS];
    PathCombine(pattern, folder, L"zq???.txt", CHAT_DUMP_PATH_CHARS);
    TArray<PathFoundFile> files;
    PathFindFiles(&files, pattern, PATH_FIND_FILES);
    bool used[CHAT_DUMP_FILES] = {};
    int largest = -1;
    for (unsigned i = 0; i < files.Count(); ++i) {
        const unsigned number = DumpNumber(files[i].path);
        if (number >= CHAT_DUMP_FILES)
            continue;
        used[number] = true;
        if ((int)number > largest)
            largest = (int)number;
    }
    unsigned number = (unsigned)(largest + 1);
    if (number >= CHAT_DUMP_FILES) {
        number = 0;
        while (number < CHAT_DUMP_FILES && used[number])
            ++number;
    }
    if (number >= CHAT_DUMP_FILES) {
        CommCliPostCodedText(COMM_CHANNEL_NOTICE, TextEncodeFormat(CHAT_TEXT_DUMP_FULL, FMT_LITERAL1, folder, 0));
        return;
    }

    // The name is made here from the number alone, so it stays a plain
    // name inside the folder.
    wchar_t name[16];
    std::swprintf(name, 16, L"zq%03u.txt", number);
    wchar_t path[CHAT_DUMP_PATH_CHARS];
    PathCombine(path, folder, name, CHAT_DUMP_PATH_CHARS);

    std::wstring content;
    for (const wchar_t * ch = text; *ch; ++ch) {
        if (*ch == L'\n')
            content.push_back(L'\r');
        content.push_back(*ch);
    }
    content.push_back(0);
    HFile file = FileOpen(path, FILE_OPEN_WRITE | FILE_OPEN_TRUNCATE, nullptr);
    if (!file)
        return;
    // The notice that names the file is posted only once its text has
    // reached the disk.
    const bool written = FileWrite(file, content.data(), (unsigned)(content.size() * sizeof(wchar_t)));
    if (!FileClose(file) || !written) {
        LogMsg(2, "Chat log dump to %S failed", path);
        return;
    }
    CommCliPostCodedText(COMM_CHANNEL_NOTICE, TextEncodeFormat(CHAT_TEXT_DUMP_WRITTEN, FMT_LITERAL1, path, 0));
}

} // namespace

void ChatLogDump () {
    TArray<wchar_t> work;
    unsigned index = 0;
    unsigned channel = 0;
    while (const wchar_t * text = ChatLogEnum(&index, &channel, nullptr)) {
        if (ChatIsChannelHidden(channel))
            continue;
        TextAppendCoded(&work, text);
        TextAppend(&work, CHAT_TEXT_LINE_BREAK);
        TextAppend(&work, CHAT_TEXT_LINE_BREAK);
    }
    if (work.Count() && work[0])
        TextDecode(work.Ptr(), WriteDump, 0);
}
