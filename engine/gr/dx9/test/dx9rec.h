// Recordings of a Direct3D 9 device's frames, for the benchmarks: the
// resources alive when the recording begins (how each was made and what
// was written into it), the device's state then, and the calls of a few
// frames with their arguments and the data they write, so that a bare loop
// can make them again on a device of its own and draw the same frames.
// The recorder hooks a device and keeps what it makes; the player reads a
// recording and replays it onto a device. Neither is part of the program:
// the benchmarks load the recorder as a d3d9.dll of their own
// (dx9recdll.cpp) and replay with dx9_replay.exe.
//
// A recording is a header and a list of operations, each an operation code,
// the bytes of its arguments and the arguments (little-endian 32-bit words,
// then its data). The operations up to DX9REC_STATE make the resources, the
// ones up to DX9REC_FRAMES set the state the frames start from, and every
// frame after ends with DX9REC_PRESENT. Objects are named by ids the
// recorder gives: DX9REC_ID_NONE for none, the back buffer and the
// automatic depth buffer by their own ids, the rest from DX9REC_ID_FIRST.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

constexpr char DX9REC_MAGIC[8] = { 'Z', 'q', 'D', '3', 'D', 'R', 'e', 'c' };
constexpr uint32_t DX9REC_VERSION = 1;

struct Dx9RecHeader {
    char magic[8];
    uint32_t version;
    uint32_t width; // the back buffer's
    uint32_t height;
    uint32_t backFormat;
    uint32_t depthFormat; // D3DFMT_UNKNOWN: no automatic depth buffer
    uint32_t behaviour; // CreateDevice's flags
    uint32_t interval; // the presentation interval
    uint32_t frames; // frames recorded (DX9REC_PRESENT operations)
};
static_assert(sizeof(Dx9RecHeader) == 40);

enum Dx9RecOp : uint32_t {
    DX9REC_CREATE_TEXTURE = 1, // id width height levels usage format pool
    DX9REC_CREATE_CUBE, // id edge levels usage format pool
    DX9REC_CREATE_VERTEX_BUFFER, // id length usage fvf pool
    DX9REC_CREATE_INDEX_BUFFER, // id length usage format pool
    DX9REC_CREATE_VERTEX_SHADER, // id, then the tokens
    DX9REC_CREATE_PIXEL_SHADER, // id, then the tokens
    DX9REC_CREATE_DECLARATION, // id, then the elements (D3DVERTEXELEMENT9)
    DX9REC_CREATE_QUERY, // id type
    DX9REC_RELEASE, // id
    DX9REC_TEXTURE_DATA, // id face level left top right bottom flags pitch rows, then pitch x rows bytes
    DX9REC_BUFFER_DATA, // id offset size flags, then the bytes written
    DX9REC_UPDATE_TEXTURE, // source destination
    DX9REC_SET_LOD, // id lod
    DX9REC_RENDER_STATE, // state value
    DX9REC_SAMPLER_STATE, // sampler state value
    DX9REC_STAGE_STATE, // stage state value
    DX9REC_SET_TEXTURE, // stage id
    DX9REC_SET_VERTEX_SHADER, // id
    DX9REC_SET_PIXEL_SHADER, // id
    DX9REC_VERTEX_CONSTANTS, // first register, then 4 floats a register
    DX9REC_PIXEL_CONSTANTS, // first register, then 4 floats a register
    DX9REC_SET_FVF, // fvf
    DX9REC_SET_DECLARATION, // id
    DX9REC_SET_STREAM, // stream id offset stride
    DX9REC_SET_INDICES, // id
    DX9REC_VIEWPORT, // x y width height minZ maxZ (floats' bits)
    DX9REC_MATERIAL, // the 17 floats of D3DMATERIAL9
    DX9REC_SET_RENDER_TARGET, // index id level (a texture's level, or the back buffer)
    DX9REC_SET_DEPTH_STENCIL, // id
    DX9REC_SCISSOR, // left top right bottom
    DX9REC_CLEAR, // flags color z (float's bits) stencil
    DX9REC_BEGIN_SCENE,
    DX9REC_END_SCENE,
    DX9REC_DRAW, // type start count
    DX9REC_DRAW_INDEXED, // type base minIndex vertices start count
    DX9REC_DRAW_UP, // type count stride, then the vertices
    DX9REC_QUERY_ISSUE, // id flags
    DX9REC_QUERY_WAIT, // id: polled as the program polls it before it presents
    DX9REC_PRESENT,
    DX9REC_STATE, // the state of the frames' start follows
    DX9REC_FRAMES, // the frames follow
    DX9REC_UNKNOWN, // slot: a call of the device the recorder does not keep
    DX9REC_OP_COUNT
};

