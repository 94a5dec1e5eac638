// The JPEG writer against the platform's own encoder, watched through a
// loader that counts the library's calls and records what the encoder
// writes into the stream.
#include "engine/gr/grimage.h"
#include "engine/gr/img/imglocal.h"

#include <gtest/gtest.h>

#include <objidl.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Calls {
    unsigned loads = 0;
    unsigned releases = 0;
    unsigned startups = 0;
    unsigned shutdowns = 0;
    unsigned saves = 0;
    bool failLoad = false;
    bool failStartup = false;
    bool hideJpeg = false;
    // Every Write in order, at the stream position it was made at.
    std::vector<uint8_t> written;
    bool writesInOrder = true;
    std::vector<std::string> otherMethods;
    // The encoder parameters of the last save: count, value type, count of
    // values and the first value, and whether the GUID is EncoderQuality.
    uint32_t paramCount = 0, paramType = 0, paramValues = 0;
    int32_t quality = 0;
    bool qualityGuid = false;
    HRESULT queryResult = S_OK;
    void * queryObject = (void *)1;
};
Calls s_calls;

void * s_startup;
void * s_shutdown;
void * s_getEncoders;
void * s_save;

int WINAPI CountStartup (ULONG_PTR * token, const void * input, void * output) {
    ++s_calls.startups;
    if (s_calls.failStartup)
        return 1;
    return ((int(WINAPI *)(ULONG_PTR *, const void *, void *))s_startup)(token, input, output);
}

void WINAPI CountShutdown (ULONG_PTR token) {
    ++s_calls.shutdowns;
    ((void(WINAPI *)(ULONG_PTR))s_shutdown)(token);
}

// The codec descriptions start with two GUIDs and five text pointers; the
// MIME type is the fifth.
int WINAPI GetEncodersHidingJpeg (UINT count, UINT bytes, uint8_t * encoders) {
    int status = ((int(WINAPI *)(UINT, UINT, uint8_t *))s_getEncoders)(count, bytes, encoders);
    if (s_calls.hideJpeg) {
        for (UINT i = 0; i < count; ++i) {
            const WCHAR ** mime = (const WCHAR **)(encoders + 76 * i + 32 + 4 * 4);
            if (*mime && !lstrcmpiW(*mime, L"image/jpeg"))
                *mime = L"image/x-none";
        }
    }
    return status;
}

