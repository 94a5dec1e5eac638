// Stand-in of the downloader until it is part of the program: requests
// are logged and dropped (the archive holds what it holds), idle work runs
// at once, and the loading screen's tracker asks the interface.
#include "zq/cinematic/cli/cineextern.h"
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
void DownloadCancelAll () {
}
void DownloadSetCinematicMode (unsigned) {
}
bool ITrackIsLoadingScreenActive () {
    return UiLoadingIsActive();
}
