// Writes string files for a file server's folder:
//   strfiles FOLDER LANGUAGE ID=TEXT...
// Each string file of the language that holds one of the ids is written to
// the folder, named by its file id (the shell's, for that language and
// file) in eight hexadecimal digits: APP_STRINGS_PER_FILE plain records, the
// given texts at their ids and the empty text at every other. "\n" in a
// text is a line break, "\\" a backslash. Prints each file's id, in
// hexadecimal, a line a file; exits 2 on bad arguments and 1 when a file
// cannot be written.
#include "engine/text/writer/textwriter.h"
#include "zq/main/appstart.h"

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

namespace {

bool ParseText (const wchar_t arg[], uint32_t * id, std::wstring * text) {
    const wchar_t * equals = wcschr(arg, L'=');
    if (!equals || equals == arg)
        return false;
    wchar_t * end = nullptr;
    const unsigned long value = wcstoul(arg, &end, 10);
    if (end != equals || value >= APP_STRINGS_PER_FILE * APP_STRING_FILES)
        return false;
    *id = (uint32_t)value;
    text->clear();
    for (const wchar_t * p = equals + 1; *p; ++p) {
        if (*p == L'\\' && p[1] == L'n') {
            text->push_back(L'\n');
            ++p;
        } else if (*p == L'\\' && p[1] == L'\\') {
            text->push_back(L'\\');
            ++p;
        } else {
            text->push_back(*p);
        }
    }
    return true;
}

} // namespace

int wmain (int argc, wchar_t ** argv) {
    if (argc < 4) {
        fwprintf(stderr, L"usage: strfiles FOLDER LANGUAGE ID=TEXT...\n");
        return 2;
    }
    wchar_t * end = nullptr;
    const unsigned long language = wcstoul(argv[2], &end, 10);
    bool known = false;
    for (unsigned l : APP_STRING_LANGUAGES)
        known |= l == language;
    if (*end || !known) {
        fwprintf(stderr, L"strfiles: %ls is not a language with string files\n", argv[2]);
        return 2;
    }
    // The texts of each file, by file index.
    std::map<unsigned, std::map<unsigned, std::wstring>> files;
    for (int i = 3; i < argc; ++i) {
        uint32_t id = 0;
        std::wstring text;
        if (!ParseText(argv[i], &id, &text)) {
            fwprintf(stderr, L"strfiles: \"%ls\" is not ID=TEXT with an id below %u\n", argv[i], APP_STRINGS_PER_FILE * APP_STRING_FILES);
            return 2;
        }
        files[id / APP_STRINGS_PER_FILE][id % APP_STRINGS_PER_FILE] = text;
    }
    for (const auto & [index, texts] : files) {
        std::string data;
        for (unsigned record = 0; record < APP_STRINGS_PER_FILE; ++record) {
            const auto found = texts.find(record);
            data += TextWriterPlain(found == texts.end() ? std::wstring() : found->second);
        }
        const FileId fileId = AppStringFileId((unsigned)language, index);
        wchar_t path[1024];
        swprintf(path, 1024, L"%ls\\%08x", argv[1], fileId);
        FILE * f = _wfopen(path, L"wb");
        bool written = false;
        if (f) {
            written = fwrite(data.data(), 1, data.size(), f) == data.size();
            written = !fclose(f) && written;
        }
        if (!written) {
            fwprintf(stderr, L"strfiles: cannot write %ls\n", path);
            return 1;
        }
        wprintf(L"%x\n", fileId);
    }
    return 0;
}
