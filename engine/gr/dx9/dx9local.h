// The Direct3D 9 back end's own records and the operations its modules
// share. Everything here runs on the render thread (the first thread that
// submits), except the window procedure, which runs on the thread that
// pumps the device window's messages.
#pragma once

#include "engine/gr/grddi.h"

#include <d3d9.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

// The core's callbacks (IGrDdiCallbacks), which the back end receives with
// DDI_CMD_CREATE_CONTEXT and asks the core about its objects through; fatal
// before the first context's creation handed them (IDxCoreReceive, at
// each creation).
const IGrDdiCallbacks & IDxCore ();
void IDxCoreReceive (const IGrDdiCallbacks & callbacks);
// The core's calls beside the table, as IDx9DdiSetDirectCalls handed them;
// fatal before it did.
const IGrDdiDirectCalls & IDxCoreDirect ();

// The longest a Present waits for the frames queued before it (ms).
constexpr unsigned DX_PRESENT_WAIT_MAX = 250;

// Capability flags of an adapter (devCaps).
constexpr uint32_t DX_CAPS_CUBE_MIPMAP = 0x1;
constexpr uint32_t DX_CAPS_ANISOTROPY_4 = 0x2;
constexpr uint32_t DX_CAPS_ANISOTROPY_8 = 0x4;
constexpr uint32_t DX_CAPS_ANISOTROPY_16 = 0x8;
constexpr uint32_t DX_CAPS_TRILINEAR = 0x10;
constexpr uint32_t DX_CAPS_FULLSCREEN_GAMMA = 0x20;
constexpr uint32_t DX_CAPS_HAL = 0x40;
constexpr uint32_t DX_CAPS_HW_RASTER = 0x80;
constexpr uint32_t DX_CAPS_HW_TNL = 0x100;
// Program materials: the core's pixel and vertex programs are drawn.
constexpr uint32_t DX_CAPS_PROGRAMS = 0x200;
constexpr uint32_t DX_CAPS_MULTISAMPLE_2 = 0x400;
constexpr uint32_t DX_CAPS_MULTISAMPLE_3 = 0x800;
constexpr uint32_t DX_CAPS_MULTISAMPLE_4 = 0x1000;
constexpr uint32_t DX_CAPS_MULTISAMPLE_8 = 0x2000;
constexpr uint32_t DX_CAPS_NONPOW2 = 0x4000;
constexpr uint32_t DX_CAPS_PS_11 = 0x8000;
constexpr uint32_t DX_CAPS_PS_14 = 0x10000;
constexpr uint32_t DX_CAPS_PS_20 = 0x20000;
// A render-target texture format, and one with alpha.
constexpr uint32_t DX_CAPS_RENDER_TARGET = 0x80000;
constexpr uint32_t DX_CAPS_RENDER_TARGET_ALPHA = 0x100000;
constexpr uint32_t DX_CAPS_STENCIL = 0x200000;
constexpr uint32_t DX_CAPS_VS_USABLE = 0x400000;
constexpr uint32_t DX_CAPS_VS = 0x800000;
constexpr uint32_t DX_CAPS_ALWAYS = 0x2000000;

// Compatibility flags of an adapter (compatFlags).
constexpr uint32_t COMPAT_DISABLE_CLIP_PLANES = 0x1;
constexpr uint32_t COMPAT_DISABLE_BUMP_ENV_MAP = 0x400;
constexpr uint32_t COMPAT_NO_SET_CURSOR = 0x2;
constexpr uint32_t COMPAT_DISABLE_ANISOTROPY = 0x10;
constexpr uint32_t COMPAT_DISABLE_HAZE = 0x8;
constexpr uint32_t COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING = 0x40;
constexpr uint32_t COMPAT_DISABLE_MULTISAMPLE = 0x200;
constexpr uint32_t COMPAT_DISABLE_PIXEL_SHADER_1X = 0x800;
constexpr uint32_t COMPAT_DISABLE_VERTEX_SHADERS = 0x10000;
constexpr uint32_t COMPAT_SOFTWARE_VERTEX_SHADERS = 0x4000000;
constexpr uint32_t COMPAT_VIDEO_MEMORY_16MB = 0x8000000;
constexpr uint32_t COMPAT_VIDEO_MEMORY_64MB = 0x10000000;
constexpr uint32_t COMPAT_NO_RESET = 0x2000;
constexpr uint32_t COMPAT_WINDOWED_D16 = 0x4000;
constexpr uint32_t COMPAT_FORCE_FULLSCREEN = 0x40000;
constexpr uint32_t COMPAT_ALWAYS_CLEAR_TARGET = 0x80000;
constexpr uint32_t COMPAT_NO_DEVICE_INFO_FLAG = 0x400000;
constexpr uint32_t COMPAT_RT_DEPTH = 0x800000;

