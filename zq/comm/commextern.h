// What the communication channel calls of modules beside it: the frame
// system's broadcast, the text engine's validation and re-parse, the
// log-in connection's chat text and the character client's name resolver.
// Each is declared here as its own module defines it; the program links
// their definitions.
#pragma once

#include <cstdint>

// Frame system: delivers msg synchronously to the id's subscribers.
void FrameBroadcast (uint32_t msgId, void * msg, void * result);

// Text engine. The resolver gives the name of a player id (null: unknown).
using FTextPlayerName = const wchar_t * (*)(unsigned playerId);
bool TextValidateCoded (const wchar_t codedText[]);
// Coded text re-parsed with two parser options, in the text context's
// scratch buffer; empty when it does not validate.
const wchar_t * TextEncodePlain (const wchar_t text[], unsigned option1, unsigned option2, FTextPlayerName resolver);

// Log-in connection: sends the text there; nothing when it is not ready.
void GcSendChatText (const wchar_t text[]);

// Character client: the player-name resolver.
const wchar_t * CharCliPlayerGetName (unsigned playerId);
