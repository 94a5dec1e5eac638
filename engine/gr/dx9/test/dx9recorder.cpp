// The recorder's hooks. The device's calls go through a table of the
// recorder's own: every slot first counts its calls (a stub that jumps on
// to the device's method with the caller's stack untouched), and the
// calls the recorder keeps go to hooks that keep them. The resources'
// methods (locks, releases, a query's issue and poll) are hooked in the
// Direct3D's own tables, as the device recognises its resources by them.
#include "engine/gr/dx9/test/dx9rec.h"
#include "engine/gr/dx9/test/dx9slot.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

// Length of the recorder's device table and of the arrays that run beside it. Dx9RecorderInstall
// reads this many entries from the device's own table, so a slot number given by Dx9Slot for a
// device method has to be below it.
constexpr unsigned DX9REC_SLOTS = 119;

extern "C" {
// Calls per device slot since the last ClearCounts. FlushUnknown reads them to find calls that no
// hook took. A slot given a hook no longer passes through its stub, so its count stays at zero.
uint32_t g_dx9RecCounts[DX9REC_SLOTS];
// The device's own methods by slot, filled by Dx9RecorderInstall before the device is pointed at
// the recorder's table. Stubs and hooks both go on through these entries, so they must hold the
// real methods and not the recorder's.
void * g_dx9RecOrig[DX9REC_SLOTS];
extern void * g_dx9RecStubs[DX9REC_SLOTS];
}

DX9_COUNTING_STUBS(Dx9RecStub, g_dx9RecCounts, g_dx9RecOrig, g_dx9RecStubs);

namespace {


// Bytes and pixels of a block of a format (4 x 4 pixels for the
// compressed ones, one pixel for the rest); false for a format the
// recorder cannot keep.
bool BlockOf (D3DFORMAT format, uint32_t * side, uint32_t * bytes) {
    *side = 1;
    switch (uint32_t(format)) {
        // A compressed row is counted in blocks. A 64 pixel wide level has 16 blocks across, which
        // is 16 x 8 = 128 bytes a row, and 64 pixels of height give 16 such rows.
        case MAKEFOURCC('D', 'X', 'T', '1'):
            *side = 4;
            *bytes = 8;
            return true;
        case MAKEFOURCC('D', 'X', 'T', '2'):
        case MAKEFOURCC('D', 'X', 'T', '3'):
        case MAKEFOURCC('D', 'X', 'T', '4'):
        case MAKEFOURCC('D', 'X', 'T', '5'):
            *side = 4;
            *bytes = 16;
            return true;
        // From here on side keeps the 1 set at the top, so a row is simply width x bytes: 64
        // pixels of a four byte format take 256.
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_A2B10G10R10:
        case D3DFMT_G16R16:
        case D3DFMT_R32F:
        case D3DFMT_G16R16F:
        case D3DFMT_Q8W8V8U8:
        case D3DFMT_V16U16:
            *bytes = 4;
            return true;
        case D3DFMT_R8G8B8:
            *bytes = 3;
            return true;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_A8L8:
        case D3DFMT_V8U8:
        case D3DFMT_L16:
        case D3DFMT_R16F:
            *bytes = 2;
            return true;
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_A4L4:
        case D3DFMT_R3G3B2:
        case D3DFMT_P8:
            *bytes = 1;
            return true;
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_G32R32F:
            *bytes = 8;
            return true;
        case D3DFMT_A32B32G32R32F:
            *bytes = 16;
            return true;
        default:
            // The bytes output is left as it was, so a Res of such a format keeps blockBytes at 0.
            // Code that divides by it has to test keepable first, as Unlocked does.
            return false;
    }
}

// A texture's level (or a cube's face and level), as its locks left it.
struct Sub {
    uint32_t width = 0, height = 0; // pixels
    uint32_t rowBytes = 0, rows = 0; // in blocks
    std::vector<uint8_t> bytes; // rows x rowBytes, once written
};

// A write lock between its lock and its unlock. Texture locks fill face, level, rect, whole and
// pitch, and buffer locks fill offset and size; the rest stays zero. The bits pointer is the
// driver's memory and is good only until the original unlock runs.
struct PendingLock {
    uint32_t face, level;
    RECT rect;
    bool whole;
    uint32_t flags;
    uint8_t * bits;
    int pitch;
    uint32_t offset, size;
};

// What the recorder knows of one object of the device, held in Recorder::objects by the object's
// address. It is kept up to date whether or not a recording runs, because WriteStart has to
// rebuild from it every resource made before the recording began.
struct Res {
    uint32_t id;
    Dx9RecOp kind;
    // Held as the caller gave them, not as the device resolved them. A texture asked for with 0
    // levels keeps the 0 here, while the levels field has the real count.
    std::vector<uint32_t> create; // the creation's words after the id
    std::vector<uint8_t> blob; // a shader's tokens, a declaration's elements
    uint32_t format = 0, pool = 0, usage = 0, levels = 0, faces = 1;
    uint32_t blockSide = 1, blockBytes = 0;
    // False when BlockOf does not know the format. The texture is still tracked and gets an id,
    // but the data of its locks is not kept.
    bool keepable = true;
    std::vector<Sub> subs; // face x levels + level
    std::vector<uint8_t> contents; // a buffer's
    // A buffer's contents have their full size from creation, so emptiness cannot tell an
    // untouched buffer from a filled one. This flag does, and WriteStart writes the data only when
    // it is set.
    bool written = false;
    uint32_t lod = 0;
    bool waitPending = false; // a query issued and not polled since
    std::vector<PendingLock> locks;
};

// The latest value of one state. The seq tells when it was last set in relation to the others;
// words and bytes are the arguments as the matching record carries them.
struct StateEntry {
    uint64_t seq;
    Dx9RecOp op;
    std::vector<uint32_t> words;
    std::vector<uint8_t> bytes;
};

struct Recorder {
    Dx9RecorderSetup setup{};
    IDirect3DDevice9 * device = nullptr;
    // The table pointer the device had before the install. Dx9RecorderRemove writes it back.
    void ** ownTable = nullptr;
    // The table the device is pointed at while the recorder is installed. The device uses this
    // memory directly, so it has to outlive the installation, which it does as part of the static
    // s_rec.
    void * table[DX9REC_SLOTS];
    // Both surfaces are bare addresses with no reference held. SurfaceId compares them and calls
    // nothing on them; TakeSurfaces renews them after a reset.
    IDirect3DSurface9 * backBuffer = nullptr;
    IDirect3DSurface9 * depthStencil = nullptr;
    std::unordered_map<void *, std::unique_ptr<Res>> objects;
    uint32_t nextId = DX9REC_ID_FIRST;
    // Keyed by the op in the high 32 bits and a sub-key (a stage, a register, a state) in the low
    // ones, so setting a state again replaces its entry instead of adding one.
    std::map<uint64_t, StateEntry> state;
    uint64_t seq = 0;
    bool recording = false;
    unsigned frames = 0;
    Dx9RecWriter writer;
    bool keep[DX9REC_SLOTS]; // slots whose calls are kept or need not be
};

Recorder s_rec;

// A method patched in one of the Direct3D's resource tables.
struct Patch {
    void ** entry;
    void * orig;
};
std::vector<Patch> s_patches;

// Takes formats with up to two unsigned values; arguments the format does not use are ignored. A
// text longer than the buffer is cut off by snprintf, not overrun.
void Log (const char * format, unsigned a = 0, unsigned b = 0) {
    char text[200];
    snprintf(text, sizeof(text), format, a, b);
    fprintf(stderr, "%s\n", text);
}

template <class F>
F DeviceOrig (unsigned slot) {
    return reinterpret_cast<F>(g_dx9RecOrig[slot]);
}

// Patches slot of a resource table with hook (once per table); the
// method the table had.
void * PatchSlot (void * object, unsigned slot, void * hook) {
    // The entry lies in a table shared by the objects of that class, so one patch serves them all,
    // including objects made before it.
    void ** entry = *reinterpret_cast<void ***>(object) + slot;
    // Without this check the second texture made would store the hook itself as the original, and
    // the hook would then call itself without end.
    for (const Patch & p : s_patches)
        if (p.entry == entry)
            return p.orig;
    DWORD old;
    // The table may lie in read-only memory, so its page is opened for the write and given its old
    // protection afterwards. If that fails the method stays unhooked and is returned as it stands.
    if (!VirtualProtect(entry, sizeof(void *), PAGE_EXECUTE_READWRITE, &old))
        return *entry;
    Patch p = { entry, *entry };
    *entry = hook;
    VirtualProtect(entry, sizeof(void *), old, &old);
    s_patches.push_back(p);
    return p.orig;
}

// Puts the original methods back and forgets the patches. OrigOf then finds nothing in the list
// and falls back to the entry, which holds the original again.
void UnpatchAll () {
    for (const Patch & p : s_patches) {
        DWORD old;
        if (VirtualProtect(p.entry, sizeof(void *), PAGE_EXECUTE_READWRITE, &old)) {
            *p.entry = p.orig;
            VirtualProtect(p.entry, sizeof(void *), old, &old);
        }
    }
    s_patches.clear();
}

// The original of a patched method, by the object's table.
void * OrigOf (void * object, unsigned slot) {
    // The lookup goes by the object's own table, not by one stored original per hook, so two
    // tables patched with the same hook each lead back to their own method.
    void ** entry = *reinterpret_cast<void ***>(object) + slot;
    for (const Patch & p : s_patches)
        if (p.entry == entry)
            return p.orig;
    // An entry that is not in the list was not patched, so what it holds is the method to call.
    return *entry;
}

// Gives null both for a null object and for one the recorder does not know, such as a resource
// made before the install. Callers treat the two alike unless they test the pointer themselves.
Res * Find (void * object) {
    if (!object)
        return nullptr;
    auto it = s_rec.objects.find(object);
    return it == s_rec.objects.end() ? nullptr : it->second.get();
}

uint32_t IdOf (void * object) {
    Res * r = Find(object);
    return r ? r->id : DX9REC_ID_NONE;
}

void Write (Dx9RecOp op, std::initializer_list<uint32_t> words, const void * bytes = nullptr, size_t count = 0) {
    // Outside a recording the record is dropped here, so hooks can call this without asking first
    // while their own bookkeeping goes on regardless.
    if (s_rec.recording)
        Dx9RecWrite(s_rec.writer, op, words, bytes, count);
}

// Leaves a mark in the recording that a call of this device slot could not be kept, so that the
// gap is visible in the data.
void Unknown (unsigned slot) {
    Write(DX9REC_UNKNOWN, { slot });
}

// Keeps a state for the start of a recording, and records it during one.
void State (Dx9RecOp op, uint32_t sub, std::initializer_list<uint32_t> words, const void * bytes = nullptr, size_t count = 0) {
    // The entry is renewed even when no recording runs, as WriteStart builds the opening state
    // from these. The key for op and sub must match the one used by the hooks that erase entries
    // by hand, HookFvf, HookDecl and HookDrawUp.
    StateEntry & e = s_rec.state[(uint64_t(op) << 32) | sub];
    // A state that is set again moves to the end of the order. WriteStart sorts by this number, so
    // the opening state is written in the order of the last settings and not in that of the map's
    // keys.
    e.seq = ++s_rec.seq;
    e.op = op;
    e.words.assign(words);
    e.bytes.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + count);
    Write(op, words, bytes, count);
}

