// The interface's part of the local data set: the string files of English
// and of Chinese (simplified) with the texts of dstexts.inc, the form file
// with the named forms the screens apply (dsforms.inc) and the art
// (dsart.cpp).
#include "tools/dataset/dsui.h"
#include "tools/dataset/dataset.h"

#include "base/rtl/handle.h"
#include "engine/text/text.h"
#include "engine/text/texttest.h"
#include "zq/main/appstart.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

struct TextRow {
    uint32_t id;
    const wchar_t * english;
    const wchar_t * chinese;
};
const TextRow s_texts[] = {
#include "tools/dataset/dstexts.inc"
};

constexpr unsigned LANGUAGE_CHINESE_SIMPLIFIED = 7;

constexpr char FORMS[] =
#include "tools/dataset/dsforms.inc"
    ;

// Every string file of the language that holds a text: APP_STRINGS_PER_FILE
// plain records, the empty text where the table has none.
bool WriteStrings (const wchar_t folder[], unsigned language, bool chinese) {
    std::map<unsigned, std::map<unsigned, std::wstring>> files;
    for (const TextRow & row : s_texts) {
        if (row.id >= APP_STRING_COUNT) {
            fwprintf(stderr, L"dataset: text id %u is past the program's %u strings\n", row.id, APP_STRING_COUNT);
            return false;
        }
        files[row.id / APP_STRINGS_PER_FILE][row.id % APP_STRINGS_PER_FILE] = chinese ? row.chinese : row.english;
    }
    for (const auto & [index, texts] : files) {
        std::string data;
        for (unsigned record = 0; record < APP_STRINGS_PER_FILE; ++record) {
            const auto found = texts.find(record);
            data += TextTestPlain(found == texts.end() ? std::wstring() : found->second);
        }
        if (!DsWriteFile(folder, AppStringFileId(language, index), data))
            return false;
    }
    return true;
}

} // namespace

bool DsWriteFile (const wchar_t folder[], FileId id, const void * data, size_t bytes) {
    wchar_t path[1024];
    swprintf(path, 1024, L"%ls\\%08x", folder, id);
    FILE * f = _wfopen(path, L"wb");
    bool written = false;
    if (f) {
        written = fwrite(data, 1, bytes, f) == bytes;
        written = !fclose(f) && written;
    }
    if (!written)
        fwprintf(stderr, L"dataset: cannot write %ls\n", path);
    return written;
}

bool DsWriteInterface (const wchar_t folder[]) {
    if (!WriteStrings(folder, LANGUAGE_ENGLISH, false) || !WriteStrings(folder, LANGUAGE_CHINESE_SIMPLIFIED, true))
        return false;
    if (!DsWriteFile(folder, APP_FORMS_FILE_ID, FORMS, sizeof(FORMS) - 1))
        return false;
    return DsWriteArt([folder] (FileId id, const std::vector<uint8_t> & data) { return DsWriteFile(folder, id, data); });
}

bool DsStoreInterfaceArt (const wchar_t archivePath[]) {
    int error = FILE_SUCCESS;
    HArchive archive = ArchiveOpen(archivePath, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!archive) {
        fwprintf(stderr, L"dataset: cannot open the archive %ls (error %d)\n", archivePath, error);
        return false;
    }
    const bool ok = DsWriteArt([archive] (FileId id, const std::vector<uint8_t> & data) {
        int openError = FILE_SUCCESS;
        HFile f = FileOpenIdStream(archive, id, 0, FILE_OPEN_WRITE | FILE_OPEN_TRUNCATE, &openError);
        const bool written = f && FileWrite(f, data.data(), (unsigned)data.size());
        const bool closed = f && FileClose(f);
        if (!written || !closed)
            fwprintf(stderr, L"dataset: cannot store file %08x in the archive (error %d)\n", id, openError);
        return written && closed;
    });
    HandleClose(archive);
    return ok;
}
