// For the game controls' tests: the web pages the controls asked the
// interface to open, which the real calls hand to the system's browser,
// and the interface's tooltip as a plain frame (the interface links the
// game controls, so they cannot link it back).
#pragma once

#include <string>
#include <vector>

std::vector<unsigned> & UiUrlOpenedIds ();
std::vector<std::string> & UiUrlOpened ();
