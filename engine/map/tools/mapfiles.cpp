// Writes flat maps for a file server's folder, with the "maps.txt" that
// lists them for the loopback game server:
//   mapfiles FOLDER MISSION:FILEID [MISSION:FILEID ...]
// Each map is 6144 by 6144 units of flat terrain around the origin (the
// map and terrain writers), named by its file id in eight hexadecimal digits;
// the first pair is the start map. Prints the file ids written, in
// hexadecimal. Exits 2 on bad arguments and 1 when a file cannot be written.
#include "engine/map/map.h"
#include "engine/map/writer/mapwriter.h"

#include <cstdio>
#include <cwchar>
#include <string>

int wmain (int argc, wchar_t ** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: mapfiles FOLDER MISSION:FILEID [MISSION:FILEID ...]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    std::string list = "# mission map file\n";
    for (int i = 2; i < argc; ++i) {
        unsigned mission = 0, fileId = 0;
        wchar_t rest = 0;
        if (swscanf(argv[i], L"%u:%u%lc", &mission, &fileId, &rest) != 2 || !fileId) {
            fwprintf(stderr, L"mapfiles: %ls is no MISSION:FILEID\n", argv[i]);
            return 2;
        }
        MapParams params;
        MapParamsCreate(&params, { 6144, 6144 });
        // The path data's checksum is the one the client builds, as a
        // server whose path data is the client's stores it.
        const TrnWriterTerrain terrain = MapWriterTerrain(params.rect, 0);
        const uint32_t checksum = MapPathChecksum(MapWritePathBloated(params.rect, params.flags, MapWritePathStripped({ { 0, 0 } }), terrain, {}));
        const MapBytes file = MapWriteServedMap({ 6144, 6144 }, terrain, checksum);
        wchar_t name[16];
        swprintf(name, 16, L"%08x", fileId);
        if (!MapWriteBytesToFile(folder + L"\\" + name, file)) {
            fwprintf(stderr, L"mapfiles: cannot write %ls\\%ls\n", folder.c_str(), name);
            return 1;
        }
        list += std::to_string(mission) + " " + std::to_string(fileId) + "\n";
        printf("%x\n", fileId);
    }
    const std::wstring path = folder + L"\\maps.txt";
    FILE * out = _wfopen(path.c_str(), L"wb");
    if (!out || fwrite(list.data(), 1, list.size(), out) != list.size()) {
        fwprintf(stderr, L"mapfiles: cannot write %ls\n", path.c_str());
        if (out)
            fclose(out);
        return 1;
    }
    return fclose(out) == 0 ? 0 : 1;
}
