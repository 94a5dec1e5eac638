// Writes generated store art into a data archive, for runs of the program
// that must show textured pictures:
//   storeart ARCHIVE [FOLDER]
// The front page's banners (1024 by 256, one for each kind, and the
// start panel's): a blue to green gradient under a grid of white lines
// every 64 texels; the banner's side pieces (64 by 64): orange and white
// checks; the panels (128 by 128): a dark fill inside a green or blue
// border; the backdrop's overlay (256 by 256): red and blue checks at half
// alpha; the backdrop's five models (storeartwriter.h). All pictures in
// the image layer's TGA files. With a folder, each of its files named by a
// file id in eight hexadecimal digits (as a file server's folder holds
// them: the local data set of tools/dataset, with the form file that lays
// out the store) is stored too, so the program has them from its start.
// Exits 1 when the archive cannot be opened or a file not written.
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "engine/gr/img/img.h"
#include "engine/gr/writer/grwriter.h"
#include "zq/ui/store/writer/storeartwriter.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

bool WriteArt (HArchive archive, FileId id, unsigned w, unsigned h, uint32_t (*texel)(unsigned, unsigned)) {
    return StoreArtWriteFile(archive, id, StoreArtImageFile(w, h, texel));
}

uint32_t BannerTexel (unsigned x, unsigned y) {
    if (x % 64 == 0 || y % 64 == 0)
        return 0xffffffff;
    return 0xff000000u | ((x * 255 / 1023) << 8) | (255 - x * 255 / 1023);
}

uint32_t SideTexel (unsigned x, unsigned y) {
    return (x / 8 + y / 8) % 2 ? 0xffffffff : 0xffff8000;
}

uint32_t OverlayTexel (unsigned x, unsigned y) {
    return (x / 32 + y / 32) % 2 ? 0x80ff0000 : 0x800000ff;
}

uint32_t PanelTexel (unsigned x, unsigned y, uint32_t border) {
    if (x < 8 || y < 21 || x >= 122 || y >= 117)
        return 0;
    const bool edge = x < 11 || y < 24 || x >= 119 || y >= 114;
    return edge ? border : 0xff182438u;
}

uint32_t GreenPanelTexel (unsigned x, unsigned y) {
    return PanelTexel(x, y, 0xff60c080u);
}

uint32_t BluePanelTexel (unsigned x, unsigned y) {
    return PanelTexel(x, y, 0xff80a0e0u);
}


// Stores the folder's files named by eight hexadecimal digits.
bool WriteFolder (HArchive archive, const wchar_t folder[]) {
    wchar_t pattern[MAX_PATH];
    swprintf(pattern, MAX_PATH, L"%ls\\*", folder);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) {
        fwprintf(stderr, L"storeart: cannot read the folder %ls\n", folder);
        return false;
    }
    bool ok = true;
    do {
        wchar_t * end = nullptr;
        const unsigned long id = wcstoul(found.cFileName, &end, 16);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || wcslen(found.cFileName) != 8 || *end || !id)
            continue;
        wchar_t path[MAX_PATH];
        swprintf(path, MAX_PATH, L"%ls\\%ls", folder, found.cFileName);
        FILE * f = _wfopen(path, L"rb");
        std::vector<uint8_t> bytes;
        if (f) {
            uint8_t block[4096];
            size_t n;
            while ((n = fread(block, 1, sizeof(block), f)) > 0)
                bytes.insert(bytes.end(), block, block + n);
            fclose(f);
        }
        if (!f) {
            fwprintf(stderr, L"storeart: cannot read %ls\n", path);
            ok = false;
            continue;
        }
        ok = StoreArtWriteFile(archive, (FileId)id, bytes) && ok;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return ok;
}

} // namespace

int wmain (int argc, wchar_t ** argv) {
    if (argc != 2 && argc != 3) {
        fwprintf(stderr, L"usage: storeart ARCHIVE [FOLDER]\n");
        return 1;
    }
    int error = FILE_SUCCESS;
    HArchive archive = ArchiveOpen(argv[1], FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!archive) {
        fwprintf(stderr, L"storeart: cannot open the archive %ls (error %d)\n", argv[1], error);
        return 1;
    }
    const FileId banners[] = { 341300, 347722, 352364, 357498, 361133, 368340, 353690, 365004, 369093, 369565, 369563, 369561, 371688, 373561, 375812 };
    bool ok = true;
    for (FileId id : banners)
        ok = WriteArt(archive, id, 1024, 256, BannerTexel) && ok;
    ok = WriteArt(archive, 296965, 64, 64, SideTexel) && ok;
    ok = WriteArt(archive, 200556, 256, 256, OverlayTexel) && ok;
    ok = WriteArt(archive, 200552, 128, 128, GreenPanelTexel) && ok;
    ok = WriteArt(archive, 200554, 128, 128, BluePanelTexel) && ok;
    ok = StoreArtWriteBackdrops(archive) && ok;
    if (argc == 3)
        ok = WriteFolder(archive, argv[2]) && ok;
    HandleClose(archive);
    return ok ? 0 : 1;
}