Res * Add (void * object, Dx9RecOp kind) {
    auto res = std::make_unique<Res>();
    // Ids rise with each object and are not reused until Dx9RecorderRemove resets the count, so
    // sorting by id gives the order of creation.
    res->id = s_rec.nextId++;
    res->kind = kind;
    Res * r = res.get();
    // Assigning by address means that an object made where an earlier one lived takes over its
    // entry, under a new id.
    s_rec.objects[object] = std::move(res);
    return r;
}

// Texture hooks.

unsigned s_texRelease, s_texLod, s_texLock, s_texUnlock;
unsigned s_cubeRelease, s_cubeLod, s_cubeLock, s_cubeUnlock;
unsigned s_vbRelease, s_vbLock, s_vbUnlock;
unsigned s_ibRelease, s_ibLock, s_ibUnlock;
unsigned s_qIssue, s_qGetData;

ULONG Released (void * self, ULONG refs) {
    // References remain, so the object lives and keeps its entry. Only the release that brings the
    // count to zero writes a record and forgets the resource.
    if (refs)
        return refs;
    // By now the object is destroyed. Its address serves as a key to the map and must not be
    // followed.
    auto it = s_rec.objects.find(self);
    if (it != s_rec.objects.end()) {
        Write(DX9REC_RELEASE, { it->second->id });
        s_rec.objects.erase(it);
    }
    return refs;
}

ULONG WINAPI TexRelease (IDirect3DTexture9 * self) {
    // The original is looked up before the call because OrigOf reads the object's table pointer,
    // which may be gone once the release has run. The other release hooks keep the same order.
    auto orig = reinterpret_cast<ULONG(WINAPI *)(IDirect3DTexture9 *)>(OrigOf(self, s_texRelease));
    return Released(self, orig(self));
}
ULONG WINAPI CubeRelease (IDirect3DCubeTexture9 * self) {
    auto orig = reinterpret_cast<ULONG(WINAPI *)(IDirect3DCubeTexture9 *)>(OrigOf(self, s_cubeRelease));
    return Released(self, orig(self));
}
ULONG WINAPI VbRelease (IDirect3DVertexBuffer9 * self) {
    auto orig = reinterpret_cast<ULONG(WINAPI *)(IDirect3DVertexBuffer9 *)>(OrigOf(self, s_vbRelease));
    return Released(self, orig(self));
}
ULONG WINAPI IbRelease (IDirect3DIndexBuffer9 * self) {
    auto orig = reinterpret_cast<ULONG(WINAPI *)(IDirect3DIndexBuffer9 *)>(OrigOf(self, s_ibRelease));
    return Released(self, orig(self));
}

DWORD Lod (void * self, DWORD lod) {
    if (Res * r = Find(self)) {
        // Remembered so that WriteStart can set it again for a texture whose level of detail was
        // chosen before the recording.
        r->lod = lod;
        Write(DX9REC_SET_LOD, { r->id, lod });
    }
    return lod;
}
DWORD WINAPI TexSetLod (IDirect3DTexture9 * self, DWORD lod) {
    DWORD old = reinterpret_cast<DWORD(WINAPI *)(IDirect3DTexture9 *, DWORD)>(OrigOf(self, s_texLod))(self, lod);
    Lod(self, lod);
    return old;
}
DWORD WINAPI CubeSetLod (IDirect3DCubeTexture9 * self, DWORD lod) {
    DWORD old = reinterpret_cast<DWORD(WINAPI *)(IDirect3DCubeTexture9 *, DWORD)>(OrigOf(self, s_cubeLod))(self, lod);
    Lod(self, lod);
    return old;
}

void Locked (void * self, uint32_t face, uint32_t level, const D3DLOCKED_RECT * locked, const RECT * rect, DWORD flags) {
    Res * r = Find(self);
    // A read-only lock changes nothing, so it is not noted. Its unlock then finds no matching
    // entry and records nothing.
    if (!r || (flags & D3DLOCK_READONLY))
        return;
    PendingLock lock{};
    lock.face = face;
    lock.level = level;
    lock.whole = !rect;
    if (rect)
        lock.rect = *rect;
    lock.flags = flags;
    // With a rectangle, the pointer is that of the rectangle's first block and not of the level's
    // start. Unlocked therefore adds the rectangle's position to its own copy's address but not to
    // the lock's.
    lock.bits = static_cast<uint8_t *>(locked->pBits);
    lock.pitch = locked->Pitch;
    r->locks.push_back(lock);
}

// Keeps what a lock of the texture's level wrote, and records it.
void Unlocked (void * self, uint32_t face, uint32_t level) {
    Res * r = Find(self);
    if (!r)
        return;
    // Several levels or faces may be locked at once, so the unlock looks for the entry with its
    // own face and level. The loop ends at the first match.
    for (size_t i = 0; i < r->locks.size(); ++i) {
        // Copied out because erasing the entry two steps further on would leave a reference to it
        // dangling.
        PendingLock lock = r->locks[i];
        if (lock.face != face || lock.level != level)
            continue;
        r->locks.erase(r->locks.begin() + ptrdiff_t(i));
        // Subs lie face by face. With 5 levels, level 3 of face 2 has the index 2 x 5 + 3 = 13; a
        // plain texture has face 0, so its index is the level.
        size_t index = size_t(face) * r->levels + level;
        // This test also stands before the divisions by blockSide and blockBytes below, as
        // blockBytes is 0 for a format that cannot be kept.
        if (!r->keepable || index >= r->subs.size()) {
            Log("d3d9 recorder: a lock of texture %u (format %u) not kept", r->id, r->format);
            // An unlock is not a call of the device and has no slot there, so the mark goes under
            // CreateTexture's slot, for cube textures as well.
            if (s_rec.recording)
                Unknown(Dx9Slot(&IDirect3DDevice9::CreateTexture));
            return;
        }
        Sub & s = r->subs[index];
        uint32_t left = 0, top = 0, right = s.width, bottom = s.height;
        if (!lock.whole) {
            left = uint32_t(lock.rect.left);
            top = uint32_t(lock.rect.top);
            right = uint32_t(lock.rect.right);
            bottom = uint32_t(lock.rect.bottom);
        }
        uint32_t side = r->blockSide;
        // The rectangle is turned from pixels into blocks, rounding the size up. For DXT1 and the
        // rectangle 8, 4 to 16, 12: bx = 2, by = 1, bw = 2, bh = 2, so each row copied has 16
        // bytes. In a 64 pixel wide level, whose rows have 128 bytes, the first goes to 1 x 128 +
        // 2 x 8 = 144.
        uint32_t bx = left / side, by = top / side;
        uint32_t bw = (right - left + side - 1) / side, bh = (bottom - top + side - 1) / side;
        // Keeps the copy below within the level's bytes. A rectangle reaching past them is dropped
        // with no data kept and no record.
        if (bx + bw > s.rowBytes / r->blockBytes || by + bh > s.rows)
            return;
        uint32_t rowBytes = bw * r->blockBytes;
        // Space for the whole level is made on its first write, so after a lock of a part of it
        // the untouched blocks read as zero.
        if (s.bytes.empty())
            s.bytes.assign(size_t(s.rowBytes) * s.rows, 0);
        for (uint32_t y = 0; y < bh; ++y)
            memcpy(s.bytes.data() + size_t(by + y) * s.rowBytes + size_t(bx) * r->blockBytes, lock.bits + size_t(y) * lock.pitch, rowBytes);
        if (s_rec.recording) {
            // The rows are packed without the lock's pitch, so the record does not depend on the
            // driver's padding. Two rows of 16 bytes give 32 bytes of data even if the pitch was
            // 256.
            std::vector<uint8_t> rows(size_t(rowBytes) * bh);
            for (uint32_t y = 0; y < bh; ++y)
                memcpy(rows.data() + size_t(y) * rowBytes, lock.bits + size_t(y) * lock.pitch, rowBytes);
            // A rectangle of four zeros stands for the whole level. WriteStart writes its texture
            // data in the same form.
            RECT rc = lock.whole ? RECT{ 0, 0, 0, 0 } : lock.rect;
            Write(DX9REC_TEXTURE_DATA, { r->id, face, level, uint32_t(rc.left), uint32_t(rc.top), uint32_t(rc.right), uint32_t(rc.bottom), lock.flags & ~DWORD(D3DLOCK_NO_DIRTY_UPDATE), rowBytes, bh }, rows.data(), rows.size());
        }
        return;
    }
}

