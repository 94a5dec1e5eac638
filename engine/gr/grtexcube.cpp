// Cube texture data: bits of six faces, the cube file name cache and its
// per-frame loader, and the back end's face reads.
#include "engine/gr/grtexcube.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtex.h"
#include "engine/gr/img/img.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

constexpr unsigned LOADER_RETRY_FRAMES = 10;
constexpr unsigned LOADER_FRAME_BYTES = 65536;
constexpr unsigned FACES = 6;

class CIGrTextureCubeData;

struct CIGrTextureCubeFile {
    std::wstring name;
    bool wantsMips = true;
    uint32_t key = 0;
    unsigned lastTry = 0;
    CIGrTextureCubeData * data = nullptr;
    HFile file = nullptr;
    bool pending = false;
    std::list<CIGrTextureCubeFile *>::iterator pendingAt;
};

unsigned s_textureCubeCount;
unsigned s_frame;
std::vector<CIGrTextureCubeFile *> s_files;
std::list<CIGrTextureCubeFile *> s_pending;

Coord2u C2 (const GrDims & dims) {
    return { dims.x, dims.y };
}

bool SameName (const std::wstring & a, const wchar_t b[]) {
    return IGrTextureNameEqual(a.c_str(), b);
}

void PendingAdd (CIGrTextureCubeFile * file) {
    if (file->pending)
        s_pending.erase(file->pendingAt);
    file->pendingAt = s_pending.insert(s_pending.end(), file);
    file->pending = true;
}

void PendingRemove (CIGrTextureCubeFile * file) {
    if (!file->pending)
        return;
    s_pending.erase(file->pendingAt);
    file->pending = false;
}

void DestroyFile (CIGrTextureCubeFile * file) {
    auto at = std::find(s_files.begin(), s_files.end(), file);
    if (at != s_files.end())
        s_files.erase(at);
    PendingRemove(file);
    if (file->file)
        HandleClose(file->file);
    delete file;
}

// The level pointers of a face of a cube block.
void ** Face (void ** block, unsigned face) {
    return static_cast<void **>(block[face]);
}

class CIGrTextureCubeData : public CIGrTextureData {
public:
    void ** m_bits = nullptr;
    GrDims m_dims{ 0, 0 };
    CIGrTextureCubeFile * m_file = nullptr;
    uint32_t m_flags;
    uint32_t m_format = GR_FORMATS;
    uint32_t m_levels = 0;
    unsigned m_ownerCount = 0;
    CIGrTextureView * m_readOnlyTexture = nullptr;
    bool m_ready = false;
    bool m_stale = false;
    bool m_valid = true;

    explicit CIGrTextureCubeData(uint32_t flags) {
        m_flags = flags & ~GR_TEXTURE_TRANSFER_OWNERSHIP;
        if (m_flags & (DDI_TEXTURE_RENDER_TARGET | GR_TEXTURE_CURSOR))
            m_flags |= GR_TEXTURE_SINGLE_LEVEL;
        if (m_flags & GR_TEXTURE_SINGLE_LEVEL)
            m_flags |= GR_TEXTURE_SINGLE_LEVEL_DEVICE;
        ++s_textureCubeCount;
    }

    ~CIGrTextureCubeData() override {
        ASSERT(s_textureCubeCount);
        if (m_bits)
            MemFree(m_bits);
        if (m_file)
            DestroyFile(m_file);
        --s_textureCubeCount;
    }

    void MarkStale () {
        if (m_stale)
            return;
        m_stale = true;
        IGrIdRelease(DDI_ID_TEXTURE, m_id);
    }

    void StoreBits (void ** bits, uint32_t format, const GrDims & dims, unsigned given, bool transfer) {
        ASSERT(!m_bits);
        m_format = format;
        m_dims = dims;
        unsigned chain = ImgCalcLevelCount(C2(dims));
        if ((m_flags & GR_TEXTURE_FORCE_MIP_LEVELS) && given)
            m_levels = std::min(given, chain);
        else if (m_flags & GR_TEXTURE_SINGLE_LEVEL)
            m_levels = 1;
        else
            m_levels = chain;
        unsigned copied = std::min(given, m_levels);
        if (transfer && bits && ImgMemIsCubeBlock(bits, format, C2(dims), m_levels)) {
            m_bits = bits;
        } else if (bits && !(m_flags & DDI_TEXTURE_RENDER_TARGET)) {
            m_bits = ImgMemAllocCube(format, C2(dims), m_levels);
            for (unsigned f = 0; f < FACES; ++f)
                ImgBlt(Face(m_bits, f), nullptr, format, nullptr, Face(bits, f), nullptr, format, nullptr, C2(dims), copied, 0, nullptr);
            if (transfer)
                MemFree(bits);
        }
        if (m_bits && copied < m_levels) {
            Coord2u c = C2(m_dims);
            for (unsigned f = 0; f < FACES; ++f)
                ImgMipGenerate(Face(m_bits, f), format, &c, nullptr, copied, m_levels);
        }
        m_ready = true;
        MarkStale();
    }