constexpr uint32_t DX9REC_ID_NONE = 0;
constexpr uint32_t DX9REC_ID_BACK_BUFFER = 1;
constexpr uint32_t DX9REC_ID_DEPTH_STENCIL = 2;
constexpr uint32_t DX9REC_ID_FIRST = 16;
// The player's bound on ids, and on the bytes of one operation.
constexpr uint32_t DX9REC_IDS_MAX = 1u << 20;
constexpr uint32_t DX9REC_OP_BYTES_MAX = 64u << 20;

// One operation of a recording: its code and its arguments' bytes, inside
// the recording's buffer.
struct Dx9RecEntry {
    Dx9RecOp op;
    uint32_t bytes;
    const uint8_t * data;
    uint32_t Word (unsigned i) const; // argument word i (checked by the parse)
};

struct Dx9RecFile {
    Dx9RecHeader header;
    std::vector<Dx9RecEntry> ops;
    size_t stateFirst; // the first operation of the start's state
    size_t framesFirst; // the first operation of the first frame
};

// Reads a recording from data (which must outlive out). False, with error
// saying what and where, when it is not one: another magic or version, an
// operation cut short or of an unknown code, arguments of the wrong size
// for their operation, the sections missing or out of order, or a count
// of frames that is not the header's.
[[nodiscard]] bool Dx9RecParse (const uint8_t * data, size_t bytes, Dx9RecFile * out, std::string * error);

// Writes operations into a recording.
struct Dx9RecWriter {
    std::vector<uint8_t> data;
};
void Dx9RecWriteHeader (Dx9RecWriter & w, const Dx9RecHeader & header);
// Operation op with the words and then the bytes given.
void Dx9RecWrite (Dx9RecWriter & w, Dx9RecOp op, std::initializer_list<uint32_t> words, const void * bytes = nullptr, size_t count = 0);
// Sets the header's count of frames.
void Dx9RecWriteFrames (Dx9RecWriter & w, uint32_t frames);

// Replays a recording's operations onto a device. Ids name the objects
// made so far; an operation on an id that names none, or none of the
// right kind, a call the recording did not keep (DX9REC_UNKNOWN), data
// that does not fit its resource or a call the device refuses stops the
// replay with an error.
struct Dx9RecPlayer {
    struct Object {
        uint32_t kind; // 0 none, else the creating operation's code
        IUnknown * object;
        uint32_t length; // a buffer's bytes
        uint32_t levels;
        bool persistent; // made before the frames
    };
    IDirect3DDevice9 * device = nullptr;
    // Replaying the frames again and again: an object the frames make is
    // made anew each time (the one before released), and one made before
    // them outlives its release by them, for the next time.
    bool loop = false;
    std::vector<Object> objects;
    IDirect3DSurface9 * backBuffer = nullptr;
    IDirect3DSurface9 * depthStencil = nullptr;
    uint64_t presents = 0;
};
// Takes the device's back buffer and depth buffer (for their ids).
void Dx9RecPlayerInit (Dx9RecPlayer & p, IDirect3DDevice9 * device);
// Replays operations [first, end) of the file.
[[nodiscard]] bool Dx9RecPlay (Dx9RecPlayer & p, const Dx9RecFile & file, size_t first, size_t end, std::string * error);
// Releases every object the replay made.
void Dx9RecPlayerFree (Dx9RecPlayer & p);

// The recorder: hooks one device (its own method table) and the methods
// of the resources' kinds it keeps (in the Direct3D's own tables, which
// the device checks resources against), keeps the resources it makes with
// their contents and the state it is given, and at the Present that
// follows shouldStart answering true records the given count of frames
// and hands the recording to finished; then again, at the next Present
// shouldStart answers true at. Its hooks keep no lock: the device and its
// resources are driven from one thread, as the back end drives them.
// Calls of the device it does not keep are counted and, in a recording,
// written as DX9REC_UNKNOWN (and logged), so that the player refuses them.
struct Dx9RecorderSetup {
    Dx9RecHeader header; // the device's (frames is counted)
    unsigned frames;
    bool (*shouldStart)(void * user);
    void (*finished)(const std::vector<uint8_t> & recording, void * user);
    void * user;
};
void Dx9RecorderInstall (IDirect3DDevice9 * device, const Dx9RecorderSetup & setup);
// Puts back the device's table and the resources' methods.
void Dx9RecorderRemove ();