HRESULT WINAPI TexLock (IDirect3DTexture9 * self, UINT level, D3DLOCKED_RECT * locked, const RECT * rect, DWORD flags) {
    HRESULT hr = reinterpret_cast<HRESULT(WINAPI *)(IDirect3DTexture9 *, UINT, D3DLOCKED_RECT *, const RECT *, DWORD)>(OrigOf(self, s_texLock))(self, level, locked, rect, flags);
    // Noted after the original call, since the pointer and the pitch exist only once the lock has
    // succeeded.
    if (SUCCEEDED(hr))
        Locked(self, 0, level, locked, rect, flags);
    return hr;
}
HRESULT WINAPI TexUnlock (IDirect3DTexture9 * self, UINT level) {
    // The data has to be read before the original unlock, as the locked memory may not be touched
    // after it. This order holds for cubes and buffers too.
    Unlocked(self, 0, level);
    return reinterpret_cast<HRESULT(WINAPI *)(IDirect3DTexture9 *, UINT)>(OrigOf(self, s_texUnlock))(self, level);
}
HRESULT WINAPI CubeLock (IDirect3DCubeTexture9 * self, D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT * locked, const RECT * rect, DWORD flags) {
    HRESULT hr = reinterpret_cast<HRESULT(WINAPI *)(IDirect3DCubeTexture9 *, D3DCUBEMAP_FACES, UINT, D3DLOCKED_RECT *, const RECT *, DWORD)>(OrigOf(self, s_cubeLock))(self, face, level, locked, rect, flags);
    if (SUCCEEDED(hr))
        Locked(self, uint32_t(face), level, locked, rect, flags);
    return hr;
}
HRESULT WINAPI CubeUnlock (IDirect3DCubeTexture9 * self, D3DCUBEMAP_FACES face, UINT level) {
    Unlocked(self, uint32_t(face), level);
    return reinterpret_cast<HRESULT(WINAPI *)(IDirect3DCubeTexture9 *, D3DCUBEMAP_FACES, UINT)>(OrigOf(self, s_cubeUnlock))(self, face, level);
}

// Buffer hooks.

void BufLocked (void * self, UINT offset, UINT size, void * bits, DWORD flags) {
    Res * r = Find(self);
    if (!r || (flags & D3DLOCK_READONLY))
        return;
    PendingLock lock{};
    lock.bits = static_cast<uint8_t *>(bits);
    lock.offset = offset;
    lock.size = size;
    lock.flags = flags;
    r->locks.push_back(lock);
}

void BufUnlocked (void * self) {
    Res * r = Find(self);
    if (!r || r->locks.empty())
        return;
    // A buffer's unlock names no range, so it is matched with the latest lock noted.
    PendingLock lock = r->locks.back();
    r->locks.pop_back();
    uint32_t length = uint32_t(r->contents.size());
    if (lock.offset > length)
        return;
    // A size of 0 means the rest of the buffer. In a buffer of 1000 bytes, offset 400 and size 0
    // give a span of 600, and a size of 800 is cut to the same 600. The record carries the size as
    // asked and the bytes of the span.
    uint32_t span = lock.size ? lock.size : length - lock.offset;
    if (span > length - lock.offset)
        span = length - lock.offset;
    memcpy(r->contents.data() + lock.offset, lock.bits, span);
    r->written = true;
    Write(DX9REC_BUFFER_DATA, { r->id, lock.offset, lock.size, lock.flags & ~DWORD(D3DLOCK_NOSYSLOCK) }, lock.bits, span);
}

HRESULT WINAPI VbLock (IDirect3DVertexBuffer9 * self, UINT offset, UINT size, void ** bits, DWORD flags) {
    HRESULT hr = reinterpret_cast<HRESULT(WINAPI *)(IDirect3DVertexBuffer9 *, UINT, UINT, void **, DWORD)>(OrigOf(self, s_vbLock))(self, offset, size, bits, flags);
    if (SUCCEEDED(hr))
        BufLocked(self, offset, size, *bits, flags);
    return hr;
}
HRESULT WINAPI VbUnlock (IDirect3DVertexBuffer9 * self) {
    BufUnlocked(self);
    return reinterpret_cast<HRESULT(WINAPI *)(IDirect3DVertexBuffer9 *)>(OrigOf(self, s_vbUnlock))(self);
}
HRESULT WINAPI IbLock (IDirect3DIndexBuffer9 * self, UINT offset, UINT size, void ** bits, DWORD flags) {
    HRESULT hr = reinterpret_cast<HRESULT(WINAPI *)(IDirect3DIndexBuffer9 *, UINT, UINT, void **, DWORD)>(OrigOf(self, s_ibLock))(self, offset, size, bits, flags);
    if (SUCCEEDED(hr))
        BufLocked(self, offset, size, *bits, flags);
    return hr;
}
HRESULT WINAPI IbUnlock (IDirect3DIndexBuffer9 * self) {
    BufUnlocked(self);
    return reinterpret_cast<HRESULT(WINAPI *)(IDirect3DIndexBuffer9 *)>(OrigOf(self, s_ibUnlock))(self);
}

// Query hooks.

HRESULT WINAPI QueryIssue (IDirect3DQuery9 * self, DWORD flags) {
    if (Res * r = Find(self)) {
        Write(DX9REC_QUERY_ISSUE, { r->id, flags });
        // Arms the next poll. QueryGetData clears this again, so an issue and the polls that
        // follow it give one issue record and one wait record.
        r->waitPending = true;
    }
    return reinterpret_cast<HRESULT(WINAPI *)(IDirect3DQuery9 *, DWORD)>(OrigOf(self, s_qIssue))(self, flags);
}
HRESULT WINAPI QueryGetData (IDirect3DQuery9 * self, void * data, DWORD size, DWORD flags) {
    // Programs tend to poll in a loop until the result arrives, and how often depends on timing.
    // Recording the first poll after an issue as a wait keeps that number out of the recording.
    if (Res * r = Find(self); r && r->waitPending) {
        r->waitPending = false;
        Write(DX9REC_QUERY_WAIT, { r->id });
    }
    return reinterpret_cast<HRESULT(WINAPI *)(IDirect3DQuery9 *, void *, DWORD, DWORD)>(OrigOf(self, s_qGetData))(self, data, size, flags);
}

// Device hooks: creation.

unsigned s_slot[DX9REC_SLOTS];
// Names the hooked device methods. The values index s_slot, which holds the real slot numbers
// found at install, so the order here is free and does not follow the device's table. H_COUNT has
// to stay last, as it is checked against the list of hooks.
enum DeviceHook : unsigned {
    H_CREATE_TEXTURE,
    H_CREATE_CUBE,
    H_CREATE_VB,
    H_CREATE_IB,
    H_CREATE_VS,
    H_CREATE_PS,
    H_CREATE_DECL,
    H_CREATE_QUERY,
    H_UPDATE_TEXTURE,
    H_RS,
    H_SS,
    H_TSS,
    H_TEXTURE,
    H_VS,
    H_PS,
    H_VSC,
    H_PSC,
    H_FVF,
    H_DECL,
    H_STREAM,
    H_INDICES,
    H_VIEWPORT,
    H_MATERIAL,
    H_RT,
    H_DS,
    H_SCISSOR,
    H_CLEAR,
    H_BEGIN,
    H_END,
    H_DRAW,
    H_DRAW_INDEXED,
    H_DRAW_UP,
    H_PRESENT,
    H_RESET,
    H_COUNT
};

template <class F>
F Orig (DeviceHook h) {
    return DeviceOrig<F>(s_slot[h]);
}

