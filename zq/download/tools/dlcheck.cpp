// Compares files of a data archive with those a file server serves:
//   dlcheck ARCHIVE FOLDER ID...
// For each id (hexadecimal), the archive's file and the folder's file
// named by the id in eight hexadecimal digits must hold the same bytes.
// Prints a line a file; exits 1 when any is missing or differs, 2 on bad
// arguments or an archive that cannot be opened.
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

bool ReadFolderFile (const wchar_t folder[], uint32_t id, std::vector<unsigned char> * bytes) {
    wchar_t path[1024];
    swprintf(path, 1024, L"%ls\\%08x", folder, id);
    FILE * f = _wfopen(path, L"rb");
    if (!f)
        return false;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    fclose(f);
    return true;
}

} // namespace

int wmain (int argc, wchar_t ** argv) {
    if (argc < 4) {
        fwprintf(stderr, L"usage: dlcheck ARCHIVE FOLDER ID...\n");
        return 2;
    }
    int error = FILE_SUCCESS;
    HArchive archive = ArchiveOpen(argv[1], FILE_OPEN_READ | FILE_OPEN_SHARE_READ, &error, nullptr);
    if (!archive) {
        fwprintf(stderr, L"dlcheck: cannot open the archive %ls (error %d)\n", argv[1], error);
        return 2;
    }
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        const uint32_t id = (uint32_t)wcstoul(argv[i], nullptr, 16);
        std::vector<unsigned char> served;
        if (!id || !ReadFolderFile(argv[2], id, &served)) {
            wprintf(L"file %08x: not in the folder\n", id);
            status = 1;
            continue;
        }
        if (!ArchiveHasFile(archive, id, 0)) {
            wprintf(L"file %08x: not in the archive\n", id);
            status = 1;
            continue;
        }
        HFile file = FileOpenIdStream(archive, id, 0, FILE_OPEN_READ, &error);
        if (!file) {
            wprintf(L"file %08x: cannot be opened (error %d)\n", id, error);
            status = 1;
            continue;
        }
        unsigned bytes = 0;
        const void * data = FileLock(file, &bytes);
        const bool same = data && bytes == served.size() && (!bytes || !memcmp(data, served.data(), bytes));
        wprintf(L"file %08x: %u bytes in the archive, %ls\n", id, bytes, same ? L"as served" : L"not as served");
        if (!same)
            status = 1;
        FileUnlock(file, data);
        HandleClose(file);
    }
    HandleClose(archive);
    fflush(stdout);
    return status;
}
