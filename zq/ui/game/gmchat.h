// The chat window's calls that other game windows make.
#pragma once

// The chat's call-out key: true when the client is not observing and a key
// bound to the call-out command is held.
constexpr unsigned GM_CHAT_KEY_CALL_OUT = 148;
bool GmChatIsCallOutKeyDown ();