// Passes every call to the writer's stream and notes what it sees.
class RecordingStream : public IStream {
public:
    explicit RecordingStream(IStream * inner)
        : m_inner(inner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void ** object) override {
        Note("QueryInterface");
        return m_inner->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef () override { return m_inner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release () override { return m_inner->Release(); }
    HRESULT STDMETHODCALLTYPE Read (void * data, ULONG bytes, ULONG * read) override {
        Note("Read");
        return m_inner->Read(data, bytes, read);
    }
    HRESULT STDMETHODCALLTYPE Write (const void * data, ULONG bytes, ULONG * written) override {
        if (m_pos != s_calls.written.size())
            s_calls.writesInOrder = false;
        const uint8_t * p = (const uint8_t *)data;
        if (m_pos + bytes > s_calls.written.size())
            s_calls.written.resize(m_pos + bytes);
        std::memcpy(s_calls.written.data() + m_pos, p, bytes);
        ULONG done = 0;
        HRESULT hr = m_inner->Write(data, bytes, &done);
        EXPECT_EQ(done, bytes);
        m_pos += done;
        if (written)
            *written = done;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Seek (LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER * position) override {
        Note("Seek");
        ULARGE_INTEGER at;
        HRESULT hr = m_inner->Seek(move, origin, &at);
        if (SUCCEEDED(hr))
            m_pos = (size_t)at.QuadPart;
        if (position)
            *position = at;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetSize (ULARGE_INTEGER size) override {
        Note("SetSize");
        return m_inner->SetSize(size);
    }
    HRESULT STDMETHODCALLTYPE CopyTo (IStream * to, ULARGE_INTEGER n, ULARGE_INTEGER * read, ULARGE_INTEGER * written) override {
        Note("CopyTo");
        return m_inner->CopyTo(to, n, read, written);
    }
    HRESULT STDMETHODCALLTYPE Commit (DWORD flags) override {
        Note("Commit");
        return m_inner->Commit(flags);
    }
    HRESULT STDMETHODCALLTYPE Revert () override {
        Note("Revert");
        return m_inner->Revert();
    }
    HRESULT STDMETHODCALLTYPE LockRegion (ULARGE_INTEGER a, ULARGE_INTEGER b, DWORD c) override {
        Note("LockRegion");
        return m_inner->LockRegion(a, b, c);
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion (ULARGE_INTEGER a, ULARGE_INTEGER b, DWORD c) override {
        Note("UnlockRegion");
        return m_inner->UnlockRegion(a, b, c);
    }
    HRESULT STDMETHODCALLTYPE Stat (STATSTG * stat, DWORD flags) override {
        Note("Stat");
        return m_inner->Stat(stat, flags);
    }
    HRESULT STDMETHODCALLTYPE Clone (IStream ** stream) override {
        Note("Clone");
        return m_inner->Clone(stream);
    }

private:
    void Note (const char * name) {
        for (const std::string & s : s_calls.otherMethods) {
            if (s == name)
                return;
        }
        s_calls.otherMethods.push_back(name);
    }

    IStream * m_inner;
    size_t m_pos = 0;
};

// IStream's interface id.
const IID s_iidStream = { 0x0000000C, 0, 0, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };

int WINAPI RecordSave (void * image, IStream * stream, const CLSID * encoder, const void * params) {
    ++s_calls.saves;
    // The writer's stream hands out no interface and leaves nothing to
    // release.
    void * object = (void *)1;
    s_calls.queryResult = stream->QueryInterface(s_iidStream, &object);
    s_calls.queryObject = object;
    struct Params {
        UINT count;
        GUID guid;
        ULONG values;
        ULONG type;
        const LONG * value;
    };
    const Params * p = (const Params *)params;
    const GUID quality = { 0x1D5BE4B5, 0xFA4A, 0x452D, { 0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB } };
    s_calls.paramCount = p->count;
    s_calls.qualityGuid = !memcmp(&p->guid, &quality, sizeof(quality));
    s_calls.paramValues = p->values;
    s_calls.paramType = p->type;
    s_calls.quality = *p->value;
    RecordingStream recording(stream);
    return ((int(WINAPI *)(void *, IStream *, const CLSID *, const void *))s_save)(image, &recording, encoder, params);
}

void * Load (const char name[]) {
    ++s_calls.loads;
    return s_calls.failLoad ? nullptr : (void *)LoadLibraryA(name);
}

void * Find (void * module, const char name[]) {
    void * proc = (void *)GetProcAddress((HMODULE)module, name);
    if (!strcmp(name, "GdiplusStartup"))
        return s_startup = proc, (void *)CountStartup;
    if (!strcmp(name, "GdiplusShutdown"))
        return s_shutdown = proc, (void *)CountShutdown;
    if (!strcmp(name, "GdipGetImageEncoders"))
        return s_getEncoders = proc, (void *)GetEncodersHidingJpeg;
    if (!strcmp(name, "GdipSaveImageToStream"))
        return s_save = proc, (void *)RecordSave;
    return proc;
}

void Release (void * module) {
    ++s_calls.releases;
    FreeLibrary((HMODULE)module);
}

const ImgJpegLoader s_loader = { Load, Find, Release };

// The same without the recording of saves, for writers on several threads:
// only the set-up, which runs once, is counted.
void * FindUnrecorded (void * module, const char name[]) {
    if (!strcmp(name, "GdipSaveImageToStream"))
        return (void *)GetProcAddress((HMODULE)module, name);
    return Find(module, name);
}
const ImgJpegLoader s_unrecordedLoader = { Load, FindUnrecorded, Release };

// A smooth picture with a few soft shapes, as a screen shot might hold.
std::vector<uint32_t> Picture (Coord2u dims) {
    std::vector<uint32_t> pixels(dims.x * dims.y);
    for (uint32_t y = 0; y < dims.y; ++y) {
        for (uint32_t x = 0; x < dims.x; ++x) {
            double fx = (double)x / dims.x, fy = (double)y / dims.y;
            double r = 40 + 180 * fx;
            double g = 60 + 150 * fy;
            double b = 128 + 100 * std::sin(6.28 * (fx + fy));
            double d = std::hypot(fx - 0.6, fy - 0.4);
            if (d < 0.2) {
                double w = (0.2 - d) / 0.2;
                r = r * (1 - w) + 250 * w;
                g = g * (1 - w) + 220 * w;
                b = b * (1 - w) + 40 * w;
            }
            pixels[y * dims.x + x] = 0xFF000000 | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
        }
    }
    return pixels;
}

bool Write (ImgJpegGdiplus * gdiplus, const std::vector<uint32_t> & pixels, Coord2u dims, ImgByteArray * out, uint32_t format = GR_FORMAT_XRGB8888, uint32_t levels = 1) {
    const void * bits[1] = { pixels.data() };
    return ImgJpegWriteWith(gdiplus, bits, nullptr, format, dims, levels, out);
}

std::string TestDir () {
    const char * dir = std::getenv("ZQ_TEST_DIR");
    return dir ? dir : ".";
}

bool IsJpeg (const ImgByteArray & a) {
    return a.Count() > 4 && a[0] == 0xFF && a[1] == 0xD8 && a[a.Count() - 2] == 0xFF && a[a.Count() - 1] == 0xD9;
}

} // namespace

TEST(ImgJpeg, StartsTheEncoderOnceForTwoWrites) {
    s_calls = Calls();
    ImgJpegGdiplus * gdiplus = ImgJpegGdiplusCreate(s_loader);
    const Coord2u dims = { 64, 48 };
    std::vector<uint32_t> pixels = Picture(dims);
    ImgByteArray first, second;
    ASSERT_TRUE(Write(gdiplus, pixels, dims, &first));
    ASSERT_TRUE(Write(gdiplus, pixels, dims, &second));
    EXPECT_EQ(s_calls.loads, 1u);
    EXPECT_EQ(s_calls.startups, 1u);
    EXPECT_EQ(s_calls.saves, 2u);
    EXPECT_TRUE(IsJpeg(first));
    EXPECT_TRUE(first.Count() == second.Count() && !memcmp(first.Ptr(), second.Ptr(), first.Count()));
    ImgJpegGdiplusDestroy(gdiplus);
    EXPECT_EQ(s_calls.shutdowns, 1u);
    EXPECT_EQ(s_calls.releases, 1u);
}

TEST(ImgJpeg, WritersOnTwoThreadsShareOneStartUp) {
    s_calls = Calls();
    ImgJpegGdiplus * gdiplus = ImgJpegGdiplusCreate(s_unrecordedLoader);
    const Coord2u dims = { 32, 32 };
    std::vector<uint32_t> pixels = Picture(dims);
    ImgByteArray outs[2];
    bool ok[2] = {};
    std::thread threads[2];
    for (unsigned i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] { ok[i] = Write(gdiplus, pixels, dims, &outs[i]); });
    for (std::thread & t : threads)
        t.join();
    EXPECT_TRUE(ok[0] && ok[1]);
    EXPECT_EQ(s_calls.loads, 1u);
    EXPECT_EQ(s_calls.startups, 1u);
    EXPECT_TRUE(IsJpeg(outs[0]) && IsJpeg(outs[1]));
    ImgJpegGdiplusDestroy(gdiplus);
    EXPECT_EQ(s_calls.shutdowns, 1u);
}

TEST(ImgJpeg, OnlyOneXrgbLevelIsWritten) {
    s_calls = Calls();
    ImgJpegGdiplus * gdiplus = ImgJpegGdiplusCreate(s_loader);
    std::vector<uint32_t> pixels(16 * 16, 0xFF808080);
    ImgByteArray out;
    EXPECT_FALSE(Write(gdiplus, pixels, { 16, 16 }, &out, GR_FORMAT_ARGB8888));
    EXPECT_FALSE(Write(gdiplus, pixels, { 16, 16 }, &out, GR_FORMAT_RGB888));
    EXPECT_FALSE(Write(gdiplus, pixels, { 16, 16 }, &out, GR_FORMAT_XRGB8888, 2));
    EXPECT_FALSE(Write(gdiplus, pixels, { 0, 16 }, &out));
    EXPECT_FALSE(Write(gdiplus, pixels, { 16, 0 }, &out));
    EXPECT_EQ(out.Count(), 0u);
    EXPECT_EQ(s_calls.loads, 0u) << "refused before the encoder is needed";
    EXPECT_TRUE(Write(gdiplus, pixels, { 16, 16 }, &out));
    ImgJpegGdiplusDestroy(gdiplus);
}

TEST(ImgJpeg, TheArrayHoldsExactlyWhatTheEncoderWrote) {
    s_calls = Calls();
    ImgJpegGdiplus * gdiplus = ImgJpegGdiplusCreate(s_loader);
    const Coord2u dims = { 200, 120 };
    std::vector<uint32_t> pixels = Picture(dims);
    ImgByteArray out;
    // Bytes already in the array stay in front of the file.
    out.ArrayAdd(0x5A);
    ASSERT_TRUE(Write(gdiplus, pixels, dims, &out));
    ASSERT_EQ(out.Count(), 1 + s_calls.written.size());
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(0, memcmp(out.Ptr() + 1, s_calls.written.data(), s_calls.written.size()));
    EXPECT_TRUE(s_calls.writesInOrder);
    std::string methods;
    for (const std::string & m : s_calls.otherMethods)
        methods += m + " ";
    RecordProperty("other_stream_methods", methods);
    std::printf("stream methods besides Write: %s\n", methods.c_str());
    EXPECT_EQ(s_calls.paramCount, 1u);
    EXPECT_TRUE(s_calls.qualityGuid);
    EXPECT_EQ(s_calls.paramValues, 1u);
    EXPECT_EQ(s_calls.paramType, 4u);
    EXPECT_EQ(s_calls.quality, 95);
    EXPECT_EQ(s_calls.queryResult, E_NOINTERFACE);
    EXPECT_EQ(s_calls.queryObject, nullptr);
    ImgJpegGdiplusDestroy(gdiplus);
}

TEST(ImgJpeg, FailsQuietlyWithoutAnEncoder) {
    struct Case {
        const char * name;
        bool failLoad, failStartup, hideJpeg;
        unsigned startups, shutdowns, releases;
    };
    const Case cases[] = {
        { "no library", true, false, false, 0, 0, 0 },
        { "start-up fails", false, true, false, 1, 0, 1 },
        { "no JPEG codec", false, false, true, 1, 1, 1 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        s_calls = Calls();
        s_calls.failLoad = c.failLoad;
        s_calls.failStartup = c.failStartup;
        s_calls.hideJpeg = c.hideJpeg;
        ImgJpegGdiplus * gdiplus = ImgJpegGdiplusCreate(s_loader);
        std::vector<uint32_t> pixels(16 * 16, 0xFF808080);
        ImgByteArray out;
        EXPECT_FALSE(Write(gdiplus, pixels, { 16, 16 }, &out));
        EXPECT_FALSE(Write(gdiplus, pixels, { 16, 16 }, &out));
        EXPECT_EQ(out.Count(), 0u);
        EXPECT_EQ(s_calls.loads, 1u) << "a failed set-up is not tried again";
        EXPECT_EQ(s_calls.startups, c.startups);
        EXPECT_EQ(s_calls.shutdowns, c.shutdowns);
        EXPECT_EQ(s_calls.releases, c.releases);
        ImgJpegGdiplusDestroy(gdiplus);
        EXPECT_EQ(s_calls.releases, c.releases) << "nothing left to release";
    }
}

// The process-wide writer; the file and its source go to the test folder,
// where a native decoder compares them after the test program has run.
TEST(ImgJpeg, WritesAFileForTheNativeDecoder) {
    const Coord2u dims = { 320, 240 };
    std::vector<uint32_t> pixels = Picture(dims);
    const void * bits[1] = { pixels.data() };
    ImgByteArray out;
    ASSERT_TRUE(ImgJpegWrite(bits, nullptr, GR_FORMAT_XRGB8888, dims, 1, &out));
    ASSERT_TRUE(IsJpeg(out));
    ImgByteArray again;
    ASSERT_TRUE(ImgJpegWrite(bits, nullptr, GR_FORMAT_XRGB8888, dims, 1, &again));
    EXPECT_EQ(again.Count(), out.Count());
    // The graphics core's writer table hands ".jpg" to this writer.
    ImgByteArray encoded;
    ASSERT_TRUE(GrImageEncode(&encoded, L"shot.jpg", bits, nullptr, GR_FORMAT_XRGB8888, dims, 1));
    EXPECT_EQ(encoded.Count(), out.Count());
    EXPECT_FALSE(ImgJpegWrite(bits, nullptr, GR_FORMAT_ARGB8888, dims, 1, &again));

    std::string dir = TestDir();
    CreateDirectoryA(dir.c_str(), nullptr);
    FILE * f = std::fopen((dir + "/jpeg_q95.jpg").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(out.Ptr(), 1, out.Count(), f);
    std::fclose(f);
    // The source as rows of red, green, blue bytes.
    std::vector<uint8_t> rgb;
    for (uint32_t p : pixels) {
        rgb.push_back((uint8_t)(p >> 16));
        rgb.push_back((uint8_t)(p >> 8));
        rgb.push_back((uint8_t)p);
    }
    f = std::fopen((dir + "/jpeg_q95_320x240.rgb").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
}
