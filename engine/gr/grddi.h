// The contract between the graphics core and its back ends.
//
// The core never calls the graphics library: it writes command records
// into a device's queues and hands their bytes to the back end's single
// entry. Records are little-endian 32-bit words, a byte size (the whole
// record) and a type, then the payload, one after another without padding.
// Queue 0 carries the FREE_ID commands, queue 1 the texture and
// performance-display commands, queue 2 everything else; a submission
// hands queue 0, then 1, then 2. Objects cross as DDI ids, never as
// pointers, except where a record below says so. The back end asks the
// core about its objects only through the 44 slots of IGrDdiCallbacks,
// which it receives with DDI_CMD_CREATE_CONTEXT, and calls them on the
// thread that submitted, while it executes.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grmatrix.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t DDI_INVALID_ID = 0xffffffff;

// DDI id kinds.
constexpr unsigned DDI_ID_COLLAGE = 0;
constexpr unsigned DDI_ID_DEVICE = 1;
constexpr unsigned DDI_ID_DYNAMIC = 2;
constexpr unsigned DDI_ID_VIEW = 3;
constexpr unsigned DDI_ID_GEOSET = 4;
constexpr unsigned DDI_ID_MODEL = 5;
constexpr unsigned DDI_ID_PERF_GRAPH = 6;
constexpr unsigned DDI_ID_SHADER = 7;
constexpr unsigned DDI_ID_PIXEL_PROGRAM = 8;
constexpr unsigned DDI_ID_VERTEX_PROGRAM = 9;
constexpr unsigned DDI_ID_TEXTURE = 10;

// Texture data types and the back end's texture flags.
constexpr uint32_t DDI_TEXTURE_2D = 0;
constexpr uint32_t DDI_TEXTURE_CUBE = 2;
constexpr uint32_t DDI_TEXTURE_RENDER_TARGET = 0x10000;
constexpr uint32_t DDI_TEXTURE_TRANSFER_DEVICE = 0x20000;
constexpr unsigned DDI_IDS = 11;

// Results of the back-end entry; every non-zero result is a failure.
constexpr int DDI_OK = 0;
constexpr int DDI_FAILED = 1;
constexpr int DDI_DEVICE_LOST = 2;
constexpr int DDI_DEVICE_RESET = 3;
constexpr int DDI_NO_DEVICE = 4;
constexpr int DDI_NO_DIRECT3D = 5;
constexpr int DDI_OUT_OF_RANGE = 6;
constexpr int DDI_NOT_AVAILABLE = 7;
constexpr int DDI_OUT_OF_VIDEO_MEMORY = 8;
constexpr int DDI_ERROR = 9;

enum EDdiCmd : uint32_t {
    DDI_CMD_CLEAR = 0,
    DDI_CMD_SET_CLIP_PLANES = 1,
    DDI_CMD_DESTROY_WINDOW = 2,
    DDI_CMD_COPY_TO_TEXTURE = 3,
    DDI_CMD_SET_CURSOR = 4,
    DDI_CMD_DESTROY_CONTEXT = 5,
    DDI_CMD_DISABLE_CAPS = 6,
    DDI_CMD_GET_DEVICE_INFO = 7,
    DDI_CMD_GET_WINDOW = 8,
    DDI_CMD_SET_FOG = 9,
    DDI_CMD_SET_HAZE = 10,
    DDI_CMD_WINDOW_COMMAND = 11,
    DDI_CMD_CREATE_CONTEXT = 12,
    DDI_CMD_RESET = 13,
    DDI_CMD_PERF_HUD = 14,
    DDI_CMD_PRESENT = 15,
    DDI_CMD_CAPTURE = 16,
    DDI_CMD_APPLY_STATE = 17,
    DDI_CMD_SET_RENDER_TARGET = 18,
    DDI_CMD_SET_VIEWPORT = 20,
    DDI_CMD_DRAW_BATCH = 21,
    DDI_CMD_SET_COLLAGE = 22,
    DDI_CMD_DRAW_DYNAMIC = 23,
    DDI_CMD_DRAW_GEOSET = 24,
    DDI_CMD_SET_SHADER = 25,
    DDI_CMD_ENUM_ADAPTER = 26,
    DDI_CMD_ENUM_MODE = 27,
    DDI_CMD_FREE_ID = 28,
    DDI_CMD_SET_LIGHT = 29,
    DDI_CMD_PERF_GRAPH = 30,
    DDI_CMD_VALIDATE_MATERIAL = 32,
    DDI_CMD_TEXTURE_UPDATE = 33,
    DDI_CMD_TEXTURE_SYNC = 34,
    DDI_CMD_SET_PRESENT_RECT = 35,
};