// The flags of DDI_CMD_APPLY_STATE that restyle the window and reset the
// device.
constexpr uint32_t DX_UPDATE_RESTYLE = 0x2B8D;

// Window messages posted to the engine's input queue.
constexpr uint32_t DX_MSG_RESET_NEEDED = 0x8000;
constexpr uint32_t DX_MSG_RESET_DONE = 0x8001;

struct DxAdapter {
    uint32_t adapter;
    uint32_t compatFlags;
    uint32_t deviceType;
    uint32_t devCaps;
    uint32_t deviceId;
    uint32_t vendorId;
    uint32_t maxClipPlanes;
    uint32_t maxVertexShaderConstants;
    uint32_t vertexShaderMark;
    uint32_t nonMaskableMultisample;
    const uint32_t * multisampleQuality;
    uint32_t suggestedLevel0;
    uint32_t suggestedLevel1;
    uint32_t pixelShaderVersion;
    uint32_t maxStages;
    wchar_t vendorName[32];
    uint32_t vertexShaderVersion;
    uint32_t videoMemory;
};

struct DxTexture;
class DxShader;
struct DxPerfDisplay;
namespace IDx9 {
struct DxBufferAlloc;
}
struct DxBufferAllocator;
struct DxShaderCache;

// A hardware light slot as DDI_CMD_SET_LIGHT left it.
struct DxLight {
    uint32_t type; // GR_LIGHT_DIRECTIONAL 0, GR_LIGHT_OMNI 1
    float vector[3]; // direction or position
    float color[4]; // red, green, blue, 0
    float secondColor[4];
    float rangeScale; // 32 / range
    float range; // at most 1e19
};

// The draw state cache: what the batches last sent, so that each draw
// sends only what changed.
struct DxSelected {
    float eye[4];
    const uint32_t * material;
    uint32_t colorWriteEnable;
    uint32_t textureFactor;
    uint32_t depthBias;
    uint32_t depthFunc;
    uint32_t depthWrite;
    uint32_t depthTest;
    uint32_t viewId;
    uint32_t fvf;
    const uint32_t * item;
    float ambient[4];
    unsigned dirCount;
    uint32_t dirLights[8];
    unsigned omniCount;
    uint32_t omniLights[8];
    uint32_t renderFlags;
    float projection[16];
    float view[16];
    float viewProj[16];
    uint32_t materialPass;
    const uint32_t * shader;
    unsigned samplerCount;
    unsigned texCoordCount;
    IDirect3DVertexShader9 * vertexShader;
    // The pass's built-in constants: first register in the low 16 bits,
    // count in the high; -1 where the shader reads none.
    uint32_t regs[54];
};

