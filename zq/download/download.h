// The downloader that fills the local archive from the file server: files
// asked for and missing from the archive are fetched on a file connection
// (net/filecli), checked and stored in the archive. The interface's tests
// link a stand-in (zq/main/standin) whose tracker they set.
#pragma once

#include "base/os/win32/exe/exeaddr.h"
#include "net/filecli/filecli.h"

#include <cstdint>

constexpr unsigned DOWNLOAD_FLAG_CANCELABLE = 0x01;
constexpr unsigned DOWNLOAD_FLAG_LOW_PRIORITY = 0x08;
constexpr unsigned DOWNLOAD_FLAG_HIGH_PRIORITY = 0x10;
// The most files waiting at once; further requests are dropped, logged.
constexpr unsigned DOWNLOAD_MAX_QUEUED = 4096;
// The most idle procedures waiting at once.
constexpr unsigned DOWNLOAD_MAX_IDLE_PROCS = 32;
// The most bytes the archive's files may take: room for the local data set
// and eight of the largest files a connection takes. A file that would
// take the archive past it makes room first (below); one that still would
// is not stored (logged).
constexpr uint64_t DOWNLOAD_ARCHIVE_BUDGET_BYTES = 8ull * FILE_CLI_MAX_FILE_BYTES + (32ull << 20);
// The archive keeps only files the program reads. Its file
// DOWNLOAD_USE_FILE_ID records each file the downloader stored: the run
// (a start of the downloader) it was stored in and the last run it was
// opened for reading in. A file that would take the archive past its
// budget removes files of earlier runs not read in this one first: those
// never read since they were stored (the earliest stored first), then the
// least recently read, until it fits. A file stored or read in this run,
// one open, and every file the downloader did not store (the local data,
// a file another module has written, the files of an archive from before
// the record) are kept. At most DOWNLOAD_MAX_TRACKED files are recorded:
// one more makes room as for bytes, or is not stored.
constexpr uint32_t DOWNLOAD_USE_FILE_ID = 0x01000004;
constexpr unsigned DOWNLOAD_MAX_TRACKED = 65536;
// How long the record's changes by reads alone wait to be stored.
constexpr unsigned DOWNLOAD_USE_SAVE_MS = 30000;
// The most files refused by their readers that are fetched again, each
// once a run; one refused past them, or refused again, stays missing.
constexpr unsigned DOWNLOAD_MAX_REFUSED = 1024;
// How often a file is asked for again after its connection ended.
constexpr unsigned DOWNLOAD_MAX_TRIES = 3;
// A connection that takes nothing this long while files are asked for
// has stalled: it is closed (logged) and its files asked for again, as
// when it ends.
constexpr unsigned DOWNLOAD_STALL_MS = 30000;
// The stall watch's millisecond clock: TimeGetMs unless set (tests set
// their own; null restores it).
using FDownloadClock = unsigned (*)();
void DownloadSetClock (FDownloadClock clock);

// The file server the downloader connects to, from the interactive
// context (whose event context carries the connection); null: none, every
// request fails, logged. Starting again replaces the server. The
// downloader takes the files the readers refuse (FileRefuse): each is
// fetched again at once, high priority, once a run.
void DownloadStartup (const ExeAddr * server);
// Closes the connection; files not fetched stay missing. Stores the
// archive's record of use and ends the run.
void DownloadShutdown ();
// Begins a run: loads the record of use from the default archive (one
// absent or damaged is begun anew, logged, and keeps every file already
// there), removes files of earlier runs while the archive is past its
// budget, and notes from now on each recorded file opened for reading.
// The program begins its run once the archive is open, before anything
// reads it; DownloadStartup begins one when none runs.
void DownloadBeginRun ();
// The loading screen's own answer to ITrackIsLoadingScreenActive (the
// interface sets it; false without).
void DownloadSetLoadingScreenQuery (bool (*query)());

void DownloadRequest (unsigned count, const uint32_t fileIds[], unsigned flags);
// Told, on the interactive context, of each file the downloader gives up
// on: the server does not hold it, it came damaged, its tries' connections
// all ended, or there is no file server. Null: no one is told.
using FDownloadFailedProc = void (*)(uint32_t fileId);
void DownloadSetFailedProc (FDownloadFailedProc proc);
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

// The transfer tracker of the network status indicator: whether a
// transfer is running (tracked or not yet), the start of tracking (start
// and target amounts),
// the amount tracked so far in bytes (a finished transfer ends as it is
// read), and the end of tracking.
bool DownloadIsActive ();
// The files asked for and not yet stored (waiting or being fetched): the
// loading screen shows the share of a manifest's files already done.
unsigned DownloadGetPendingCount ();
void DownloadTrackSet (uint32_t start, uint32_t target);
uint32_t DownloadTrackGet ();
void DownloadTrackReset ();
