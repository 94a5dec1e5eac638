// Seeded mutations of the services' own files and records: chunked
// containers, profiles and bit streams. Damaged input gives errors or
// partial results, never a failed check.
#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/testmutate.h"
#include "base/services/bitio.h"
#include "base/services/profile.h"
#include "base/services/recread.h"
#include "base/services/riff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

TestBytes ToBytes (const TArray<uint8_t> & array) {
    return TestBytes(array.Ptr(), array.Ptr() + array.Count());
}

TestBytes MakeRiff (unsigned type, const std::vector<std::pair<uint32_t, std::string>> & chunks) {
    HRiff riff = RiffCreate(type);
    for (const auto & chunk : chunks) {
        TArray<uint8_t> * buffer = RiffLockChunkWrite(riff, chunk.first);
        buffer->ArrayAssign(reinterpret_cast<const uint8_t *>(chunk.second.data()), (unsigned)chunk.second.size());
        RiffUnlockChunkWrite(riff, chunk.first);
    }
    TArray<uint8_t> saved;
    RiffSave(riff, &saved);
    HandleClose(riff);
    return ToBytes(saved);
}

// The word at `at`, or 0 where the damaged bytes end before it.
uint32_t WordAt (const TestBytes & data, size_t at) {
    RecordReader r = { data.data(), data.data() + data.size() };
    uint32_t value = 0;
    if (!r.Skip(at) || !r.U32(&value))
        return 0;
    return value;
}

TEST(ServicesMutation, ChunkedContainers) {
    const std::vector<TestBytes> corpus = {
        MakeRiff(1, { { 1, "first" }, { 2, std::string(300, 'x') }, { 0x41424344, "last" } }),
        MakeRiff(8, { { 7, "a" } }),
        MakeRiff(3, {}),
    };
    TestMutations(20, corpus, TestMutationCount(4000), [] (TestBytes input) {
        (void)RiffGetType((unsigned)input.size(), input.data());
        for (unsigned flags : { 1u, 3u }) {
            HRiff riff = RiffOpen(flags, (unsigned)input.size(), input.data());
            if (!riff)
                continue;
            // The ids of the corpus and those the damaged bytes name.
            const uint32_t ids[] = { 1, 2, 7, 0x41424344, WordAt(input, 5), WordAt(input, 18) };
            for (uint32_t id : ids) {
                unsigned bytes = 0;
                if (RiffLockChunk(riff, id, &bytes))
                    RiffUnlockChunk(riff, id);
            }
            if (flags & 2) {
                TArray<uint8_t> * buffer = RiffLockChunkWrite(riff, ids[4]);
                if (buffer) {
                    buffer->ArrayAdd(1);
                    RiffUnlockChunkWrite(riff, ids[4]);
                }
            }
            TArray<uint8_t> saved;
            RiffSave(riff, &saved);
            HandleClose(riff);
        }
    });
}

// Profiles read from memory through the file procedures.
std::map<std::wstring, TestBytes> s_profileFiles;

bool ReadProfileFile (const wchar_t path[], TArray<uint8_t> * data) {
    const auto found = s_profileFiles.find(path);
    if (found == s_profileFiles.end())
        return false;
    data->ArrayAssign(found->second.data(), (unsigned)found->second.size());
    return true;
}

bool WriteProfileFile (const wchar_t path[], const void * data, unsigned bytes) {
    const uint8_t * p = static_cast<const uint8_t *>(data);
    s_profileFiles[path] = TestBytes(p, p + bytes);
    return true;
}

TEST(ServicesMutation, Profiles) {
    const std::vector<TestBytes> corpus = {
        TestUtf16Bytes(L"\xFEFF[Video]\r\nwidth=800\r\nheight = 600 ; comment\r\nname=\"a, b\",c,,d\r\n[Sound]\r\nvolume=0x10\r\nrate=1.5e3\r\n"),
        TestUtf16Bytes(L"\xFEFFtop=1\r\n[A]\r\nk=\"line\nbreak\"\r\n[B\r\nq"),
        TestBytes{ '[', 'S', ']', '\r', '\n', 'k', '=', 'v', '\r', '\n' },
        TestUtf16Bytes(L"\xFFFE[X]\r\nk=1\r\n"),
    };
    ProfileSetFileProcs(ReadProfileFile, WriteProfileFile);
    TestMutations(21, corpus, TestMutationCount(4000), [] (TestBytes input) {
        s_profileFiles[L"in.ini"] = input;
        HProfile profile = ProfileCreate();
        if (ProfileAddFile(profile, L"in.ini")) {
            HProfSectionEnum sections = ProfileEnumSections(profile);
            unsigned values = 0;
            while (const wchar_t * section = ProfileEnumNextSection(sections)) {
                const std::wstring name = section;
                HProfKeyEnum keys = ProfileEnumKeys(profile, name.c_str());
                while (const wchar_t * key = ProfileEnumNextKey(keys)) {
                    for (unsigned index = 0; index < 3; ++index, ++values) {
                        (void)ProfileGetString(profile, name.c_str(), key, L"", index);
                        (void)ProfileGetInt(profile, name.c_str(), key, 0, index);
                        (void)ProfileGetUnsigned(profile, name.c_str(), key, 0, index);
                        (void)ProfileGetFloat(profile, name.c_str(), key, 0.0f, index);
                    }
                }
                HandleClose(keys);
            }
            HandleClose(sections);
            ProfileSetInt(profile, L"New", L"count", values, 0);
            EXPECT_TRUE(ProfileSave(profile, L"out.ini"));
        }
        HandleClose(profile);
    });
    ProfileSetFileProcs(nullptr, nullptr);
    s_profileFiles.clear();
}

// A record reader that takes its field widths from the stream itself, as
// readers of serialised records do with counts and tags.
TEST(ServicesMutation, BitStreams) {
    std::vector<TestBytes> corpus;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        TArray<uint8_t> bytes;
        BitWriter writer;
        BitWriterInitTarget(&writer, &bytes);
        for (unsigned i = 0; i < 40 * seed; ++i) {
            const unsigned width = (i * 7 + seed) % 33;
            BitWriterWrite(&writer, 6, width);
            BitWriterWrite(&writer, width, width ? (uint32_t)(0x9E3779B9u * i) >> (32 - width) : 0);
        }
        BitWriterFlush(&writer);
        corpus.push_back(ToBytes(bytes));
    }
    TestMutations(22, corpus, TestMutationCount(4000), [] (TestBytes input) {
        BitReader reader;
        ByteReaderInitBuffer(&reader, input.data(), (unsigned)input.size());
        for (unsigned fields = 0; fields < 10000 && !BitReaderIsDone(&reader); ++fields) {
            const unsigned width = BitReaderRead(&reader, 6) % 33;
            (void)BitReaderRead(&reader, width);
            if (reader.error)
                break;
        }
        EXPECT_LE(ByteReaderGetConsumed(&reader), input.size());
    });
}

} // namespace