// Capability flag of DDI_CMD_ENUM_ADAPTER: the device can show a hardware
// cursor.
constexpr uint32_t DDI_ADAPTER_HARDWARE_CURSOR = 0x40;
// Capability flag that makes the choice of back end pass this one over.
constexpr uint32_t DDI_ADAPTER_SKIP = 0x40000;

struct GrDdiCommand {
    uint32_t byteSize;
    uint32_t type;
};

struct DdiCmdClear : GrDdiCommand {
    uint32_t flags;
    uint32_t color;
};
// Followed by count planes.
struct DdiCmdSetClipPlanes : GrDdiCommand {
    uint32_t immediate;
    uint32_t count;
};
struct DdiCmdTextureId : GrDdiCommand {
    uint32_t textureId;
};
struct DdiCmdSetCursor : GrDdiCommand {
    uint32_t textureId;
    int32_t hotX;
    int32_t hotY;
};
struct DdiCmdWord : GrDdiCommand {
    uint32_t value;
};
struct DdiCmdGetWindow : GrDdiCommand {
    void ** window;
};
struct DdiCmdSetFog : GrDdiCommand {
    uint32_t color;
    float start;
    float end;
    uint32_t immediate;
};
struct DdiCmdSetHaze : GrDdiCommand {
    float start;
    float end;
    uint32_t immediate;
};
struct DdiCmdWindowCommand : GrDdiCommand {
    uint32_t command;
    uint32_t value1;
    uint32_t value2;
};
struct IGrDdiCallbacks;
struct DdiCmdCreateContext : GrDdiCommand {
    uint32_t adapter;
    const IGrDdiCallbacks * callbacks;
};

// The procedure DDI_CMD_CAPTURE hands over; the back end calls it once
// with the frame's pixels, or with null source bits when it has none.
using FDdiCapture = void (*)(void * destBits, uint32_t destFormat, const GrDims * destDims, const void * sourceBits, uint32_t sourceFormat, const GrDims * sourceDims, unsigned sourcePitch);
struct DdiCmdCapture : GrDdiCommand {
    FDdiCapture capture;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    void * bits;
};
struct DdiCmdSetRenderTarget : GrDdiCommand {
    uint32_t textureId;
    uint32_t useDepthBuffer;
};
struct DdiCmdSetViewport : GrDdiCommand {
    float x0;
    float y0;
    float x1;
    float y1;
    uint32_t immediate;
};
// A draw batch: the header, then SET_SHADER, SET_COLLAGE and draw
// records up to byteCount bytes from the header's start.
struct DdiCmdDrawBatch : GrDdiCommand {
    uint32_t ambient;
    uint32_t byteCount;
};
struct DdiCmdSetShader : GrDdiCommand {
    uint32_t shaderId;
    uint32_t shaderFlags;
};
struct DdiCmdSetCollage : GrDdiCommand {
    uint32_t collageId;
    float depth;
};
// DDI_CMD_DRAW_DYNAMIC and DDI_CMD_DRAW_GEOSET. With material flag 0x2000
// every channel of the colour is halved. The segment numbers the runs of
// a batch that the back end may reorder within; the light mask has a bit
// for each hardware light slot bound; the constants are the submodel's
// {constant id, four words} entries, sorted by id.
struct DdiCmdDraw : GrDdiCommand {
    uint32_t modelId;
    uint32_t submodel;
    uint32_t geometryId;
    uint32_t viewId;
    uint32_t materialFlags;
    uint32_t color;
    uint32_t segment;
    uint32_t lightMask;
    const void * constants;
    uint32_t constantCount;
};
struct DdiCmdEnumAdapter : GrDdiCommand {
    uint32_t adapter;
    uint32_t nameChars;
    wchar_t * name;
    uint32_t * outWord;
    uint32_t * outCaps;
};
struct DdiCmdEnumMode : GrDdiCommand {
    uint32_t adapter;
    uint32_t mode;
    uint32_t * width;
    uint32_t * height;
    uint32_t * colorBits;
    uint32_t * refreshRate;
};
struct DdiCmdFreeId : GrDdiCommand {
    uint32_t kind;
    uint32_t id;
};
struct DdiCmdPerfGraph : GrDdiCommand {
    uint32_t graphId;
    const float * samples;
};
// Followed by count words.
struct DdiCmdTextureUpdate : GrDdiCommand {
    uint32_t count;
};
struct DdiCmdSetLight : GrDdiCommand {
    uint32_t slot;
    uint32_t lightType;
    float color[3];
    float secondaryColor[3];
    // The direction of a directional light, the position of an omni one.
    float vector[3];
    float nearRange;
    float farRange;
};
static_assert(sizeof(DdiCmdSetLight) == 60);
struct DdiCmdTextureSync : GrDdiCommand {
    uint32_t textureId;
    uint32_t change[4];
};

