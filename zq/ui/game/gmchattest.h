// For the chat window's tests and benchmark: what its log holds.
#pragma once

#include "engine/frame/frame.h"

// The number of lines the log holds.
unsigned GmChatLogGetLineCount (FrameId log);
