// What the downloader's stand-in lets a test set: its transfer tracker,
// which moves nothing until the downloader is part of the program.
#pragma once

#include <cstdint>

struct DownloadStandinTrack {
    bool active; // DownloadIsActive
    uint32_t amount; // DownloadTrackGet
    bool tracking; // between DownloadTrackSet and DownloadTrackReset
    unsigned starts, resets;
};
void DownloadStandinSetTrack (bool active, uint32_t amount);
// DownloadGetPendingCount's answer.
void DownloadStandinSetPending (unsigned files);
const DownloadStandinTrack & DownloadStandinGetTrack ();
