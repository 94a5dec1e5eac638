/*
 * Checks, writes and replays recordings of Direct3D 9 calls. A recording is a header followed by
 * operations, each made of its code, the size of its arguments and the arguments. Dx9RecParse
 * checks the operations against s_shapes and the order of the markers, and lists entries that
 * point into the caller's bytes. Dx9RecPlay runs a range of that list through Play, which keeps
 * the objects it makes in the player under their recorded ids. Play relies on the sizes the parser
 * has checked, so entries must come from a successful parse. Dx9RecPlayerInit comes before playing
 * and Dx9RecPlayerFree after it.
 */
#include "engine/gr/dx9/test/dx9rec.h"

#include <cstdio>
#include <cstring>

namespace {

// What follows an operation's words.
enum Tail : uint8_t {
    TAIL_NONE,
    TAIL_BYTES, // any bytes
    TAIL_WORDS, // a whole number of 32-bit words, at least one
    TAIL_ELEMENTS, // a whole number of 8-byte elements, at least one
    TAIL_REGISTERS, // a whole number of 16-byte registers, at least one
    TAIL_ROWS, // pitch x rows bytes (words 8 and 9)
    TAIL_VERTICES // the vertices of count primitives of the type (words 0 to 2)
};

// The arguments an operation must have: words 32-bit words first, then the tail. The name serves
// the error texts.
struct OpShape {
    const char * name;
    uint8_t words;
    Tail tail;
};

// Indexed by operation code, so the rows must keep the order of Dx9RecOp. Play::Run reads its
// words by position: a change to a count here needs the same change there and in what calls
// Dx9RecWrite. Code 0 is no operation and the parser refuses it.
constexpr OpShape s_shapes[DX9REC_OP_COUNT] = {
    { nullptr, 0, TAIL_NONE },
    { "CREATE_TEXTURE", 7, TAIL_NONE },
    { "CREATE_CUBE", 6, TAIL_NONE },
    { "CREATE_VERTEX_BUFFER", 5, TAIL_NONE },
    { "CREATE_INDEX_BUFFER", 5, TAIL_NONE },
    { "CREATE_VERTEX_SHADER", 1, TAIL_WORDS },
    { "CREATE_PIXEL_SHADER", 1, TAIL_WORDS },
    { "CREATE_DECLARATION", 1, TAIL_ELEMENTS },
    { "CREATE_QUERY", 2, TAIL_NONE },
    { "RELEASE", 1, TAIL_NONE },
    { "TEXTURE_DATA", 10, TAIL_ROWS },
    { "BUFFER_DATA", 4, TAIL_BYTES },
    { "UPDATE_TEXTURE", 2, TAIL_NONE },
    { "SET_LOD", 2, TAIL_NONE },
    { "RENDER_STATE", 2, TAIL_NONE },
    { "SAMPLER_STATE", 3, TAIL_NONE },
    { "STAGE_STATE", 3, TAIL_NONE },
    { "SET_TEXTURE", 2, TAIL_NONE },
    { "SET_VERTEX_SHADER", 1, TAIL_NONE },
    { "SET_PIXEL_SHADER", 1, TAIL_NONE },
    { "VERTEX_CONSTANTS", 1, TAIL_REGISTERS },
    { "PIXEL_CONSTANTS", 1, TAIL_REGISTERS },
    { "SET_FVF", 1, TAIL_NONE },
    { "SET_DECLARATION", 1, TAIL_NONE },
    { "SET_STREAM", 4, TAIL_NONE },
    { "SET_INDICES", 1, TAIL_NONE },
    { "VIEWPORT", 6, TAIL_NONE },
    { "MATERIAL", 17, TAIL_NONE },
    { "SET_RENDER_TARGET", 3, TAIL_NONE },
    { "SET_DEPTH_STENCIL", 1, TAIL_NONE },
    { "SCISSOR", 4, TAIL_NONE },
    { "CLEAR", 4, TAIL_NONE },
    { "BEGIN_SCENE", 0, TAIL_NONE },
    { "END_SCENE", 0, TAIL_NONE },
    { "DRAW", 3, TAIL_NONE },
    { "DRAW_INDEXED", 6, TAIL_NONE },
    { "DRAW_UP", 3, TAIL_VERTICES },
    { "QUERY_ISSUE", 2, TAIL_NONE },
    { "QUERY_WAIT", 1, TAIL_NONE },
    { "PRESENT", 0, TAIL_NONE },
    { "STATE", 0, TAIL_NONE },
    { "FRAMES", 0, TAIL_NONE },
    { "UNKNOWN", 1, TAIL_NONE },
};

// The vertices count primitives of the type take; 0 for a type unknown.
uint64_t VerticesOf (uint32_t type, uint32_t count) {
    // Worked out in 64 bits, so three times a large count does not wrap. Two triangles take 6
    // vertices as a list and 4 as a strip or fan.
    switch (type) {
        case D3DPT_POINTLIST:
            return count;
        case D3DPT_LINELIST:
            return 2ull * count;
        case D3DPT_LINESTRIP:
            return count + 1ull;
        case D3DPT_TRIANGLELIST:
            return 3ull * count;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return count + 2ull;
        default:
            return 0;
    }
}

// Returns false so that a caller can report and leave in one statement. The format may use up to
// three numbers, each as %llu, because the arguments are passed as unsigned long long. error may
// be null.
bool Fail (std::string * error, const char * format, unsigned long long a = 0, unsigned long long b = 0, unsigned long long c = 0) {
    char text[200];
    snprintf(text, sizeof(text), format, a, b, c);
    if (error)
        *error = text;
    return false;
}

// Copied rather than read through a cast pointer, since words need not be aligned: after a tail of
// 5 bytes the next operation starts at an odd distance.
uint32_t ReadWord (const uint8_t * p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

} // namespace

// Does not check i. It must be below the words s_shapes gives the operation, which the parser has
// found to be there.
uint32_t Dx9RecEntry::Word(unsigned i) const {
    return ReadWord(data + 4 * i);
}

// The entries in out keep pointers into data, so data must stay in place and unchanged for as long
// as out is used. After a failure out may hold the header and the operations read so far and is
// not to be played.
bool Dx9RecParse (const uint8_t * data, size_t bytes, Dx9RecFile * out, std::string * error) {
    out->ops.clear();
    out->stateFirst = out->framesFirst = 0;
    if (bytes < sizeof(Dx9RecHeader))
        return Fail(error, "recording: %llu bytes, shorter than its header", bytes);
    memcpy(&out->header, data, sizeof(Dx9RecHeader));
    if (memcmp(out->header.magic, DX9REC_MAGIC, sizeof(DX9REC_MAGIC)) != 0)
        return Fail(error, "recording: not a recording of Direct3D frames (its magic)");
    if (out->header.version != DX9REC_VERSION)
        return Fail(error, "recording: version %llu, this player reads %llu", out->header.version, DX9REC_VERSION);
    // Each side must be from 1 to 16384 pixels.
    if (!out->header.width || !out->header.height || out->header.width > 16384 || out->header.height > 16384)
        return Fail(error, "recording: a back buffer of %llu x %llu", out->header.width, out->header.height);
    size_t at = sizeof(Dx9RecHeader);
    bool haveState = false, haveFrames = false;
    uint64_t presents = 0;
    while (at < bytes) {
        size_t index = out->ops.size();
        // The loop condition keeps at below bytes, so the subtraction cannot wrap. The 8 bytes are
        // the code and the size.
        if (bytes - at < 8)
            return Fail(error, "recording: operation %llu at byte %llu cut short in its head", index, at);
        uint32_t op = ReadWord(data + at), size = ReadWord(data + at + 4);
        if (op == 0 || op >= DX9REC_OP_COUNT)
            return Fail(error, "recording: operation %llu at byte %llu has the unknown code %llu", index, at, op);
        // The size is compared with what is left rather than added to at, so a huge size cannot
        // wrap past the check.
        if (size > DX9REC_OP_BYTES_MAX || size > bytes - at - 8)
            return Fail(error, "recording: operation %llu at byte %llu claims %llu bytes past the end", index, at, size);
        const OpShape & shape = s_shapes[op];
        const uint8_t * args = data + at + 8;
        uint32_t fixed = 4u * shape.words;
        // Wraps to a large number when size is less than fixed. That does no harm, because fits is
        // then false and the switch takes the TAIL_BYTES case, which reads nothing and leaves fits
        // alone.
        uint32_t tail = size - fixed;
        bool fits = size >= fixed;
        switch (fits ? shape.tail : TAIL_BYTES) {
            case TAIL_NONE:
                fits = tail == 0;
                break;
            case TAIL_BYTES:
                break;
            case TAIL_WORDS:
                fits = tail && tail % 4 == 0;
                break;
            case TAIL_ELEMENTS:
                fits = tail && tail % 8 == 0;
                break;
            case TAIL_REGISTERS:
                fits = tail && tail % 16 == 0;
                break;
            case TAIL_ROWS:
                // Bytes 32 and 36 are words 8 and 9, the pitch and the rows. A pitch of 256 with
                // 64 rows needs a tail of exactly 16384 bytes.
                fits = uint64_t(ReadWord(args + 32)) * ReadWord(args + 36) == tail;
                break;
            case TAIL_VERTICES: {
                uint64_t vertices = VerticesOf(ReadWord(args), ReadWord(args + 4));
                // Words 0 to 2 are type, count and stride. Two triangles of a list with a stride
                // of 20 need 6 * 20 = 120 bytes. An unknown type gives no vertices and is refused,
                // as is a stride of 0.
                fits = vertices && ReadWord(args + 8) && vertices * ReadWord(args + 8) == tail;
                break;
            }
        }
        if (!fits) {
            // Formatted here because Fail takes numbers only and this text needs the operation's
            // name.
            char text[200];
            snprintf(text, sizeof(text), "recording: operation %u (%s) at byte %u: %u bytes of arguments do not fit it", unsigned(index), shape.name, unsigned(at), unsigned(size));
            if (error)
                *error = text;
            return false;
        }
        // Keeps the recording in three parts: what comes before the state marker, the state, then
        // the frames. Each marker must occur once and in that order, and a Present may only stand
        // among the frames. stateFirst and framesFirst name the operation after their marker.
        if (op == DX9REC_STATE) {
            if (haveState || haveFrames)
                return Fail(error, "recording: operation %llu: a second start of the state", index);
            haveState = true;
            out->stateFirst = index + 1;
        } else if (op == DX9REC_FRAMES) {
            if (!haveState || haveFrames)
                return Fail(error, "recording: operation %llu: the frames begin out of order", index);
            haveFrames = true;
            out->framesFirst = index + 1;
        } else if (op == DX9REC_PRESENT) {
            if (!haveFrames)
                return Fail(error, "recording: operation %llu: a Present before the frames", index);
            ++presents;
        }
        out->ops.push_back({ Dx9RecOp(op), size, args });
        at += 8 + size_t(size);
    }
    if (!haveFrames)
        return Fail(error, "recording: no frames");
    // The count written into the header has to match the Present operations found, and a recording
    // of no frames is refused.
    if (presents != out->header.frames || !presents)
        return Fail(error, "recording: %llu frames presented, the header says %llu", presents, out->header.frames);
    // The list is not empty here, since the frames marker has been found. A last frame without its
    // Present would be drawn but not shown.
    if (out->ops.back().op != DX9REC_PRESENT)
        return Fail(error, "recording: the last frame is not presented");
    return true;
}

void Dx9RecWriteHeader (Dx9RecWriter & w, const Dx9RecHeader & header) {
    // Cuts the data to the header's size, so it has to come before the first Dx9RecWrite;
    // operations written earlier would be lost.
    w.data.resize(sizeof(header));
    memcpy(w.data.data(), &header, sizeof(header));
}

// Appends one operation. The words and the tail must have the shape s_shapes gives the operation,
// which is checked by the parser and not here. bytes must not point into w.data, because the
// resize may move it.
void Dx9RecWrite (Dx9RecWriter & w, Dx9RecOp op, std::initializer_list<uint32_t> words, const void * bytes, size_t count) {
    // The size leaves out the head's own 8 bytes. Two constant registers with their first register
    // as the one word give 4 + 32 = 36, and the operation takes 44 bytes.
    uint32_t head[2] = { uint32_t(op), uint32_t(4 * words.size() + count) };
    size_t at = w.data.size();
    w.data.resize(at + sizeof(head) + 4 * words.size() + count);
    uint8_t * p = w.data.data() + at;
    memcpy(p, head, sizeof(head));
    p += sizeof(head);
    for (uint32_t word : words) {
        memcpy(p, &word, 4);
        p += 4;
    }
    // bytes may be null when count is 0.
    if (count)
        memcpy(p, bytes, count);
}

void Dx9RecWriteFrames (Dx9RecWriter & w, uint32_t frames) {
    // Puts the number of frames into a header already written, for a recorder that learns it only
    // at the end. Without a header nothing is changed.
    if (w.data.size() >= sizeof(Dx9RecHeader))
        memcpy(w.data.data() + offsetof(Dx9RecHeader, frames), &frames, 4);
}

// The player.

void Dx9RecPlayerInit (Dx9RecPlayer & p, IDirect3DDevice9 * device) {
    // The pointer is kept without a reference, so the device must outlive the player.
    p.device = device;
    // Objects are forgotten here, not released; a player used before goes through Dx9RecPlayerFree
    // first.
    p.objects.clear();
    p.presents = 0;
    // The player holds a reference to each of these two surfaces until Dx9RecPlayerFree. A device
    // without one is accepted, and only an operation that names the missing surface fails.
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &p.backBuffer)))
        p.backBuffer = nullptr;
    if (FAILED(device->GetDepthStencilSurface(&p.depthStencil)))
        p.depthStencil = nullptr;
}

