// The draw batch beside a plain Direct3D 9 loop: 2,000 draws over 40
// materials per frame, through the back end (state caches, draw list,
// generated vertex shaders) and through a loop that sets every state of
// every draw itself, on the same device. Prints the frame time and the
// Direct3D calls per frame of each. Run under Wine with a display:
//
//   ZQ_BUILD=build bash -c 'source tools/wineenv.sh; wine build/bin/dx9_bench.exe'
#include "engine/gr/dx9/dx9local.h"
#include "engine/gr/dx9/test/dx9hook.h"
#include "engine/gr/dx9/test/dx9standin.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t SLOT = 0;
constexpr unsigned DRAWS = 2000;
constexpr unsigned MATERIALS = 40;
// 60 frames timed, 10 with --quick.
unsigned FRAMES = 60;
constexpr unsigned TARGET_SIZE = 256;

// The size passed on is that of the static type, so this fits fixed-size commands only. The batch,
// whose length is known at run time, goes to IDx9DdiExecute directly.
template <class T>
int Send (const T & cmd) {
    return IDx9DdiExecute(SLOT, sizeof(cmd), &cmd);
}

// Milliseconds from the performance counter; only the difference of two readings means anything.
double Now () {
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

// The order and sizes of the fields (12 + 4 + 8 = 24 bytes) must stay those of XYZ, DIFFUSE and
// TEX1 in RunPlain's SetFVF, which reads these bytes as they lie.
struct Vertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Draw d's quad: a small square on a 50 x 40 grid.
void QuadOf (unsigned d, Vertex out[4]) {
    // Draw 53 is column 3 of row 1, so its corner is (-0.88, -0.95). Cells are 0.04 by 0.05 and
    // the quad a little smaller, so no two quads overlap.
    float x0 = -1 + 2.0f * float(d % 50) / 50, y0 = -1 + 2.0f * float(d / 50) / 40;
    float x1 = x0 + 0.035f, y1 = y0 + 0.045f;
    // The product wraps at 32 bits and the shift leaves 24, so the alpha byte stays 0xFF. Draw 1
    // gives 0xFF9E3779.
    uint32_t color = 0xFF000000u | (d * 2654435761u >> 8);
    out[0] = { x0, y1, 0.5f, color, 0, 0 };
    out[1] = { x1, y1, 0.5f, color, 1, 0 };
    out[2] = { x0, y0, 0.5f, color, 0, 1 };
    out[3] = { x1, y0, 0.5f, color, 1, 1 };
}

void SetUpCore () {
    Dx9StandinReset();
    for (unsigned m = 0; m < 3; ++m) {
        Dx9StandinSetMetric(m, 6, 0);
        Dx9StandinSetMetric(m, 7, 0);
        Dx9StandinSetMetric(m, 10, TARGET_SIZE);
        Dx9StandinSetMetric(m, 11, TARGET_SIZE);
    }
    Dx9Standin & core = Dx9StandinGet();
    core.geosets.resize(DRAWS);
    for (unsigned d = 0; d < DRAWS; ++d) {
        Vertex v[4];
        QuadOf(d, v);
        Dx9StandinGeoset & g = core.geosets[d];
        // The byte vector is sized to the 96 bytes of four vertices here, which the copy below
        // relies on. The indices make two triangles that share the edge between corners 1 and 2.
        g = { 0x109, 4, std::vector<uint8_t>(sizeof(v)), { 0, 1, 2, 2, 1, 3 }, 4, {} };
        memcpy(g.vertices.data(), v, sizeof(v));
    }
    core.textures.assign(MATERIALS, Dx9StandinTexture{ 0, 16, 16, 1, 0, { { 0, 32 } }, 0xFF808080, {} });
    core.materials.resize(MATERIALS);
    core.programs.resize(MATERIALS);
    for (unsigned m = 0; m < MATERIALS; ++m) {
        // The largest product, for material 39, is 0xC48849, which still fits below the alpha
        // byte. RunPlain fills its textures by the same formula, so both paths sample the same
        // colours.
        core.textures[m].color = 0xFF000000u | (m * 0x050A0F);
        core.materials[m] = { m };
        // Texture times diffuse, with one of four frame-buffer blends.
        const int32_t blends[4] = { 0, 7, 3, 1 };
        DdiStageDef stage = { 0x3 | 0x400 | 0x800, 13, 13, 0, 0, 0, -1, -1, -1 };
        DdiStageDef end = { 0, blends[m % 4], 24, 0, -1, 0, -1, -1, -1 };
        core.programs[m] = { { { { { stage, end } }, 0 } }, 0 };
    }
}

// Builds one frame's draws as a single run of words. Each record starts with its own size in
// bytes, so a record that gains or loses a word needs its first number changed too: 4 words are 16
// bytes, 12 words are 48.
std::vector<uint32_t> BuildBatch () {
    std::vector<uint32_t> w = { 16, DDI_CMD_DRAW_BATCH, 0, 0 };
    for (unsigned m = 0; m < MATERIALS; ++m) {
        w.insert(w.end(), { 16, DDI_CMD_SET_SHADER, m, 0 });
        w.insert(w.end(), { 16, DDI_CMD_SET_COLLAGE, m, 0x3f800000 });
        // Material 3 takes draws 3, 43, 83 and so on up to 1963. RunPlain walks the draws in the
        // same order.
        for (unsigned d = m; d < DRAWS; d += MATERIALS)
            w.insert(w.end(), { 48, DDI_CMD_DRAW_GEOSET, 1, 0, d, 0, 0, 0xFFFFFFFF, 1, 0, 0, 0 });
    }
    // The total is known only after the last record is in. Here it comes to 4 + 40 * (4 + 4 + 50 *
    // 12) = 24,324 words, or 97,296 bytes.
    w[3] = uint32_t(w.size() * 4);
    return w;
}

// Both figures are averages over the timed frames.
struct Result {
    double ms;
    double calls;
};

// Builds the batch once, outside the timing, and sends the same words every frame, so the figure
// holds the back end's work and not the cost of writing the commands.
Result RunBackEnd () {
    std::vector<uint32_t> batch = BuildBatch();
    DdiCmdClear clear{ { sizeof(DdiCmdClear), DDI_CMD_CLEAR }, 3, 0 };
    DdiCmdWord present{ { sizeof(DdiCmdWord), DDI_CMD_PRESENT }, 0 };
    auto frame = [&] {
        Send(clear);
        IDx9DdiExecute(SLOT, uint32_t(batch.size() * 4), batch.data());
        Send(present);
    };
    // Five untimed frames keep first-use work out of the figures.
    for (unsigned i = 0; i < 5; ++i)
        frame();
    // Cleared after the warm-up, so that the total divided by FRAMES counts the timed frames
    // alone.
    Dx9HookClear();
    double start = Now();
    for (unsigned i = 0; i < FRAMES; ++i)
        frame();
    double ms = (Now() - start) / FRAMES;
    return { ms, double(Dx9HookTotalCalls()) / FRAMES };
}

// The same frames with every state of every draw set by hand through the
// fixed-function pipeline.
Result RunPlain (IDirect3DDevice9 * device) {
    IDirect3DVertexBuffer9 * vb = nullptr;
    IDirect3DIndexBuffer9 * ib = nullptr;
    // One buffer holds every quad, 8,000 vertices in all, with draw d's at 4 * d.
    device->CreateVertexBuffer(DRAWS * 4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr);
    // Six indices serve all the draws, since the base vertex of each draw call moves them to its
    // own quad.
    device->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
    void * bits = nullptr;
    vb->Lock(0, 0, &bits, 0);
    for (unsigned d = 0; d < DRAWS; ++d)
        QuadOf(d, static_cast<Vertex *>(bits) + 4 * d);
    vb->Unlock();
    ib->Lock(0, 0, &bits, 0);
    const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
    memcpy(bits, indices, sizeof(indices));
    ib->Unlock();
    std::vector<IDirect3DTexture9 *> textures(MATERIALS);
    for (unsigned m = 0; m < MATERIALS; ++m) {
        device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[m], nullptr);
        D3DLOCKED_RECT r;
        textures[m]->LockRect(0, &r, nullptr, 0);
        // Rows are stepped by Pitch in bytes, which may be more than the 64 bytes of 16 texels.
        for (unsigned y = 0; y < 16; ++y)
            for (unsigned x = 0; x < 16; ++x)
                static_cast<uint32_t *>(static_cast<void *>(static_cast<uint8_t *>(r.pBits) + y * r.Pitch))[x] = 0xFF000000u | (m * 0x050A0F);
        textures[m]->UnlockRect(0);
    }
    // The quads are already given in clip space, so all three transforms are the identity.
    const D3DMATRIX identity = { { { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } } };
    // Each row holds the blend switch, the source factor and the destination factor, picked by m %
    // 4.
    const DWORD blends[4][3] = { { FALSE, D3DBLEND_ONE, D3DBLEND_ZERO }, { TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA }, { TRUE, D3DBLEND_ONE, D3DBLEND_ONE }, { TRUE, D3DBLEND_ONE, D3DBLEND_ZERO } };
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        for (unsigned m = 0; m < MATERIALS; ++m) {
            for (unsigned d = m; d < DRAWS; d += MATERIALS) {
                // Nothing is carried over from the draw before: 31 state calls precede each draw
                // call, which makes 64,000 calls for 2,000 draws, plus the four around the loops.
                device->SetVertexShader(nullptr);
                device->SetPixelShader(nullptr);
                device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
                device->SetStreamSource(0, vb, 0, sizeof(Vertex));
                device->SetIndices(ib);
                device->SetTransform(D3DTS_WORLD, &identity);
                device->SetTransform(D3DTS_VIEW, &identity);
                device->SetTransform(D3DTS_PROJECTION, &identity);
                device->SetRenderState(D3DRS_LIGHTING, FALSE);
                device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                device->SetRenderState(D3DRS_ZENABLE, TRUE);
                device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
                device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, blends[m % 4][0]);
                device->SetRenderState(D3DRS_SRCBLEND, blends[m % 4][1]);
                device->SetRenderState(D3DRS_DESTBLEND, blends[m % 4][2]);
                // Texture and diffuse alpha are both 255, so the test rejects no pixel; it adds
                // the cost of its state alone.
                device->SetRenderState(D3DRS_ALPHATESTENABLE, m % 4 == 3);
                device->SetRenderState(D3DRS_ALPHAREF, 128);
                device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
                device->SetRenderState(D3DRS_FOGENABLE, FALSE);
                device->SetTexture(0, textures[m]);
                device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
                device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
                device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
                device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
                device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
                device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
                // Draw 53 starts at base vertex 212, so indices 0 to 3 reach vertices 212 to 215.
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, INT(4 * d), 0, 4, 0, 2);
            }
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    };
    for (unsigned i = 0; i < 5; ++i)
        frame();
    Dx9HookClear();
    double start = Now();
    for (unsigned i = 0; i < FRAMES; ++i)
        frame();
    double ms = (Now() - start) / FRAMES;
    // Read before the releases below, so that these don't enter the count.
    Result r = { ms, double(Dx9HookTotalCalls()) / FRAMES };
    for (IDirect3DTexture9 * t : textures)
        t->Release();
    vb->Release();
    ib->Release();
    return r;
}

} // namespace

