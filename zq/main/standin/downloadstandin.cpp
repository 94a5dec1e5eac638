// Stand-in of the downloader until it is part of the program: requests
// are logged and dropped (the archive holds what it holds), idle work runs
// at once, and the loading screen's tracker asks the interface.
#include "zq/main/standin/downloadstandin.h"
#include "engine/frame/frame.h"
#include "engine/sound/snd.h"
#include "zq/agentview/av.h"
#include "zq/cinematic/cli/cineextern.h"
#include "zq/download/download.h"
#include "zq/mission/cli/mcextern.h"
#include "zq/ui/loading/uiloading.h"

#include "base/rtl/log.h"

void DownloadRequest (unsigned count, const uint32_t[], unsigned) {
    LogMsg(1, "Download: %u files asked for; the downloader is not part of the program", count);
}
void DownloadWhenIdle (void (*proc)(), unsigned) {
    if (proc)
        proc();
}
void DownloadCancelWhenIdle (void (*)()) {
}
void DownloadSetFailedProc (FDownloadFailedProc) {
}
void DownloadPoll () {
}
void DownloadCancelAll () {
}
void DownloadSetCinematicMode (unsigned) {
}
bool ITrackIsLoadingScreenActive () {
    return UiLoadingIsActive();
}

namespace {

DownloadStandinTrack s_track;

} // namespace

void DownloadStandinSetTrack (bool active, uint32_t amount) {
    s_track.active = active;
    s_track.amount = amount;
}
const DownloadStandinTrack & DownloadStandinGetTrack () {
    return s_track;
}
bool DownloadIsActive () {
    return s_track.active;
}
namespace {
unsigned s_pending;
}
void DownloadStandinSetPending (unsigned files) {
    s_pending = files;
}
unsigned DownloadGetPendingCount () {
    return s_pending;
}
void DownloadTrackSet (uint32_t, uint32_t) {
    s_track.tracking = true;
    ++s_track.starts;
}
uint32_t DownloadTrackGet () {
    return s_track.amount;
}
void DownloadTrackReset () {
    s_track.tracking = false;
    ++s_track.resets;
}
