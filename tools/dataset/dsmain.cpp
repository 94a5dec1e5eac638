// Writes the local data set into a file server's folder:
//   dataset FOLDER
// Exits 2 on bad arguments and 1 when a file cannot be made or written.
#include "tools/dataset/dataset.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int wmain (int argc, wchar_t ** argv) {
    if (argc != 2) {
        fwprintf(stderr, L"usage: dataset FOLDER\n");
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