// Levels and their sizes of a texture just made.
void DescribeLevels (Res * r, IDirect3DBaseTexture9 * t, bool cube) {
    // Asked of the texture, because a creation with 0 levels lets the device choose the full
    // chain: 256 x 256 then has 9 levels, from 256 down to 1.
    r->levels = t->GetLevelCount();
    r->faces = cube ? 6 : 1;
    r->keepable = BlockOf(D3DFORMAT(r->format), &r->blockSide, &r->blockBytes);
    r->subs.resize(size_t(r->faces) * r->levels);
    for (uint32_t level = 0; level < r->levels; ++level) {
        D3DSURFACE_DESC desc{};
        if (cube)
            static_cast<IDirect3DCubeTexture9 *>(t)->GetLevelDesc(level, &desc);
        else
            static_cast<IDirect3DTexture9 *>(t)->GetLevelDesc(level, &desc);
        for (uint32_t face = 0; face < r->faces; ++face) {
            Sub & s = r->subs[size_t(face) * r->levels + level];
            s.width = desc.Width;
            s.height = desc.Height;
            if (r->keepable) {
                // Sizes round up to whole blocks. A 2 x 2 level of DXT1 still takes one block: (2
                // + 3) / 4 = 1, thus 8 bytes in 1 row.
                s.rowBytes = (desc.Width + r->blockSide - 1) / r->blockSide * r->blockBytes;
                s.rows = (desc.Height + r->blockSide - 1) / r->blockSide;
            }
        }
    }
}

void HookTextureTable (void * t, bool cube) {
    if (cube) {
        PatchSlot(t, s_cubeRelease, reinterpret_cast<void *>(&CubeRelease));
        PatchSlot(t, s_cubeLod, reinterpret_cast<void *>(&CubeSetLod));
        PatchSlot(t, s_cubeLock, reinterpret_cast<void *>(&CubeLock));
        PatchSlot(t, s_cubeUnlock, reinterpret_cast<void *>(&CubeUnlock));
    } else {
        PatchSlot(t, s_texRelease, reinterpret_cast<void *>(&TexRelease));
        PatchSlot(t, s_texLod, reinterpret_cast<void *>(&TexSetLod));
        PatchSlot(t, s_texLock, reinterpret_cast<void *>(&TexLock));
        PatchSlot(t, s_texUnlock, reinterpret_cast<void *>(&TexUnlock));
    }
}

HRESULT WINAPI HookCreateTexture (IDirect3DDevice9 * self, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9 ** out, HANDLE * shared) {
    // The creation hooks call the device first, as they need the object it makes. A failed call,
    // or one without an object to show for it, is passed back with nothing tracked.
    HRESULT hr = Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9 **, HANDLE *)>(H_CREATE_TEXTURE)(self, w, h, levels, usage, format, pool, out, shared);
    if (FAILED(hr) || !out || !*out)
        return hr;
    // The tables can be patched only when an object is at hand to lead to them, so this happens at
    // every creation. PatchSlot does nothing after the first one for a table.
    HookTextureTable(*out, false);
    Res * r = Add(*out, DX9REC_CREATE_TEXTURE);
    r->create = { w, h, levels, usage, uint32_t(format), uint32_t(pool) };
    r->format = uint32_t(format);
    r->pool = uint32_t(pool);
    r->usage = usage;
    DescribeLevels(r, *out, false);
    Write(DX9REC_CREATE_TEXTURE, { r->id, w, h, levels, usage, uint32_t(format), uint32_t(pool) });
    return hr;
}

HRESULT WINAPI HookCreateCube (IDirect3DDevice9 * self, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9 ** out, HANDLE * shared) {
    HRESULT hr = Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9 **, HANDLE *)>(H_CREATE_CUBE)(self, edge, levels, usage, format, pool, out, shared);
    if (FAILED(hr) || !out || !*out)
        return hr;
    HookTextureTable(*out, true);
    Res * r = Add(*out, DX9REC_CREATE_CUBE);
    r->create = { edge, levels, usage, uint32_t(format), uint32_t(pool) };
    r->format = uint32_t(format);
    r->pool = uint32_t(pool);
    r->usage = usage;
    DescribeLevels(r, *out, true);
    Write(DX9REC_CREATE_CUBE, { r->id, edge, levels, usage, uint32_t(format), uint32_t(pool) });
    return hr;
}

HRESULT WINAPI HookCreateVb (IDirect3DDevice9 * self, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9 ** out, HANDLE * shared) {
    HRESULT hr = Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9 **, HANDLE *)>(H_CREATE_VB)(self, length, usage, fvf, pool, out, shared);
    if (FAILED(hr) || !out || !*out)
        return hr;
    PatchSlot(*out, s_vbRelease, reinterpret_cast<void *>(&VbRelease));
    PatchSlot(*out, s_vbLock, reinterpret_cast<void *>(&VbLock));
    PatchSlot(*out, s_vbUnlock, reinterpret_cast<void *>(&VbUnlock));
    Res * r = Add(*out, DX9REC_CREATE_VERTEX_BUFFER);
    r->create = { length, usage, fvf, uint32_t(pool) };
    // Sized to the length asked for and filled with zeros. BufUnlocked takes the buffer's length
    // from here to keep its copies in bounds.
    r->contents.assign(length, 0);
    Write(DX9REC_CREATE_VERTEX_BUFFER, { r->id, length, usage, fvf, uint32_t(pool) });
    return hr;
}

HRESULT WINAPI HookCreateIb (IDirect3DDevice9 * self, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9 ** out, HANDLE * shared) {
    HRESULT hr = Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9 **, HANDLE *)>(H_CREATE_IB)(self, length, usage, format, pool, out, shared);
    if (FAILED(hr) || !out || !*out)
        return hr;
    PatchSlot(*out, s_ibRelease, reinterpret_cast<void *>(&IbRelease));
    PatchSlot(*out, s_ibLock, reinterpret_cast<void *>(&IbLock));
    PatchSlot(*out, s_ibUnlock, reinterpret_cast<void *>(&IbUnlock));
    Res * r = Add(*out, DX9REC_CREATE_INDEX_BUFFER);
    r->create = { length, usage, uint32_t(format), uint32_t(pool) };
    r->contents.assign(length, 0);
    Write(DX9REC_CREATE_INDEX_BUFFER, { r->id, length, usage, uint32_t(format), uint32_t(pool) });
    return hr;
}

template <class TShader>
void KeepShader (TShader * shader, Dx9RecOp op) {
    // The tokens are read back from the shader, because the caller's pointer comes without a
    // length. The first call gives the size in bytes and the second fills the blob. Tokens are
    // four bytes each, so another size is refused; a shader refused here has no entry, and IdOf
    // then gives none for it.
    UINT size = 0;
    if (FAILED(shader->GetFunction(nullptr, &size)) || !size || size % 4)
        return;
    Res * r = Add(shader, op);
    r->blob.resize(size);
    // The shader keeps its id even if the tokens cannot be read, with an empty blob in its record.
    if (FAILED(shader->GetFunction(r->blob.data(), &size)))
        r->blob.clear();
    Write(op, { r->id }, r->blob.data(), r->blob.size());
}

HRESULT WINAPI HookCreateVs (IDirect3DDevice9 * self, const DWORD * tokens, IDirect3DVertexShader9 ** out) {
    HRESULT hr = Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, const DWORD *, IDirect3DVertexShader9 **)>(H_CREATE_VS)(self, tokens, out);
    if (SUCCEEDED(hr) && out && *out)
        KeepShader(*out, DX9REC_CREATE_VERTEX_SHADER);
    return hr;
}
HRESULT WINAPI HookCreatePs (IDirect3DDevice9 * self, const DWORD * tokens, IDirect3DPixelShader9 ** out) {
    HRESULT hr = Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, const DWORD *, IDirect3DPixelShader9 **)>(H_CREATE_PS)(self, tokens, out);
    if (SUCCEEDED(hr) && out && *out)
        KeepShader(*out, DX9REC_CREATE_PIXEL_SHADER);
    return hr;
}
HRESULT WINAPI HookCreateDecl (IDirect3DDevice9 * self, const D3DVERTEXELEMENT9 * elements, IDirect3DVertexDeclaration9 ** out) {
    HRESULT hr = Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, const D3DVERTEXELEMENT9 *, IDirect3DVertexDeclaration9 **)>(H_CREATE_DECL)(self, elements, out);
    if (FAILED(hr) || !out || !*out)
        return hr;
    UINT count = 0;
    // Read back from the object, like a shader's tokens, but counted in elements and not in bytes:
    // 4 elements of 8 bytes make a blob of 32.
    if (FAILED((*out)->GetDeclaration(nullptr, &count)) || !count)
        return hr;
    Res * r = Add(*out, DX9REC_CREATE_DECLARATION);
    r->blob.resize(size_t(count) * sizeof(D3DVERTEXELEMENT9));
    (*out)->GetDeclaration(reinterpret_cast<D3DVERTEXELEMENT9 *>(r->blob.data()), &count);
    Write(DX9REC_CREATE_DECLARATION, { r->id }, r->blob.data(), r->blob.size());
    return hr;
}
HRESULT WINAPI HookCreateQuery (IDirect3DDevice9 * self, D3DQUERYTYPE type, IDirect3DQuery9 ** out) {
    HRESULT hr = Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DQUERYTYPE, IDirect3DQuery9 **)>(H_CREATE_QUERY)(self, type, out);
    // Calling this with a null out is the usual way to ask whether a query type is supported. It
    // makes no object, so there is nothing to track.
    if (FAILED(hr) || !out || !*out)
        return hr;
    PatchSlot(*out, s_qIssue, reinterpret_cast<void *>(&QueryIssue));
    PatchSlot(*out, s_qGetData, reinterpret_cast<void *>(&QueryGetData));
    Res * r = Add(*out, DX9REC_CREATE_QUERY);
    r->create = { uint32_t(type) };
    Write(DX9REC_CREATE_QUERY, { r->id, uint32_t(type) });
    return hr;
}

