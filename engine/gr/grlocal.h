// Shared by the graphics core's own files only.
#pragma once

#include "engine/gr/grdev.h"
#include "engine/gr/grid.h"
#include "engine/gr/grperf.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"

#include <cstdint>

// Texture data: what a texture view shows. 2D and cube data implement it;
// several views may share one data object.
class CIGrTextureView;
class CIGrTextureData : public CIGrIdObject {
public:
    CIGrTextureData()
        : CIGrIdObject(DDI_ID_TEXTURE) {}

    // The data gains an owning view (and a reference); readOnly marks the
    // view every non-modifying user shares.
    virtual void Attach (CIGrTextureView * view, bool readOnly) = 0;
    // The data loses the view and the reference it held.
    virtual void Detach (CIGrTextureView * view) = 0;
    // Frees the system-memory copy the back end now holds.
    virtual void ReleaseBits () = 0;
    // New data with the same content and the given flags.
    virtual CIGrTextureData * Clone (uint32_t flags) = 0;
    // Makes the data usable now (loads, runs pending changes).
    virtual void MakeReady (CIGrTextureView * view) = 0;
    virtual int GetInfo (GrDims * dims, unsigned * levels, uint32_t * flags) = 0;
    virtual uint32_t GetFlags () const = 0;
    virtual uint32_t GetFormat () = 0;
    // DDI_TEXTURE_2D or DDI_TEXTURE_CUBE (GetType of the id base is the
    // id kind).
    virtual uint32_t GetTextureType () const = 0;
    virtual bool IsLoaded () = 0;
    // Whether no other view shares the data.
    virtual bool IsSoleView (CIGrTextureView * view) = 0;
    // Writes the data as an image file (the name's extension picks the
    // writer); false when nothing was written.
    virtual bool Save (const wchar_t name[]) = 0;
};

using FGrTextureRelease = void (*)(CIGrTextureView * view, uintptr_t value);

// The object behind an HGrTexture.
class CIGrTextureView : public HandleObject {
public:
    CIGrTextureData * m_data = nullptr;
    FGrTextureRelease m_releaseProc = nullptr;
    uintptr_t m_releaseValue = 0;

    ~CIGrTextureView() override;
};

CIGrTextureView * IGrTextureViewCreate (CIGrTextureData * data, bool readOnly);
CIGrTextureView * IGrTextureFromHandle (HGrTexture texture);
uint32_t IGrTextureGetId (const CIGrTextureView * view);
uint32_t IGrTextureGetType (const CIGrTextureView * view);
void IGrTextureMakeReady (CIGrTextureView * view);
bool IGrTextureIsLoaded (const CIGrTextureView * view);
uint32_t IGrTextureGetCopyCount ();
void IGrTextureSetReleaseCallback (CIGrTextureView * view, FGrTextureRelease proc, uintptr_t value);
// Copy-on-write: gives the view data of its own when another view shares
// its data. Every modifying operation calls it first.
void IGrTextureMakeUnique (CIGrTextureView * view);
void IGrTextureAddRef (CIGrTextureView * view);
void IGrTextureRelease (CIGrTextureView * view);
// Texture file names compare ignoring the case of A to Z only.
bool IGrTextureNameEqual (const wchar_t a[], const wchar_t b[]);
// A new handle on the view.
HGrTexture IGrTextureCreateHandle (CIGrTextureView * view);

// The fog and haze a device keeps on its fog stack.
struct GrFog {
    uint32_t color;
    float fogStart;
    float fogEnd;
    float hazeEnd;
    float hazeStart;
};
static_assert(sizeof(GrFog) == 20);

struct GrShaderConstant {
    uint32_t v[4];
};

