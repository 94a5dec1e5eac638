// Texture views, copy-on-write and the back end's texture questions.
#include "engine/gr/grtex.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/img/img.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/prop.h"

namespace {

uint32_t s_copyCount;

CIGrTextureData * DataFromId (uint32_t textureId) {
    return IGrIdFromIdAs<CIGrTextureData>(DDI_ID_TEXTURE, textureId);
}

// The k-th format (k >= 1) the back end may use in place of format.
uint32_t FallbackFormat (uint32_t format, unsigned k) {
    uint32_t classes = ImgFmtClassify(format);
    if (classes & IMG_FMT_SIGNED)
        return GR_FORMATS;
    uint32_t list[12];
    unsigned count = 0;
    if (classes & IMG_FMT_PACKED_LUMINANCE)
        list[count++] = GR_FORMAT_AL88;
    switch (format) {
        case GR_FORMAT_RGB888:
            list[count++] = GR_FORMAT_ARGB8888;
            break;
        case GR_FORMAT_RGB555:
            list[count++] = GR_FORMAT_ARGB1555;
            break;
        case GR_FORMAT_DXTA:
            list[count++] = GR_FORMAT_DXT5;
            break;
        case GR_FORMAT_DXT1:
            list[count++] = GR_FORMAT_DXT3;
            break;
        default:
            break;
    }
    bool alpha = (classes & IMG_FMT_ALPHA) != 0;
    bool graded = (classes & IMG_FMT_ALPHA_FULL) != 0;
    if (!alpha) {
        if (format != GR_FORMAT_RGB565)
            list[count++] = GR_FORMAT_RGB565;
        if (format != GR_FORMAT_RGB555)
            list[count++] = GR_FORMAT_RGB555;
    }
    if (!graded && format != GR_FORMAT_RGB555 && format != GR_FORMAT_ARGB1555)
        list[count++] = GR_FORMAT_ARGB1555;
    if (format != GR_FORMAT_ARGB4444)
        list[count++] = GR_FORMAT_ARGB4444;
    bool ended = false;
    if (!alpha) {
        if (format == GR_FORMAT_RGB888) {
            ended = true;
        } else {
            list[count++] = GR_FORMAT_RGB888;
            if (format != GR_FORMAT_XRGB8888)
                list[count++] = GR_FORMAT_XRGB8888;
        }
    }
    if (!ended && format != GR_FORMAT_RGB888 && format != GR_FORMAT_ARGB8888)
        list[count++] = GR_FORMAT_ARGB8888;
    return k <= count ? list[k - 1] : GR_FORMATS;
}

} // namespace

CIGrTextureView::~CIGrTextureView() {
    if (m_releaseProc)
        m_releaseProc(this, m_releaseValue);
    CIGrTextureData * data = m_data;
    m_data = nullptr;
    if (data)
        data->Detach(this);
}

CIGrTextureView * IGrTextureViewCreate (CIGrTextureData * data, bool readOnly) {
    ASSERT(data);
    auto * view = new CIGrTextureView;
    view->m_data = data;
    data->Attach(view, readOnly);
    return view;
}

CIGrTextureView * IGrTextureFromHandle (HGrTexture texture) {
    auto * texturePtr = HandleGetAs<CIGrTextureView>(texture, GR_KEY_TEXTURE);
    ASSERT(texturePtr);
    return texturePtr;
}

HGrTexture IGrTextureCreateHandle (CIGrTextureView * view) {
    ASSERT(PropIsInteractive());
    return HandleCreateAs<HGrTexture>(view, "HGrTexture", GR_KEY_TEXTURE);
}

HGrTexture GrTextureDuplicate (HGrTexture texture) {
    auto * texturePtr = HandleGetAs<CIGrTextureView>(texture, GR_KEY_TEXTURE);
    ASSERT(texturePtr);
    ASSERT(PropIsInteractive());
    CIGrTextureView * view = texturePtr;
    if (texturePtr->m_data->GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION)
        view = IGrTextureViewCreate(texturePtr->m_data, false);
    return IGrTextureCreateHandle(view);
}

uint32_t IGrTextureGetId (const CIGrTextureView * view) {
    return view->m_data->GetId();
}

uint32_t IGrTextureGetType (const CIGrTextureView * view) {
    return view->m_data->GetTextureType();
}

void IGrTextureMakeReady (CIGrTextureView * view) {
    IGrNoteChange();
    view->m_data->MakeReady(view);
}

bool IGrTextureIsLoaded (const CIGrTextureView * view) {
    return view->m_data->IsLoaded();
}

uint32_t IGrTextureGetCopyCount () {
    return s_copyCount;
}

void IGrTextureSetReleaseCallback (CIGrTextureView * view, FGrTextureRelease proc, uintptr_t value) {
    view->m_releaseProc = proc;
    view->m_releaseValue = value;
}

