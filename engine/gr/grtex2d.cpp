// Two-dimensional texture data: creation from bits, files and render
// targets, the file name cache, the per-frame loader, residency (stale
// and dirty rectangles) and the back end's level reads.
#include "engine/gr/grtex2d.h"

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
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace {

constexpr unsigned LOADER_RETRY_FRAMES = 10;
constexpr unsigned LOADER_FRAME_BYTES = 65535;
constexpr GrDims CURSOR_DIMS = { 32, 32 };

class CIGrTexture2dData;

struct CIGrTextureFile {
    std::wstring name;
    bool wantsMips = true;
    uint32_t key = 0;
    unsigned lastTry = 0;
    CIGrTexture2dData * data = nullptr;
    HFile file = nullptr;
    bool named = true; // in the name table
    bool pending = true;
    std::list<CIGrTextureFile *>::iterator pendingAt;
};

// A queued change of a texture: threaded into the queue of its target and,
// for blits and copies, of its source, which it holds a reference to.
struct CIGrTextureMod {
    uint32_t kind;
    CIGrTexture2dData * target = nullptr;
    CIGrTexture2dData * source = nullptr;
    float values[5] = {};
    GrPoint destPoint{ 0, 0 };
    uint32_t rect[4] = {};
    unsigned level = 0;
    uint32_t bltFlags = 0;
    bool notify = false;
    uint32_t direction = 0;
};

enum : uint32_t {
    MOD_ADD_LEVEL = 0,
    MOD_ADJUST_COLOR = 1,
    MOD_COLOR_TRANSFORM = 2,
    MOD_BLT = 3,
    MOD_COPY = 4,
    MOD_FLIP = 5,
    MOD_COLOR_OP = 6,
    MOD_REMOVE_LEVEL = 7,
    MOD_UNPACK = 8,
};

constexpr unsigned MOD_BUDGET = 60;
unsigned s_modCost;
unsigned s_modLimit = MOD_BUDGET;
std::vector<CIGrTexture2dData *> s_modList; // textures with queued changes
// The loader's work lists of one frame, keeping their storage from frame to
// frame.
std::vector<CIGrTexture2dData *> s_modRun;
std::vector<CIGrTexture2dData *> s_modSetAside;

unsigned s_textureCount;
unsigned s_frame;
std::vector<CIGrTextureFile *> s_files; // the name table
std::list<CIGrTextureFile *> s_pending;
std::vector<CIGrTexture2dData *> s_dirty;

Coord2u C2 (const GrDims & dims) {
    return { dims.x, dims.y };
}

GrDims LevelDims (const GrDims & dims, unsigned level) {
    return { std::max(dims.x >> level, 1u), std::max(dims.y >> level, 1u) };
}

uint32_t FileKey (const wchar_t name[], bool wantsMips) {
    return StrHash(name) ^ (wantsMips ? 1u : 0u);
}

// Names match ignoring the case of A to Z only.
bool SameName (const std::wstring & a, const wchar_t b[]) {
    return IGrTextureNameEqual(a.c_str(), b);
}

// A file already pending moves to the end in place: the loader's retries
// of missing files allocate nothing from frame to frame.
void PendingAdd (CIGrTextureFile * file) {
    if (file->pending) {
        s_pending.splice(s_pending.end(), s_pending, file->pendingAt);
        return;
    }
    file->pendingAt = s_pending.insert(s_pending.end(), file);
    file->pending = true;
}

void PendingRemove (CIGrTextureFile * file) {
    if (!file->pending)
        return;
    s_pending.erase(file->pendingAt);
    file->pending = false;
}

void Unname (CIGrTextureFile * file) {
    if (!file->named)
        return;
    s_files.erase(std::find(s_files.begin(), s_files.end(), file));
    file->named = false;
}

void DestroyFile (CIGrTextureFile * file) {
    Unname(file);
    PendingRemove(file);
    if (file->file)
        HandleClose(file->file);
    delete file;
}

// Texture files decode without a palette: paletted images are expanded.
bool DecodeImage (unsigned bytes, const void * data, void *** bits, uint32_t * format, GrDims * dims, unsigned * levels) {
    return GrImageLoad(bytes, data, bits, nullptr, format, dims, levels);
}

// Whether the image layer blits between the formats with the flags, at
// once or through ARGB 8888 (as its choice of passes does).
bool BlitExists (uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags) {
    if (ImgBlitterFind(destFormat, sourceFormat, bltFlags))
        return true;
    return ImgBlitterFind(GR_FORMAT_ARGB8888, sourceFormat, 0) && ImgBlitterFind(destFormat, GR_FORMAT_ARGB8888, bltFlags);
}

class CIGrTexture2dData : public CIGrTextureData {
public:
    void ** m_bits = nullptr;
    GrDims m_dims{ 0, 0 };
    uint32_t m_dirty[4] = {};
    CIGrTextureFile * m_file = nullptr;
    uint32_t m_flags;
    uint32_t m_format = GR_FORMATS;
    uint32_t m_levels = 0;
    unsigned m_ownerCount = 0;
    CIGrTextureView * m_readOnlyTexture = nullptr;
    bool m_ready = false;
    bool m_valid = true;
    bool m_stale = false;
    bool m_onDirty = false;
    std::deque<CIGrTextureMod *> m_mods;

    explicit CIGrTexture2dData(uint32_t flags) {
        m_flags = flags & ~GR_TEXTURE_TRANSFER_OWNERSHIP;
        if (m_flags & (DDI_TEXTURE_RENDER_TARGET | GR_TEXTURE_CURSOR))
            m_flags |= GR_TEXTURE_SINGLE_LEVEL;
        if (m_flags & GR_TEXTURE_SINGLE_LEVEL)
            m_flags |= GR_TEXTURE_SINGLE_LEVEL_DEVICE;
        if (m_flags & GR_TEXTURE_ENABLE_MODIFICATION)
            m_flags |= GR_TEXTURE_BLIT_SOURCE;
        ++s_textureCount;
    }

    ~CIGrTexture2dData() override {
        ASSERT(s_textureCount);
        DropMods();
        // Set aside by the frame's run of changes, which puts it back in
        // the list at the end: a texture let go of during that run must
        // not go back.
        s_modSetAside.erase(std::remove(s_modSetAside.begin(), s_modSetAside.end(), this), s_modSetAside.end());
        LeaveDirty();
        if (m_bits)
            MemFree(m_bits);
        if (m_file)
            DestroyFile(m_file);
        --s_textureCount;
    }

    bool IsRenderTarget () const { return (m_flags & DDI_TEXTURE_RENDER_TARGET) != 0; }

    void LeaveDirty () {
        if (!m_onDirty)
            return;
        s_dirty.erase(std::find(s_dirty.begin(), s_dirty.end(), this));
        m_onDirty = false;
    }

    void MarkStale () {
        if (m_stale)
            return;
        m_stale = true;
        LeaveDirty();
        IGrIdRelease(DDI_ID_TEXTURE, m_id);
    }

    void GrowDirty (const uint32_t rect[4]) {
        if (m_stale)
            return;
        if (!m_onDirty) {
            std::memcpy(m_dirty, rect, sizeof(m_dirty));
            s_dirty.push_back(this);
            m_onDirty = true;
            return;
        }
        m_dirty[0] = std::min(m_dirty[0], rect[0]);
        m_dirty[1] = std::min(m_dirty[1], rect[1]);
        m_dirty[2] = std::max(m_dirty[2], rect[2]);
        m_dirty[3] = std::max(m_dirty[3], rect[3]);
    }

    unsigned LevelCountFor (unsigned given) const {
        if ((m_flags & GR_TEXTURE_FORCE_MIP_LEVELS) && given)
            return std::min(given, ImgCalcLevelCount(C2(m_dims)));
        if (m_flags & GR_TEXTURE_SINGLE_LEVEL)
            return 1;
        return ImgCalcLevelCount(C2(m_dims));
    }

    bool CursorRefused (const GrDims & dims) const {
        if (!(m_flags & GR_TEXTURE_CURSOR) || (dims.x == CURSOR_DIMS.x && dims.y == CURSOR_DIMS.y))
            return false;
        LogMsg(2, "Cursor dimensions must be %ux%u", CURSOR_DIMS.x, CURSOR_DIMS.y);
        return true;
    }

    // Stores bits holding `given` levels; answers whether a transfer of
    // the caller's block was rejected (the block is then freed).
    bool StoreBits (void ** bits, uint32_t format, const GrDims & dims, unsigned given, bool transfer) {
        ASSERT(!m_bits);
        if (CursorRefused(dims)) {
            if (transfer && bits)
                MemFree(bits);
            return false;
        }
        m_format = format;
        m_dims = dims;
        m_levels = LevelCountFor(given);
        unsigned copied = std::min(given, m_levels);
        bool rejected = false;
        if (transfer && bits && ImgMemIsImageBlock({ bits, format, C2(dims), m_levels, nullptr })) {
            m_bits = bits;
        } else if (bits && !IsRenderTarget()) {
            m_bits = ImgMemAlloc(format, C2(dims), m_levels, nullptr);
            ImgBlt(m_bits, nullptr, format, nullptr, bits, nullptr, format, nullptr, C2(dims), copied, 0, nullptr);
            if (transfer) {
                rejected = true;
                MemFree(bits);
            }
        }
        if (m_bits && copied < m_levels) {
            Coord2u c = C2(m_dims);
            ImgMipGenerate(m_bits, format, &c, nullptr, copied, m_levels);
        }
        m_ready = true;
        MarkStale();
        RunMods(true);
        return rejected;
    }

    void SetUpEmpty (uint32_t format, const GrDims & dims, unsigned levels) {
        if (CursorRefused(dims))
            return;
        m_format = format;
        m_dims = dims;
        m_levels = IsRenderTarget() ? 1 : LevelCountFor(levels);
        m_ready = true;
        MarkStale();
        RunMods(true);
    }

    void InstallPlaceholder () {
        m_valid = false;
        if (m_bits) {
            MemFree(m_bits);
            m_bits = nullptr;
        }
        uint8_t block[8];
        std::memset(block, 0xff, sizeof(block));
        void * level0 = block;
        StoreBits(&level0, GR_FORMAT_DXT1, { 4, 4 }, 1, false);
    }

    // Loads the file record; false when the file failed for good (the
    // placeholder is in place then).
    bool LoadFile (bool blocking, unsigned * byteCounter) {
        CIGrTextureFile * file = m_file;
        if (!file || !file->pending)
            return true;
        GrTextureFileImage image;
        bool wasOpen = file->file != nullptr;
        EGrTextureFileRead read = IGrTextureFileOpen(&file->file, file->name.c_str(), "Texture");
        if (read == GR_TEXTURE_FILE_OPENED) {
            if (!wasOpen)
                PendingAdd(file);
            read = IGrTextureFileDecode(&file->file, file->name.c_str(), "Texture", blocking, byteCounter, DecodeImage, &image);
        }
        if (read == GR_TEXTURE_FILE_WAIT)
            return true;
        PendingRemove(file);
        if (read == GR_TEXTURE_FILE_FAILED) {
            InstallPlaceholder();
            return false;
        }
        // A block the texture cannot adopt (a single-level texture from a
        // file of several levels) is copied instead.
        StoreBits(image.bits, image.format, image.dims, image.levels, true);
        return true;
    }

    // Released bits are needed again: the file goes back on the pending
    // list, and is loaded at once when the caller needs the data now.
    void Reload (bool now) {
        if (m_bits || !m_valid || !(m_flags & DDI_TEXTURE_TRANSFER_DEVICE) || !m_ready)
            return;
        ASSERT(m_file);
        m_ready = false;
        PendingAdd(m_file);
        if (now)
            LoadFile(true, nullptr);
    }

    void Attach (CIGrTextureView * view, bool readOnly) override {
        if (!(m_flags & GR_TEXTURE_ENABLE_MODIFICATION))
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
        if (!m_ownerCount && !IsQueuedSource())
            DropMods();
        HandleObjectRelease();
    }

    void ReleaseBits () override {
        if (!m_bits || !(m_flags & DDI_TEXTURE_TRANSFER_DEVICE) || (m_flags & (GR_TEXTURE_BLIT_SOURCE | GR_TEXTURE_ENABLE_MODIFICATION)) || !m_file || !m_mods.empty())
            return;
        MemFree(m_bits);
        m_bits = nullptr;
    }

    CIGrTextureData * Clone (uint32_t flags) override {
        ASSERT(!(m_flags & DDI_TEXTURE_TRANSFER_DEVICE));
        auto * clone = new CIGrTexture2dData(flags);
        clone->m_valid = m_valid;
        auto * copy = new CIGrTextureMod{ MOD_COPY };
        copy->target = clone;
        copy->source = this;
        if (!m_mods.empty() || !m_ready) {
            HandleObjectAddRef();
            clone->m_mods.push_back(copy);
            m_mods.push_back(copy);
            clone->MarkStale();
            EnterModList();
            clone->EnterModList();
        } else {
            clone->ApplyCopy(*copy);
            delete copy;
        }
        return clone;
    }

    void MakeReady (CIGrTextureView *) override {
        Reload(true);
        if (m_file && m_file->pending)
            LoadFile(true, nullptr);
        RunMods(false);
    }

    int GetInfo (GrDims * dims, unsigned * levels, uint32_t * flags) override {
        MakeReady(nullptr);
        m_stale = false;
        if (!m_bits && !IsRenderTarget()) {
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

    uint32_t GetFormat () override {
        Reload(true);
        if (!m_bits && !IsRenderTarget())
            return GR_FORMAT_DXT1;
        return m_format;
    }

    uint32_t GetTextureType () const override { return DDI_TEXTURE_2D; }

    bool IsLoaded () override { return m_ready && m_mods.empty(); }

    bool IsSoleView (CIGrTextureView *) override {
        if (m_ownerCount > 1)
            return false;
        // A texture about to change is no longer the file's: later loads of
        // the name get data of their own.
        if (m_file) {
            if (!m_file->pending) {
                DestroyFile(m_file);
                m_file = nullptr;
            } else {
                Unname(m_file);
            }
        }
        return true;
    }

    bool Save (const wchar_t name[]) override {
        Reload(true);
        ASSERT(m_bits);
        return GrImageSaveFile(name, m_bits, nullptr, m_format, m_dims, m_levels);
    }

    void EnterModList () {
        if (std::find(s_modList.begin(), s_modList.end(), this) == s_modList.end())
            s_modList.push_back(this);
    }

    void LeaveModList () {
        auto at = std::find(s_modList.begin(), s_modList.end(), this);
        if (at != s_modList.end())
            s_modList.erase(at);
    }

    // Unthreads the record from the other data's queue.
    static void Unlink (CIGrTextureMod * mod, CIGrTexture2dData * from) {
        auto at = std::find(from->m_mods.begin(), from->m_mods.end(), mod);
        if (at != from->m_mods.end())
            from->m_mods.erase(at);
        if (from->m_mods.empty())
            from->LeaveModList();
    }

    // Whether a queued blit or copy into another texture reads this data:
    // then the queue outlives the last view (the record holds a reference),
    // so that what was drawn into the other texture is not lost.
    bool IsQueuedSource () const {
        for (const CIGrTextureMod * mod : m_mods)
            if (mod->source == this && mod->target != this)
                return true;
        return false;
    }

    // Drops every record still naming this data.
    void DropMods () {
        while (!m_mods.empty()) {
            CIGrTextureMod * mod = m_mods.front();
            m_mods.pop_front();
            CIGrTexture2dData * other = mod->target == this ? mod->source : mod->target;
            if (other)
                Unlink(mod, other);
            CIGrTexture2dData * source = mod->source;
            delete mod;
            if (source && source != this)
                source->HandleObjectRelease();
        }
        LeaveModList();
    }

    // Applies the queued changes in order, within the frame's budget when
    // budgeted.
    void RunMods (bool budgeted) {
        if (m_mods.empty())
            return;
        if (!m_ready && !(m_mods.front()->kind == MOD_COPY && m_mods.front()->target == this))
            return;
        HandleObjectAddRef();
        while (!m_mods.empty()) {
            if (budgeted && s_modCost >= s_modLimit)
                break;
            CIGrTextureMod * mod = m_mods.front();
            CIGrTexture2dData * other = mod->target == this ? mod->source : mod->target;
            auto otherReady = [&] {
                return !other->m_mods.empty() && other->m_mods.front() == mod && (other->m_ready || (mod->kind == MOD_COPY && other == mod->target));
            };
            if (other && !otherReady()) {
                // A load or a run of the other queue may apply this very
                // change and let go of the other texture's last reference:
                // it is held until this step is done.
                other->HandleObjectAddRef();
                if (!budgeted && other->m_file && other->m_file->pending)
                    other->LoadFile(true, nullptr);
                bool again = m_mods.empty() || m_mods.front() != mod;
                bool wait = false;
                if (!again && !budgeted && !otherReady() && !other->m_mods.empty() && other->m_mods.front() != mod) {
                    // Data asked for now: the other texture's earlier
                    // changes go first, then this queue is read again.
                    size_t before = other->m_mods.size();
                    other->RunMods(false);
                    again = other->m_mods.size() != before || m_mods.empty() || m_mods.front() != mod;
                }
                if (!again)
                    wait = !otherReady();
                other->HandleObjectRelease();
                if (again)
                    continue;
                if (wait)
                    break;
            }
            if (!m_ready && mod->target != this)
                break;
            mod->target->Apply(*mod);
            m_mods.pop_front();
            if (other) {
                other->HandleObjectAddRef();
                Unlink(mod, other);
            }
            CIGrTexture2dData * source = mod->source;
            delete mod;
            if (source)
                source->HandleObjectRelease();
            if (other) {
                other->RunMods(budgeted);
                other->HandleObjectRelease();
            }
        }
        if (m_mods.empty())
            LeaveModList();
        HandleObjectRelease();
    }

    // Applies at once when nothing waits and the budget allows, else
    // queues on the target and the source.
    void Submit (CIGrTextureMod * mod, bool budgeted) {
        CIGrTexture2dData * source = mod->source;
        bool now = m_mods.empty() && m_ready && (!source || (source->m_mods.empty() && source->m_ready)) && (!budgeted || s_modCost < s_modLimit);
        if (now) {
            Apply(*mod);
            delete mod;
            return;
        }
        m_mods.push_back(mod);
        EnterModList();
        if (source) {
            source->HandleObjectAddRef();
            source->m_mods.push_back(mod);
            source->EnterModList();
        }
        MarkStale();
    }

    void GrowDirtyWhole () {
        const uint32_t whole[4] = { 0, 0, m_dims.x, m_dims.y };
        GrowDirty(whole);
    }

    void Apply (const CIGrTextureMod & mod) {
        if (mod.kind == MOD_COPY) {
            ApplyCopy(mod);
            return;
        }
        if (!m_valid)
            return;
        ASSERT(m_flags & GR_TEXTURE_ENABLE_MODIFICATION);
        ASSERT(!IsRenderTarget());
        switch (mod.kind) {
            case MOD_ADJUST_COLOR: {
                const float * v = mod.values;
                ImgColorMatrix matrix;
                ImgColorMatrixIdentity(&matrix);
                if (v[0] != 0 || v[1] != 1)
                    ImgColorMatrixBrightnessContrast(v[0], v[1], &matrix);
                if (v[2] != 0 || v[3] != 1 || v[4] != 1)
                    ImgColorMatrixHsv(v[2], v[3], v[4], &matrix);
                if (m_bits)
                    ImgAdjustColor(m_bits, m_format, C2(m_dims), m_levels, &matrix);
                GrowDirtyWhole();
                ++s_modCost;
                break;
            }
            case MOD_UNPACK: {
                if (m_bits) {
                    Coord2u c = C2(m_dims);
                    ImgUnpack(m_bits, m_format, &c, m_levels, mod.direction);
                }
                GrowDirtyWhole();
                ++s_modCost;
                break;
            }
            case MOD_REMOVE_LEVEL:
                ApplyRemoveLevel(mod);
                break;
            case MOD_BLT:
                ApplyBlt(mod);
                break;
            default:
                break;
        }
    }

    void ApplyCopy (const CIGrTextureMod & mod) {
        CIGrTexture2dData * source = mod.source;
        if (m_bits) {
            MemFree(m_bits);
            m_bits = nullptr;
        }
        m_format = source->m_format;
        m_dims = source->m_dims;
        m_levels = (m_flags & GR_TEXTURE_SINGLE_LEVEL) ? 1 : ImgCalcLevelCount(C2(m_dims));
        m_valid = source->m_valid;
        if (source->m_bits) {
            m_bits = ImgMemAlloc(m_format, C2(m_dims), m_levels, nullptr);
            unsigned common = std::min(m_levels, source->m_levels);
            ImgBlt(m_bits, nullptr, m_format, nullptr, source->m_bits, nullptr, m_format, nullptr, C2(m_dims), common, 0, nullptr);
            if (common < m_levels) {
                Coord2u c = C2(m_dims);
                ImgMipGenerate(m_bits, m_format, &c, nullptr, common, m_levels);
            }
        }
        m_ready = true;
        m_stale = false;
        MarkStale();
    }

    void ApplyRemoveLevel (const CIGrTextureMod & mod) {
        Coord2u block = ImgFmtGetBlockDims(m_format);
        if (m_levels <= 1 || m_dims.x == block.x || m_dims.y == block.y) {
            LogMsg(2, "ProcessRemoveLevel(): Attempted to remove last level");
            return;
        }
        GrDims dims = LevelDims(m_dims, 1);
        if (m_bits) {
            void ** bits = ImgMemAlloc(m_format, C2(dims), m_levels - 1, nullptr);
            ImgBlt(bits, nullptr, m_format, nullptr, m_bits + 1, nullptr, m_format, nullptr, C2(dims), m_levels - 1, 0, nullptr);
            MemFree(m_bits);
            m_bits = bits;
        }
        m_dims = dims;
        --m_levels;
        if (mod.notify) {
            m_stale = false;
            MarkStale();
        }
    }

    void ApplyBlt (const CIGrTextureMod & mod) {
        ASSERT(m_ready);
        CIGrTexture2dData & source = *mod.source;
        source.Reload(true);
        ASSERT(source.m_ready);
        // A source without texels (a file that never loaded) leaves the
        // target as it is.
        if (!source.m_valid || !source.m_bits)
            return;
        unsigned level = mod.level;
        if (level >= source.m_levels) {
            LogMsg(2, "ProcessBlt(): Level offset beyond available level data");
            return;
        }
        GrDims sourceDims = LevelDims(source.m_dims, level);
        uint32_t x = (uint32_t)std::clamp<int32_t>(mod.destPoint.x, 0, (int32_t)m_dims.x);
        uint32_t y = (uint32_t)std::clamp<int32_t>(mod.destPoint.y, 0, (int32_t)m_dims.y);
        uint32_t x0 = mod.rect[0], y0 = mod.rect[1];
        uint32_t x1 = std::min(mod.rect[2], sourceDims.x);
        uint32_t y1 = std::min(mod.rect[3], sourceDims.y);
        if (x0 < x1)
            x1 = std::min<uint64_t>(x1, (uint64_t)x0 + (m_dims.x - x));
        if (y0 < y1)
            y1 = std::min<uint64_t>(y1, (uint64_t)y0 + (m_dims.y - y));
        if (x0 >= x1 || y0 >= y1) {
            LogMsg(2, "ProcessBlt(): Rectangle entirely outside bounds");
            return;
        }
        // Formats and flags no blitter joins (a file of another format
        // than its user blends it as) leave the target as it is.
        if (!BlitExists(m_format, source.m_format, mod.bltFlags)) {
            LogMsg(2, L"ProcessBlt(): no blit from %s to %s with flags %#x", ImgFmtGetName(source.m_format), ImgFmtGetName(m_format), mod.bltFlags);
            return;
        }
        bool whole = x0 == 0 && y0 == 0 && x1 == sourceDims.x && y1 == sourceDims.y && sourceDims.x == m_dims.x && sourceDims.y == m_dims.y && x == 0 && y == 0;
        bool allocated = false;
        if (!m_bits) {
            m_bits = ImgMemAlloc(m_format, C2(m_dims), m_levels, nullptr);
            if (!whole) {
                for (unsigned i = 0; i < m_levels; ++i)
                    std::memset(m_bits[i], 0, ImgCalcFormatLevelSize(m_format, C2(m_dims), i));
            }
            allocated = true;
        }
        unsigned levels = std::min(source.m_levels - level, m_levels);
        uint32_t passes = 0;
        if (whole) {
            ImgBlt(m_bits, nullptr, m_format, nullptr, source.m_bits + level, nullptr, source.m_format, nullptr, C2(m_dims), levels, mod.bltFlags, &passes);
            if (levels < m_levels) {
                Coord2u c = C2(m_dims);
                ImgMipGenerate(m_bits, m_format, &c, nullptr, levels, m_levels);
            }
        } else {
            const ImgRect rect{ x0, y0, x1, y1 };
            ImgBltRect(m_bits, nullptr, m_format, { x, y }, C2(m_dims), nullptr, source.m_bits + level, nullptr, source.m_format, rect, C2(sourceDims), nullptr, levels, mod.bltFlags, &passes);
        }
        if (passes > 1)
            IGrPerfWarnNoBlitter(__FILE__, __LINE__, "ProcessBlt()", m_format, source.m_format, mod.bltFlags);
        if (allocated) {
            m_stale = false;
            MarkStale();
        } else if (level != 0) {
            GrowDirtyWhole();
        } else {
            const uint32_t rect[4] = { x, y, x + (x1 - x0), y + (y1 - y0) };
            GrowDirty(rect);
        }
        if (mod.bltFlags & GR_BLT_BLEND)
            s_modCost += (source.m_dims.x > 64 || source.m_dims.y > 64) ? 10 : 1;
    }

    // The bits, format and dims of a level; no bits: format 23.
    void * GetLevel (unsigned level, uint32_t * format, GrDims * dims) {
        ASSERT(!IsRenderTarget());
        Reload(true);
        if (!m_bits) {
            *format = GR_FORMATS;
            *dims = { std::max(4u >> level, 1u), std::max(4u >> level, 1u) };
            return nullptr;
        }
        ASSERT(level < m_levels);
        *format = m_format;
        *dims = LevelDims(m_dims, level);
        return m_bits[level];
    }
};

CIGrTexture2dData * DataOf (CIGrTextureView * view) {
    ASSERT(view->m_data->GetTextureType() == DDI_TEXTURE_2D);
    return static_cast<CIGrTexture2dData *>(view->m_data);
}

void CheckFormat (uint32_t format) {
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
}

void CheckDimsError (const GrDims & dims) {
    ASSERT(dims.x >= 4 && dims.y >= 4);
    ASSERT(MathIsPow2(dims.x) && MathIsPow2(dims.y));
}

CIGrTextureView * CreateFromBits (const GrTextureCreateInfo & info) {
    ASSERT(info.bits);
    CheckFormat(info.format);
    CheckDimsError(info.dims);
    ASSERT(info.levels >= 1);
    auto * data = new CIGrTexture2dData(info.flags);
    bool readOnly = !(info.flags & GR_TEXTURE_ENABLE_MODIFICATION);
    CIGrTextureView * view = IGrTextureViewCreate(data, readOnly);
    data->StoreBits(static_cast<void **>(const_cast<void *>(info.bits)), info.format, info.dims, info.levels, (info.flags & GR_TEXTURE_TRANSFER_OWNERSHIP) != 0);
    return view;
}

HGrTexture CreateEmpty (uint32_t format, const GrDims & dims, unsigned levels, uint32_t flags) {
    auto * data = new CIGrTexture2dData(flags);
    CIGrTextureView * view = IGrTextureViewCreate(data, false);
    data->SetUpEmpty(format, dims, levels);
    return IGrTextureCreateHandle(view);
}

CIGrTexture2dData * DataFromId (uint32_t textureId) {
    auto * data = IGrIdFromIdAs<CIGrTextureData>(DDI_ID_TEXTURE, textureId);
    ASSERT(data->GetTextureType() == DDI_TEXTURE_2D);
    return static_cast<CIGrTexture2dData *>(data);
}

} // namespace

HGrTexture GrTextureCreate (const GrTextureCreateInfo & info) {
    ASSERT(PropIsInteractive());
    return IGrTextureCreateHandle(CreateFromBits(info));
}

CIGrTextureView * IGrTextureCreate (const GrTextureCreateInfo & info) {
    CIGrTextureView * view = CreateFromBits(info);
    IGrTextureAddRef(view);
    return view;
}

HGrTexture GrTextureCreateModifiable (uint32_t format, const GrDims & dims, uint32_t levels, uint32_t flags) {
    ASSERT(PropIsInteractive());
    CheckFormat(format);
    CheckDimsError(dims);
    ASSERT(!levels || (flags & GR_TEXTURE_FORCE_MIP_LEVELS));
    return CreateEmpty(format, dims, levels, flags | GR_TEXTURE_ENABLE_MODIFICATION);
}

HGrTexture GrTextureCreateRenderTarget (const GrDims & dims, bool alpha) {
    ASSERT(PropIsInteractive());
    return CreateEmpty(alpha ? GR_FORMAT_ARGB8888 : GR_FORMAT_XRGB8888, dims, 1, 0x10110);
}

HGrTexture GrTextureCreateRenderTargetEx (const GrDims & dims, uint32_t format, bool variant) {
    ASSERT(PropIsInteractive());
    CheckFormat(format);
    return CreateEmpty(format, dims, 1, variant ? 0x10310 : 0x10110);
}

void GrTextureSetRenderTargetInfo (HGrTexture texture, const GrDims & dims, uint32_t format) {
    IGrNoteChange();
    CIGrTexture2dData * data = DataOf(IGrTextureFromHandle(texture));
    ASSERT(data->GetFlags() & DDI_TEXTURE_RENDER_TARGET);
    data->m_dims = dims;
    data->m_format = format;
    data->m_stale = false;
    data->MarkStale();
}

HGrTexture GrTextureCreateFromFile (const wchar_t filename[], uint32_t flags) {
    ASSERT(PropIsInteractive());
    ASSERT(filename);
    ASSERT(!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP));
    bool wantsMips = !(flags & GR_TEXTURE_SINGLE_LEVEL);
    uint32_t key = FileKey(filename, wantsMips);
    CIGrTextureFile * record = nullptr;
    for (CIGrTextureFile * f : s_files) {
        if (f->key == key && f->wantsMips == wantsMips && SameName(f->name, filename)) {
            record = f;
            break;
        }
    }
    CIGrTexture2dData * data;
    bool fresh = !record;
    if (record) {
        data = record->data;
        if ((data->m_flags & DDI_TEXTURE_TRANSFER_DEVICE) && (flags & (GR_TEXTURE_BLIT_SOURCE | GR_TEXTURE_ENABLE_MODIFICATION))) {
            data->m_flags &= ~DDI_TEXTURE_TRANSFER_DEVICE;
            if (!data->m_bits && data->m_ready && data->m_valid) {
                data->m_ready = false;
                PendingAdd(record);
            }
        }
        data->m_flags |= flags;
        if (data->m_flags & GR_TEXTURE_ENABLE_MODIFICATION)
            data->m_flags |= GR_TEXTURE_BLIT_SOURCE;
    } else {
        data = new CIGrTexture2dData(flags);
        record = new CIGrTextureFile;
        record->name = filename;
        record->wantsMips = wantsMips;
        record->key = key;
        record->data = data;
        s_files.push_back(record);
        record->pending = false;
        PendingAdd(record);
    }
    CIGrTextureView * view;
    if ((flags & GR_TEXTURE_ENABLE_MODIFICATION) || !(data->m_readOnlyTexture))
        view = IGrTextureViewCreate(data, !(flags & GR_TEXTURE_ENABLE_MODIFICATION) && !data->m_readOnlyTexture);
    else
        view = data->m_readOnlyTexture;
    HGrTexture handle = IGrTextureCreateHandle(view);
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

unsigned GrTextureSampleAlpha (HGrTexture texture, const float texcoord[2], unsigned level) {
    CIGrTexture2dData * data = DataOf(IGrTextureFromHandle(texture));
    data->MakeReady(nullptr);
    if (!data->m_bits)
        return 0;
    level = std::min(level, data->m_levels - 1);
    uint32_t format = GR_FORMATS;
    GrDims dims{};
    const void * bits = data->GetLevel(level, &format, &dims);
    Coord2u c = C2(dims);
    return ImgSampleAlpha(bits, format, &c, texcoord);
}

uint32_t GrTextureGetFormat (HGrTexture texture) {
    CIGrTexture2dData * data = DataOf(IGrTextureFromHandle(texture));
    data->MakeReady(nullptr);
    if (!data->m_valid || !data->m_ready)
        return GR_FORMATS;
    return data->m_format;
}

void IGrTextureProcessFiles () {
    const size_t pendingBefore = s_pending.size();
    ++s_frame;
    unsigned bytes = 0;
    while (!s_pending.empty()) {
        CIGrTextureFile * file = s_pending.front();
        if (file->lastTry && s_frame - file->lastTry < LOADER_RETRY_FRAMES)
            break;
        file->lastTry = s_frame;
        PendingAdd(file);
        // A file that fails ends in the placeholder with its log line and
        // leaves the list; the loader goes on with the others.
        file->data->LoadFile(false, &bytes);
        if (bytes > LOADER_FRAME_BYTES)
            break;
    }
    // Queued changes in list order; one still at the head after its run
    // waits on another texture and goes back to the front at the end.
    std::vector<CIGrTexture2dData *> & setAside = s_modSetAside;
    std::vector<CIGrTexture2dData *> & list = s_modRun;
    setAside.clear();
    list.assign(s_modList.begin(), s_modList.end());
    for (CIGrTexture2dData * data : list) {
        if (s_modCost >= s_modLimit)
            break;
        if (std::find(s_modList.begin(), s_modList.end(), data) == s_modList.end())
            continue;
        if (data->m_mods.empty()) {
            data->LeaveModList();
            continue;
        }
        CIGrTextureMod * head = data->m_mods.front();
        data->RunMods(true);
        if (std::find(s_modList.begin(), s_modList.end(), data) != s_modList.end() && !data->m_mods.empty() && data->m_mods.front() == head) {
            data->LeaveModList();
            setAside.push_back(data);
        }
    }
    // Back at the front, once each: one that came back into the list
    // during the run (a new change) is there already.
    for (auto at = setAside.rbegin(); at != setAside.rend(); ++at)
        if (!(*at)->m_mods.empty() && std::find(s_modList.begin(), s_modList.end(), *at) == s_modList.end())
            s_modList.insert(s_modList.begin(), *at);
    setAside.clear();
    // A file loaded or a change run shows in the next frame.
    if (s_pending.size() != pendingBefore || !list.empty())
        IGrNoteChange();
}

void IGrTextureSyncDirty () {
    std::vector<CIGrTexture2dData *> dirty;
    dirty.swap(s_dirty);
    for (CIGrTexture2dData * data : dirty) {
        data->m_onDirty = false;
        IGrIdSyncTexture(data->m_id, data->m_dirty);
    }
}

unsigned IGrTextureGetCount () {
    return s_textureCount;
}

unsigned IGrTextureGetPendingFileCount () {
    return (unsigned)s_pending.size();
}

void DdiTextureBlt (uint32_t textureId, void * destBits, uint32_t destFormat, unsigned destPitch, unsigned level) {
    CIGrTexture2dData * data = DataFromId(textureId);
    uint32_t format = GR_FORMATS;
    GrDims dims{};
    const void * bits = data->GetLevel(level, &format, &dims);
    uint8_t placeholder[8];
    if (!bits) {
        std::memset(placeholder, 0xff, sizeof(placeholder));
        bits = placeholder;
        format = GR_FORMAT_DXT1;
    }
    void * dest[1] = { destBits };
    const void * source[1] = { bits };
    uint32_t pitch[1] = { destPitch };
    uint32_t passes = 0;
    ImgBlt(dest, nullptr, destFormat, pitch, source, nullptr, format, nullptr, C2(dims), 1, 0, &passes);
    if (passes > 1)
        IGrPerfWarnNoBlitter(__FILE__, __LINE__, "DdiTextureBlt()", destFormat, format, 0);
}

// destBits is the back end's table of level pointers; destPitch is level
// 0's row pitch, halved for each later level (never below a packed row).
void DdiTextureBltStaging (uint32_t textureId, void * destBits, uint32_t destFormat, const GrPoint * destPos, const GrDims * destDims, unsigned destPitch, const uint32_t sourceRect[4], unsigned levels) {
    if (!IGrIdIsValid(DDI_ID_TEXTURE, textureId))
        return;
    CIGrTexture2dData * data = DataFromId(textureId);
    ASSERT(!data->IsRenderTarget());
    if (data->IsRenderTarget())
        return;
    data->Reload(true);
    if (!data->m_bits)
        return;
    levels = std::min({ levels, data->m_levels, (unsigned)MAX_LEVEL_COUNT });
    if (!levels)
        return;
    uint32_t pitches[MAX_LEVEL_COUNT];
    ImgBltCalcPitches(destFormat, destDims->x, levels, pitches);
    for (unsigned level = 0; level < levels; ++level)
        pitches[level] = std::max(pitches[level], (uint32_t)(destPitch >> level));
    const ImgRect rect = { sourceRect[0], sourceRect[1], sourceRect[2], sourceRect[3] };
    uint32_t passes = 0;
    ImgBltRect(static_cast<void * const *>(destBits), nullptr, destFormat, { (uint32_t)destPos->x, (uint32_t)destPos->y }, C2(*destDims), pitches, data->m_bits, nullptr, data->m_format, rect, C2(data->m_dims), nullptr, levels, 0, &passes);
    if (passes > 1)
        IGrPerfWarnNoBlitter(__FILE__, __LINE__, "DdiTextureBltStaging()", destFormat, data->m_format, 0);
}

// For the modifications and sheets that change part of level 0.
void IGrTextureGrowDirty (CIGrTextureView * view, const uint32_t rect[4]) {
    IGrNoteChange();
    DataOf(view)->GrowDirty(rect);
}

namespace {

CIGrTexture2dData * ModifiableData (HGrTexture texture) {
    CIGrTextureView * texturePtr = IGrTextureFromHandle(texture);
    ASSERT(IGrTextureGetType(texturePtr) == DDI_TEXTURE_2D);
    CIGrTexture2dData & data = *static_cast<CIGrTexture2dData *>(texturePtr->m_data);
    ASSERT(data.GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION);
    CIGrTexture2dData * target = &data;
    ASSERT(!target->IsRenderTarget());
    IGrTextureMakeUnique(texturePtr);
    return static_cast<CIGrTexture2dData *>(texturePtr->m_data);
}

} // namespace

void GrTextureAdjustColor (HGrTexture texture, float brightness, float contrast, float hue, float saturation, float value) {
    IGrNoteChange();
    CIGrTexture2dData * data = ModifiableData(texture);
    auto * mod = new CIGrTextureMod{ MOD_ADJUST_COLOR };
    mod->target = data;
    const float values[5] = { brightness, contrast, hue, saturation, value };
    std::memcpy(mod->values, values, sizeof(values));
    data->Submit(mod, true);
}

void GrTextureBlt (HGrTexture dest, const GrPoint & destPoint, HGrTexture source, const uint32_t sourceRect[4], unsigned sourceLevel, uint32_t bltFlags) {
    IGrNoteChange();
    CIGrTexture2dData * destData = ModifiableData(dest);
    CIGrTextureView * sourcePtr = IGrTextureFromHandle(source);
    ASSERT(IGrTextureGetType(sourcePtr) == DDI_TEXTURE_2D);
    auto * sourceData = static_cast<CIGrTexture2dData *>(sourcePtr->m_data);
    ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_ALPHA) || !(bltFlags & GR_BLT_PRESERVE_DEST_RGB));
    // A copy of a file still loading has no format yet: the blit waits in
    // its list of changes for the copy, which gives it the file's.
    if (destData->m_format < GR_FORMATS) {
        if (bltFlags & GR_BLT_PRESERVE_DEST_ALPHA)
            ASSERT(ImgFmtClassify(destData->m_format) & IMG_FMT_ALPHA);
        if (bltFlags & GR_BLT_PRESERVE_DEST_RGB)
            ASSERT(ImgFmtClassify(destData->m_format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE));
    }
    auto * mod = new CIGrTextureMod{ MOD_BLT };
    mod->target = destData;
    mod->source = sourceData;
    mod->destPoint = destPoint;
    std::memcpy(mod->rect, sourceRect, sizeof(mod->rect));
    mod->level = sourceLevel;
    mod->bltFlags = bltFlags;
    destData->Submit(mod, true);
}

