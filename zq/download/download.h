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