HRESULT WINAPI HookUpdateTexture (IDirect3DDevice9 * self, IDirect3DBaseTexture9 * source, IDirect3DBaseTexture9 * dest) {
    // The kept copies follow the device's copy, as no lock of the destination will show its new
    // contents. A level is taken over only if its size equals the destination's rows x rowBytes, a
    // size Unlocked relies on when it copies into bytes that are not empty.
    Res * s = Find(source);
    Res * d = Find(dest);
    if (s && d) {
        // The destination's levels are now the source's.
        if (s->subs.size() == d->subs.size())
            for (size_t i = 0; i < s->subs.size(); ++i)
                if (!s->subs[i].bytes.empty() && s->subs[i].bytes.size() == size_t(d->subs[i].rowBytes) * d->subs[i].rows)
                    d->subs[i].bytes = s->subs[i].bytes;
        Write(DX9REC_UPDATE_TEXTURE, { s->id, d->id });
    } else if (s_rec.recording) {
        Unknown(s_slot[H_UPDATE_TEXTURE]);
    }
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DBaseTexture9 *, IDirect3DBaseTexture9 *)>(H_UPDATE_TEXTURE)(self, source, dest);
}

// Device hooks: state.

HRESULT WINAPI HookRs (IDirect3DDevice9 * self, D3DRENDERSTATETYPE state, DWORD value) {
    // The state hooks note the value and then pass the call on, so the record does not depend on
    // what the device answers.
    State(DX9REC_RENDER_STATE, uint32_t(state), { uint32_t(state), value });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DRENDERSTATETYPE, DWORD)>(H_RS)(self, state, value);
}
HRESULT WINAPI HookSs (IDirect3DDevice9 * self, DWORD sampler, D3DSAMPLERSTATETYPE state, DWORD value) {
    // The sampler and its state share the sub-key, the state in the low 8 bits: state 5 of sampler
    // 2 gives 0x205. Both are also kept apart in the words, which are what gets recorded.
    State(DX9REC_SAMPLER_STATE, (sampler << 8) | uint32_t(state), { sampler, uint32_t(state), value });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, D3DSAMPLERSTATETYPE, DWORD)>(H_SS)(self, sampler, state, value);
}
HRESULT WINAPI HookTss (IDirect3DDevice9 * self, DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    State(DX9REC_STAGE_STATE, (stage << 8) | uint32_t(state), { stage, uint32_t(state), value });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD)>(H_TSS)(self, stage, state, value);
}
HRESULT WINAPI HookTexture (IDirect3DDevice9 * self, DWORD stage, IDirect3DBaseTexture9 * texture) {
    // Unbinding with null is an ordinary call and gets no mark. A texture the recorder has no
    // entry for, such as a volume texture, is recorded as none, so the mark says that something is
    // lacking.
    if (texture && !Find(texture) && s_rec.recording)
        Unknown(s_slot[H_TEXTURE]);
    State(DX9REC_SET_TEXTURE, stage, { stage, IdOf(texture) });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, IDirect3DBaseTexture9 *)>(H_TEXTURE)(self, stage, texture);
}
HRESULT WINAPI HookVs (IDirect3DDevice9 * self, IDirect3DVertexShader9 * shader) {
    State(DX9REC_SET_VERTEX_SHADER, 0, { IdOf(shader) });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DVertexShader9 *)>(H_VS)(self, shader);
}
HRESULT WINAPI HookPs (IDirect3DDevice9 * self, IDirect3DPixelShader9 * shader) {
    State(DX9REC_SET_PIXEL_SHADER, 0, { IdOf(shader) });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DPixelShader9 *)>(H_PS)(self, shader);
}
// Constants: recorded as set, kept a register at a time.
void Constants (Dx9RecOp op, UINT reg, const float * data, UINT count) {
    // The count is tested before the subtraction, which would otherwise wrap. From register 250, 6
    // constants pass and 7 do not. A range refused here is not kept, but the hooks still hand it
    // to the device.
    if (!data || !count || count > 256 || reg > 256 - count)
        return;
    // A register is four floats, 16 bytes. Setting 3 registers from 10 writes one record of 48
    // bytes and then renews three state entries, 10, 11 and 12, so a later call that overlaps
    // replaces just the registers it sets.
    Write(op, { reg }, data, size_t(count) * 16);
    // State also writes a record while a recording runs. Turning the recording off for the loop
    // keeps the registers from being written a second time, one by one.
    bool was = s_rec.recording;
    s_rec.recording = false;
    for (UINT i = 0; i < count; ++i)
        State(op, reg + i, { reg + i }, data + 4 * i, 16);
    s_rec.recording = was;
}
HRESULT WINAPI HookVsc (IDirect3DDevice9 * self, UINT reg, const float * data, UINT count) {
    Constants(DX9REC_VERTEX_CONSTANTS, reg, data, count);
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, const float *, UINT)>(H_VSC)(self, reg, data, count);
}
HRESULT WINAPI HookPsc (IDirect3DDevice9 * self, UINT reg, const float * data, UINT count) {
    Constants(DX9REC_PIXEL_CONSTANTS, reg, data, count);
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, const float *, UINT)>(H_PSC)(self, reg, data, count);
}
// The fixed-function vertex format and the declaration replace each other.
HRESULT WINAPI HookFvf (IDirect3DDevice9 * self, DWORD fvf) {
    // Drops the declaration's entry so that the opening state holds just the one of the two in
    // force. The key is that of State with sub-key 0.
    s_rec.state.erase(uint64_t(DX9REC_SET_DECLARATION) << 32);
    State(DX9REC_SET_FVF, 0, { fvf });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD)>(H_FVF)(self, fvf);
}
HRESULT WINAPI HookDecl (IDirect3DDevice9 * self, IDirect3DVertexDeclaration9 * decl) {
    s_rec.state.erase(uint64_t(DX9REC_SET_FVF) << 32);
    State(DX9REC_SET_DECLARATION, 0, { IdOf(decl) });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DVertexDeclaration9 *)>(H_DECL)(self, decl);
}
HRESULT WINAPI HookStream (IDirect3DDevice9 * self, UINT stream, IDirect3DVertexBuffer9 * buffer, UINT offset, UINT stride) {
    State(DX9REC_SET_STREAM, stream, { stream, IdOf(buffer), offset, stride });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, IDirect3DVertexBuffer9 *, UINT, UINT)>(H_STREAM)(self, stream, buffer, offset, stride);
}
HRESULT WINAPI HookIndices (IDirect3DDevice9 * self, IDirect3DIndexBuffer9 * buffer) {
    State(DX9REC_SET_INDICES, 0, { IdOf(buffer) });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DIndexBuffer9 *)>(H_INDICES)(self, buffer);
}
HRESULT WINAPI HookViewport (IDirect3DDevice9 * self, const D3DVIEWPORT9 * v) {
    if (v) {
        // The depth range goes into the words as the bits of its floats, so no precision is lost.
        // Copying 8 bytes from MinZ takes MaxZ with it, as it follows directly: a range of 0 to 1
        // becomes 0 and 0x3F800000.
        uint32_t z[2];
        memcpy(z, &v->MinZ, 8);
        State(DX9REC_VIEWPORT, 0, { v->X, v->Y, v->Width, v->Height, z[0], z[1] });
    }
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, const D3DVIEWPORT9 *)>(H_VIEWPORT)(self, v);
}
HRESULT WINAPI HookMaterial (IDirect3DDevice9 * self, const D3DMATERIAL9 * m) {
    if (m) {
        // A material is four colours of four floats and the power, 17 floats in all, kept bit for
        // bit.
        uint32_t w[17];
        memcpy(w, m, sizeof(w));
        State(DX9REC_MATERIAL, 0, { w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15], w[16] });
    }
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, const D3DMATERIAL9 *)>(H_MATERIAL)(self, m);
}
// A surface's id and level: the back buffer, the automatic depth buffer or
// a level of a texture the recorder keeps; false for another.
bool SurfaceId (IDirect3DSurface9 * surface, uint32_t * id, uint32_t * level) {
    *level = 0;
    // Tested first because backBuffer and depthStencil are null when the device has none, and a
    // null surface would otherwise match them.
    if (!surface) {
        *id = DX9REC_ID_NONE;
        return true;
    }
    if (surface == s_rec.backBuffer || surface == s_rec.depthStencil) {
        *id = surface == s_rec.backBuffer ? DX9REC_ID_BACK_BUFFER : DX9REC_ID_DEPTH_STENCIL;
        return true;
    }
    // No map from surfaces to textures is kept, so the levels of the textures usable as targets
    // are asked for and compared. Cube textures are passed over, and a face of one comes out as
    // unknown.
    for (auto & [object, r] : s_rec.objects) {
        if (r->kind != DX9REC_CREATE_TEXTURE || !(r->usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
            continue;
        auto * t = static_cast<IDirect3DTexture9 *>(object);
        for (uint32_t l = 0; l < r->levels; ++l) {
            IDirect3DSurface9 * s = nullptr;
            if (FAILED(t->GetSurfaceLevel(l, &s)))
                continue;
            // The reference from GetSurfaceLevel is given back at once. The comparison after it
            // needs just the address, and the texture still holds its surface.
            s->Release();
            if (s == surface) {
                *id = r->id;
                *level = l;
                return true;
            }
        }
    }
    return false;
}
HRESULT WINAPI HookRt (IDirect3DDevice9 * self, DWORD index, IDirect3DSurface9 * surface) {
    uint32_t id, level;
    if (SurfaceId(surface, &id, &level))
        State(DX9REC_SET_RENDER_TARGET, index, { index, id, level });
    else if (s_rec.recording)
        Unknown(s_slot[H_RT]);
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, IDirect3DSurface9 *)>(H_RT)(self, index, surface);
}
HRESULT WINAPI HookDs (IDirect3DDevice9 * self, IDirect3DSurface9 * surface) {
    uint32_t id, level;
    // The record for the depth buffer has one word for the id and none for a level, so a level
    // other than 0 cannot be expressed and is marked as not kept.
    if (SurfaceId(surface, &id, &level) && !level)
        State(DX9REC_SET_DEPTH_STENCIL, 0, { id });
    else if (s_rec.recording)
        Unknown(s_slot[H_DS]);
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DSurface9 *)>(H_DS)(self, surface);
}
HRESULT WINAPI HookScissor (IDirect3DDevice9 * self, const RECT * r) {
    if (r)
        State(DX9REC_SCISSOR, 0, { uint32_t(r->left), uint32_t(r->top), uint32_t(r->right), uint32_t(r->bottom) });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, const RECT *)>(H_SCISSOR)(self, r);
}