// Until the next present, the frame changes only this part of the target
// (fractions 0..1, y upwards, as DDI_CMD_SET_VIEWPORT). A back end that keeps
// the back buffer between presents may draw and present only this part; any
// other draws and presents the whole frame.
struct DdiCmdSetPresentRect : GrDdiCommand {
    float x0;
    float y0;
    float x1;
    float y1;
};

static_assert(sizeof(DdiCmdClear) == 16);
static_assert(sizeof(DdiCmdSetClipPlanes) == 16);
static_assert(sizeof(DdiCmdTextureId) == 12);
static_assert(sizeof(DdiCmdSetCursor) == 20);
static_assert(sizeof(DdiCmdWord) == 12);
static_assert(sizeof(DdiCmdGetWindow) == 12);
static_assert(sizeof(DdiCmdSetFog) == 24);
static_assert(sizeof(DdiCmdSetHaze) == 20);
static_assert(sizeof(DdiCmdWindowCommand) == 20);
static_assert(sizeof(DdiCmdCreateContext) == 16);
static_assert(sizeof(DdiCmdCapture) == 28);
static_assert(sizeof(DdiCmdSetRenderTarget) == 16);
static_assert(sizeof(DdiCmdSetViewport) == 28);
static_assert(sizeof(DdiCmdDrawBatch) == 16);
static_assert(sizeof(DdiCmdSetShader) == 16);
static_assert(sizeof(DdiCmdSetCollage) == 16);
static_assert(sizeof(DdiCmdDraw) == 48);
static_assert(sizeof(DdiCmdEnumAdapter) == 28);
static_assert(sizeof(DdiCmdEnumMode) == 32);
static_assert(sizeof(DdiCmdFreeId) == 16);
static_assert(sizeof(DdiCmdPerfGraph) == 16);
static_assert(sizeof(DdiCmdTextureUpdate) == 12);
static_assert(sizeof(DdiCmdTextureSync) == 28);
static_assert(sizeof(DdiCmdSetPresentRect) == 24);

// A back end's entry: runs the byteCount bytes of records for the device
// with that DDI id (0 for the calls made without a device).
using FDdiExecute = int (*)(uint32_t deviceId, uint32_t byteCount, const void * commands);

// The Direct3D 9 back end (interface 1) and the null back end (interface
// 2), which answers DDI_NOT_AVAILABLE to everything.
int IDx9DdiExecute (uint32_t deviceId, uint32_t byteCount, const void * commands);
int DdiNullExecute (uint32_t deviceId, uint32_t byteCount, const void * commands);

// The core's functions the Direct3D back end calls beside the table: a
// submodel's combined matrices as 12 floats each, and the notes that what
// a device shows must be drawn again (below). The back end lies below the
// core and links nothing of it: the core hands them over before it creates
// a Direct3D device.
struct IGrDdiDirectCalls {
    void (*DdiModelGetTransforms3x4)(uint32_t modelId, unsigned submodel, unsigned * count, const float ** matrices);
    void (*DdiDeviceNotifyRepaint)(uint32_t deviceId);
    void (*DdiDeviceNotifyWindowChange)(uint32_t deviceId);
};
void IDx9DdiSetDirectCalls (const IGrDdiDirectCalls & calls);