class CIGrDebugSet;
class CIGrDevice : public CIGrIdObject {
public:
    CIGrDebugSet * m_debugSet = nullptr;
    uint32_t m_debugMode = 0;
    uint32_t m_resetSincePresent = 0;
    TArray<GrFog> m_fogStack{ 12 };
    uint32_t m_inFrame = 0;
    uint32_t m_inSubFrame = 0;
    int32_t m_interfaceId = -1;
    TArray<GrShaderConstant> m_shaderConstants{ 16 };
    uint32_t m_metrics[GR_MODES][GR_METRICS] = {};
    uint32_t m_metricMasks[GR_MODES] = {};
    uint32_t m_mode = GR_MODE_NONE;
    void * m_windowParams = nullptr;
    TArray<uint8_t> m_queues[GR_QUEUES];
    uint32_t m_queueFlushing = GR_QUEUES;
    CIGrTextureView * m_cursor = nullptr;
    CIGrTextureView * m_renderTarget = nullptr;
    uint32_t m_resetCount = 0;
    char * m_title = nullptr;
    uint32_t m_pendingFlags = GR_PENDING_ALL;
    uint64_t m_lastFrameTime = 0;
    CIGrPerfGraph * m_frameTimeGraph = nullptr;
    float m_layerTriangles[9] = {};
    // Perf graphs whose samples the queued commands point at, held until
    // the queues are handed over.
    TArray<CIGrPerfGraph *> m_queuedGraphs;

    CIGrDevice();
    ~CIGrDevice() override;

    bool InFrame () const { return m_inFrame != 0; }
    bool InSubFrame () const { return m_inSubFrame != 0; }
};

CIGrDevice * IGrDeviceFromId (uint32_t deviceId);
CIGrDevice * IGrDeviceGetDefault ();
// Keeps the graph alive until the device's queues are next handed over.
void IGrDeviceHoldGraph (CIGrDevice * device, CIGrPerfGraph * graph);

// The clock of frame times (100 ns units); the real-time clock unless a
// test sets one.
using FGrClock = uint64_t (*)();
void IGrDeviceSetClock (FGrClock clock);

// Two-dimensional textures.
struct GrTextureCreateInfo;
// A view with one reference and no handle.
CIGrTextureView * IGrTextureCreate (const GrTextureCreateInfo & info);
// Decodes pending texture files within the frame's budget.
void IGrTextureProcessFiles ();
// Sends the changed rectangles of the textures changed since the last
// submission.
void IGrTextureSyncDirty ();
// For tests: the live 2D texture data objects and pending file records.
unsigned IGrTextureGetCount ();
unsigned IGrTextureGetPendingFileCount ();
void DdiTextureBlt (uint32_t textureId, void * destBits, uint32_t destFormat, unsigned destPitch, unsigned level);
void DdiTextureBltStaging (uint32_t textureId, void * destBits, uint32_t destFormat, const GrPoint * destPos, const GrDims * destDims, unsigned destPitch, const uint32_t sourceRect[4], unsigned levels);
// Grows the changed rectangle of a 2D texture's level 0.
void IGrTextureGrowDirty (CIGrTextureView * view, const uint32_t rect[4]);

// Material constants and programs.
unsigned IGrMaterialConstantGetRegisterCount (uint32_t constantId);
CIGrIdObject * IGrMaterialProgramFromHandle (HGrMaterialProgram program);

// Cube textures.
void IGrTextureCubeProcessFiles ();
unsigned IGrTextureCubeGetCount ();
void DdiTextureCubeBlt (uint32_t textureId, unsigned face, void * destBits, uint32_t destFormat, unsigned destPitch, unsigned level);

