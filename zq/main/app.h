// The application shell: the start-up and shutdown sequences that the
// program's entry runs, and the interface's download hook of the text
// engine.
#pragma once

#include <cstdint>

// The start-up sequence. Returns once it has either started the game's
// main loop on the worker threads or requested shutdown (ExeShutdown).
void AppStartup ();

// The termination, after the main loop has ended.
void AppShutdown ();

// A command line that cannot be used is shown in a message box of this
// caption, and the program ends with this exit code.
constexpr const wchar_t * APP_COMMAND_LINE_CAPTION = L"Command line";
constexpr int APP_EXIT_BAD_COMMAND_LINE = 2;

// The device window's title. A second copy of the program finds the
// first by it (OsSingleInstanceCheck), brings that one's window forward
// and ends with exit code 0 before it opens the data archive, which the
// first holds.
constexpr const wchar_t * APP_WINDOW_TITLE = L"Zq";

// Whether a flag parameter (APP_PARAM_*) is on the command line; false
// before the command line is read.
bool AppGetFlagParam (unsigned param);

// The sound device kind the command line chooses (the first of nosound,
// mute, dsound, sndasio, sndwinmm present wins); sndasio, sndwinmm and
// sndfastbuf also set their engine keys.
uint32_t AppChooseSoundDevice (bool (*flag)(unsigned param));

// The archive ids of the sound category and reverb environment files.
constexpr uint32_t APP_SOUND_CATEGORY_FILE = 175192;
constexpr uint32_t APP_SOUND_ENVIRONMENT_FILE = 175191;

// The text engine's download function: asks the downloader for one string
// file with the high-priority flag. Until the downloader runs, requests
// are kept in order for it to take.
void UiTextDownloadFile (uint32_t fileId);

constexpr unsigned APP_DOWNLOAD_FLAG_HIGH_PRIORITY = 0x10;

struct AppDownloadRequest {
    uint32_t fileId;
    unsigned flags;
};

// Moves up to capacity queued requests, oldest first, into out and
// returns how many were moved; the downloader calls it when it starts.
unsigned AppTakeQueuedDownloads (AppDownloadRequest out[], unsigned capacity);
// The downloader runs (requests go to it from now on) or has stopped
// (they wait again). At most APP_MAX_QUEUED_DOWNLOADS wait; more are
// dropped, logged.
void AppDownloadsStarted (bool started);
constexpr unsigned APP_MAX_QUEUED_DOWNLOADS = 1024;
