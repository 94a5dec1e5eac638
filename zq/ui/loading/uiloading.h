// The loading screen: the Game frame's first state, shown while the
// program has nothing else to show. It fills its frame with the loading
// background and draws a progress bar of the current progress. Once a map
// is loaded it shows a still picture of it, taken from the map's loading
// camera, under the bar.
#pragma once

#include "engine/frame/frame.h"

// Its colours (ARGB).
constexpr uint32_t UI_LOADING_BACKGROUND = 0xff10182a;
constexpr uint32_t UI_LOADING_BAR_BACK = 0xff2a3550;
constexpr uint32_t UI_LOADING_BAR_FILL = 0xffc89a3c;
// The bar's size in UI units; it sits centred, a fifth of the height up.
constexpr float UI_LOADING_BAR_WIDTH = 400;
constexpr float UI_LOADING_BAR_HEIGHT = 12;

int32_t UiLoadingProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The progress the bar shows, 0..1 (clamped); it redraws the screen.
void UiLoadingSetProgress (float progress);
float UiLoadingGetProgress ();
// The progress the bar showed when it was last drawn.
float UiLoadingGetDrawnProgress ();
// True while a loading screen exists.
bool UiLoadingIsActive ();

// The still's view: its field of view (radians, over the picture's
// aspect), its far plane and the camera's up.
constexpr float UI_LOADING_STILL_FOV = 1.308997f;
constexpr float UI_LOADING_STILL_FAR = 48000.0f;
// Takes the still of the loaded map: drawn from the map's loading camera
// into a picture the size of the back buffer, shown by every loading
// screen until UiLoadingDropStill. False, and the plain screen stays,
// without a map, a device or one that draws into pictures (logged).
bool UiLoadingTakeStill ();
// The still goes (with its map); a device reset loses it too.
void UiLoadingDropStill ();
bool UiLoadingHasStill ();