void GrTextureCopy (HGrTexture dest, const GrPoint & destPoint, HGrTexture source, uint32_t bltFlags) {
    IGrNoteChange();
    const uint32_t whole[4] = { 0, 0, 0xffffffff, 0xffffffff };
    GrTextureBlt(dest, destPoint, source, whole, 0, bltFlags);
}

void GrTextureRemoveLevel (HGrTexture texture, bool notify) {
    IGrNoteChange();
    CIGrTexture2dData * data = ModifiableData(texture);
    auto * mod = new CIGrTextureMod{ MOD_REMOVE_LEVEL };
    mod->target = data;
    mod->notify = notify;
    data->Submit(mod, false);
}

void GrTextureUnpack (HGrTexture texture, uint32_t direction) {
    IGrNoteChange();
    CIGrTexture2dData * data = ModifiableData(texture);
    auto * mod = new CIGrTextureMod{ MOD_UNPACK };
    mod->target = data;
    mod->direction = direction;
    data->Submit(mod, true);
}

void GrTextureSetModificationBudget (bool limited) {
    s_modLimit = limited ? MOD_BUDGET : ~0u;
}

void IGrTextureEndFrame () {
    s_modCost = 0;
}

unsigned IGrTextureGetModCount () {
    return (unsigned)s_modList.size();
}

