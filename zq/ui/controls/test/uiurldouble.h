// For the game controls' tests: the web pages the controls asked the
// interface to open, which the real calls hand to the system's browser,
// and its anchoring recorded and answered from a script (the interface
// links the game controls, so they cannot link it back).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<unsigned> & UiUrlOpenedIds ();
std::vector<std::string> & UiUrlOpened ();

struct UiAnchorCall {
    float x, y, width, height, parentWidth, parentHeight;
    bool noCentre;
};
std::vector<UiAnchorCall> & UiAnchorCalls ();
// What UiAnchorFlagsFromRect answers: left and bottom unless set.
uint32_t & UiAnchorAnswer ();
