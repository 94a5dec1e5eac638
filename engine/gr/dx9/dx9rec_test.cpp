// Recordings of a device's frames (the benchmarks' recorder and player):
// frames recorded from a device replay the same calls onto a device the
// hook counts, and recordings that are not whole or not well made are
// refused with their reason.
#include "engine/gr/dx9/test/dx9hook.h"
#include "engine/gr/dx9/test/dx9rec.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

namespace {

// One size for the window, the back buffer and the headers of the recordings.
constexpr unsigned SIZE = 64;

LRESULT CALLBACK Proc (HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

// A device of its own on a window of its own.
class Dx9Rec : public testing::Test {
protected:
    void SetUp () override {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Dx9RecTest";
        // The result is not checked: from the second test on the class already exists and
        // registering it fails, while the window can still be made from it.
        RegisterClassW(&wc);
        m_window = CreateWindowExW(0, wc.lpszClassName, L"rec", WS_POPUP, 0, 0, SIZE, SIZE, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(m_window);
        HMODULE module = LoadLibraryA("d3d9.dll");
        ASSERT_TRUE(module);
        using FCreate = IDirect3D9 *(WINAPI *)(UINT);
        // The entry point is looked up at run time, so creating the device needs no import library
        // for d3d9.
        auto create = reinterpret_cast<FCreate>(reinterpret_cast<void *>(GetProcAddress(module, "Direct3DCreate9")));
        ASSERT_TRUE(create);
        m_d3d = create(D3D_SDK_VERSION);
        ASSERT_TRUE(m_d3d);
        D3DPRESENT_PARAMETERS params = {};
        params.BackBufferWidth = params.BackBufferHeight = SIZE;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = m_window;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &m_device), D3D_OK);
    }
    // Also runs when an ASSERT in SetUp failed half way, hence the null checks. Recorder and hook
    // come off while the device they were installed on still exists, and the window goes last
    // because the device presents to it.
    void TearDown () override {
        Dx9RecorderRemove();
        Dx9HookRemove();
        if (m_device)
            m_device->Release();
        if (m_d3d)
            m_d3d->Release();
        if (m_window)
            DestroyWindow(m_window);
    }
    HWND m_window = nullptr;
    IDirect3D9 * m_d3d = nullptr;
    IDirect3DDevice9 * m_device = nullptr;
};

// Laid out as FVF below declares it: transformed position, colour, one texture coordinate pair.
// The two must change together.
struct Vertex {
    float x, y, z, w;
    uint32_t color;
    float u, v;
};
constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// What the recorder's callbacks share with RecordFrames: start tells the recorder to begin, and
// recording receives the finished bytes.
struct Capture {
    bool start = false;
    std::vector<uint8_t> recording;
};

// Gives each texel of the 8 by 8 texture its own value, so a shifted or swapped line shows up.
// Texel(3, 5) is 0xFF5D9B06: 3 * 31 = 0x5D, 5 * 31 = 0x9B and 3 ^ 5 = 6. The largest product, 7 *
// 31 = 217, still fits its byte.
uint32_t Texel (unsigned x, unsigned y) {
    return 0xFF000000u | (x * 0x1F) << 16 | (y * 0x1F) << 8 | (x ^ y);
}

// Records two frames: a texture and a vertex buffer filled before, a state
// set before; in the frames, states, the texture, draws from the buffer
// and from memory, constants, and the buffer filled anew.
std::vector<uint8_t> RecordFrames (IDirect3DDevice9 * d) {
    static Capture s_capture;
    // Clears what an earlier call left, since the static outlives it.
    s_capture = {};
    Dx9RecorderSetup setup{};
    setup.header.width = setup.header.height = SIZE;
    setup.header.backFormat = D3DFMT_X8R8G8B8;
    setup.header.depthFormat = D3DFMT_D24S8;
    setup.header.behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    setup.frames = 2;
    setup.shouldStart = [] (void *) { return s_capture.start; };
    setup.finished = [] (const std::vector<uint8_t> & r, void *) { s_capture.recording = r; };
    // Installed before the texture and buffer are made, so their creation and first contents pass
    // through the recorder although they come before the recorded frames.
    Dx9RecorderInstall(d, setup);

    IDirect3DTexture9 * texture = nullptr;
    EXPECT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.pBits) + y * locked.Pitch)[x] = Texel(x, y);
    texture->UnlockRect(0);
    IDirect3DVertexBuffer9 * buffer = nullptr;
    EXPECT_EQ(d->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, FVF, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    // Four corners in four colours. The colour of the first vertex later tells which filling the
    // buffer holds.
    const Vertex quad[4] = {
        { 0, 0, 0.5f, 1, 0xFFFF0000, 0, 0 },
        { 32, 0, 0.5f, 1, 0xFF00FF00, 1, 0 },
        { 0, 32, 0.5f, 1, 0xFF0000FF, 0, 1 },
        { 32, 32, 0.5f, 1, 0xFFFFFFFF, 1, 1 },
    };
    void * bits = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &bits, D3DLOCK_DISCARD), D3D_OK);
    memcpy(bits, quad, sizeof(quad));
    buffer->Unlock();
    // Set once, outside the frames. The replay must bring these two back as the starting state and
    // must not repeat them in a frame.
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    // A Present with start still false, which must not begin the recording.
    d->Present(nullptr, nullptr, nullptr, nullptr);
    s_capture.start = true;
    d->Present(nullptr, nullptr, nullptr, nullptr); // the recording begins after it
    s_capture.start = false;

    for (unsigned frame = 0; frame < 2; ++frame) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
        d->BeginScene();
        // Differs between the frames, so the replayed list also proves their order.
        d->SetRenderState(D3DRS_ZENABLE, frame ? D3DZB_TRUE : D3DZB_FALSE);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTexture(0, texture);
        // Two registers, 4 and 5. The fifth value is the frame number, which lets the test tell
        // the second frame's constants from the first's.
        const float constants[8] = { 1, 2, 3, 4, float(frame), 6, 7, 8 };
        d->SetVertexShaderConstantF(4, constants, 2);
        d->SetFVF(FVF);
        d->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, quad, sizeof(Vertex));
        d->EndScene();
        // Refills the start of the buffer with the quad's last two vertices, once, after the first
        // frame's draws and before its Present. The first vertex turns from red to blue.
        if (!frame) {
            EXPECT_EQ(buffer->Lock(0, 2 * sizeof(Vertex), &bits, D3DLOCK_DISCARD), D3D_OK);
            memcpy(bits, quad + 2, 2 * sizeof(Vertex));
            buffer->Unlock();
        }
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }
    std::vector<uint8_t> recording = s_capture.recording;
    Dx9RecorderRemove();
    buffer->Release();
    texture->Release();
    return recording;
}

