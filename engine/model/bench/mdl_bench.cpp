// The cost of model records: creating and closing a record of a file
// whose data and material sets are cached (a crowd of one model), adding
// and removing an effect (a set found in the cache), rebuilding a
// composite of four parts, and the update pass per model for crowds of
// 100 to 10,000 (still, animated, animated with two links) with the
// allocations of a steady frame. The back end takes the commands and does
// nothing with them, so the figures are the model code's and the core's
// own work.
#include "engine/gr/grdev.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/writer/mdlwriter.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Every malloc and realloc of the program.
std::atomic<unsigned> s_allocations;
extern "C" void * __real_malloc (size_t bytes);
extern "C" void * __real_realloc (void * block, size_t bytes);
extern "C" void * __wrap_malloc (size_t bytes) {
    s_allocations.fetch_add(1);
    return __real_malloc(bytes);
}
extern "C" void * __wrap_realloc (void * block, size_t bytes) {
    s_allocations.fetch_add(1);
    return __real_realloc(block, bytes);
}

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

mdlwriter::Skeleton Skeleton (bool still) {
    mdlwriter::Skeleton skeleton;
    if (still)
        skeleton.sequences = { { 10, 0, 0, 0, 0, 0, 0 } };
    else
        skeleton.extraBones = 28;
    return skeleton;
}

// A model of three grids of 8 x 8 cells and two materials; a still one
// plays a sequence of no length.
std::vector<uint8_t> ModelFile (bool withGeometry, bool still = false) {
    mdlwriter::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.layeredLayers = { 1, 2 };
    geometry.headerBytes = { { 12, 0x51 }, { 16, 0x52 } };
    for (uint16_t g = 0; g < 3; ++g) {
        mdlwriter::Geoset s = mdlwriter::Grid(8, 8);
        s.material = g % 2;
        geometry.geosets.push_back(s);
    }
    const std::vector<std::wstring> names = { L"a", L"b", L"c", L"d", L"e", L"f" };
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks = { { MODEL_CHUNK_PACKED_SKELETON, Skeleton(still).Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdlwriter::NameList(names, 1) } };
    if (withGeometry) {
        chunks.push_back({ MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() });
        chunks.push_back({ MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdlwriter::NameList({ L"skin.dds", L"cloth.dds" }, 1) });
        chunks.push_back({ MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdlwriter::NameList({ L"m" }, 1) });
    }
    return mdlwriter::RiffFile(MODEL_RIFF_TYPE, chunks);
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

    Store(0x120, ModelFile(true, true));
    const std::wstring stillName = IdPath(0x120);
    std::printf("\n%-40s %8s %14s %12s\n", "update pass", "models", "per model (us)", "allocations");
    const char * kinds[] = { "still", "animated (30 bones)", "animated, two links" };
    for (int kind = 0; kind < 3; ++kind) {
        for (unsigned count : { 100u, 1000u, 10000u }) {
            std::vector<HModel> models;
            for (unsigned i = 0; i < count; ++i) {
                const MathVec3 place = { (float)(i % 100) * 10, (float)(i / 100) * 10, 0 };
                HModel m = ModelCreate((kind ? name : stillName).c_str(), &place, 0, nullptr);
                if (kind == 2) {
                    for (int l = 0; l < 2; ++l) {
                        HModel link = ModelCreate(name.c_str(), &place, 0, nullptr);
                        ModelLink(m, 100, link, 0);
                        HandleClose(link);
                    }
                }
                models.push_back(m);
            }
            TArray<HGrModel> list;
            auto frame = [&] {
                list.ArraySetCount(0);
                ModelAdvanceTime(0.016f);
                for (HModel m : models)
                    ModelUpdate(m, 0.016f, &list, 0);
            };
            for (int warm = 0; warm < 3; ++warm)
                frame();
            const unsigned frames = quick ? 5 : 30;
            const unsigned before = s_allocations;
            const double perFrame = MicrosecondsPer(frames, frame);
            const unsigned allocations = (s_allocations - before) / frames;
            std::printf("%-40s %8u %14.3f %12u\n", kinds[kind], count, perFrame / count, allocations);
            for (HModel m : models)
                HandleClose(m);
        }
    }
    HandleClose(first);
    ModelShutdown();
    (void)GrDeviceFlush(device);
    HandleClose(device);
    HandleClose(archive);
    DeleteFileW(archivePath.c_str());
    return 0;
}