// The table of the core's functions that the back end calls, in slot
// order. Every slot that takes an id treats a dead id as a fatal error,
// except DdiPerfGraphGetData, DdiTextureBltStaging and DdiTextureExists.
struct DdiStageDef;
struct IGrDdiCallbacks {
    void (*DdiMaterialGetData)(uint32_t collageId, unsigned * count, const uint32_t ** textureIds);
    void (*Unused1)();
    void (*DdiDeviceGetShaderConstants)(uint32_t deviceId, unsigned * count, const uint32_t (**vectors)[4]);
    bool (*DdiDeviceGetMetric)(uint32_t deviceId, unsigned metric, uint32_t * value);
    bool (*DdiDeviceGetMode)(uint32_t deviceId, unsigned * mode);
    void * (*DdiDeviceGetWindowParams)(uint32_t deviceId);
    const char * (*DdiDeviceGetTitle)(uint32_t deviceId);
    void (*DdiDeviceSetModeMetric)(uint32_t deviceId, unsigned mode, unsigned metric, uint32_t value, bool mark);
    void (*DdiDeviceSetMode)(uint32_t deviceId, unsigned mode, bool markAll);
    void (*DdiDeviceNotifyReset)(uint32_t deviceId);
    uint32_t (*DdiDynamicGetFvf)(uint32_t dynamicId);
    unsigned (*DdiDynamicGetIndexCount)(uint32_t dynamicId);
    unsigned (*DdiDynamicGetVertexCount)(uint32_t dynamicId);
    int (*DdiDynamicFill)(unsigned vertexCount, void * vertices, uint32_t fvf, unsigned indexCount, uint16_t * indices, uint32_t dynamicId, uint32_t viewId, const void * transforms, bool * preTransformed, uint32_t materialFlags);
    void (*DdiFvfComputePlaneValues)(float * out, const void * vertices, uint32_t fvf, unsigned count, const GrPlane * planes);
    void (*DdiConvertFvf)(void * dest, uint32_t destFvf, const void * source, uint32_t sourceFvf, unsigned count, const GrMatrix * matrices);
    void (*DdiGeosetGetIndices)(uint32_t geosetId, unsigned * indexCount, const uint16_t ** indices, unsigned * activeVertexCount);
    void (*DdiGeosetGetVertices)(uint32_t geosetId, unsigned * vertexCount, const void ** vertices, uint32_t * fvf);
    void (*DdiIdSetResident)(uint32_t deviceId, unsigned kind, uint32_t id);
    uint32_t (*DdiModelGetDebugId)(uint32_t modelId);
    void (*DdiPerfAddCounter)(unsigned counter, int amount);
    void (*DdiPerfGraphGetData)(uint32_t graphId, const wchar_t ** title, unsigned * seriesCount, const wchar_t * const ** seriesNames, const uint32_t ** seriesColors, const float ** range, unsigned * toggleCount, const wchar_t * const ** toggleNames, uint32_t * toggles);
    void (*DdiPerfGraphSetToggles)(uint32_t graphId, uint32_t toggles);
    bool (*DdiProgramGetPassData)(uint32_t shaderId, unsigned passIndex, unsigned stageCounts[], DdiStageDef * stageDefs, uint32_t * shaderFlags, bool * lastPass);
    uint32_t (*IGrMaterialConstantRegister)(const char * name, unsigned registerCount);
    const char * (*IGrMaterialConstantGetName)(uint32_t constantId);
    const void * (*DdiProgramGetBinary)(uint32_t shaderId, uint32_t chunkKey, uint32_t * out0, uint32_t * out1, uint32_t * out2);
    void (*DdiPixelProgramGetCode)(uint32_t programId, unsigned * byteCount, const void ** code, unsigned * constantCount, const char * const ** constantNames);
    void (*DdiVertexProgramGetCode)(uint32_t programId, unsigned * byteCount, const void ** code, unsigned * constantCount, const char * const ** constantNames);
    uint32_t (*DdiProgramGetType)(uint32_t shaderId);
    void (*DdiTextureReleaseBits)(uint32_t textureId);
    void (*DdiTextureBlt)(uint32_t textureId, void * destBits, uint32_t destFormat, unsigned destPitch, unsigned level);
    void (*DdiTextureBltStaging)(uint32_t textureId, void * destBits, uint32_t destFormat, const GrPoint * destPos, const GrDims * destDims, unsigned destPitch, const uint32_t sourceRect[4], unsigned levels);
    void (*DdiTextureCubeBlt)(uint32_t textureId, unsigned face, void * destBits, uint32_t destFormat, unsigned destPitch, unsigned level);
    int (*DdiTextureGetInfo)(uint32_t textureId, GrDims * dims, unsigned * levels, uint32_t * flags);
    bool (*DdiTextureGetFormat)(uint32_t textureId, unsigned fallback, uint32_t * format, unsigned * bitsPerPixel);
    uint32_t (*DdiTextureGetType)(uint32_t textureId);
    bool (*DdiTextureExists)(uint32_t textureId);
    void (*DdiViewGetViewProjection)(uint32_t viewId, float view[16], float projection[16], float eye[3]);
    void (*DdiViewGetDepthRows)(uint32_t viewId, uint32_t modelId, unsigned submodel, const float (**rows)[4]);
    void (*DdiModelGetTransform)(uint32_t modelId, unsigned submodel, const GrMatrix ** transform);
    const float * (*DdiModelGetTransformEx)(uint32_t modelId, unsigned submodel, unsigned * count, const float ** matrices);
    const float * (*DdiModelGetBumpEnvMatrices)(uint32_t modelId, unsigned count, const uint32_t indices[], const float ** out);
    void (*DdiModelGetTextureMatrices)(uint32_t modelId, unsigned count, const uint32_t indices[], const uint32_t is3d[], const float ** out);
};
static_assert(sizeof(IGrDdiCallbacks) == 44 * sizeof(void *));