struct DxContext {
    uint32_t clipPlanes;
    uint32_t deviceSlot;
    uint32_t depthDisabled;
    DxAdapter adapter;
    IDirect3DDevice9 * device;
    int32_t devLost;
    int32_t drawInBatch;
    uint32_t needsReset;
    uint32_t frameNumber;
    uint32_t videoMemoryAtReset;
    uint32_t frameBytes;
    float fogColor[4];
    uint32_t fogColorArgb;
    uint32_t fogEnabled;
    float hazeParams[4];
    uint32_t hazeEnabled;
    float fogParams[4];
    int32_t inScene;
    uint32_t maxHardwareBones;
    uint32_t multisampleType;
    int32_t shaderQuality;
    uint32_t softwareVertexProcessing;
    uint32_t stencilAvailable;
    uint32_t trilinearFiltering;
    IDirect3DSurface9 * backBuffer;
    D3DSURFACE_DESC backBufferDesc;
    std::vector<GrPlane> clipPlaneArray;
    HCURSOR cursor;
    int32_t cursorHotX;
    int32_t cursorHotY;
    uint32_t cursorTexture;
    IDirect3DSurface9 * depthSurface;
    IDirect3DSurface9 * rtDepthSurface;
    uint32_t rtDepthWidth;
    uint32_t rtDepthHeight;
    uint32_t depthFormat;
    D3DDISPLAYMODE desktopMode;
    RECT workArea;
    D3DDISPLAYMODE deviceMode;
    uint64_t lastPresentTime;
    uint32_t minFrameTime;
    // The event issued after the last Present (null: none yet), and
    // whether the device refused to make one.
    IDirect3DQuery9 * presentEvent;
    bool presentEventRefused;
    // The milliseconds slept in the last of those waits.
    uint32_t presentWaitLast;
    uint32_t devMode;
    STICKYKEYS savedStickyKeys;
    RECT clientRect;
    int32_t frameBorders[4];
    IDirect3DSurface9 * captureSurface;
    uint32_t captureWidth;
    uint32_t captureHeight;
    uint32_t captureFormat;
    uint32_t devRenderTarget;
    float viewport[4];
    HMONITOR monitor;
    HWND devWindow;
    uint32_t pendingUpdateFlags;
    std::unordered_map<uint32_t, IDirect3DVertexDeclaration9 *> vertexDeclarations;
    DxBufferAllocator * bufferAllocator;
    struct GeosetIndexEntry {
        IDx9::DxBufferAlloc * alloc;
        uint32_t vertexCount;
    };
    struct GeosetVertexEntry {
        IDx9::DxBufferAlloc * alloc;
        uint32_t fvf;
        uint32_t worldSpace;
    };
    std::vector<GeosetIndexEntry> geosetIndices;
    std::vector<GeosetVertexEntry> geosetVertices;
    // A geometry set's indices and their depths while sorted triangles
    // are written, kept from one fill to the next.
    std::vector<uint16_t> fillIndices;
    std::vector<float> fillPlaneValues;
    // The draw state's current stream source and indices.
    void * selectedVertexBuffer;
    uint32_t selectedStride;
    void * selectedIndexBuffer;
    std::vector<DxTexture *> texArray;
    // Least recently used first.
    std::vector<DxTexture *> texLru;
    uint32_t texLodBias;
    uint32_t texReducedCount;
    uint32_t texLastReduceFrame;
    uint32_t boundTextureCount;
    uint32_t boundTexture[7];
    uint32_t texSupportedFormats;
    uint32_t texSupportedRenderTargets;
    // What the device holds of the render, sampler and stage states: a set
    // mask bit means a value other than the default, kept beside it.
    uint32_t renderStateMask[2];
    uint32_t renderStateValue[64];
    uint32_t samplerStateMask[7];
    uint32_t samplerStateValue[7][32];
    uint32_t stageStateMask[7];
    uint32_t stageStateValue[7][32];
    // Material shaders by shader id, and every shader of the context.
    std::vector<DxShader *> shaderArray;
    std::vector<DxShader *> shaderList;
    // The pixel shader a compiled material pass bound last, null when none.
    IDirect3DPixelShader9 * pixelShaderSet;
    // The last D3DRS_AMBIENT a batch sent.
    uint32_t ambientColor;
    DxPerfDisplay * perfDisplay;
    DxSelected selected;
    // What the device holds of the shader constants: pixel registers 0..7
    // and vertex registers 0..52.
    float pixelConstCache[8][4];
    float vertexConstCache[53][4];
    DxLight lights[32];
    DxShaderCache * shaderCache;
};

constexpr uint32_t COMPAT_MATCH_16BIT_RENDER_TARGETS = 0x4;
constexpr uint32_t COMPAT_DISABLE_RENDER_TARGET_TEXTURES = 0x1000;
constexpr uint32_t COMPAT_DISABLE_32BIT_TEXTURES = 0x8000;
constexpr uint32_t COMPAT_DISABLE_DXT1_ALPHA = 0x200000;
constexpr uint32_t DX_GR_FORMATS = 23;

struct DxTexture {
    IDirect3DBaseTexture9 * m_texture;
    IDirect3DTexture9 * m_bufferStaging;
    DxContext * m_context;
    float m_priority;
    uint32_t m_pool;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_flags;
    uint32_t m_format;
    uint32_t m_bitsPerPixel;
    uint32_t m_lastUsedFrame;
    uint32_t m_levelCount;
    uint32_t m_lod;
    uint32_t m_textureId;
    uint32_t m_type;
    uint32_t m_byteSize;
};

