// Performance graphs: the on-screen line graphs of the back end's
// performance display.
#include "engine/gr/grddi.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grperf.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"

class CIGrPerfGraph : public CIGrIdObject {
public:
    wchar_t * m_title = nullptr;
    TArray<wchar_t *> m_seriesNames;
    TArray<uint32_t> m_seriesColors;
    float m_range[2] = {};
    TArray<wchar_t *> m_toggleNames;
    uint32_t m_toggles = 0xffffffff;
    TArray<float> m_samples;

    CIGrPerfGraph()
        : CIGrIdObject(DDI_ID_PERF_GRAPH) {}
    ~CIGrPerfGraph() override {
        MemFree(m_title);
        for (wchar_t * name : m_seriesNames)
            MemFree(name);
        for (wchar_t * name : m_toggleNames)
            MemFree(name);
    }
};

CIGrPerfGraph * IGrPerfGraphCreate (const wchar_t title[], unsigned seriesCount, const wchar_t * const seriesName[], const uint32_t seriesColor[], const float range[2], unsigned toggleCount, const wchar_t * const toggleNames[]) {
    ASSERT(title);
    ASSERT(seriesCount);
    ASSERT(seriesName);
    ASSERT(seriesColor);
    ASSERT(toggleCount <= 32);
    if (!title || !seriesCount || !seriesName || !seriesColor || toggleCount > GR_PERF_GRAPH_TOGGLES)
        return nullptr;
    const wchar_t * const * seriesNames = seriesName;
    const uint32_t * seriesColors = seriesColor;
    auto * graph = new CIGrPerfGraph;
    graph->m_title = StrDup(title);
    for (unsigned i = 0; i < seriesCount; ++i)
        graph->m_seriesNames.ArrayAdd(StrDup(seriesNames[i]));
    graph->m_seriesColors.ArrayAssign(seriesColors, seriesCount);
    if (range) {
        graph->m_range[0] = range[0];
        graph->m_range[1] = range[1];
    }
    for (unsigned i = 0; i < toggleCount; ++i)
        graph->m_toggleNames.ArrayAdd(StrDup(toggleNames[i]));
    graph->m_samples.ArraySetCount(seriesCount);
    MemZero(graph->m_samples.Ptr(), graph->m_samples.Bytes());
    graph->HandleObjectAddRef();
    return graph;
}

HGrPerfGraph GrPerfGraphCreate (const wchar_t title[], unsigned seriesCount, const wchar_t * const seriesNames[], const uint32_t seriesColors[], const float range[2], unsigned toggleCount, const wchar_t * const toggleNames[]) {
    CIGrPerfGraph * graph = IGrPerfGraphCreate(title, seriesCount, seriesNames, seriesColors, range, toggleCount, toggleNames);
    if (!graph)
        return nullptr;
    ASSERT(PropIsInteractive());
    HGrPerfGraph handle = HandleCreateAs<HGrPerfGraph>(graph, "HGrPerfGraph", GR_KEY_PERF_GRAPH);
    graph->HandleObjectRelease();
    return handle;
}

void IGrPerfGraphAddRef (CIGrPerfGraph * graph) {
    graph->HandleObjectAddRef();
}

void IGrPerfGraphRelease (CIGrPerfGraph * graph) {
    graph->HandleObjectRelease();
}

void IGrPerfGraphAddSample (CIGrPerfGraph * graph, const float samples[]) {
    MemCopy(graph->m_samples.Ptr(), samples, graph->m_samples.Bytes());
    CIGrDevice * device = IGrDeviceGetDefault();
    if (!device)
        return;
    // The command points into the graph, which the device holds until the
    // command has been handed over.
    auto * cmd = static_cast<DdiCmdPerfGraph *>(IGrDeviceAllocCommand(device, 2, sizeof(DdiCmdPerfGraph)));
    cmd->type = DDI_CMD_PERF_GRAPH;
    cmd->graphId = graph->m_id;
    cmd->samples = graph->m_samples.Ptr();
    IGrDeviceHoldGraph(device, graph);
}

void GrPerfGraphAddSample (HGrPerfGraph graph, const float samples[]) {
    CIGrPerfGraph * ptr = IGrIdFromHandleAs<CIGrPerfGraph>(graph, GR_KEY_PERF_GRAPH, DDI_ID_PERF_GRAPH);
    ASSERT(samples);
    IGrPerfGraphAddSample(ptr, samples);
}

void DdiPerfGraphGetData (uint32_t graphId, const wchar_t ** title, unsigned * seriesCount, const wchar_t * const ** seriesNames, const uint32_t ** seriesColors, const float ** range, unsigned * toggleCount, const wchar_t * const ** toggleNames, uint32_t * toggles) {
    if (!IGrIdIsValid(DDI_ID_PERF_GRAPH, graphId)) {
        *title = nullptr;
        *seriesCount = 0;
        *seriesNames = nullptr;
        *seriesColors = nullptr;
        *range = nullptr;
        *toggleCount = 0;
        *toggleNames = nullptr;
        *toggles = 0;
        return;
    }
    CIGrPerfGraph * graph = IGrIdFromIdAs<CIGrPerfGraph>(DDI_ID_PERF_GRAPH, graphId);
    *title = graph->m_title;
    *seriesCount = graph->m_seriesNames.Count();
    *seriesNames = graph->m_seriesNames.Ptr();
    *seriesColors = graph->m_seriesColors.Ptr();
    *range = graph->m_range;
    *toggleCount = graph->m_toggleNames.Count();
    *toggleNames = graph->m_toggleNames.Ptr();
    *toggles = graph->m_toggles;
}

void DdiPerfGraphSetToggles (uint32_t graphId, uint32_t toggles) {
    IGrIdFromIdAs<CIGrPerfGraph>(DDI_ID_PERF_GRAPH, graphId)->m_toggles = toggles;
}