// Materials.
class CIGrMaterial;
CIGrMaterial * IGrMaterialFromHandle (HGrMaterial material);
// The material behind a handle, or null when it does not resolve.
CIGrMaterial * IGrMaterialResolve (HGrMaterial material);
// A material of texture views for the core's own builders, with one
// reference for the caller.
CIGrMaterial * IGrMaterialCreate (unsigned layerCount, CIGrTextureView * const textures[], const uint32_t texOp[], const uint32_t texFlags[], const int32_t texArray[], const int32_t texTransform[], uint32_t materialFlags, unsigned sortOrder);
void IGrMaterialAddRef (CIGrMaterial * material);
void IGrMaterialRelease (CIGrMaterial * material);
bool IGrMaterialIsReady (CIGrMaterial * material);
bool IGrMaterialIsValid (CIGrMaterial * material);
void IGrMaterialGetDrawInfo (CIGrMaterial * material, uint32_t * shaderId, uint32_t * shaderFlags, uint32_t * collageId, uint32_t * materialFlags, unsigned * sortOrder);
uint32_t IGrMaterialGetTexArrayRange (CIGrMaterial * material);
// For tests and diagnostics: the operations and flags of a layered
// material's layers (at most capacity of them); their number.
unsigned IGrMaterialGetLayers (CIGrMaterial * material, unsigned capacity, uint32_t texOp[], uint32_t texFlags[]);
uint32_t IGrMaterialGetTexTransformRange (CIGrMaterial * material);
// The mask of the collage's textures that technique (0..3) samples.
uint32_t IGrMaterialGetTextureUseMask (CIGrMaterial * material, unsigned technique);
void IGrMaterialRequestTextures (CIGrMaterial * material, uint32_t deviceId, unsigned technique, float depth);
// Resets the frame's modification budget.
void IGrTextureEndFrame ();
// For tests: textures with queued changes.
unsigned IGrTextureGetModCount ();
// An empty 2D texture as a view with one reference.
CIGrTextureView * IGrTextureCreateEmpty (uint32_t format, const GrDims & dims, unsigned levels, uint32_t flags);
// Blits an image into a 2D texture at a point: the block is allocated (and
// the texture goes stale) when it has none, else the rectangle is dirty.
void IGrTextureBltBits (CIGrTextureView * view, const GrPoint & destPos, void * const bits[], uint32_t format, const GrDims & dims, unsigned levels);

// Texture sheets.
class CIGrRectangleSheet;
CIGrRectangleSheet * IGrTextureSheetCreate (const GrDims & dims, uint32_t format, uint32_t flags);
void IGrTextureSheetRelease (CIGrRectangleSheet * sheet);
CIGrTextureView * IGrTextureSheetAllocateData (CIGrRectangleSheet * sheet, const GrDims & dataDims, void * const bits[], uint32_t format, const GrDims & dims, unsigned levels, uint32_t rect[4]);
// For tests: whether the sheet's tree is one free leaf.
bool IGrTextureSheetIsEmptyTree (HGrTextureSheet sheet);
// Checks a file material against its file once (others are valid as made).
void IGrMaterialValidate (CIGrMaterial * material);
// Parses the material files whose data has arrived.
void IGrMaterialProcessFiles ();

// Reading a texture file, shared by the 2D and cube loaders. The caller
// keeps the open handle and its pending list; kind names the texture kind
// in log lines ("Texture", "Cube texture").
enum EGrTextureFileRead {
    GR_TEXTURE_FILE_WAIT, // not there yet: stays pending
    GR_TEXTURE_FILE_OPENED, // just opened: the caller moves it to the list's tail
    GR_TEXTURE_FILE_FAILED, // missing or unusable, logged: the placeholder
    GR_TEXTURE_FILE_DECODED, // the out image holds the file's bits
};
struct GrTextureFileImage {
    void ** bits = nullptr;
    uint32_t format = GR_FORMATS;
    GrDims dims{ 0, 0 };
    unsigned levels = 0;
};
using FGrTextureDecode = bool (*)(unsigned bytes, const void * data, void *** bits, uint32_t * format, GrDims * dims, unsigned * levels);
// Opens the file when *file is null: a missing archive id waits (its data
// may come later), a missing name fails with its log line.
EGrTextureFileRead IGrTextureFileOpen (HFile * file, const wchar_t name[], const char kind[]);
// Decodes the open file once its data is there (at once when blocking),
// counting its bytes into byteCounter, and closes it; a file that does not
// make a usable texture fails with its log line.
EGrTextureFileRead IGrTextureFileDecode (HFile * file, const wchar_t name[], const char kind[], bool blocking, unsigned * byteCounter, FGrTextureDecode decode, GrTextureFileImage * out);
