// Writes the local data set into a file server's folder, or stores what an
// installed game holds (the interface's art, the characters' models and
// textures) in the program's archive:
//   dataset FOLDER
//   dataset --archive ARCHIVE
// Exits 2 on bad arguments and 1 when a file cannot be made or written.
#include "tools/dataset/dataset.h"

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <system_error>

int wmain (int argc, wchar_t ** argv) {
    if (argc == 3 && !wcscmp(argv[1], L"--archive"))
        return DsStoreInstalledFiles(argv[2]) ? 0 : 1;
    if (argc != 2 || argv[1][0] == L'-') {
        fwprintf(stderr, L"usage: dataset FOLDER | dataset --archive ARCHIVE\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error) {
        fwprintf(stderr, L"dataset: cannot make the folder %ls (%s)\n", argv[1], error.message().c_str());
        return 1;
    }
    if (!DsWriteWorld(argv[1]))
        return 1;
    if (!DsWriteInterface(argv[1]))
        return 1;
    return 0;
}