// Dynamic vertex and index buffers.
struct DxBuffer;
constexpr uint32_t BUFFER_GUARD_VALUE = 0xBFFBB0F0;
constexpr uint32_t DX_BUFFER_SHARED_SIZE = 0x40000;
constexpr uint32_t DX_BUFFER_SHARED_LIMIT = 174762;
constexpr uint32_t DX_BUFFER_IDLE_FRAMES = 601;
namespace IDx9 {
struct DxBufferAlloc {
    DxBuffer * owner;
    int32_t fvf;
    uint32_t guardValue;
    uint32_t offset;
    uint32_t reserved;
    uint32_t stride;
    uint32_t used;
};
} // namespace IDx9
struct DxBuffer {
    IDirect3DIndexBuffer9 * indexBuffer;
    IDirect3DVertexBuffer9 * vertexBuffer;
    uint32_t fill;
    uint32_t allocatedBytes;
    int32_t transient;
    uint32_t lastUsedFrame;
    uint32_t lastLockedFrame;
    uint32_t size;
    bool shared;
    // One-frame buffers are rings: each frame's data goes on after the
    // frame before's, locked without discarding, and only when the ring
    // starts over is the next lock a discarding one (the driver's fresh
    // memory; under Wine each discard is a heap allocation). frameBytes is
    // what the frame has taken so far.
    bool discardPending;
    uint32_t frameBytes;
    std::vector<IDx9::DxBufferAlloc *> allocations;
};
struct DxBufferAllocator {
    std::vector<IDx9::DxBufferAlloc *> allocations;
    std::vector<DxBuffer *> buffers; // least recently used first
    std::vector<DxBuffer *> kinds[4]; // shared index, dedicated index, shared vertex, dedicated vertex
    std::vector<IDx9::DxBufferAlloc *> releaseList;
    // Kept from frame to frame so that a steady frame allocates nothing: the
    // records freed (reused before any new one; at most as many as were
    // ever live at once), the release list being worked through, and a copy
    // of the buffer list to walk while buffers go.
    std::vector<IDx9::DxBufferAlloc *> spare;
    std::vector<IDx9::DxBufferAlloc *> releasing;
    std::vector<DxBuffer *> walk;
    uint32_t frame;
};
IDx9::DxBufferAlloc * IDxBufferAlloc (DxBufferAllocator * allocator, DxContext * context, bool vertices, uint32_t stride, uint32_t count, bool transient);
DxBufferAllocator * IDxBufferGetAllocator (DxContext * context);
void IDxBufferAllocRelease (DxBufferAllocator * allocator, IDx9::DxBufferAlloc * alloc);
void * IDxBufferLock (DxContext * context, IDx9::DxBufferAlloc * alloc);
void IDxBufferUnlock (IDx9::DxBufferAlloc * alloc);
void IDxBufferAllocGetRange (const IDx9::DxBufferAlloc * alloc, uint32_t * first, uint32_t * count);
void IDxBufferSelectVertices (DxContext * context, IDx9::DxBufferAlloc * alloc);
void IDxBufferSelectIndices (DxContext * context, IDx9::DxBufferAlloc * alloc);
void IDxBufferFrame (DxContext * context);
void IDxBufferReleaseAll (DxContext * context);
void IDxBufferFreeGeoset (DxContext * context, uint32_t geosetId);
// What a draw's fill prepared: its allocations (transient ones die at the
// next tick), the vertex count of its range, and whether the vertices are
// already in world space.
struct DxBufferFill {
    IDx9::DxBufferAlloc * vertices;
    IDx9::DxBufferAlloc * indices;
    uint32_t vertexCount;
    bool worldSpace;
};
bool IDxBufferFillDynamic (DxContext * context, uint32_t dynamicId, uint32_t modelId, unsigned submodel, uint32_t viewId, uint32_t recordFlags, DxBufferFill * out);
bool IDxBufferFillGeoset (DxContext * context, uint32_t geosetId, uint32_t modelId, unsigned submodel, uint32_t viewId, uint32_t recordFlags, uint32_t shaderFlags, DxBufferFill * out);
// Orders triangles farthest first by the key of the record flags.
void IDxBufferSortTriangles (uint16_t * indices, unsigned indexCount, const float * values, uint32_t recordFlags);