void IGrTextureMakeUnique (CIGrTextureView * view) {
    IGrNoteChange();
    CIGrTextureData * data = view->m_data;
    if (data->IsSoleView(view))
        return;
    // The clone comes first: detaching may drop the old data's last
    // reference.
    CIGrTextureData * clone = data->Clone(data->GetFlags());
    view->m_data = nullptr;
    data->Detach(view);
    view->m_data = clone;
    clone->Attach(view, false);
    ++s_copyCount;
}

void IGrTextureAddRef (CIGrTextureView * view) {
    view->HandleObjectAddRef();
}

void IGrTextureRelease (CIGrTextureView * view) {
    view->HandleObjectRelease();
}

void DdiTextureReleaseBits (uint32_t textureId) {
    DataFromId(textureId)->ReleaseBits();
}

int DdiTextureGetInfo (uint32_t textureId, GrDims * dims, unsigned * levels, uint32_t * flags) {
    return DataFromId(textureId)->GetInfo(dims, levels, flags);
}

bool DdiTextureGetFormat (uint32_t textureId, unsigned fallback, uint32_t * format, unsigned * bitsPerPixel) {
    uint32_t stored = DataFromId(textureId)->GetFormat();
    uint32_t answer = GR_FORMATS;
    if (stored < GR_FORMATS)
        answer = fallback ? FallbackFormat(stored, fallback) : stored;
    *format = answer;
    *bitsPerPixel = answer < GR_FORMATS ? ImgFmtGetBitCount(answer) : 0;
    return answer < GR_FORMATS;
}

uint32_t DdiTextureGetType (uint32_t textureId) {
    return DataFromId(textureId)->GetTextureType();
}

bool DdiTextureExists (uint32_t textureId) {
    return IGrIdIsValid(DDI_ID_TEXTURE, textureId);
}

bool IGrTextureNameEqual (const wchar_t a[], const wchar_t b[]) {
    for (;; ++a, ++b) {
        wchar_t x = *a, y = *b;
        if (x >= L'A' && x <= L'Z')
            x = (wchar_t)(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = (wchar_t)(y - L'A' + L'a');
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

namespace {

// Why a decoded texture file cannot be used, or null when it can.
const char * FileProblem (const void * bits, const GrDims & dims) {
    if (!bits)
        return "format unrecognized";
    if (dims.x < 4 || dims.y < 4)
        return "dimensions too small";
    if (!MathIsPow2(dims.x) || !MathIsPow2(dims.y))
        return "dimensions not a power of two";
    return nullptr;
}

void LogFileProblem (const char kind[], const wchar_t name[], const char problem[]) {
    unsigned stream = 0;
    FileId id = ExtractArchiveFileId(name, &stream);
    if (id)
        LogMsg(2, "%s '%#08x' %s", kind, id, problem);
    else
        LogMsg(2, L"%hs '%s' %hs", kind, name, problem);
}

} // namespace

EGrTextureFileRead IGrTextureFileOpen (HFile * file, const wchar_t name[], const char kind[]) {
    if (*file)
        return GR_TEXTURE_FILE_OPENED;
    *file = FileOpen(name, FILE_OPEN_READ, nullptr);
    if (*file)
        return GR_TEXTURE_FILE_OPENED;
    unsigned stream = 0;
    if (ExtractArchiveFileId(name, &stream))
        return GR_TEXTURE_FILE_WAIT;
    LogMsg(2, L"%hs '%s' file not found", kind, name);
    return GR_TEXTURE_FILE_FAILED;
}

EGrTextureFileRead IGrTextureFileDecode (HFile * file, const wchar_t name[], const char kind[], bool blocking, unsigned * byteCounter, FGrTextureDecode decode, GrTextureFileImage * out) {
    if (!blocking && !FileIsLoaded(*file))
        return GR_TEXTURE_FILE_WAIT;
    unsigned bytes = 0;
    const void * data = FileLock(*file, &bytes);
    if (byteCounter)
        *byteCounter += bytes;
    *out = {};
    bool result = decode(bytes, data, &out->bits, &out->format, &out->dims, &out->levels);
    ASSERT(result == (out->bits != nullptr));
    FileUnlock(*file, data);
    HandleClose(*file);
    *file = nullptr;
    if (const char * problem = FileProblem(out->bits, out->dims)) {
        LogFileProblem(kind, name, problem);
        if (out->bits)
            MemFree(out->bits);
        out->bits = nullptr;
        // A texture file of the archive that cannot be used leaves it.
        unsigned stream = 0;
        if (const FileId id = ExtractArchiveFileId(name, &stream))
            (void)FileRefuse(id, "not a texture file");
        return GR_TEXTURE_FILE_FAILED;
    }
    return GR_TEXTURE_FILE_DECODED;
}