// The calls the hook records of a kind, as (a, b, c) triples.
std::vector<std::vector<uint32_t>> CallsOf (Dx9HookCall::Kind kind) {
    // Keeps three fields of each call so that whole lists can be compared at once, order and count
    // included. Float values are not part of it; the constants are checked separately.
    std::vector<std::vector<uint32_t>> out;
    for (const Dx9HookCall & c : Dx9HookCallsOf(kind))
        out.push_back({ c.a, c.b, c.c });
    return out;
}

// Replays in two steps split at framesFirst: first the objects and starting state, then the
// frames. Clearing the hook between them lets each step's calls be checked alone.
TEST_F(Dx9Rec, RecordedFramesReplayTheSameCalls) {
    std::vector<uint8_t> recording = RecordFrames(m_device);
    ASSERT_FALSE(recording.empty());
    Dx9RecFile file;
    std::string error;
    ASSERT_TRUE(Dx9RecParse(recording.data(), recording.size(), &file, &error)) << error;
    EXPECT_EQ(file.header.frames, 2u);
    EXPECT_EQ(file.header.width, SIZE);

    Dx9RecPlayer player;
    Dx9RecPlayerInit(player, m_device);
    // The hook goes on after RecordFrames has removed the recorder, so it lists the calls of the
    // player and none of the recording.
    Dx9HookInstall(m_device);
    Dx9HookClear();
    ASSERT_TRUE(Dx9RecPlay(player, file, 0, file.framesFirst, &error)) << error;
    // The state the frames start from: the two states set before them.
    using Calls = std::vector<std::vector<uint32_t>>;
    EXPECT_EQ(CallsOf(Dx9HookCall::RENDER_STATE), (Calls{ { 0, D3DRS_CULLMODE, D3DCULL_NONE }, { 0, D3DRS_LIGHTING, FALSE } }));
    // The texture made again holds what was written into it.
    IDirect3DTexture9 * texture = nullptr;
    IDirect3DVertexBuffer9 * buffer = nullptr;
    // Finding objects by kind is enough because the recording makes one texture and one vertex
    // buffer. The pointers belong to the player and are not released here.
    for (const Dx9RecPlayer::Object & o : player.objects) {
        if (o.kind == DX9REC_CREATE_TEXTURE)
            texture = static_cast<IDirect3DTexture9 *>(o.object);
        if (o.kind == DX9REC_CREATE_VERTEX_BUFFER)
            buffer = static_cast<IDirect3DVertexBuffer9 *>(o.object);
    }
    ASSERT_TRUE(texture && buffer);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
            ASSERT_EQ(reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(locked.pBits) + y * locked.Pitch)[x], Texel(x, y)) << x << "," << y;
    texture->UnlockRect(0);

    Dx9HookClear();
    ASSERT_TRUE(Dx9RecPlay(player, file, file.framesFirst, file.ops.size(), &error)) << error;
    EXPECT_EQ(player.presents, 2u);
    EXPECT_EQ(CallsOf(Dx9HookCall::RENDER_STATE), (Calls{ { 0, D3DRS_ZENABLE, D3DZB_FALSE }, { 0, D3DRS_ZENABLE, D3DZB_TRUE } }));
    EXPECT_EQ(CallsOf(Dx9HookCall::SAMPLER_STATE), (Calls{ { 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT }, { 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT } }));
    EXPECT_EQ(CallsOf(Dx9HookCall::STAGE_STATE), (Calls{ { 0, D3DTSS_COLOROP, D3DTOP_MODULATE }, { 0, D3DTSS_COLOROP, D3DTOP_MODULATE } }));
    EXPECT_EQ(CallsOf(Dx9HookCall::SET_TEXTURE), (Calls{ { 0, 1, 0 }, { 0, 1, 0 } }));
    EXPECT_EQ(CallsOf(Dx9HookCall::DRAW), (Calls{ { D3DPT_TRIANGLESTRIP, 0, 2 }, { D3DPT_TRIANGLESTRIP, 0, 2 } }));
    EXPECT_EQ(CallsOf(Dx9HookCall::DRAW_UP), (Calls{ { D3DPT_TRIANGLELIST, sizeof(Vertex), 1 }, { D3DPT_TRIANGLELIST, sizeof(Vertex), 1 } }));
    std::vector<Dx9HookCall> constants = Dx9HookCallsOf(Dx9HookCall::VS_CONST);
    ASSERT_EQ(constants.size(), 2u);
    EXPECT_EQ(constants[1].a, 4u);
    // The fifth value is 1, the number of the second frame; a replay of the first frame's
    // constants would give 0 there.
    EXPECT_EQ(constants[1].values, (std::vector<float>{ 1, 2, 3, 4, 1, 6, 7, 8 }));
    // The buffer's second filling, replayed between the frames.
    void * bits = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &bits, D3DLOCK_READONLY), D3D_OK);
    Vertex first;
    memcpy(&first, bits, sizeof(first));
    buffer->Unlock();
    // Blue is the third vertex of the quad, which only the second filling puts first. Had that
    // filling been lost, the red of the first would still be here.
    EXPECT_EQ(first.color, 0xFF0000FFu);
    Dx9HookRemove();
    Dx9RecPlayerFree(player);
}

