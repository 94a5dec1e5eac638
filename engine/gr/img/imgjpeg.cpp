// JPEG files through the platform's GDI+ image encoder, loaded at run time
// and reached through its flat functions. This is the image layer's only
// file that calls the platform.
#include "engine/gr/img/imglocal.h"

#include <objidl.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The GDI+ records the writer passes, as the flat interface lays them out.
struct GdipStartupInput {
    UINT32 version;
    void * debugEventCallback;
    BOOL suppressBackgroundThread;
    BOOL suppressExternalCodecs;
};

struct GdipCodecInfo {
    CLSID clsid;
    GUID formatId;
    const WCHAR * codecName;
    const WCHAR * dllName;
    const WCHAR * formatDescription;
    const WCHAR * filenameExtension;
    const WCHAR * mimeType;
    DWORD flags;
    DWORD version;
    DWORD sigCount;
    DWORD sigSize;
    const BYTE * sigPattern;
    const BYTE * sigMask;
};
static_assert(sizeof(GdipCodecInfo) == 76);

struct GdipEncoderParameter {
    GUID guid;
    ULONG numberOfValues;
    ULONG type;
    void * value;
};

struct GdipEncoderParameters {
    UINT count;
    GdipEncoderParameter parameter[1];
};

constexpr int GDIP_OK = 0;
constexpr int GDIP_PIXEL_FORMAT_32BPP_RGB = 0x22009;
constexpr ULONG GDIP_ENCODER_VALUE_LONG = 4;
constexpr UINT GDIP_MAX_CODEC_BYTES = 8192;
// EncoderQuality.
constexpr GUID GDIP_ENCODER_QUALITY = { 0x1D5BE4B5, 0xFA4A, 0x452D, { 0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB } };

using FGdiplusStartup = int(WINAPI *)(ULONG_PTR * token, const GdipStartupInput * input, void * output);
using FGdiplusShutdown = void(WINAPI *)(ULONG_PTR token);
using FGdipGetImageEncodersSize = int(WINAPI *)(UINT * count, UINT * bytes);
using FGdipGetImageEncoders = int(WINAPI *)(UINT count, UINT bytes, GdipCodecInfo * encoders);
using FGdipCreateBitmapFromScan0 = int(WINAPI *)(INT width, INT height, INT stride, INT format, BYTE * scan0, void ** bitmap);
using FGdipSaveImageToStream = int(WINAPI *)(void * image, IStream * stream, const CLSID * encoder, const GdipEncoderParameters * params);
using FGdipDisposeImage = int(WINAPI *)(void * image);

void * JpegModuleLoad (const char name[]) {
    return (void *)LoadLibraryA(name);
}

void * JpegModuleFind (void * module, const char name[]) {
    return (void *)GetProcAddress((HMODULE)module, name);
}

void JpegModuleRelease (void * module) {
    FreeLibrary((HMODULE)module);
}

// An IStream that appends whatever the encoder writes to the caller's byte
// array; the encoder needs no other method of it.
class ImgJpegStream : public IStream {
public:
    explicit ImgJpegStream(ImgByteArray * out)
        : m_out(out) {}

    // The stream lives on the writer's stack: no interface is handed out
    // (the out pointer is cleared, so a caller that releases it on failure
    // releases nothing) and the reference count is not kept.
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID, void ** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef () override { return 1; }
    ULONG STDMETHODCALLTYPE Release () override { return 1; }