    void InstallPlaceholder () {
        m_valid = false;
        if (m_flags & DDI_TEXTURE_RENDER_TARGET)
            return;
        uint8_t block[8];
        std::memset(block, 0xff, sizeof(block));
        void * level0 = block;
        void * faces[FACES];
        for (void *& f : faces)
            f = &level0;
        StoreBits(faces, GR_FORMAT_DXT1, { 4, 4 }, 1, false);
    }

    bool LoadFile (bool blocking, unsigned * byteCounter) {
        CIGrTextureCubeFile * file = m_file;
        if (!file || !file->pending)
            return true;
        GrTextureFileImage image;
        bool wasOpen = file->file != nullptr;
        EGrTextureFileRead read = IGrTextureFileOpen(&file->file, file->name.c_str(), "Cube texture");
        if (read == GR_TEXTURE_FILE_OPENED) {
            if (!wasOpen)
                PendingAdd(file);
            read = IGrTextureFileDecode(&file->file, file->name.c_str(), "Cube texture", blocking, byteCounter, GrImageLoadCube, &image);
        }
        if (read == GR_TEXTURE_FILE_WAIT)
            return true;
        PendingRemove(file);
        if (read == GR_TEXTURE_FILE_FAILED) {
            InstallPlaceholder();
            return false;
        }
        StoreBits(image.bits, image.format, image.dims, image.levels, true);
        return true;
    }

    void Attach (CIGrTextureView * view, bool readOnly) override {
        ASSERT(!m_ownerCount);
        if (readOnly) {
            ASSERT(!m_readOnlyTexture);
            m_readOnlyTexture = view;
        }
        ++m_ownerCount;
        HandleObjectAddRef();
    }
    void Detach (CIGrTextureView * view) override {
        if (m_readOnlyTexture == view)
            m_readOnlyTexture = nullptr;
        --m_ownerCount;
        HandleObjectRelease();
    }
    void ReleaseBits () override {}
    CIGrTextureData * Clone (uint32_t) override {
        FATAL("0");
    }
    void MakeReady (CIGrTextureView *) override {}
    int GetInfo (GrDims * dims, unsigned * levels, uint32_t * flags) override {
        if (m_file && m_file->pending)
            LoadFile(true, nullptr);
        m_stale = false;
        if (!m_bits && !(m_flags & DDI_TEXTURE_RENDER_TARGET)) {
            *dims = { 4, 4 };
            *levels = 1;
        } else {
            *dims = m_dims;
            *levels = m_levels;
        }
        *flags = m_flags;
        return 1;
    }
    uint32_t GetFlags () const override { return m_flags; }
    uint32_t GetFormat () override { return !m_bits && !(m_flags & DDI_TEXTURE_RENDER_TARGET) ? GR_FORMAT_DXT1 : m_format; }
    uint32_t GetTextureType () const override { return DDI_TEXTURE_CUBE; }
    bool IsLoaded () override { return m_ready; }
    bool IsSoleView (CIGrTextureView *) override { return false; }
    // Cube data is never written back to a file.
    bool Save (const wchar_t[]) override { return false; }
};

void CheckDimsError (const GrDims & dims) {
    ASSERT(dims.x >= 4 && dims.y >= 4);
    ASSERT(MathIsPow2(dims.x) && MathIsPow2(dims.y));
}

HGrTextureCube CreateHandle (CIGrTextureView * view) {
    return HandleCreateAs<HGrTextureCube>(view, "HGrTextureCube", GR_KEY_TEXTURE);
}

} // namespace

HGrTextureCube GrTextureCubeCreate (const GrTextureCreateInfo & info) {
    ASSERT(PropIsInteractive());
    ASSERT(info.bits);
    ASSERT(info.format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(info.format) & IMG_FMT_PALETTED));
    CheckDimsError(info.dims);
    ASSERT(info.levels >= 1);
    ASSERT(!(info.flags & GR_TEXTURE_ENABLE_MODIFICATION));
    auto * data = new CIGrTextureCubeData(info.flags);
    CIGrTextureView * view = IGrTextureViewCreate(data, true);
    data->StoreBits(static_cast<void **>(const_cast<void *>(info.bits)), info.format, info.dims, info.levels, (info.flags & GR_TEXTURE_TRANSFER_OWNERSHIP) != 0);
    return CreateHandle(view);
}