// The back buffer and the automatic depth buffer, held by the device:
// compared, not kept.
void TakeSurfaces (IDirect3DDevice9 * device) {
    // Run at install and again after each reset, since a reset replaces these surfaces and the old
    // addresses would no longer match.
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s_rec.backBuffer)))
        s_rec.backBuffer = nullptr;
    if (FAILED(device->GetDepthStencilSurface(&s_rec.depthStencil)))
        s_rec.depthStencil = nullptr;
    // A reference kept here would make the next Reset fail, as Direct3D 9 wants those to its back
    // buffers given up first. The address stays in use for comparison.
    if (s_rec.backBuffer)
        s_rec.backBuffer->Release();
    if (s_rec.depthStencil)
        s_rec.depthStencil->Release();
}

// Device hooks: drawing.

HRESULT WINAPI HookClear (IDirect3DDevice9 * self, DWORD count, const D3DRECT * rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    // The clear record has no room for rectangles, so a clear of parts of the target is marked as
    // not kept. The depth value of a full clear is stored as the bits of its float.
    if (count && rects) {
        if (s_rec.recording)
            Unknown(s_slot[H_CLEAR]);
    } else {
        uint32_t zb;
        memcpy(&zb, &z, 4);
        Write(DX9REC_CLEAR, { flags, color, zb, stencil });
    }
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, const D3DRECT *, DWORD, D3DCOLOR, float, DWORD)>(H_CLEAR)(self, count, rects, flags, color, z, stencil);
}
HRESULT WINAPI HookBegin (IDirect3DDevice9 * self) {
    Write(DX9REC_BEGIN_SCENE, {});
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *)>(H_BEGIN)(self);
}
HRESULT WINAPI HookEnd (IDirect3DDevice9 * self) {
    Write(DX9REC_END_SCENE, {});
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *)>(H_END)(self);
}
HRESULT WINAPI HookDraw (IDirect3DDevice9 * self, D3DPRIMITIVETYPE type, UINT start, UINT count) {
    Write(DX9REC_DRAW, { uint32_t(type), start, count });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DPRIMITIVETYPE, UINT, UINT)>(H_DRAW)(self, type, start, count);
}
HRESULT WINAPI HookDrawIndexed (IDirect3DDevice9 * self, D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertices, UINT start, UINT count) {
    Write(DX9REC_DRAW_INDEXED, { uint32_t(type), uint32_t(base), minIndex, vertices, start, count });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT)>(H_DRAW_INDEXED)(self, type, base, minIndex, vertices, start, count);
}
HRESULT WINAPI HookDrawUp (IDirect3DDevice9 * self, D3DPRIMITIVETYPE type, UINT count, const void * data, UINT stride) {
    if (s_rec.recording) {
        // The data lives in the caller's memory, so its length is worked out from the primitive
        // type. With 10 primitives and a stride of 20, a triangle list has 30 vertices and 600
        // bytes, a strip 12 and 240. The sum is done in 64 bits so that large counts do not wrap.
        uint64_t vertices = 0;
        switch (type) {
            case D3DPT_POINTLIST:
                vertices = count;
                break;
            case D3DPT_LINELIST:
                vertices = 2ull * count;
                break;
            case D3DPT_LINESTRIP:
                vertices = count + 1ull;
                break;
            case D3DPT_TRIANGLELIST:
                vertices = 3ull * count;
                break;
            default:
                // Triangle strips and fans: each triangle after the first adds one vertex.
                vertices = count + 2ull;
                break;
        }
        if (data && count && stride)
            Write(DX9REC_DRAW_UP, { uint32_t(type), count, stride }, data, size_t(vertices * stride));
    }
    // A draw from memory leaves no vertex buffer bound.
    s_rec.state.erase((uint64_t(DX9REC_SET_STREAM) << 32) | 0);
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DPRIMITIVETYPE, UINT, const void *, UINT)>(H_DRAW_UP)(self, type, count, data, stride);
}

// The resources alive and the state kept, as the start of a recording.
void WriteStart () {
    Dx9RecWriter & w = s_rec.writer;
    // The objects come from a hash map in no useful order. Sorting by id writes them as they were
    // created, and so gives the same order from one run to the next.
    std::vector<Res *> alive;
    for (auto & [object, r] : s_rec.objects)
        alive.push_back(r.get());
    std::sort(alive.begin(), alive.end(), [] (const Res * a, const Res * b) { return a->id < b->id; });
    for (Res * r : alive) {
        switch (r->kind) {
            case DX9REC_CREATE_TEXTURE:
            case DX9REC_CREATE_CUBE:
            case DX9REC_CREATE_VERTEX_BUFFER:
            case DX9REC_CREATE_INDEX_BUFFER:
            case DX9REC_CREATE_QUERY: {
                // Id first and then the creation's words, as the creation hooks write them, so a
                // resource made before the recording reads like one made during it. The words are
                // passed as bytes because their number varies with the kind.
                std::vector<uint32_t> words = { r->id };
                words.insert(words.end(), r->create.begin(), r->create.end());
                Dx9RecWrite(w, r->kind, {}, words.data(), words.size() * 4);
                break;
            }
            default:
                Dx9RecWrite(w, r->kind, { r->id }, r->blob.data(), r->blob.size());
                break;
        }
        if (r->kind == DX9REC_CREATE_TEXTURE || r->kind == DX9REC_CREATE_CUBE) {
            // Textures of the default pool are written as their creation alone. The continue also
            // skips the level of detail, which Direct3D 9 applies to managed textures.
            if (r->pool == D3DPOOL_DEFAULT)
                continue;
            for (uint32_t face = 0; face < r->faces; ++face)
                for (uint32_t level = 0; level < r->levels; ++level) {
                    const Sub & s = r->subs[size_t(face) * r->levels + level];
                    // The zeros are the rectangle, standing for the whole level, and the lock's
                    // flags. Levels that were not written are left out.
                    if (!s.bytes.empty())
                        Dx9RecWrite(w, DX9REC_TEXTURE_DATA, { r->id, face, level, 0, 0, 0, 0, 0, s.rowBytes, s.rows }, s.bytes.data(), s.bytes.size());
                }
            if (r->lod)
                Dx9RecWrite(w, DX9REC_SET_LOD, { r->id, r->lod });
        } else if ((r->kind == DX9REC_CREATE_VERTEX_BUFFER || r->kind == DX9REC_CREATE_INDEX_BUFFER) && r->written) {
            Dx9RecWrite(w, DX9REC_BUFFER_DATA, { r->id, 0, 0, 0 }, r->contents.data(), r->contents.size());
        }
    }
    // Ids of objects released since they were set name none.
    std::vector<bool> live;
    for (Res * r : alive) {
        if (r->id >= live.size())
            live.resize(r->id + 1, false);
        live[r->id] = true;
    }
    // Ids below DX9REC_ID_FIRST are not handed out by Add and stand for no tracked object, so they
    // pass without a look at the list.
    auto alive_ = [&] (uint32_t id) { return id < DX9REC_ID_FIRST || (id < live.size() && live[id]); };
    // The state comes after all the resources because its entries name them by id.
    Dx9RecWrite(w, DX9REC_STATE, {});
    std::vector<const StateEntry *> entries;
    for (auto & [key, e] : s_rec.state)
        entries.push_back(&e);
    // The order matters where one call changes another's state: setting a render target resets the
    // viewport in Direct3D 9, so a viewport set after the target must also be written after it.
    std::sort(entries.begin(), entries.end(), [] (const StateEntry * a, const StateEntry * b) { return a->seq < b->seq; });
    for (const StateEntry * e : entries) {
        std::vector<uint32_t> words = e->words;
        // Which of the words is an object's id, if one is. Calls that start with a stage, stream
        // or target index have it second, and those with just the object have it first.
        unsigned idWord = ~0u;
        switch (e->op) {
            case DX9REC_SET_TEXTURE:
            case DX9REC_SET_STREAM:
            case DX9REC_SET_RENDER_TARGET:
                idWord = 1;
                break;
            case DX9REC_SET_VERTEX_SHADER:
            case DX9REC_SET_PIXEL_SHADER:
            case DX9REC_SET_DECLARATION:
            case DX9REC_SET_INDICES:
            case DX9REC_SET_DEPTH_STENCIL:
                idWord = 0;
                break;
            default:
                break;
        }
        if (idWord != ~0u && !alive_(words[idWord])) {
            // Other states whose object is gone are written as set to none. A render target is
            // left out instead, since Direct3D 9 does not accept null for target 0.
            if (e->op == DX9REC_SET_RENDER_TARGET)
                continue;
            words[idWord] = DX9REC_ID_NONE;
        }
        // Words and bytes are joined into one block, words first, as the number of words is not
        // known until here. A constant's entry becomes 4 bytes of register and 16 of data.
        std::vector<uint8_t> args(words.size() * 4 + e->bytes.size());
        memcpy(args.data(), words.data(), words.size() * 4);
        if (!e->bytes.empty())
            memcpy(args.data() + words.size() * 4, e->bytes.data(), e->bytes.size());
        Dx9RecWrite(w, e->op, {}, args.data(), args.size());
    }
    // Closes the opening part. The records after this one come from the hooks as the frames run.
    Dx9RecWrite(w, DX9REC_FRAMES, {});
}

