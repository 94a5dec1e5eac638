#include "engine/gr/dx9/test/dx9standin.h"

#include "engine/gr/grddi.h"

#include <windows.h>

namespace {
Dx9Standin s_core;
} // namespace

void Dx9StandinReset () {
    s_core = Dx9Standin{};
    s_core.mode = 2;
    s_core.title = "Zq test";
}

Dx9Standin & Dx9StandinGet () {
    return s_core;
}

void Dx9StandinSetMetric (unsigned mode, unsigned metric, uint32_t value) {
    s_core.metrics[mode][metric] = value;
    s_core.metricSet[mode] |= 1u << metric;
}

void Dx9StandinClearMetric (unsigned mode, unsigned metric) {
    s_core.metricSet[mode] &= ~(1u << metric);
}

bool Dx9StandinGetMetric (unsigned mode, unsigned metric, uint32_t * value) {
    if (!(s_core.metricSet[mode] & (1u << metric)))
        return false;
    *value = s_core.metrics[mode][metric];
    return true;
}

bool DdiDeviceGetMetric (uint32_t, unsigned metric, uint32_t * value) {
    return s_core.mode < 3 && Dx9StandinGetMetric(s_core.mode, metric, value);
}

bool DdiDeviceGetMode (uint32_t, unsigned * mode) {
    if (s_core.mode >= 3)
        return false;
    *mode = s_core.mode;
    return true;
}

void * DdiDeviceGetWindowParams (uint32_t) {
    return s_core.parent;
}

const char * DdiDeviceGetTitle (uint32_t) {
    return s_core.title ? s_core.title : "Untitled";
}

void DdiDeviceSetModeMetric (uint32_t, unsigned mode, unsigned metric, uint32_t value, bool mark) {
    if (mode >= 3)
        return;
    Dx9StandinSetMetric(mode, metric, value);
    if (mark)
        s_core.reportedMetrics.push_back(metric);
}

void DdiDeviceSetMode (uint32_t, unsigned mode, bool) {
    s_core.mode = mode;
    s_core.setModes.push_back(mode);
}

void DdiDeviceNotifyReset (uint32_t) {
    ++s_core.resets;
}

void DdiPerfAddCounter (unsigned counter, int amount) {
    if (counter < 32)
        s_core.counters[counter] += amount;
}

void ImeInit () {
    s_core.imeCalls.push_back("init");
}
void ImeAttachWindow (HWND) {
    s_core.imeCalls.push_back("attach");
}
void ImeDetachWindow (HWND) {
    s_core.imeCalls.push_back("detach");
}
void ImeDisable (HWND) {
    s_core.imeCalls.push_back("disable");
}
void ImeEnable (HWND) {
    s_core.imeCalls.push_back("enable");
}
void ImeCloseCandidateList (HWND, uint32_t index) {
    s_core.imeCalls.push_back("close " + std::to_string(index));
}
void ImeSelectCandidate (HWND, uint32_t a, uint32_t b) {
    s_core.imeCalls.push_back("select " + std::to_string(a) + " " + std::to_string(b));
}
void ImeSelectCandidatePage (HWND, uint32_t a, uint32_t b) {
    s_core.imeCalls.push_back("page " + std::to_string(a) + " " + std::to_string(b));
}
void ImeCancelComposition (HWND) {
    s_core.imeCalls.push_back("cancel");
}
void ImeCompleteComposition (HWND) {
    s_core.imeCalls.push_back("complete");
}
void ImeSetFullScreen (bool fullScreen) {
    s_core.imeFullScreen = fullScreen;
    s_core.imeCalls.push_back(fullScreen ? "fullscreen 1" : "fullscreen 0");
}