// Device textures.
D3DFORMAT IDxTextureD3DFormat (uint32_t grFormat);
unsigned IDxSurfaceGetBytes (const D3DSURFACE_DESC & desc);
void IDxTextureDetectFormats (DxContext * context);
DxTexture * IDxTextureCreate (DxContext * context, uint32_t textureId);
void IDxTextureDestroy (DxTexture * texture);
DxTexture * IDxTextureGet (DxContext * context, uint32_t textureId);
int IDxTextureMarkUsed (DxContext * context, const DdiCmdTextureUpdate & cmd);
int IDxTextureUpdate (DxContext * context, const DdiCmdTextureSync & cmd);
void IDxTextureFree (DxContext * context, uint32_t textureId);
void IDxTextureBind (DxContext * context, unsigned samplerCount, const uint32_t textureIds[], float priority);
void IDxTextureUnbindAll (DxContext * context);
void IDxTextureGetDims (DxContext * context, uint32_t textureId, uint32_t * width, uint32_t * height);
int IDxTextureGetSurface (DxContext * context, uint32_t textureId, bool readBack, bool requireTarget, uint32_t * format, GrDims * dims, IDirect3DSurface9 ** surface);
bool IDxTextureSetLod (DxTexture * texture, uint32_t lod);
void IDxTextureSetLodBias (DxContext * context, uint32_t bias);
void IDxTextureManageMemory (DxContext * context, uint32_t surfaceBytes);
void IDxTextureReleaseAll (DxContext * context, bool destroy);
void IDxTextureRecreateLost (DxContext * context);

// The vertex-format word's own bits above Direct3D's.
constexpr uint32_t D3DFVF_TANGENT = 0x10000;
constexpr uint32_t D3DFVF_BITANGENT = 0x20000;
constexpr uint32_t D3DFVF_TANGENT_FRAME = 0x40000;
uint32_t IDxFvfToD3D (uint32_t grfvf);
void IDxFvfSetDevice (DxContext * context, uint32_t fvf);
IDirect3DVertexDeclaration9 * IDxFvfCreateDeclaration (DxContext * context, uint32_t fvf);
void IDxFvfFreeDeclarations (DxContext * context);

// Binding of Direct3D and the adapter list.
using FDxCreate = IDirect3D9 *(WINAPI *)(UINT sdkVersion);
bool IDxBindAcquire ();
void IDxBindRelease ();
IDirect3D9 * IDxBindGetDirect3D ();
// Replaces Direct3DCreate9 (null restores the library's); for tests that
// wrap or refuse the Direct3D object. Forgets a loaded object first.
void IDxBindSetCreateProc (FDxCreate proc);
[[noreturn]] void IDxCheckResult (HRESULT result, const char file[], int line);
#define DX_CHECK(expr)                                    \
    do {                                                  \
        HRESULT dxCheck_ = (expr);                        \
        if (FAILED(dxCheck_))                             \
            IDxCheckResult(dxCheck_, __FILE__, __LINE__); \
    } while (0)

void IDxEnumAdapters (IDirect3D9 * d3d);
void IDx9EnumFree ();
bool IDxEnumCopyAdapter (unsigned index, DxAdapter * out);
int IDxEnumGetAdapter (const DdiCmdEnumAdapter & cmd);
int IDxEnumGetMode (const DdiCmdEnumMode & cmd);
// Megabytes as bytes, saturated at the largest 32-bit count.
uint32_t IDxEnumMegabytesToBytes (uint32_t megabytes);
// Replaces the video-memory probe (DxDiag, then DirectDraw); for tests.
using FDxVideoMemoryProbe = uint32_t (*)();
void IDxEnumSetVideoMemoryProbe (FDxVideoMemoryProbe probe);
// Parses the leading number of a DxDiag memory text ("256.0 MB") as bytes.
uint32_t IDxEnumParseDxDiagMemory (const wchar_t text[]);

// Compatibility rules of an adapter from its identifier.
void IDxCompatDetect (DxAdapter * adapter, const D3DADAPTER_IDENTIFIER9 & ident, uint32_t windowsVersion);
// The parts of the rules: vendor code and family of PCI ids, the Windows
// code of a GetVersion word, the flags of the driver rules.
void IDxCompatFindFamily (uint32_t vendorId, uint32_t deviceId, unsigned * vendorCode, unsigned * family);
unsigned IDxCompatWindowsCode (uint32_t version);
uint32_t IDxCompatRuleFlags (unsigned vendorCode, unsigned family, unsigned windowsCode, uint64_t driverVersion);

