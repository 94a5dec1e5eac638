// Preferences: typed settings in three locations.
//
// Five families, each a fixed table of ids: flags (0 or 1), 32-bit values
// clamped by their rules, enumerations within their ranges, strings of up
// to PREF_STRING_CHARS characters, and window placements; and the key map.
// Each preference lives in one location: the local profile, kept in the
// archive as the file PREF_LOCAL_FILE_ID; or the account or the character
// location, kept by the game server and exchanged over the game
// connection. A change marks its
// location dirty; PrefUpdate writes a dirty location once its flush delay
// has passed, PrefFlush at once. A location that cannot be written stays
// dirty and is written when it can be (the server locations when the
// connection is back). Every change posts its broadcast.
//
// Everything here runs on the game's event context; nothing is locked.
// Records from the archive or the server are outside data: an id, length
// or value out of range is refused or clamped with a log line.
#pragma once

#include "base/rtl/exe/archfmt.h"
#include "engine/event/event.h" // KEYS

#include <cstdint>

constexpr unsigned PREF_FLAGS = 93;
constexpr unsigned PREF_VALUES = 41;
constexpr unsigned PREF_ENUMS = 8;
constexpr unsigned PREF_STRINGS = 3;
constexpr unsigned PREF_WINDOWS = 128;
constexpr unsigned PREF_STRING_CHARS = 256; // the terminator included

constexpr unsigned PREF_LOCATION_LOCAL = 0;
constexpr unsigned PREF_LOCATION_ACCT = 1;
constexpr unsigned PREF_LOCATION_CHAR = 2;
constexpr unsigned PREF_LOCATIONS = 3;

// The flush delays of the locations, in ms.
constexpr unsigned PREF_FLUSH_MS_LOCAL = 2000;
constexpr unsigned PREF_FLUSH_MS_SERVER = 10000;

// The local profile's file in the archive.
constexpr FileId PREF_LOCAL_FILE_ID = 0x01000001;
// The local profile's format; a file without it is damaged.
constexpr unsigned PREF_LOCAL_VERSION = 1;

// Broadcasts of changes.
constexpr uint32_t UI_MSG_PREF_ENUM_CHANGED = 0x1000013e; // PrefMsgChanged
constexpr uint32_t UI_MSG_PREF_FLAG_CHANGED = 0x1000013f; // PrefMsgChanged
constexpr uint32_t UI_MSG_PREF_VALUE_CHANGED = 0x10000140; // PrefMsgChanged
constexpr uint32_t UI_MSG_PREF_WINDOW_CHANGED = 0x10000141; // PrefMsgWindowChanged

struct PrefMsgChanged {
    uint32_t id;
    int32_t value;
};

// A window placement: flags (PREF_WINDOW_*) and a rectangle.
struct PrefWindow {
    uint32_t flags;
    float x1, y1, x2, y2;
};
static_assert(sizeof(PrefWindow) == 20);
constexpr uint32_t PREF_WINDOW_VISIBLE = 0x1;
constexpr uint32_t PREF_WINDOW_AUTO = 0x2;
constexpr uint32_t PREF_WINDOW_LEFT = 0x4;
constexpr uint32_t PREF_WINDOW_TOP = 0x8;
constexpr uint32_t PREF_WINDOW_RIGHT = 0x10;
constexpr uint32_t PREF_WINDOW_BOTTOM = 0x20;

struct PrefMsgWindowChanged {
    uint32_t id;
    PrefWindow window;
};

// Named ids.
constexpr unsigned PREF_FLAG_TOURN_CATEGORY1_COLLAPSED = 0; // the tournament party list
constexpr unsigned PREF_FLAG_TOURN_CATEGORY2_COLLAPSED = 1;
constexpr unsigned PREF_VALUE_TOURN_PARTY_VIEW = 0; // 0 paired, 1 plain
constexpr unsigned PREF_FLAG_CHAT_FILTER_HIGH = 2; // level 2
constexpr unsigned PREF_FLAG_CHAT_FILTER_OFF = 3; // level 0
constexpr unsigned PREF_VALUE_LANGUAGE = 10;
constexpr unsigned PREF_VALUE_LANGUAGE_AUDIO = 11;
constexpr unsigned PREF_VALUE_STORAGE_BAG_PAGE = 20;
constexpr unsigned PREF_VALUE_CLOCK = 40; // 0 none, 1 local time, 2 server time
constexpr unsigned PREF_ENUM_UI_SCALE = 6;
constexpr unsigned PREF_ENUM_FPS_LIMIT = 7;
constexpr unsigned PREF_STRING_ACCOUNT = 0;

// Start and end. PrefLoad reads the local profile (a damaged one gives the
// defaults and is written again; the archive's other files stay);
// PrefFlush writes every dirty location that can be written; PrefDestroy
// forgets everything (flush first).
void PrefLoad ();
void PrefFlush ();
void PrefDestroy ();
// Writes the dirty locations whose delay passed since their first change.
void PrefUpdate (unsigned nowMs);
bool PrefIsDirty (unsigned location);
// The defaults of every preference, every location dirty.
void PrefReset ();