HGrTextureCube GrTextureCubeCreateFromFile (const wchar_t filename[], uint32_t flags) {
    ASSERT(PropIsInteractive());
    ASSERT(filename);
    ASSERT(!(flags & (GR_TEXTURE_CURSOR | GR_TEXTURE_TRANSFER_OWNERSHIP | GR_TEXTURE_ENABLE_MODIFICATION)));
    bool wantsMips = !(flags & GR_TEXTURE_SINGLE_LEVEL);
    uint32_t key = StrHash(filename) ^ (wantsMips ? 1u : 0u);
    CIGrTextureCubeFile * record = nullptr;
    for (CIGrTextureCubeFile * f : s_files) {
        if (f->key == key && f->wantsMips == wantsMips && SameName(f->name, filename)) {
            record = f;
            break;
        }
    }
    bool fresh = !record;
    CIGrTextureCubeData * data;
    if (record) {
        data = record->data;
        data->m_flags |= flags;
    } else {
        data = new CIGrTextureCubeData(flags);
        record = new CIGrTextureCubeFile;
        record->name = filename;
        record->wantsMips = wantsMips;
        record->key = key;
        record->data = data;
        s_files.push_back(record);
        PendingAdd(record);
    }
    CIGrTextureView * view = data->m_readOnlyTexture ? data->m_readOnlyTexture : IGrTextureViewCreate(data, true);
    HGrTextureCube handle = CreateHandle(view);
    if (fresh) {
        ASSERT(!data->m_file);
        data->m_file = record;
        if (!data->LoadFile(false, nullptr)) {
            data->m_file = nullptr;
            DestroyFile(record);
        }
    }
    return handle;
}

void IGrTextureCubeProcessFiles () {
    const size_t pendingBefore = s_pending.size();
    ++s_frame;
    unsigned bytes = 0;
    while (!s_pending.empty()) {
        CIGrTextureCubeFile * file = s_pending.front();
        if (file->lastTry && s_frame - file->lastTry < LOADER_RETRY_FRAMES)
            break;
        file->lastTry = s_frame;
        PendingAdd(file);
        // A failed file ends in the placeholder with its log line.
        file->data->LoadFile(false, &bytes);
        if (bytes >= LOADER_FRAME_BYTES)
            break;
    }
    if (s_pending.size() != pendingBefore)
        IGrNoteChange();
}

unsigned IGrTextureCubeGetCount () {
    return s_textureCubeCount;
}

void DdiTextureCubeBlt (uint32_t textureId, unsigned face, void * destBits, uint32_t destFormat, unsigned destPitch, unsigned level) {
    auto * base = IGrIdFromIdAs<CIGrTextureData>(DDI_ID_TEXTURE, textureId);
    ASSERT(base->GetTextureType() == DDI_TEXTURE_CUBE);
    auto * data = static_cast<CIGrTextureCubeData *>(base);
    ASSERT(!(data->m_flags & DDI_TEXTURE_RENDER_TARGET));
    ASSERT(face < FACES);
    uint8_t placeholder[8];
    const void * bits;
    uint32_t format;
    GrDims dims;
    if (data->m_bits) {
        ASSERT(level < data->m_levels);
        bits = Face(data->m_bits, face)[level];
        format = data->m_format;
        dims = { std::max(data->m_dims.x >> level, 1u), std::max(data->m_dims.y >> level, 1u) };
    } else {
        std::memset(placeholder, 0xff, sizeof(placeholder));
        bits = placeholder;
        format = GR_FORMAT_DXT1;
        uint32_t side = std::min(std::max(4u >> level, 1u), 4u);
        dims = { side, side };
    }
    void * dest[1] = { destBits };
    const void * source[1] = { bits };
    uint32_t pitch[1] = { destPitch };
    uint32_t passes = 0;
    ImgBlt(dest, nullptr, destFormat, pitch, source, nullptr, format, nullptr, C2(dims), 1, 0, &passes);
    if (passes > 1)
        IGrPerfWarnNoBlitter(__FILE__, __LINE__, "DdiTextureCubeBlt()", destFormat, format, 0);
}

HGrTexture GrTextureCubeAsTexture (HGrTextureCube cube) {
    return reinterpret_cast<HGrTexture>(cube);
}
