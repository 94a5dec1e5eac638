// For the game controls' tests: the web pages the controls asked the
// interface to open, which the real call hands to the system's browser.
#pragma once

#include <vector>

std::vector<unsigned> & UiUrlOpenedIds ();
