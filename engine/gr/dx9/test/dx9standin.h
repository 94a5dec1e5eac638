// A scripted graphics core for the back end's tests: per-mode metrics,
// the current mode, title and parent window, the reports the back end
// makes, and a recording input-method layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HWND__;

struct Dx9Standin {
    uint32_t metrics[3][26];
    uint32_t metricSet[3]; // bit m: metric m is set in that mode
    unsigned mode; // 3 = none
    const char * title;
    void * parent;
    unsigned resets;
    int64_t counters[32];
    std::vector<std::string> imeCalls;
    bool imeFullScreen;
    // Mode switches the back end made, and metric writes with report set.
    std::vector<unsigned> setModes;
    std::vector<unsigned> reportedMetrics;
};

// Empties the stand-in: no metric set, windowed mode, title "Zq test".
void Dx9StandinReset ();
Dx9Standin & Dx9StandinGet ();
void Dx9StandinSetMetric (unsigned mode, unsigned metric, uint32_t value);
void Dx9StandinClearMetric (unsigned mode, unsigned metric);
bool Dx9StandinGetMetric (unsigned mode, unsigned metric, uint32_t * value);
