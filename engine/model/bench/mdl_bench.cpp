// The cost of model records: creating and closing a record of a file
// whose data and material sets are cached (a crowd of one model), adding
// and removing an effect (a set found in the cache), and rebuilding a
// composite of four parts. The back end takes the commands and does
// nothing with them, so the figures are the model code's and the core's
// own work.
#include "engine/gr/grdev.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdltestwriter.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A back end that accepts every command.
int IDx9DdiExecute (uint32_t, uint32_t, const void *) {
    return 0;
}

namespace {

std::wstring IdPath (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

void Store (FileId id, const std::vector<uint8_t> & bytes) {
    HFile f = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_WRITE, nullptr);
    if (!f)
        return;
    (void)FileWrite(f, bytes.data(), (unsigned)bytes.size());
    (void)FileClose(f);
}

// A model of three grids of 8 x 8 cells and two materials.
std::vector<uint8_t> ModelFile (bool withGeometry) {
    mdltest::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.layeredLayers = { 1, 2 };
    geometry.headerBytes = { { 12, 0x51 }, { 16, 0x52 } };
    for (uint16_t g = 0; g < 3; ++g) {
        mdltest::Geoset s = mdltest::Grid(8, 8);
        s.material = g % 2;
        geometry.geosets.push_back(s);
    }
    const std::vector<std::wstring> names = { L"a", L"b", L"c", L"d", L"e", L"f" };
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks = { { MODEL_CHUNK_PACKED_SKELETON, mdltest::Skeleton().Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdltest::NameList(names, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdltest::NameList(names, 1) } };
    if (withGeometry) {
        chunks.push_back({ MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() });
        chunks.push_back({ MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdltest::NameList({ L"skin.dds", L"cloth.dds" }, 1) });
        chunks.push_back({ MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdltest::NameList({ L"m" }, 1) });
    }
    return mdltest::RiffFile(MODEL_RIFF_TYPE, chunks);
}

template <class F>
double MicrosecondsPer (unsigned rounds, F f) {
    auto start = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < rounds; ++i)
        f();
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

} // namespace

int main (int argc, char ** argv) {
    const bool quick = argc > 1 && !strcmp(argv[1], "--quick");
    const unsigned rounds = quick ? 2000 : 20000;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring archivePath = std::wstring(temp) + L"mdl_bench.dat";
    DeleteFileW(archivePath.c_str());
    int error = 0;
    HArchive archive = ArchiveOpen(archivePath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    if (!archive || !device) {
        std::printf("no archive or device\n");
        return 1;
    }
    ArchiveSetDefault(archive);
    ModelSetKeepUnused(1);
    Store(0x100, ModelFile(true));
    Store(0x101, ModelFile(false));
    for (FileId id = 0x110; id < 0x114; ++id)
        Store(id, ModelFile(true));
    const std::wstring name = IdPath(0x100);
    const MathVec3 at = { 0, 0, 0 };
    // The first record loads and builds what the others share.
    HModel first = ModelCreate(name.c_str(), &at, 0, nullptr);

    std::printf("%-40s %14s\n", "case", "per call (us)");
    double create = MicrosecondsPer(rounds, [&] {
        HModel m = ModelCreate(name.c_str(), &at, 0, nullptr);
        HandleClose(m);
    });
    std::printf("%-40s %14.2f\n", "create and close a cached model", create);
    double effect = MicrosecondsPer(rounds, [&] {
        ModelAddEffect(first, 3);
        ModelRemoveEffect(first, 3);
    });
    std::printf("%-40s %14.2f\n", "add and remove an effect", effect);
    HModel composite = ModelCreateComposite(IdPath(0x101).c_str(), &at, 0, nullptr);
    const FileId parts[4] = { 0x110, 0x111, 0x112, 0x113 };
    double combine = MicrosecondsPer(rounds / 20, [&] { ModelSetGeometryFiles(composite, 4, parts, nullptr); });
    std::printf("%-40s %14.2f\n", "rebuild a composite of four parts", combine);
    HandleClose(composite);
    HandleClose(first);
    ModelShutdown();
    (void)GrDeviceFlush(device);
    HandleClose(device);
    HandleClose(archive);
    DeleteFileW(archivePath.c_str());
    return 0;
}