void ClearCounts () {
    memset(g_dx9RecCounts, 0, sizeof(g_dx9RecCounts));
}

// Calls of slots the recorder neither keeps nor may pass over, since the
// counts were cleared: each recorded once as a call not kept.
void FlushUnknown () {
    // Called just before a frame's present record, so a mark falls within the frame that made the
    // call. However often a slot was called in that frame, it gets one mark; the number goes to
    // the log.
    for (unsigned i = 0; i < DX9REC_SLOTS; ++i)
        if (g_dx9RecCounts[i] && !s_rec.keep[i]) {
            Log("d3d9 recorder: %u calls of the device's slot %u not kept", g_dx9RecCounts[i], i);
            Unknown(i);
        }
    ClearCounts();
}

HRESULT WINAPI HookPresent (IDirect3DDevice9 * self, const RECT * source, const RECT * dest, HWND window, const RGNDATA * dirty) {
    if (s_rec.recording) {
        // The present record has no arguments, so a present with a rectangle, another window or a
        // dirty region is marked as differing from what is recorded.
        if (source || dest || window || dirty)
            Unknown(s_slot[H_PRESENT]);
        FlushUnknown();
        Write(DX9REC_PRESENT, {});
        // With 3 frames asked for, the third present brings the count to 3 and ends the recording,
        // its own record included. The header was begun with 0 frames and gets the real number
        // now.
        if (++s_rec.frames >= s_rec.setup.frames) {
            s_rec.recording = false;
            Dx9RecWriteFrames(s_rec.writer, s_rec.frames);
            if (s_rec.setup.finished)
                s_rec.setup.finished(s_rec.writer.data, s_rec.setup.user);
            // The data is emptied once finished has returned, so anything still needed has to be
            // taken during that call. Shrinking as well asks for the memory back, which clear
            // alone would keep.
            s_rec.writer.data.clear();
            s_rec.writer.data.shrink_to_fit();
        }
    }
    HRESULT hr = Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, const RECT *, const RECT *, HWND, const RGNDATA *)>(H_PRESENT)(self, source, dest, window, dirty);
    // Asked after the real present, so a recording starts between two frames. It is asked at each
    // present while none runs, even the one that has just ended a recording, so several can follow
    // one another. With 0 frames set up, none starts.
    if (!s_rec.recording && s_rec.setup.frames && s_rec.setup.shouldStart && s_rec.setup.shouldStart(s_rec.setup.user)) {
        // Such calls may have changed the device in ways the opening state does not hold. They are
        // logged and not marked, since the recording has not begun.
        for (unsigned i = 0; i < DX9REC_SLOTS; ++i)
            if (g_dx9RecCounts[i] && !s_rec.keep[i])
                Log("d3d9 recorder: before the recording, %u calls of the device's slot %u not kept", g_dx9RecCounts[i], i);
        // Cleared so that the first frame's FlushUnknown does not count calls made before it.
        ClearCounts();
        Dx9RecHeader header = s_rec.setup.header;
        memcpy(header.magic, DX9REC_MAGIC, sizeof(header.magic));
        header.version = DX9REC_VERSION;
        header.frames = 0;
        Dx9RecWriteHeader(s_rec.writer, header);
        WriteStart();
        s_rec.frames = 0;
        // Set last, after the header and the opening part, so that no hook's record can come
        // before them.
        s_rec.recording = true;
    }
    return hr;
}

HRESULT WINAPI HookReset (IDirect3DDevice9 * self, D3DPRESENT_PARAMETERS * params) {
    if (s_rec.recording)
        Unknown(s_slot[H_RESET]);
    // A reset puts the device's states back to their defaults, so the values kept no longer hold.
    // The resources are kept, as their entries go when they are released.
    s_rec.state.clear();
    HRESULT hr = Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DPRESENT_PARAMETERS *)>(H_RESET)(self, params);
    // Called whether or not the reset succeeded. The two getters run through the recorder's table
    // by now and are among the slots passed over, so they leave no mark.
    TakeSurfaces(self);
    return hr;
}

} // namespace

