// What the communication channel calls of modules beside it: the log-in
// connection's chat text and the character client's name resolver, each
// declared here as its module defines it (the program links their
// definitions); and the frame system's broadcast and the text engine's
// validation and re-parse through their own headers.
#pragma once

#include "engine/frame/frame.h"
#include "engine/text/text.h"

#include <cstdint>

// The resolver of player names that the text engine's re-parse takes
// (TextEncodePlain): the name of a player id, null when unknown.
using FTextPlayerName = FTextResolveProc;

// Log-in connection: sends the text there; nothing when it is not ready.
void GcSendChatText (const wchar_t text[]);

// Character client: the player-name resolver.
const wchar_t * CharCliPlayerGetName (unsigned playerId);