CIGrTextureView * IGrTextureCreateEmpty (uint32_t format, const GrDims & dims, unsigned levels, uint32_t flags) {
    auto * data = new CIGrTexture2dData(flags);
    CIGrTextureView * view = IGrTextureViewCreate(data, false);
    data->SetUpEmpty(format, dims, levels);
    IGrTextureAddRef(view);
    return view;
}

void IGrTextureBltBits (CIGrTextureView * view, const GrPoint & destPos, void * const bits[], uint32_t format, const GrDims & dims, unsigned levels) {
    IGrNoteChange();
    CIGrTexture2dData * data = DataOf(view);
    bool allocated = false;
    if (!data->m_bits) {
        data->m_bits = ImgMemAlloc(data->m_format, C2(data->m_dims), data->m_levels, nullptr);
        for (unsigned i = 0; i < data->m_levels; ++i)
            std::memset(data->m_bits[i], 0, ImgCalcFormatLevelSize(data->m_format, C2(data->m_dims), i));
        allocated = true;
    }
    unsigned common = std::min(levels, data->m_levels);
    uint32_t passes = 0;
    ImgBltRect(data->m_bits, nullptr, data->m_format, { (uint32_t)destPos.x, (uint32_t)destPos.y }, C2(data->m_dims), nullptr, bits, nullptr, format, { 0, 0, dims.x, dims.y }, C2(dims), nullptr, common, 0, &passes);
    if (passes > 1)
        IGrPerfWarnNoBlitter(__FILE__, __LINE__, "ProcessBlt()", data->m_format, format, 0);
    if (allocated) {
        data->m_stale = false;
        data->MarkStale();
    } else {
        const uint32_t rect[4] = { (uint32_t)destPos.x, (uint32_t)destPos.y, destPos.x + dims.x, destPos.y + dims.y };
        data->GrowDirty(rect);
    }
}