void Dx9RecPlayerFree (Dx9RecPlayer & p) {
    // Slots can be empty, for ids not used or already released.
    for (Dx9RecPlayer::Object & o : p.objects)
        if (o.object)
            o.object->Release();
    p.objects.clear();
    if (p.backBuffer)
        p.backBuffer->Release();
    if (p.depthStencil)
        p.depthStencil->Release();
    p.backBuffer = p.depthStencil = nullptr;
}

namespace {

// The playing of a single operation. It refers to the player and the entry without owning them, so
// it must not outlive the loop step in Dx9RecPlay that makes it. Its methods return false with the
// error set, and Run passes that on.
struct Play {
    Dx9RecPlayer & p;
    const Dx9RecEntry & e;
    size_t index;
    bool inFrames;
    std::string * error;

    bool Refuse (const char * what, uint32_t value = 0) const {
        char text[200];
        snprintf(text, sizeof(text), "replay: operation %u (%s): %s %u", unsigned(index), s_shapes[e.op].name, what, unsigned(value));
        if (error)
            *error = text;
        return false;
    }
    bool Check (HRESULT hr) const {
        // Any success code passes, not just S_OK.
        if (SUCCEEDED(hr))
            return true;
        char text[200];
        snprintf(text, sizeof(text), "replay: operation %u (%s): the device answers 0x%08x", unsigned(index), s_shapes[e.op].name, unsigned(hr));
        if (error)
            *error = text;
        return false;
    }
    // The object id names, of one of the kinds given (none allowed when
    // orNone); false, with the error, when it names none of them.
    bool Find (uint32_t id, std::initializer_list<uint32_t> kinds, bool orNone, Dx9RecPlayer::Object ** out) const {
        *out = nullptr;
        if (id == DX9REC_ID_NONE && orNone)
            return true;
        // A released object leaves an empty slot behind, so an id within range may still name
        // nothing.
        if (id >= p.objects.size() || !p.objects[id].object)
            return Refuse("no object has the id", id);
        for (uint32_t k : kinds)
            if (p.objects[id].kind == k) {
                *out = &p.objects[id];
                return true;
            }
        return Refuse("the object is not of the kind the call needs, id", id);
    }
    // A new object's slot.
    bool Make (uint32_t id, Dx9RecPlayer::Object ** out) const {
        if (id < DX9REC_ID_FIRST || id >= DX9REC_IDS_MAX)
            return Refuse("an id out of range", id);
        // Growing may move the whole list, so pointers that Find or Make gave out for other
        // objects do not hold beyond this. The slots in between stay empty.
        if (id >= p.objects.size())
            p.objects.resize(id + 1, {});
        Dx9RecPlayer::Object & o = p.objects[id];
        if (o.object) {
            // An occupied id is normally an error. When the frames are played again in a loop, an
            // object they made last time may still be there, and it is released and made anew.
            // Objects marked persistent were made before the frames and are not replaced.
            if (!p.loop || o.persistent)
                return Refuse("the id names an object already", id);
            o.object->Release();
            o = {};
        }
        *out = &o;
        return true;
    }
    // The cast checks nothing: T must fit the kind that Find has just verified. A null object,
    // from an id of none, stays null.
    template <class T>
    T * As (const Dx9RecPlayer::Object * o) const {
        return o ? static_cast<T *>(o->object) : nullptr;
    }
    // Surface of a render target or depth buffer operation.
    bool Surface (uint32_t id, uint32_t level, bool orNone, IDirect3DSurface9 ** out) const {
        *out = nullptr;
        if (id == DX9REC_ID_NONE && orNone)
            return true;
        // The two reserved ids stand for the surfaces taken in Dx9RecPlayerInit. A reference is
        // added because GetSurfaceLevel below adds one too, so the caller releases either kind
        // alike.
        if (id == DX9REC_ID_BACK_BUFFER || id == DX9REC_ID_DEPTH_STENCIL) {
            *out = id == DX9REC_ID_BACK_BUFFER ? p.backBuffer : p.depthStencil;
            if (!*out)
                return Refuse("the device has no such surface, id", id);
            (*out)->AddRef();
            return true;
        }
        Dx9RecPlayer::Object * o;
        // Only plain textures can be named here, not cubes.
        if (!Find(id, { DX9REC_CREATE_TEXTURE }, false, &o))
            return false;
        if (level >= o->levels)
            return Refuse("no such level", level);
        return Check(As<IDirect3DTexture9>(o)->GetSurfaceLevel(level, out));
    }
    bool Run ();
};

// Carries out the operation with its words in the recorded order. The creating cases all work
// alike: Make finds the slot, the device creates, and the slot is filled only on success, so a
// refused creation leaves it empty. The slot keeps the reference that the creation returned.
bool Play::Run() {
    IDirect3DDevice9 * d = p.device;
    const uint8_t * tail = e.data + 4 * s_shapes[e.op].words;
    uint32_t tailBytes = e.bytes - 4 * s_shapes[e.op].words;
    Dx9RecPlayer::Object * o = nullptr;
    switch (e.op) {
        case DX9REC_CREATE_TEXTURE: {
            if (!Make(e.Word(0), &o))
                return false;
            IDirect3DTexture9 * t = nullptr;
            if (!Check(d->CreateTexture(e.Word(1), e.Word(2), e.Word(3), e.Word(4), D3DFORMAT(e.Word(5)), D3DPOOL(e.Word(6)), &t, nullptr)))
                return false;
            *o = { e.op, t, 0, t->GetLevelCount(), false };
            return true;
        }
        case DX9REC_CREATE_CUBE: {
            if (!Make(e.Word(0), &o))
                return false;
            IDirect3DCubeTexture9 * t = nullptr;
            if (!Check(d->CreateCubeTexture(e.Word(1), e.Word(2), e.Word(3), D3DFORMAT(e.Word(4)), D3DPOOL(e.Word(5)), &t, nullptr)))
                return false;
            *o = { e.op, t, 0, t->GetLevelCount(), false };
            return true;
        }
        case DX9REC_CREATE_VERTEX_BUFFER: {
            if (!Make(e.Word(0), &o))
                return false;
            IDirect3DVertexBuffer9 * b = nullptr;
            if (!Check(d->CreateVertexBuffer(e.Word(1), e.Word(2), e.Word(3), D3DPOOL(e.Word(4)), &b, nullptr)))
                return false;
            *o = { e.op, b, e.Word(1), 0, false };
            return true;
        }
        case DX9REC_CREATE_INDEX_BUFFER: {
            if (!Make(e.Word(0), &o))
                return false;
            IDirect3DIndexBuffer9 * b = nullptr;
            if (!Check(d->CreateIndexBuffer(e.Word(1), e.Word(2), D3DFORMAT(e.Word(3)), D3DPOOL(e.Word(4)), &b, nullptr)))
                return false;
            *o = { e.op, b, e.Word(1), 0, false };
            return true;
        }
        case DX9REC_CREATE_VERTEX_SHADER:
        case DX9REC_CREATE_PIXEL_SHADER: {
            if (!Make(e.Word(0), &o))
                return false;
            // The tokens end with the end token, which the device reads up to.
            std::vector<DWORD> tokens(tailBytes / 4);
            // Copied into a vector of DWORDs because the tail may not be aligned. The parser has
            // made sure of at least one whole token, so back() below has something to read.
            memcpy(tokens.data(), tail, tailBytes);
            if (tokens.back() != 0x0000FFFF)
                return Refuse("a shader without its end token, id", e.Word(0));
            // One pointer serves both kinds of shader, as the slot holds an IUnknown in either
            // case.
            IUnknown * shader = nullptr;
            HRESULT hr;
            if (e.op == DX9REC_CREATE_VERTEX_SHADER)
                hr = d->CreateVertexShader(tokens.data(), reinterpret_cast<IDirect3DVertexShader9 **>(&shader));
            else
                hr = d->CreatePixelShader(tokens.data(), reinterpret_cast<IDirect3DPixelShader9 **>(&shader));
            if (!Check(hr))
                return false;
            *o = { e.op, shader, 0, 0, false };
            return true;
        }
        case DX9REC_CREATE_DECLARATION: {
            if (!Make(e.Word(0), &o))
                return false;
            std::vector<D3DVERTEXELEMENT9> elements(tailBytes / 8);
            memcpy(elements.data(), tail, tailBytes);
            // The device reads elements until it meets the end mark, whose stream is 0xFF, so a
            // list that lacks it would be read past its last element.
            if (elements.back().Stream != 0xFF)
                return Refuse("a declaration without its end, id", e.Word(0));
            IDirect3DVertexDeclaration9 * decl = nullptr;
            if (!Check(d->CreateVertexDeclaration(elements.data(), &decl)))
                return false;
            *o = { e.op, decl, 0, 0, false };
            return true;
        }
        case DX9REC_CREATE_QUERY: {
            if (!Make(e.Word(0), &o))
                return false;
            IDirect3DQuery9 * q = nullptr;
            if (!Check(d->CreateQuery(D3DQUERYTYPE(e.Word(1)), &q)))
                return false;
            *o = { e.op, q, 0, 0, false };
            return true;
        }
        case DX9REC_RELEASE:
            if (!Find(e.Word(0), { DX9REC_CREATE_TEXTURE, DX9REC_CREATE_CUBE, DX9REC_CREATE_VERTEX_BUFFER, DX9REC_CREATE_INDEX_BUFFER, DX9REC_CREATE_VERTEX_SHADER, DX9REC_CREATE_PIXEL_SHADER, DX9REC_CREATE_DECLARATION, DX9REC_CREATE_QUERY }, false, &o))
                return false;
            // Objects made before the frames are kept while looping: the next pass needs them, and
            // the operations that create them are not played again.
            if (p.loop && o->persistent)
                return true;
            o->object->Release();
            *o = {};
            return true;
        case DX9REC_TEXTURE_DATA: {
            if (!Find(e.Word(0), { DX9REC_CREATE_TEXTURE, DX9REC_CREATE_CUBE }, false, &o))
                return false;
            uint32_t face = e.Word(1), level = e.Word(2);
            // A cube has the faces 0 to 5; for a plain texture the face must be 0.
            if (level >= o->levels || (o->kind == DX9REC_CREATE_CUBE ? face >= 6 : face != 0))
                return Refuse("no such face or level, level", level);
            RECT rect = { LONG(e.Word(3)), LONG(e.Word(4)), LONG(e.Word(5)), LONG(e.Word(6)) };
            // Four zeros mean the whole level, which is locked with a null rectangle further down.
            bool whole = !rect.left && !rect.top && !rect.right && !rect.bottom;
            uint32_t pitch = e.Word(8), rows = e.Word(9);
            D3DSURFACE_DESC desc;
            HRESULT hr = o->kind == DX9REC_CREATE_CUBE ? As<IDirect3DCubeTexture9>(o)->GetLevelDesc(level, &desc) : As<IDirect3DTexture9>(o)->GetLevelDesc(level, &desc);
            if (!Check(hr))
                return false;
            // Negative edges are refused before the casts to UINT, which would turn them into
            // large numbers. An empty or reversed rectangle is refused too.
            if (!whole && (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top || UINT(rect.right) > desc.Width || UINT(rect.bottom) > desc.Height))
                return Refuse("a rectangle outside the level, level", level);
            // No more rows than the rectangle has pixels down.
            uint32_t high = whole ? desc.Height : uint32_t(rect.bottom - rect.top);
            // Fewer rows than pixels are fine: a block-compressed level 64 pixels high has 16
            // rows, one for each 4 lines.
            if (rows > high)
                return Refuse("more rows than the level has, rows", rows);
            D3DLOCKED_RECT locked;
            const RECT * r = whole ? nullptr : &rect;
            hr = o->kind == DX9REC_CREATE_CUBE ? As<IDirect3DCubeTexture9>(o)->LockRect(D3DCUBEMAP_FACES(face), level, &locked, r, e.Word(7)) : As<IDirect3DTexture9>(o)->LockRect(level, &locked, r, e.Word(7));
            if (!Check(hr))
                return false;
            // Rows as wide as the narrower pitch: the recorded rows hold the
            // level's row and its padding, the device's may pad otherwise.
            uint32_t width = pitch < uint32_t(locked.Pitch) ? pitch : uint32_t(locked.Pitch);
            for (uint32_t y = 0; y < rows; ++y)
                memcpy(static_cast<uint8_t *>(locked.pBits) + size_t(y) * locked.Pitch, tail + size_t(y) * pitch, width);
            hr = o->kind == DX9REC_CREATE_CUBE ? As<IDirect3DCubeTexture9>(o)->UnlockRect(D3DCUBEMAP_FACES(face), level) : As<IDirect3DTexture9>(o)->UnlockRect(level);
            return Check(hr);
        }
        case DX9REC_BUFFER_DATA: {
            if (!Find(e.Word(0), { DX9REC_CREATE_VERTEX_BUFFER, DX9REC_CREATE_INDEX_BUFFER }, false, &o))
                return false;
            uint32_t offset = e.Word(1), size = e.Word(2);
            // A size of 0 means up to the end. With a length of 100, offset 40 and size 0 the span
            // is 60, so at most 60 bytes of data are accepted. An offset past the end would wrap
            // the subtraction, but the next line tests the offset first.
            uint64_t span = size ? size : uint64_t(o->length) - offset;
            if (offset > o->length || uint64_t(offset) + span > o->length || tailBytes > span)
                return Refuse("data past the buffer's end, offset", offset);
            void * bits = nullptr;
            HRESULT hr = o->kind == DX9REC_CREATE_VERTEX_BUFFER ? As<IDirect3DVertexBuffer9>(o)->Lock(offset, size, &bits, e.Word(3)) : As<IDirect3DIndexBuffer9>(o)->Lock(offset, size, &bits, e.Word(3));
            if (!Check(hr))
                return false;
            // An operation without data still locks and unlocks the buffer, as the recorded
            // program did.
            if (tailBytes)
                memcpy(bits, tail, tailBytes);
            hr = o->kind == DX9REC_CREATE_VERTEX_BUFFER ? As<IDirect3DVertexBuffer9>(o)->Unlock() : As<IDirect3DIndexBuffer9>(o)->Unlock();
            return Check(hr);
        }
        case DX9REC_UPDATE_TEXTURE: {
            Dx9RecPlayer::Object * dst;
            // Word 0 names the source and word 1 the destination. Find does not change the list,
            // so both pointers hold.
            if (!Find(e.Word(0), { DX9REC_CREATE_TEXTURE, DX9REC_CREATE_CUBE }, false, &o) || !Find(e.Word(1), { DX9REC_CREATE_TEXTURE, DX9REC_CREATE_CUBE }, false, &dst))
                return false;
            return Check(d->UpdateTexture(As<IDirect3DBaseTexture9>(o), As<IDirect3DBaseTexture9>(dst)));
        }
        case DX9REC_SET_LOD:
            if (!Find(e.Word(0), { DX9REC_CREATE_TEXTURE, DX9REC_CREATE_CUBE }, false, &o))
                return false;
            // Returns the level of detail set before, not an HRESULT, so there is nothing to
            // check.
            As<IDirect3DBaseTexture9>(o)->SetLOD(e.Word(1));
            return true;
        case DX9REC_RENDER_STATE:
            return Check(d->SetRenderState(D3DRENDERSTATETYPE(e.Word(0)), e.Word(1)));
        case DX9REC_SAMPLER_STATE:
            return Check(d->SetSamplerState(e.Word(0), D3DSAMPLERSTATETYPE(e.Word(1)), e.Word(2)));
        case DX9REC_STAGE_STATE:
            return Check(d->SetTextureStageState(e.Word(0), D3DTEXTURESTAGESTATETYPE(e.Word(1)), e.Word(2)));
        case DX9REC_SET_TEXTURE:
            if (!Find(e.Word(1), { DX9REC_CREATE_TEXTURE, DX9REC_CREATE_CUBE }, true, &o))
                return false;
            return Check(d->SetTexture(e.Word(0), As<IDirect3DBaseTexture9>(o)));
        case DX9REC_SET_VERTEX_SHADER:
            if (!Find(e.Word(0), { DX9REC_CREATE_VERTEX_SHADER }, true, &o))
                return false;
            return Check(d->SetVertexShader(As<IDirect3DVertexShader9>(o)));
        case DX9REC_SET_PIXEL_SHADER:
            if (!Find(e.Word(0), { DX9REC_CREATE_PIXEL_SHADER }, true, &o))
                return false;
            return Check(d->SetPixelShader(As<IDirect3DPixelShader9>(o)));
        case DX9REC_VERTEX_CONSTANTS:
        case DX9REC_PIXEL_CONSTANTS: {
            float values[4 * 256];
            uint32_t count = tailBytes / 16;
            // The count is tested first so that 256 - count cannot wrap, and it also keeps the
            // copy within values. Four registers may start at 252 but not at 253.
            if (count > 256 || e.Word(0) > 256 - count)
                return Refuse("constants past register 256, from", e.Word(0));
            // Copied to give the device aligned floats.
            memcpy(values, tail, tailBytes);
            if (e.op == DX9REC_VERTEX_CONSTANTS)
                return Check(d->SetVertexShaderConstantF(e.Word(0), values, count));
            return Check(d->SetPixelShaderConstantF(e.Word(0), values, count));
        }
        case DX9REC_SET_FVF:
            return Check(d->SetFVF(e.Word(0)));
        case DX9REC_SET_DECLARATION:
            if (!Find(e.Word(0), { DX9REC_CREATE_DECLARATION }, true, &o))
                return false;
            return Check(d->SetVertexDeclaration(As<IDirect3DVertexDeclaration9>(o)));
        case DX9REC_SET_STREAM:
            if (!Find(e.Word(1), { DX9REC_CREATE_VERTEX_BUFFER }, true, &o))
                return false;
            return Check(d->SetStreamSource(e.Word(0), As<IDirect3DVertexBuffer9>(o), e.Word(2), e.Word(3)));
        case DX9REC_SET_INDICES:
            if (!Find(e.Word(0), { DX9REC_CREATE_INDEX_BUFFER }, true, &o))
                return false;
            return Check(d->SetIndices(As<IDirect3DIndexBuffer9>(o)));
        case DX9REC_VIEWPORT: {
            D3DVIEWPORT9 v = { e.Word(0), e.Word(1), e.Word(2), e.Word(3), 0, 0 };
            // Words 4 and 5 are the bits of two floats, copied unconverted; MaxZ follows MinZ in
            // the structure, so one copy of 8 bytes fills both.
            memcpy(&v.MinZ, e.data + 16, 8);
            return Check(d->SetViewport(&v));
        }
        case DX9REC_MATERIAL: {
            D3DMATERIAL9 m;
            // The 17 words of the operation are 68 bytes, the whole structure, so a different
            // layout would fail to compile rather than read past the arguments.
            static_assert(sizeof(m) == 68);
            memcpy(&m, e.data, sizeof(m));
            return Check(d->SetMaterial(&m));
        }
        case DX9REC_SET_RENDER_TARGET: {
            IDirect3DSurface9 * s;
            // Target 0 has to be a surface; the others may be set to none.
            if (!Surface(e.Word(1), e.Word(2), e.Word(0) != 0, &s))
                return false;
            HRESULT hr = d->SetRenderTarget(e.Word(0), s);
            // Gives back the reference from Surface. The device holds its own for as long as the
            // target is set.
            if (s)
                s->Release();
            return Check(hr);
        }
        case DX9REC_SET_DEPTH_STENCIL: {
            IDirect3DSurface9 * s;
            if (!Surface(e.Word(0), 0, true, &s))
                return false;
            HRESULT hr = d->SetDepthStencilSurface(s);
            if (s)
                s->Release();
            return Check(hr);
        }
        case DX9REC_SCISSOR: {
            RECT r = { LONG(e.Word(0)), LONG(e.Word(1)), LONG(e.Word(2)), LONG(e.Word(3)) };
            return Check(d->SetScissorRect(&r));
        }
        case DX9REC_CLEAR: {
            float z;
            // Word 2 holds the bits of the depth value, not a number to convert.
            memcpy(&z, e.data + 8, 4);
            return Check(d->Clear(0, nullptr, e.Word(0), e.Word(1), z, e.Word(3)));
        }
        case DX9REC_BEGIN_SCENE:
            return Check(d->BeginScene());
        case DX9REC_END_SCENE:
            return Check(d->EndScene());
        case DX9REC_DRAW:
            return Check(d->DrawPrimitive(D3DPRIMITIVETYPE(e.Word(0)), e.Word(1), e.Word(2)));
        case DX9REC_DRAW_INDEXED:
            return Check(d->DrawIndexedPrimitive(D3DPRIMITIVETYPE(e.Word(0)), INT(e.Word(1)), e.Word(2), e.Word(3), e.Word(4), e.Word(5)));
        case DX9REC_DRAW_UP:
            // The vertices go to the device straight from the recording. The parser has matched
            // their size to type, count and stride.
            return Check(d->DrawPrimitiveUP(D3DPRIMITIVETYPE(e.Word(0)), e.Word(1), tail, e.Word(2)));
        case DX9REC_QUERY_ISSUE:
            if (!Find(e.Word(0), { DX9REC_CREATE_QUERY }, false, &o))
                return false;
            return Check(As<IDirect3DQuery9>(o)->Issue(e.Word(1)));
        case DX9REC_QUERY_WAIT:
            if (!Find(e.Word(0), { DX9REC_CREATE_QUERY }, false, &o))
                return false;
            // As the program waits: asleep, up to a quarter of a second.
            for (unsigned waited = 0; waited < 250; ++waited) {
                // S_FALSE means the result is not ready yet. Any other answer, an error included,
                // ends the wait, and running out of time is no failure either.
                if (As<IDirect3DQuery9>(o)->GetData(nullptr, 0, D3DGETDATA_FLUSH) != S_FALSE)
                    break;
                Sleep(1);
            }
            return true;
        case DX9REC_PRESENT:
            // Counted before the device answers, so a Present that fails is included.
            ++p.presents;
            return Check(d->Present(nullptr, nullptr, nullptr, nullptr));
        case DX9REC_STATE:
        case DX9REC_FRAMES:
            return true;
        case DX9REC_UNKNOWN:
            // The parser accepts this operation, so such a recording can still be read and listed;
            // it is the playing that stops here.
            return Refuse("the recorder did not keep a call of the device's slot", e.Word(0));
        case DX9REC_OP_COUNT:
            break;
    }
    return Refuse("an operation the player does not know", e.op);
}

} // namespace

// Plays the operations from first up to but not including end and stops at the first that fails.
// Objects made until then stay in the player for Dx9RecPlayerFree. To repeat the frames, a caller
// sets p.loop and plays again from framesFirst.
bool Dx9RecPlay (Dx9RecPlayer & p, const Dx9RecFile & file, size_t first, size_t end, std::string * error) {
    // An end past the list is cut, so a caller may pass a very large number to play to the last
    // operation.
    if (end > file.ops.size())
        end = file.ops.size();
    for (size_t i = first; i < end; ++i) {
        const Dx9RecEntry & e = file.ops[i];
        Play play{ p, e, i, i >= file.framesFirst, error };
        if (!play.Run())
            return false;
        // Relies on the creating operations having the lowest codes, up to DX9REC_CREATE_QUERY,
        // and on their word 0 being the new id. It comes after Run because Run fills the slot with
        // persistent set to false.
        if (e.op <= DX9REC_CREATE_QUERY && !play.inFrames)
            p.objects[e.Word(0)].persistent = true;
    }
    return true;
}