// A small recording made by hand: a header, the sections and one frame.
std::vector<uint8_t> Small (uint32_t frames = 1) {
    Dx9RecWriter w;
    Dx9RecHeader h{};
    memcpy(h.magic, DX9REC_MAGIC, sizeof(h.magic));
    h.version = DX9REC_VERSION;
    h.width = h.height = SIZE;
    h.backFormat = D3DFMT_X8R8G8B8;
    Dx9RecWriteHeader(w, h);
    // The object with id 16, a buffer of 64 bytes. ReplayRefusesWhatItCannotPlay relies on both
    // numbers.
    Dx9RecWrite(w, DX9REC_CREATE_VERTEX_BUFFER, { 16, 64, 0, 0, D3DPOOL_MANAGED });
    Dx9RecWrite(w, DX9REC_STATE, {});
    Dx9RecWrite(w, DX9REC_RENDER_STATE, { D3DRS_LIGHTING, 0 });
    Dx9RecWrite(w, DX9REC_FRAMES, {});
    Dx9RecWrite(w, DX9REC_SET_STREAM, { 0, 16, 0, 16 });
    Dx9RecWrite(w, DX9REC_PRESENT, {});
    // The count must match the PRESENT operations written, or parsing refuses the recording. A
    // test that appends a second PRESENT calls this again with 2.
    Dx9RecWriteFrames(w, frames);
    return w.data;
}

