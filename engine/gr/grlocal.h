// Shared by the graphics core's own files only.
#pragma once

#include "engine/gr/grdev.h"
#include "engine/gr/grid.h"
#include "engine/gr/grperf.h"

#include "base/rtl/array.h"

#include <cstdint>

// The texture module's views, as the device holds them (cursor, render
// target) and names them to the back end.
class CIGrTextureView;
CIGrTextureView * IGrTextureFromHandle (HGrTexture texture);
uint32_t IGrTextureGetId (const CIGrTextureView * view);
void IGrTextureMakeReady (CIGrTextureView * view);
void IGrTextureAddRef (CIGrTextureView * view);
void IGrTextureRelease (CIGrTextureView * view);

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

class CIGrDevice : public CIGrIdObject {
public:
    void * m_debugSet = nullptr;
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