// The context table.
DxContext * IDxContextGet (uint32_t slot);
size_t IDxGetContextCount ();
// The render thread's id, 0 while no thread owns the back end.
uint32_t IDxGetRenderThread ();
int IDx9DdiExecuteCommand (uint32_t slot, DxContext * context, const GrDdiCommand * cmd, uint32_t * advance);

// Context, window, update and reset, frames.
int IDxDeviceCreate (DxContext * context, uint32_t adapterIndex);
int IDxDeviceDestroy (DxContext * context);
void IDxDeviceReleaseSurfaces (DxContext * context, bool device);
void IDxDeviceReleaseResources (DxContext * context, bool all);
int IDxDeviceBeginScene (DxContext * context);
void IDxDeviceEndScene (DxContext * context);
// A Direct3D call answered D3DERR_DRIVERINTERNALERROR: batches are
// abandoned until the next present tells the engine to reset the device.
void IDxDeviceMarkReset (DxContext * context);
// The display mode's format of the created device.
D3DFORMAT IDxDeviceGetFormat (const DxContext * context);
// The texture id of the render target, DDI_INVALID_ID for the back buffer.
uint32_t IDxDeviceGetRenderTarget (const DxContext * context);
bool IDxDeviceCreateWindow (DxContext * context);
void IDxDeviceReadDesktopMode (DxContext * context);
void IDxDeviceCalcWindowRect (DxContext * context, uint32_t flags);
void IDxDeviceMoveWindow (DxContext * context);
void IDxDeviceRestyleWindow (DxContext * context);
void IDxDeviceApplyCursor (DxContext * context);
bool IDxDeviceUpdate (DxContext * context, uint32_t flags);
bool IDxDeviceReset (DxContext * context);
// The presentation parameters of the next creation or reset, and the depth
// formats to try in order; answers their count.
unsigned IDxDeviceBuildParams (DxContext * context, D3DPRESENT_PARAMETERS * params, D3DFORMAT depths[2]);
HRESULT IDxDeviceCreateDevice (DxContext * context, DWORD behaviour, D3DPRESENT_PARAMETERS * params);
void IDxDeviceApplyGamma (DxContext * context);
int IDxDeviceApplyViewport (DxContext * context);
int IDxDeviceApplyClipPlanes (DxContext * context);
uint32_t IDxDeviceFormatToGr (uint32_t d3dFormat);
// The gamma ramp entry of value i at gamma g.
WORD IDxDeviceGammaEntry (unsigned i, double gamma);
// The ramp of a gamma; one equal to the current ramp differs from it in
// the lowest bit of entry 255 of each channel.
void IDxDeviceBuildGammaRamp (const D3DGAMMARAMP & current, double gamma, D3DGAMMARAMP * ramp);
// The count of device windows that are not hidden.
int IDxDeviceGetVisibleWindows ();

int IDxCmdClear (DxContext * context, const DdiCmdClear & cmd);
int IDxCmdPresent (DxContext * context, const DdiCmdWord & cmd);
int IDxCmdCapture (DxContext * context, const DdiCmdCapture & cmd);
int IDxCmdCopyToTexture (DxContext * context, const DdiCmdTextureId & cmd);
int IDxCmdSetRenderTarget (DxContext * context, const DdiCmdSetRenderTarget & cmd);
int IDxCmdSetViewport (DxContext * context, const DdiCmdSetViewport & cmd);
int IDxCmdSetFog (DxContext * context, const DdiCmdSetFog & cmd);
int IDxCmdSetHaze (DxContext * context, const DdiCmdSetHaze & cmd);
int IDxCmdSetClipPlanes (DxContext * context, const DdiCmdSetClipPlanes & cmd);
int IDxCmdApplyState (DxContext * context, const DdiCmdWord & cmd);
int IDxCmdReset (DxContext * context);
int IDxCmdDisableCaps (DxContext * context, const DdiCmdWord & cmd);
int IDxCmdGetDeviceInfo (DxContext * context, const GrDdiCommand & cmd);
int IDxCmdGetWindow (DxContext * context, const DdiCmdGetWindow & cmd);
int IDxCmdDestroyWindow (DxContext * context);
int IDxCmdSetCursor (DxContext * context, const DdiCmdSetCursor & cmd);
int IDxCmdWindowCommand (DxContext * context, const DdiCmdWindowCommand & cmd);