// Overwrites four bytes in place and never grows the data, so at + 4 must not exceed its size.
void PutWord (std::vector<uint8_t> & data, size_t at, uint32_t value) {
    memcpy(data.data() + at, &value, 4);
}

TEST(Dx9RecFormat, MalformedRecordingsAreRefused) {
    constexpr size_t first = sizeof(Dx9RecHeader); // the first operation's head
    // Each case spoils one thing in a good recording and names a piece of the message expected, so
    // a refusal for some other reason fails the test.
    struct Case {
        const char * name;
        void (*spoil)(std::vector<uint8_t> &);
        const char * says;
    };
    // Offsets 8 and 12 are the header's version and width. At first lies the code of the first
    // operation, and the size of its arguments follows at first + 4, so 1000 there reaches far
    // beyond the small recording.
    const Case cases[] = {
        { "cut inside the header", [] (std::vector<uint8_t> & d) { d.resize(20); }, "shorter than its header" },
        { "another magic", [] (std::vector<uint8_t> & d) { d[0] = 'X'; }, "magic" },
        { "another version", [] (std::vector<uint8_t> & d) { PutWord(d, 8, 7); }, "version 7" },
        { "no back buffer", [] (std::vector<uint8_t> & d) { PutWord(d, 12, 0); }, "back buffer" },
        { "an operation cut in its head", [] (std::vector<uint8_t> & d) { d.push_back(1); }, "cut short" },
        { "arguments past the end", [] (std::vector<uint8_t> & d) { PutWord(d, first + 4, 1000); }, "past the end" },
        { "an unknown code", [] (std::vector<uint8_t> & d) { PutWord(d, first, 999); }, "unknown code 999" },
        { "arguments not of their operation", [] (std::vector<uint8_t> & d) { PutWord(d, first, DX9REC_CREATE_TEXTURE); }, "do not fit" },
        { "frames not the header's", [] (std::vector<uint8_t> & d) { PutWord(d, offsetof(Dx9RecHeader, frames), 3); }, "header says 3" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recording for every case, so no damage carries over to the next.
        std::vector<uint8_t> data = Small();
        c.spoil(data);
        Dx9RecFile file;
        std::string error;
        EXPECT_FALSE(Dx9RecParse(data.data(), data.size(), &file, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Sections out of order, and a draw from memory whose vertices are not
    // those of its primitives.
    {
        Dx9RecWriter w;
        w.data = Small();
        // Keeps the header alone. The operations that follow start with FRAMES and leave out the
        // STATE section that has to come before it.
        w.data.resize(sizeof(Dx9RecHeader));
        Dx9RecWrite(w, DX9REC_FRAMES, {});
        Dx9RecWrite(w, DX9REC_PRESENT, {});
        Dx9RecWriteFrames(w, 1);
        Dx9RecFile file;
        std::string error;
        EXPECT_FALSE(Dx9RecParse(w.data.data(), w.data.size(), &file, &error));
        EXPECT_NE(error.find("out of order"), std::string::npos) << error;
    }
    {
        Dx9RecWriter w;
        w.data = Small();
        // One triangle with 16 byte vertices needs 3 * 16 = 48 bytes, so 40 do not match.
        const uint8_t vertices[40] = {};
        Dx9RecWrite(w, DX9REC_DRAW_UP, { D3DPT_TRIANGLELIST, 1, 16 }, vertices, sizeof(vertices));
        Dx9RecWrite(w, DX9REC_PRESENT, {});
        Dx9RecWriteFrames(w, 2);
        Dx9RecFile file;
        std::string error;
        EXPECT_FALSE(Dx9RecParse(w.data.data(), w.data.size(), &file, &error));
        EXPECT_NE(error.find("DRAW_UP"), std::string::npos) << error;
    }
    // Cut anywhere, a recording is refused, never read past its end.
    std::vector<uint8_t> whole = Small();
    Dx9RecFile file;
    std::string error;
    // The uncut recording must parse, or the refusals below would prove nothing about the cuts.
    ASSERT_TRUE(Dx9RecParse(whole.data(), whole.size(), &file, &error)) << error;
    // Includes cuts that fall exactly between two operations, where none is torn. Those must fail
    // too: PRESENT is the last operation, so any cut loses the one frame the header promises.
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + ptrdiff_t(n));
        EXPECT_FALSE(Dx9RecParse(cut.data(), cut.size(), &file, &error)) << n;
    }
}

// These recordings are well formed and pass Dx9RecParse. What is wrong with them shows only when
// the player meets the objects it has made, so Dx9RecPlay has to refuse them.
TEST_F(Dx9Rec, ReplayRefusesWhatItCannotPlay) {
    struct Case {
        const char * name;
        Dx9RecOp op;
        std::vector<uint32_t> words;
        const char * says;
    };
    // Id 16 is the vertex buffer of Small: it is no index buffer, and it cannot be made a second
    // time. Writing 8 bytes at offset 60 ends at 68, past its 64 bytes. Id 77 is never made.
    const Case cases[] = {
        { "a call not kept", DX9REC_UNKNOWN, { 44 }, "did not keep" },
        { "an id of no object", DX9REC_SET_INDICES, { 77 }, "no object has the id 77" },
        { "an object of another kind", DX9REC_SET_INDICES, { 16 }, "not of the kind" },
        { "an id made twice", DX9REC_CREATE_VERTEX_BUFFER, { 16, 64, 0, 0, D3DPOOL_MANAGED }, "already" },
        { "data past the buffer", DX9REC_BUFFER_DATA, { 16, 60, 8, 0, 0, 0 }, "past the buffer" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Dx9RecWriter w;
        w.data = Small();
        // The number of words differs by case, so they are passed as raw bytes with an empty
        // argument list.
        std::vector<uint8_t> args(c.words.size() * 4);
        memcpy(args.data(), c.words.data(), args.size());
        Dx9RecWrite(w, c.op, {}, args.data(), args.size());
        Dx9RecWrite(w, DX9REC_PRESENT, {});
        // The tested operation stands after the PRESENT of Small and is closed by another, which
        // makes two frames. With a count of 1 the parser would refuse the recording before the
        // player saw it.
        Dx9RecWriteFrames(w, 2);
        Dx9RecFile file;
        std::string error;
        ASSERT_TRUE(Dx9RecParse(w.data.data(), w.data.size(), &file, &error)) << error;
        Dx9RecPlayer player;
        Dx9RecPlayerInit(player, m_device);
        // Plays from operation 0, so the buffer of Small is made before the tested operation
        // refers to it.
        EXPECT_FALSE(Dx9RecPlay(player, file, 0, file.ops.size(), &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Needed after a refused replay as well, because the player already holds the buffer made
        // before the failure.
        Dx9RecPlayerFree(player);
    }
}

} // namespace