    HRESULT STDMETHODCALLTYPE Write (const void * data, ULONG bytes, ULONG * written) override {
        if (written)
            *written = 0;
        if ((uint64_t)m_out->Count() + bytes > IMG_MAX_BYTES)
            return STG_E_MEDIUMFULL;
        if (bytes)
            m_out->ArrayAppend(static_cast<const uint8_t *>(data), bytes);
        if (written)
            *written = bytes;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Read (void *, ULONG, ULONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek (LARGE_INTEGER, DWORD, ULARGE_INTEGER *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize (ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo (IStream *, ULARGE_INTEGER, ULARGE_INTEGER *, ULARGE_INTEGER *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Commit (DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert () override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion (ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion (ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat (STATSTG *, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone (IStream **) override { return E_NOTIMPL; }

private:
    ImgByteArray * m_out;
};

bool MimeIsJpeg (const WCHAR * mime) {
    if (!mime)
        return false;
    const wchar_t want[] = L"image/jpeg";
    for (unsigned i = 0;; ++i) {
        wchar_t c = mime[i];
        if (c >= L'A' && c <= L'Z')
            c = (wchar_t)(c - L'A' + L'a');
        if (c != want[i])
            return false;
        if (!c)
            return true;
    }
}

} // namespace

struct ImgJpegGdiplus {
    ImgJpegLoader loader;
    std::once_flag once;
    void * module;
    ULONG_PTR token;
    CLSID encoder;
};

ImgJpegGdiplus * ImgJpegGdiplusCreate (const ImgJpegLoader & loader) {
    ImgJpegGdiplus * gdiplus = new ImgJpegGdiplus;
    gdiplus->loader.load = loader.load ? loader.load : JpegModuleLoad;
    gdiplus->loader.find = loader.find ? loader.find : JpegModuleFind;
    gdiplus->loader.release = loader.release ? loader.release : JpegModuleRelease;
    gdiplus->module = nullptr;
    gdiplus->token = 0;
    std::memset(&gdiplus->encoder, 0, sizeof(gdiplus->encoder));
    return gdiplus;
}

namespace {

void Shutdown (ImgJpegGdiplus * gdiplus) {
    if (!gdiplus->module)
        return;
    FGdiplusShutdown shutdown = (FGdiplusShutdown)gdiplus->loader.find(gdiplus->module, "GdiplusShutdown");
    if (shutdown)
        shutdown(gdiplus->token);
    gdiplus->loader.release(gdiplus->module);
    gdiplus->module = nullptr;
    gdiplus->token = 0;
}

// Loads and starts GDI+ and finds its JPEG codec; on any failure the
// set-up stays empty and is not tried again.
void Start (ImgJpegGdiplus * gdiplus) {
    void * module = gdiplus->loader.load("gdiplus.dll");
    if (!module)
        return;
    FGdiplusStartup startup = (FGdiplusStartup)gdiplus->loader.find(module, "GdiplusStartup");
    GdipStartupInput input = { 1, nullptr, FALSE, TRUE };
    ULONG_PTR token = 0;
    if (!startup || startup(&token, &input, nullptr) != GDIP_OK) {
        gdiplus->loader.release(module);
        return;
    }
    gdiplus->module = module;
    gdiplus->token = token;
    if (!ImgJpegFindEncoder(gdiplus))
        Shutdown(gdiplus);
}

ImgJpegGdiplus * s_processGdiplus;

void ShutdownProcessGdiplus () {
    Shutdown(s_processGdiplus);
}

void StartProcessGdiplus (ImgJpegGdiplus * gdiplus) {
    Start(gdiplus);
    if (gdiplus->module)
        std::atexit(ShutdownProcessGdiplus);
}

} // namespace

void ImgJpegGdiplusDestroy (ImgJpegGdiplus * gdiplus) {
    if (!gdiplus)
        return;
    Shutdown(gdiplus);
    delete gdiplus;
}

bool ImgJpegGdiplusReady (ImgJpegGdiplus * gdiplus) {
    std::call_once(gdiplus->once, Start, gdiplus);
    return gdiplus->module != nullptr;
}

bool ImgJpegFindEncoder (ImgJpegGdiplus * gdiplus) {
    if (!gdiplus->module)
        return false;
    FGdipGetImageEncodersSize getSize = (FGdipGetImageEncodersSize)gdiplus->loader.find(gdiplus->module, "GdipGetImageEncodersSize");
    FGdipGetImageEncoders getEncoders = (FGdipGetImageEncoders)gdiplus->loader.find(gdiplus->module, "GdipGetImageEncoders");
    if (!getSize || !getEncoders)
        return false;
    UINT count = 0, bytes = 0;
    if (getSize(&count, &bytes) != GDIP_OK || !bytes || bytes > GDIP_MAX_CODEC_BYTES)
        return false;
    alignas(8) uint8_t buffer[GDIP_MAX_CODEC_BYTES];
    GdipCodecInfo * codecs = (GdipCodecInfo *)buffer;
    if (getEncoders(count, bytes, codecs) != GDIP_OK)
        return false;
    // Never read past the bytes the encoder list was given.
    UINT fits = bytes / (UINT)sizeof(GdipCodecInfo);
    for (UINT i = 0; i < count && i < fits; ++i) {
        if (MimeIsJpeg(codecs[i].mimeType)) {
            gdiplus->encoder = codecs[i].clsid;
            return true;
        }
    }
    return false;
}

bool ImgJpegWriteWith (ImgJpegGdiplus * gdiplus, const void * const bits[], const uint32_t *, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    if (format != GR_FORMAT_XRGB8888 || levels != 1 || !dims.x || !dims.y)
        return false;
    if (dims.x > 0x7FFFFFFF / 4 || dims.y > 0x7FFFFFFF)
        return false;
    if (!ImgJpegGdiplusReady(gdiplus))
        return false;
    FGdipCreateBitmapFromScan0 createBitmap = (FGdipCreateBitmapFromScan0)gdiplus->loader.find(gdiplus->module, "GdipCreateBitmapFromScan0");
    FGdipSaveImageToStream saveImage = (FGdipSaveImageToStream)gdiplus->loader.find(gdiplus->module, "GdipSaveImageToStream");
    FGdipDisposeImage disposeImage = (FGdipDisposeImage)gdiplus->loader.find(gdiplus->module, "GdipDisposeImage");
    ASSERT(createBitmap && saveImage && disposeImage);

    void * bitmap = nullptr;
    if (createBitmap((INT)dims.x, (INT)dims.y, (INT)(dims.x * 4), GDIP_PIXEL_FORMAT_32BPP_RGB, (BYTE *)bits[0], &bitmap) != GDIP_OK || !bitmap)
        return false;
    LONG quality = 95;
    GdipEncoderParameters params = { 1, { { GDIP_ENCODER_QUALITY, 1, GDIP_ENCODER_VALUE_LONG, &quality } } };
    ImgJpegStream stream(out);
    int status = saveImage(bitmap, &stream, &gdiplus->encoder, &params);
    disposeImage(bitmap);
    return status == GDIP_OK;
}

bool ImgJpegWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    static ImgJpegGdiplus * s_gdiplus = [] {
        ImgJpegGdiplus * gdiplus = ImgJpegGdiplusCreate({});
        s_processGdiplus = gdiplus;
        std::call_once(gdiplus->once, StartProcessGdiplus, gdiplus);
        return gdiplus;
    }();
    return ImgJpegWriteWith(s_gdiplus, bits, palette, format, dims, levels, out);
}
