// The stand-alone alert window: a message the program shows when its own
// interface cannot, with its texts built in (the string files may be what
// failed). AlertRun shows it and pumps the window's messages until the
// player closes it.
#pragma once

#include <cstdint>

// Built-in texts.
constexpr uint32_t ALERT_TEXT_GRAPHICS_LOST = 60;

// The built-in text of an id; a general one for an id without a text.
const wchar_t * AlertGetText (uint32_t textId);
void AlertRun (uint32_t textId);

// Where the alert is shown; null (the default) is the system's message
// window. Tests set their own.
using FAlertShowProc = void (*)(const wchar_t text[], const wchar_t caption[]);
void AlertSetShowProc (FAlertShowProc proc);