void Dx9RecorderInstall (IDirect3DDevice9 * device, const Dx9RecorderSetup & setup) {
    // Undoes an earlier install first. If the same device were still hooked, its table would be
    // the recorder's own, and the stubs would be stored as originals that jump to themselves.
    Dx9RecorderRemove();
    s_rec.setup = setup;
    s_rec.device = device;
    s_rec.ownTable = *reinterpret_cast<void ***>(device);
    for (unsigned i = 0; i < DX9REC_SLOTS; ++i) {
        g_dx9RecOrig[i] = s_rec.ownTable[i];
        // Every slot starts with its counting stub and as not kept. The two lists below then
        // change those the recorder knows.
        s_rec.table[i] = g_dx9RecStubs[i];
        s_rec.keep[i] = false;
    }
    ClearCounts();
    s_texRelease = Dx9Slot(&IDirect3DTexture9::Release);
    s_texLod = Dx9Slot(&IDirect3DTexture9::SetLOD);
    s_texLock = Dx9Slot(&IDirect3DTexture9::LockRect);
    s_texUnlock = Dx9Slot(&IDirect3DTexture9::UnlockRect);
    s_cubeRelease = Dx9Slot(&IDirect3DCubeTexture9::Release);
    s_cubeLod = Dx9Slot(&IDirect3DCubeTexture9::SetLOD);
    s_cubeLock = Dx9Slot(&IDirect3DCubeTexture9::LockRect);
    s_cubeUnlock = Dx9Slot(&IDirect3DCubeTexture9::UnlockRect);
    s_vbRelease = Dx9Slot(&IDirect3DVertexBuffer9::Release);
    s_vbLock = Dx9Slot(&IDirect3DVertexBuffer9::Lock);
    s_vbUnlock = Dx9Slot(&IDirect3DVertexBuffer9::Unlock);
    s_ibRelease = Dx9Slot(&IDirect3DIndexBuffer9::Release);
    s_ibLock = Dx9Slot(&IDirect3DIndexBuffer9::Lock);
    s_ibUnlock = Dx9Slot(&IDirect3DIndexBuffer9::Unlock);
    s_qIssue = Dx9Slot(&IDirect3DQuery9::Issue);
    s_qGetData = Dx9Slot(&IDirect3DQuery9::GetData);

    struct Hooked {
        DeviceHook hook;
        unsigned slot;
        void * function;
    };
    const Hooked hooks[] = {
        { H_CREATE_TEXTURE, Dx9Slot(&IDirect3DDevice9::CreateTexture), reinterpret_cast<void *>(&HookCreateTexture) },
        { H_CREATE_CUBE, Dx9Slot(&IDirect3DDevice9::CreateCubeTexture), reinterpret_cast<void *>(&HookCreateCube) },
        { H_CREATE_VB, Dx9Slot(&IDirect3DDevice9::CreateVertexBuffer), reinterpret_cast<void *>(&HookCreateVb) },
        { H_CREATE_IB, Dx9Slot(&IDirect3DDevice9::CreateIndexBuffer), reinterpret_cast<void *>(&HookCreateIb) },
        { H_CREATE_VS, Dx9Slot(&IDirect3DDevice9::CreateVertexShader), reinterpret_cast<void *>(&HookCreateVs) },
        { H_CREATE_PS, Dx9Slot(&IDirect3DDevice9::CreatePixelShader), reinterpret_cast<void *>(&HookCreatePs) },
        { H_CREATE_DECL, Dx9Slot(&IDirect3DDevice9::CreateVertexDeclaration), reinterpret_cast<void *>(&HookCreateDecl) },
        { H_CREATE_QUERY, Dx9Slot(&IDirect3DDevice9::CreateQuery), reinterpret_cast<void *>(&HookCreateQuery) },
        { H_UPDATE_TEXTURE, Dx9Slot(&IDirect3DDevice9::UpdateTexture), reinterpret_cast<void *>(&HookUpdateTexture) },
        { H_RS, Dx9Slot(&IDirect3DDevice9::SetRenderState), reinterpret_cast<void *>(&HookRs) },
        { H_SS, Dx9Slot(&IDirect3DDevice9::SetSamplerState), reinterpret_cast<void *>(&HookSs) },
        { H_TSS, Dx9Slot(&IDirect3DDevice9::SetTextureStageState), reinterpret_cast<void *>(&HookTss) },
        { H_TEXTURE, Dx9Slot(&IDirect3DDevice9::SetTexture), reinterpret_cast<void *>(&HookTexture) },
        { H_VS, Dx9Slot(&IDirect3DDevice9::SetVertexShader), reinterpret_cast<void *>(&HookVs) },
        { H_PS, Dx9Slot(&IDirect3DDevice9::SetPixelShader), reinterpret_cast<void *>(&HookPs) },
        { H_VSC, Dx9Slot(&IDirect3DDevice9::SetVertexShaderConstantF), reinterpret_cast<void *>(&HookVsc) },
        { H_PSC, Dx9Slot(&IDirect3DDevice9::SetPixelShaderConstantF), reinterpret_cast<void *>(&HookPsc) },
        { H_FVF, Dx9Slot(&IDirect3DDevice9::SetFVF), reinterpret_cast<void *>(&HookFvf) },
        { H_DECL, Dx9Slot(&IDirect3DDevice9::SetVertexDeclaration), reinterpret_cast<void *>(&HookDecl) },
        { H_STREAM, Dx9Slot(&IDirect3DDevice9::SetStreamSource), reinterpret_cast<void *>(&HookStream) },
        { H_INDICES, Dx9Slot(&IDirect3DDevice9::SetIndices), reinterpret_cast<void *>(&HookIndices) },
        { H_VIEWPORT, Dx9Slot(&IDirect3DDevice9::SetViewport), reinterpret_cast<void *>(&HookViewport) },
        { H_MATERIAL, Dx9Slot(&IDirect3DDevice9::SetMaterial), reinterpret_cast<void *>(&HookMaterial) },
        { H_RT, Dx9Slot(&IDirect3DDevice9::SetRenderTarget), reinterpret_cast<void *>(&HookRt) },
        { H_DS, Dx9Slot(&IDirect3DDevice9::SetDepthStencilSurface), reinterpret_cast<void *>(&HookDs) },
        { H_SCISSOR, Dx9Slot(&IDirect3DDevice9::SetScissorRect), reinterpret_cast<void *>(&HookScissor) },
        { H_CLEAR, Dx9Slot(&IDirect3DDevice9::Clear), reinterpret_cast<void *>(&HookClear) },
        { H_BEGIN, Dx9Slot(&IDirect3DDevice9::BeginScene), reinterpret_cast<void *>(&HookBegin) },
        { H_END, Dx9Slot(&IDirect3DDevice9::EndScene), reinterpret_cast<void *>(&HookEnd) },
        { H_DRAW, Dx9Slot(&IDirect3DDevice9::DrawPrimitive), reinterpret_cast<void *>(&HookDraw) },
        { H_DRAW_INDEXED, Dx9Slot(&IDirect3DDevice9::DrawIndexedPrimitive), reinterpret_cast<void *>(&HookDrawIndexed) },
        { H_DRAW_UP, Dx9Slot(&IDirect3DDevice9::DrawPrimitiveUP), reinterpret_cast<void *>(&HookDrawUp) },
        { H_PRESENT, Dx9Slot(&IDirect3DDevice9::Present), reinterpret_cast<void *>(&HookPresent) },
        { H_RESET, Dx9Slot(&IDirect3DDevice9::Reset), reinterpret_cast<void *>(&HookReset) },
    };
    // A hook added to DeviceHook without a row here fails to compile. Otherwise its s_slot would
    // stay 0 and Orig would call the method of slot 0, QueryInterface, with the wrong arguments.
    static_assert(sizeof(hooks) / sizeof(hooks[0]) == H_COUNT);
    for (const Hooked & h : hooks) {
        // Orig needs the slot to find the device's method. The hook takes the stub's place in the
        // table, and keep tells FlushUnknown to pass over the slot.
        s_slot[h.hook] = h.slot;
        s_rec.table[h.slot] = h.function;
        s_rec.keep[h.slot] = true;
    }
    // Calls that change nothing the frames draw: asked, released, or
    // copies out of the device (pictures taken of it).
    const unsigned passed[] = {
        Dx9Slot(&IDirect3DDevice9::QueryInterface),
        Dx9Slot(&IDirect3DDevice9::AddRef),
        Dx9Slot(&IDirect3DDevice9::Release),
        Dx9Slot(&IDirect3DDevice9::TestCooperativeLevel),
        Dx9Slot(&IDirect3DDevice9::GetAvailableTextureMem),
        Dx9Slot(&IDirect3DDevice9::EvictManagedResources),
        Dx9Slot(&IDirect3DDevice9::GetDirect3D),
        Dx9Slot(&IDirect3DDevice9::GetDeviceCaps),
        Dx9Slot(&IDirect3DDevice9::GetDisplayMode),
        Dx9Slot(&IDirect3DDevice9::GetCreationParameters),
        Dx9Slot(&IDirect3DDevice9::SetCursorPosition),
        Dx9Slot(&IDirect3DDevice9::ShowCursor),
        Dx9Slot(&IDirect3DDevice9::GetSwapChain),
        Dx9Slot(&IDirect3DDevice9::GetNumberOfSwapChains),
        Dx9Slot(&IDirect3DDevice9::GetBackBuffer),
        Dx9Slot(&IDirect3DDevice9::GetRasterStatus),
        Dx9Slot(&IDirect3DDevice9::SetDialogBoxMode),
        Dx9Slot(&IDirect3DDevice9::SetGammaRamp),
        Dx9Slot(&IDirect3DDevice9::GetGammaRamp),
        Dx9Slot(&IDirect3DDevice9::CreateOffscreenPlainSurface),
        Dx9Slot(&IDirect3DDevice9::GetRenderTargetData),
        Dx9Slot(&IDirect3DDevice9::GetFrontBufferData),
        Dx9Slot(&IDirect3DDevice9::GetRenderTarget),
        Dx9Slot(&IDirect3DDevice9::GetDepthStencilSurface),
        Dx9Slot(&IDirect3DDevice9::GetTransform),
        Dx9Slot(&IDirect3DDevice9::GetViewport),
        Dx9Slot(&IDirect3DDevice9::GetMaterial),
        Dx9Slot(&IDirect3DDevice9::GetLight),
        Dx9Slot(&IDirect3DDevice9::GetLightEnable),
        Dx9Slot(&IDirect3DDevice9::GetClipPlane),
        Dx9Slot(&IDirect3DDevice9::GetRenderState),
        Dx9Slot(&IDirect3DDevice9::GetClipStatus),
        Dx9Slot(&IDirect3DDevice9::GetTexture),
        Dx9Slot(&IDirect3DDevice9::GetTextureStageState),
        Dx9Slot(&IDirect3DDevice9::GetSamplerState),
        Dx9Slot(&IDirect3DDevice9::ValidateDevice),
        Dx9Slot(&IDirect3DDevice9::GetPaletteEntries),
        Dx9Slot(&IDirect3DDevice9::GetCurrentTexturePalette),
        Dx9Slot(&IDirect3DDevice9::GetScissorRect),
        Dx9Slot(&IDirect3DDevice9::GetSoftwareVertexProcessing),
        Dx9Slot(&IDirect3DDevice9::GetNPatchMode),
        Dx9Slot(&IDirect3DDevice9::GetVertexDeclaration),
        Dx9Slot(&IDirect3DDevice9::GetFVF),
        Dx9Slot(&IDirect3DDevice9::GetVertexShader),
        Dx9Slot(&IDirect3DDevice9::GetVertexShaderConstantF),
        Dx9Slot(&IDirect3DDevice9::GetVertexShaderConstantI),
        Dx9Slot(&IDirect3DDevice9::GetVertexShaderConstantB),
        Dx9Slot(&IDirect3DDevice9::GetStreamSource),
        Dx9Slot(&IDirect3DDevice9::GetStreamSourceFreq),
        Dx9Slot(&IDirect3DDevice9::GetIndices),
        Dx9Slot(&IDirect3DDevice9::GetPixelShader),
        Dx9Slot(&IDirect3DDevice9::GetPixelShaderConstantF),
        Dx9Slot(&IDirect3DDevice9::GetPixelShaderConstantI),
        Dx9Slot(&IDirect3DDevice9::GetPixelShaderConstantB),
    };
    // These slots stay on their stubs and go on being counted; keep just stops the counts from
    // being reported. A slot in neither list is marked in a recording when it is called.
    for (unsigned slot : passed)
        s_rec.keep[slot] = true;
    // Done before the device's table pointer is changed in the last step, when the originals,
    // slots and hooks are all in place, so no call can meet a half-filled table.
    TakeSurfaces(device);
    *reinterpret_cast<void ***>(device) = s_rec.table;
}

void Dx9RecorderRemove () {
    // Writes to the device, so it must still exist here: the recorder holds no reference to it and
    // would not notice its end. With no device installed this is skipped, which lets
    // Dx9RecorderInstall call it the first time.
    if (s_rec.device)
        *reinterpret_cast<void ***>(s_rec.device) = s_rec.ownTable;
    UnpatchAll();
    // Forgets the tracked objects without touching them, as no references to them were held. A
    // recording under way is dropped, and finished is not called for it.
    s_rec.objects.clear();
    s_rec.state.clear();
    s_rec.writer.data.clear();
    s_rec.device = nullptr;
    s_rec.recording = false;
    s_rec.frames = 0;
    s_rec.nextId = DX9REC_ID_FIRST;
}