// The clock of the frame cap (file time, 100 ns units) and its sleep; for
// tests.
using FDxClock = uint64_t (*)();
using FDxSleep = void (*)(unsigned ms);
void IDxDeviceSetClock (FDxClock clock, FDxSleep sleep);

// Input-method layer of the device window.
void ImeInit ();
void ImeAttachWindow (HWND window);
void ImeDetachWindow (HWND window);
void ImeDisable (HWND window);
void ImeEnable (HWND window);
void ImeCloseCandidateList (HWND window, uint32_t index);
void ImeSelectCandidate (HWND window, uint32_t value1, uint32_t value2);
void ImeSelectCandidatePage (HWND window, uint32_t value1, uint32_t value2);
void ImeCancelComposition (HWND window);
void ImeCompleteComposition (HWND window);
void ImeSetFullScreen (bool fullScreen);

// Render, sampler and stage state blocks and the shader array.
constexpr unsigned SHADER_RS_COUNT = 64;
constexpr unsigned SHADER_SAMPLER_STATE_COUNT = 32;
constexpr unsigned SHADER_TSS_COUNT = 32;
constexpr unsigned SHADER_MAX_STAGES = 7;
constexpr unsigned SHADER_MAX_PASSES = 8;
// The most bytes of code and constant names of a program of the core that
// a program pass takes; larger programs leave the material undrawable.
constexpr unsigned DX_PROGRAM_MAX_CODE = 0x10000;
constexpr unsigned DX_PROGRAM_MAX_CONSTANTS = 256;
constexpr uint32_t NODEF = 0xFFFFFFFF;

// What a pass gives the draw code: the pixel constants to fill (pairs of
// constant id and register word), the material layer of each sampler, the
// texture-coordinate generation word and the coordinate source of each
// stage, and the pass flags.
// A pass flag of the back end's own: the pass draws without fog (a vertex
// program that writes no fog value).
constexpr uint32_t DX_PASS_NO_FOG = 0x80000000;

struct DxPassInfo {
    const uint32_t * constants;
    unsigned constantCount; // pairs
    unsigned samplerCount;
    const uint32_t * layers;
    unsigned texCoordCount;
    const uint32_t * texGen;
    const uint32_t * texSources;
    uint32_t passFlags;
};

// A material shader of the context: a texture-stage program or a compiled
// material program. Construction stores it in the context's shaderArray at
// its id and links it into shaderList; destruction undoes both.
class DxShader {
public:
    DxShader(DxContext * context, uint32_t shaderId);
    virtual ~DxShader();
    DxShader(const DxShader &) = delete;
    DxShader & operator= (const DxShader &) = delete;
    // Sets the device state of one pass; 0 when the pass cannot be drawn.
    virtual int ApplyPass (unsigned pass, DxPassInfo * out) = 0;
    // 0 when the shader cannot be drawn.
    virtual unsigned GetPassCount () const = 0;
    // What the choice of the pass's vertex shader needs: a registered
    // binary's id (-1: generated), the vertex flags and the texture
    // coordinate generation words.
    virtual void GetPassVertexInfo (unsigned pass, uint32_t * vertexShaderId, uint32_t * vertexFlags, unsigned * texGenCount, const uint32_t ** texGen) = 0;
    virtual bool IsValid () const {
        return GetPassCount() != 0;
    }

    DxContext * m_context;
    uint32_t m_shaderId;
};

uint32_t IDxShaderGetRenderStateDefault (unsigned index);
uint32_t IDxShaderGetSamplerStateDefault (unsigned index);
uint32_t IDxShaderGetStageStateDefault (unsigned stage, unsigned index);
// The same without the check: NODEF where a state has no default.
uint32_t IDxShaderRenderStateDefaultOr (unsigned index);
uint32_t IDxShaderSamplerStateDefaultOr (unsigned index);
uint32_t IDxShaderStageStateDefaultOr (unsigned stage, unsigned index);
void IDxShaderSetRenderState (DxContext * context, unsigned state, uint32_t value);
// Each applies one block of count words and answers the word after it.
const uint32_t * IDxShaderApplyRenderStates (DxContext * context, unsigned count, const uint32_t * block);
const uint32_t * IDxShaderApplySamplerStates (DxContext * context, unsigned sampler, unsigned count, const uint32_t * block);
const uint32_t * IDxShaderApplyStageStates (DxContext * context, unsigned stage, unsigned count, const uint32_t * block);
void IDxShaderResetStates (DxContext * context);
void IDxShaderApplyOverlayStates (DxContext * context);
DxShader * IDxShaderGet (DxContext * context, uint32_t shaderId);
// 0 when the shader has no passes; else ApplyPass's result.
int IDxShaderBeginPass (DxContext * context, uint32_t shaderId, unsigned pass, DxPassInfo * out, bool * isLastPass);
void IDxShaderFree (DxContext * context, uint32_t shaderId);
int IDxShaderValidate (DxContext * context, const DdiCmdWord & cmd);
void IDxShaderDestroyAll (DxContext * context);