// The table the core hands to every back end. Slots of modules that are
// not part of the program yet are null.
const IGrDdiCallbacks * IGrDdiGetCallbacks ();

// The callbacks of the core's own modules, also called by these names.
void DdiDeviceGetShaderConstants (uint32_t deviceId, unsigned * count, const uint32_t (**vectors)[4]);
bool DdiDeviceGetMetric (uint32_t deviceId, unsigned metric, uint32_t * value);
bool DdiDeviceGetMode (uint32_t deviceId, unsigned * mode);
void * DdiDeviceGetWindowParams (uint32_t deviceId);
const char * DdiDeviceGetTitle (uint32_t deviceId);
void DdiDeviceSetModeMetric (uint32_t deviceId, unsigned mode, unsigned metric, uint32_t value, bool mark);
void DdiDeviceSetMode (uint32_t deviceId, unsigned mode, bool markAll);
void DdiDeviceNotifyReset (uint32_t deviceId);
// What the device shows must be drawn again: a frame drew with a constant
// that changes with time.
void DdiDeviceNotifyRepaint (uint32_t deviceId);
// The device's window was moved, sized, shown or exposed: what it shows
// must be drawn again, and the window system may take a while to show it.
void DdiDeviceNotifyWindowChange (uint32_t deviceId);
void DdiFvfComputePlaneValues (float * out, const void * vertices, uint32_t fvf, unsigned count, const GrPlane * planes);
void DdiConvertFvf (void * dest, uint32_t destFvf, const void * source, uint32_t sourceFvf, unsigned count, const GrMatrix * matrices);
void DdiIdSetResident (uint32_t deviceId, unsigned kind, uint32_t id);
void DdiTextureReleaseBits (uint32_t textureId);
int DdiTextureGetInfo (uint32_t textureId, GrDims * dims, unsigned * levels, uint32_t * flags);
bool DdiTextureGetFormat (uint32_t textureId, unsigned fallback, uint32_t * format, unsigned * bitsPerPixel);
uint32_t DdiTextureGetType (uint32_t textureId);
bool DdiTextureExists (uint32_t textureId);
uint32_t IGrMaterialConstantRegister (const char * name, unsigned registerCount);
void DdiMaterialGetData (uint32_t collageId, unsigned * count, const uint32_t ** textureIds);
bool DdiProgramGetPassData (uint32_t shaderId, unsigned passIndex, unsigned stageCounts[], DdiStageDef * stageDefs, uint32_t * shaderFlags, bool * lastPass);
uint32_t DdiProgramGetType (uint32_t shaderId);
const void * DdiProgramGetBinary (uint32_t shaderId, uint32_t chunkKey, uint32_t * shaderFlags, uint32_t * transformCount, uint32_t * transforms);
const char * IGrMaterialConstantGetName (uint32_t constantId);
void DdiPixelProgramGetCode (uint32_t programId, unsigned * byteCount, const void ** code, unsigned * constantCount, const char * const ** constantNames);
void DdiVertexProgramGetCode (uint32_t programId, unsigned * byteCount, const void ** code, unsigned * constantCount, const char * const ** constantNames);
void DdiPerfAddCounter (unsigned counter, int amount);
void DdiPerfGraphGetData (uint32_t graphId, const wchar_t ** title, unsigned * seriesCount, const wchar_t * const ** seriesNames, const uint32_t ** seriesColors, const float ** range, unsigned * toggleCount, const wchar_t * const ** toggleNames, uint32_t * toggles);
void DdiPerfGraphSetToggles (uint32_t graphId, uint32_t toggles);
void DdiViewGetViewProjection (uint32_t viewId, float view[16], float projection[16], float eye[3]);
