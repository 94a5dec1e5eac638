// The downloader that fills the local archive from the file servers, as
// the game clients call it. Its library is not part of the program yet:
// Zq.exe links a stand-in (zq/main/standin).
#pragma once

#include <cstdint>

constexpr unsigned DOWNLOAD_FLAG_CANCELABLE = 0x01;
constexpr unsigned DOWNLOAD_FLAG_LOW_PRIORITY = 0x08;

void DownloadRequest (unsigned count, const uint32_t fileIds[], unsigned flags);
void DownloadWhenIdle (void (*proc)(), unsigned flag);
void DownloadCancelWhenIdle (void (*proc)());
void DownloadCancelAll ();
// Runs the file client's archive work for the interactive context, once a
// frame.
void DownloadPoll ();
// A cinematic begins (1) or ends (0).
void DownloadSetCinematicMode (unsigned flag);
// Whether the loading screen's tracker is showing.
bool ITrackIsLoadingScreenActive ();

// The transfer tracker of the network status indicator: whether a tracked
// transfer is running, the start of tracking (start and target amounts),
// the amount tracked so far in bytes (a finished transfer ends as it is
// read), and the end of tracking.
bool DownloadIsActive ();
void DownloadTrackSet (uint32_t start, uint32_t target);
uint32_t DownloadTrackGet ();
void DownloadTrackReset ();