int main (int argc, char ** argv) {
    if (argc > 1 && !std::strcmp(argv[1], "--quick"))
        FRAMES = 10;
    SetUpCore();
    DdiCmdCreateContext create{ { sizeof(DdiCmdCreateContext), DDI_CMD_CREATE_CONTEXT }, 0, Dx9StandinCallbacks() };
    if (Send(create) != DDI_OK) {
        std::printf("no device context\n");
        return 1;
    }
    // The context has no use here without a device, so the check below looks at the device pointer
    // as well as the answer to this command.
    DdiCmdWord apply{ { sizeof(DdiCmdWord), DDI_CMD_APPLY_STATE }, 0x80 | 0x2000 };
    DxContext * context = IDxContextGet(SLOT);
    if (Send(apply) != DDI_OK || !context->device) {
        std::printf("no Direct3D device\n");
        return 1;
    }
    // The hook goes on the device itself, so it waits until one exists. Both runs then share the
    // device and the counter.
    Dx9HookInstall(context->device);
    // The back end runs first because the plain loop sets states straight on the device, past the
    // back end's state caches.
    Result backEnd = RunBackEnd();
    Result plain = RunPlain(context->device);
    std::printf("%u draws over %u materials, %u frames of %u x %u\n", DRAWS, MATERIALS, FRAMES, TARGET_SIZE, TARGET_SIZE);
    std::printf("back end:     %8.2f ms per frame, %8.0f Direct3D calls per frame\n", backEnd.ms, backEnd.calls);
    std::printf("plain loop:   %8.2f ms per frame, %8.0f Direct3D calls per frame\n", plain.ms, plain.calls);
    // Taken off while the context, and the device it was put on, still exist.
    Dx9HookRemove();
    GrDdiCommand destroy{ sizeof(GrDdiCommand), DDI_CMD_DESTROY_CONTEXT };
    Send(destroy);
    return 0;
}