// Texture-stage programs.
DxShader * IDxStageShaderCreate (DxContext * context, uint32_t shaderId);
// The adapter's usable texture stages.
unsigned IDxStageShaderMaxStages (const DxContext * context);

struct DdiStageDef;

// The performance display.
DxPerfDisplay * IDxPerfDisplayCreate (IDirect3DDevice9 * device);
void IDxPerfDisplayDestroy (DxPerfDisplay * display);
void IDxPerfDisplayEnable (DxPerfDisplay * display, bool on);
void IDxPerfDisplaySelect (DxPerfDisplay * display, bool backwards);
void IDxPerfDisplayKey (DxPerfDisplay * display, uint32_t character);
void IDxPerfDisplayDraw (DxPerfDisplay * display, DxContext * context);
int IDxPerfGraphAddSamples (DxContext * context, const DdiCmdPerfGraph & cmd);
void IDxPerfGraphFree (DxContext * context, uint32_t graphId);
// The selected graph's id, 0 for none.
uint32_t IDxPerfDisplayGetSelected (const DxPerfDisplay * display);
// A graph's plot rectangle, point count and the y of one series' point;
// for tests.
struct DxPerfGraphLayout {
    float left, top, right, bottom;
    unsigned points;
    uint32_t toggles;
    bool hasTexts;
};
bool IDxPerfGraphGetLayout (const DxPerfDisplay * display, uint32_t graphId, DxPerfGraphLayout * out);
float IDxPerfGraphGetPointY (const DxPerfDisplay * display, uint32_t graphId, unsigned series, unsigned point);
// The overlay of present and capture, and the display command.
void IDxDeviceDrawOverlay (DxContext * context);
int IDxCmdPerfHud (DxContext * context, const DdiCmdWord & cmd);

// Draw batches.
int IDxDrawBatch (DxContext * context, const uint32_t * header);
// Builds the draw list of a batch; answers its entry count.
unsigned IDxDrawBuildList (DxContext * context, const uint32_t * header);
// The draw record at a position of the last list's drawing order, null
// past its end; for tests.
const uint32_t * IDxDrawListRecord (unsigned order);
void IDxDrawResetSelected (DxContext * context);
void IDxDrawForgetVertexFormat (DxContext * context);
// Per-draw constants.
void IDxDrawApplyTransforms (DxContext * context, DxSelected * s, const uint32_t * draw, bool worldSpace);
void IDxDrawApplyLights (DxContext * context, const DxSelected * s);
void IDxDrawApplyTexCoordMatrices (DxContext * context, const uint32_t * draw, const DxSelected * s, const uint32_t texGen[], const uint32_t sources[]);
void IDxDrawApplyPerturbation (IDirect3DDevice9 * device, const uint32_t * draw, unsigned texCoordCount, const uint32_t sources[]);
void IDxDrawApplyPixelConstants (DxContext * context, const DxSelected * s, const uint32_t * pairs, unsigned pairCount, const uint32_t * draw);
// Row-major 4 x 4 matrices for row vectors.
void IDxMatrixMultiply (const float a[16], const float b[16], float out[16]);
void IDxMatrixTranspose (const float m[16], float out[16]);
void IDxMatrixInverse (const float m[16], float out[16]);
// The real time the time constant is taken from (file time); tests
// replace it.
uint64_t IDxDrawTimeOfDay ();
// Seconds within an eight-hour cycle of a file time.
float IDxDrawTimeConstant (uint64_t fileTime);
void IDxDrawSetTimeSource(uint64_t (*clock)());

// The core's model questions: a submodel's group matrices (3 x 4 floats
// each, three rows with the translation in the fourth column; a call
// beside the table, IDxCoreDirect), its bump-perturbation matrices (2 x 2
// per coordinate) and its texture-coordinate matrices (4 x 4 per
// coordinate) come from the table.