// Where changes are announced; null (the default) announces nothing. The
// interface sets the frame system's broadcast.
using FPrefNotifyProc = void (*)(uint32_t msgId, void * msg, void * result);
void PrefSetNotifyProc (FPrefNotifyProc proc);
// The values a listed value preference takes: pairs whose first word is
// an allowed value, asked by the preference's id. Without a procedure (or
// a table for the id) the values 0 and 1 are allowed.
using FPrefListProc = void (*)(unsigned valueId, const uint32_t (**table)[2], unsigned * count);
void PrefSetListProc (FPrefListProc proc);

// The families. A bad id is the caller's mistake and asserts; values are
// clamped by the preference's rule.
uint32_t PrefGetFlag (unsigned flagId);
void PrefSetFlag (unsigned flagId, uint32_t value);
uint32_t PrefGetValue (unsigned valueId);
void PrefSetValue (unsigned valueId, uint32_t value);
int32_t PrefGetEnum (unsigned enumId);
void PrefSetEnum (unsigned enumId, int32_t value);
const wchar_t * PrefGetString (unsigned stringId);
void PrefSetString (unsigned stringId, const wchar_t value[]);
void PrefGetWindow (unsigned windowId, PrefWindow * window);
void PrefSetWindow (unsigned windowId, const PrefWindow & window);
bool PrefGetWindowVisible (unsigned windowId);
void PrefSetWindowVisible (unsigned windowId, bool visible);
// A window's default: the game view's HUD elements (0 to
// PREF_WINDOW_HUD_LAST) visible with no placement of their own, every
// other window hidden; only windows off their default are stored.
constexpr unsigned PREF_WINDOW_HUD_LAST = 34;
bool PrefWindowIsDefault (unsigned windowId);
void PrefResetWindow (unsigned windowId);
bool PrefWindowEqual (const PrefWindow & a, const PrefWindow & b);
// A window preference as the frame system's placement record and back:
// the anchor flags map to the align flags edge by edge and the rectangle
// {x1, y1, x2, y2} to {left, bottom, right, top}. FromPosition keeps the
// visible flag that the record holds.
struct FramePosition;
void PrefWindowToPosition (const PrefWindow & window, FramePosition * position);
void PrefWindowFromPosition (const FramePosition & position, PrefWindow * window);
// The key map: KEYS command codes, one per engine key.
void PrefGetKeyMap (unsigned count, uint32_t keys[]);
// Requires KEYS entries; the frame system is told through the key-map proc.
void PrefSetKeyMap (unsigned count, const uint32_t keys[]);
using FPrefKeyMapProc = void (*)(unsigned count, const uint32_t keys[]);
void PrefSetKeyMapProc (FPrefKeyMapProc proc);

// The chat filter level 0..2 in flags 2 (level 2) and 3 (level 0); the
// getter answers 3 for the home territories 5 and 6 (PrefSetHomeTerritory).
unsigned PrefGetChatFilterLevel ();
void PrefSetChatFilterLevel (unsigned level);
void PrefSetHomeTerritory (int territory);

// The names of the preferences (the local profile's keys).
const wchar_t * PrefGetFlagName (unsigned flagId);
const wchar_t * PrefGetValueName (unsigned valueId);
const wchar_t * PrefGetEnumName (unsigned enumId);
unsigned PrefGetFlagLocation (unsigned flagId);
unsigned PrefGetValueLocation (unsigned valueId);

// The server locations, over the game connection's preference channel.
// The server names them by the account and the character.
void PrefSetServerIdentity (const wchar_t account[], const wchar_t character[]);
// The game connection answered: asks for the account's and the
// character's preferences; the answers replace what the locations hold,
// unless a location changed while the connection was down (or saved
// changes waited from the last run), which is then sent instead.
void PrefServerConnected ();
// A location's preferences arrived from the server (the channel's record).
bool PrefServerIsLoaded (unsigned location);

// A location's preferences as records, back to back: {family (u8),
// reserved (u8), id (u16), value bytes (u16), value}. Families: 1 flag
// (1 byte), 2 value (4), 3 string (UTF-16, without the terminator, at most
// PREF_STRING_CHARS - 1 characters), 4 window (20), 5 key map (KEYS * 4).
// Returns the bytes written; asserts when capacity is too small.
unsigned PrefSerialize (unsigned location, uint8_t out[], unsigned capacity);
// Takes a location's records from outside: a record of a family or id
// out of range, of another location, or of the wrong size is refused with
// a log line; values are kept within their rules (logged). A record cut
// short ends the reading. Returns the count of records taken.
unsigned PrefDeserialize (unsigned location, const uint8_t data[], unsigned bytes);
constexpr unsigned PREF_RECORDS_MAX_BYTES = 4096;

// Server locations that could not be sent before the program ended are
// kept in the archive (one file per location) and sent at the next
// connection of their account and character. Those changed before an
// account (or a character) was known, on the login screen or the
// selection, have no owner: PrefLoad shows them at once and they go to the
// next account (and character) that connects.
constexpr FileId PREF_PENDING_FILE_ID_ACCT = 0x01000002;
constexpr FileId PREF_PENDING_FILE_ID_CHAR = 0x01000003;
