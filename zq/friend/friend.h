// The friends list: the player's contacts with their categories and online
// statuses. Categories 1 (friends) and 2 (ignored characters) are kept by
// the authentication server and change only through its answers and
// notices (network notifications on the game context); categories 3 and 4
// live only in the client. There is one table per program.
#pragma once

#include "engine/event/event.h"

#include <cstdint>

constexpr unsigned FRIEND_CATEGORIES = 5;
constexpr unsigned FRIEND_CATEGORY_NONE = 0;
constexpr unsigned FRIEND_CATEGORY_FRIEND = 1;
constexpr unsigned FRIEND_CATEGORY_IGNORED = 2;
constexpr unsigned FRIEND_STATUSES = 4;
constexpr unsigned FRIEND_STATUS_UNKNOWN = 4;
constexpr unsigned FRIEND_NAME_CHARS = 20;
// The most entries the list keeps: a new one past it is refused (logged).
constexpr unsigned FRIEND_ENTRIES_MAX = 1024;

// Interface messages.
constexpr uint32_t UI_MSG_FRIEND_ADDED = 0x10000085; // {entry}
constexpr uint32_t UI_MSG_FRIEND_ERROR = 0x10000086; // no record
constexpr uint32_t UI_MSG_FRIEND_REMOVED = 0x10000087; // {friend id}
constexpr uint32_t UI_MSG_FRIEND_RENAMED = 0x10000088; // {new name, error code}
constexpr uint32_t UI_MSG_FRIEND_CHANGED = 0x10000089; // {entry, category before, status before}

struct FriendEntry {
    uint32_t category;
    uint32_t status; // 0..3, FRIEND_STATUS_UNKNOWN when not reported
    uint32_t guid[4]; // all zero when unknown
    wchar_t friendName[FRIEND_NAME_CHARS];
    wchar_t characterName[FRIEND_NAME_CHARS];
    uint32_t friendId;
    const void * detail;
};

struct UiMsgFriendEntry {
    const FriendEntry * entry;
};
struct UiMsgFriendRemoved {
    uint32_t friendId;
};
struct UiMsgFriendRenamed {
    const wchar_t * newName;
    uint32_t errorCode;
};
struct UiMsgFriendChanged {
    const FriendEntry * entry;
    uint32_t categoryBefore;
    uint32_t statusBefore;
};

// Requests. Server categories go to the authentication server and change
// the table when it answers; client-only categories change it at once.
void FriendAdd (const wchar_t characterName[], const wchar_t friendName[], unsigned category);
void FriendRemove (unsigned friendId);
void FriendSetCategory (unsigned friendId, unsigned category);
// Sends the rename for categories 1 and 2 only; returns the category.
unsigned FriendRename (unsigned friendId, const wchar_t newName[]);

// The player's own status (0..3, sent to the server; 4 while cleared).
void FriendSetStatus (unsigned status);
unsigned FriendGetStatus ();

// Null for an id that names no entry (never made, or freed).
const FriendEntry * FriendGet (unsigned friendId);
// The next entry from *cursor on (start with 0); *cursor is left past it.
// Null at the end.
const FriendEntry * FriendEnum (unsigned * cursor);
const FriendEntry * FriendFindByName (const wchar_t friendName[]);
const FriendEntry * FriendFindByCharacter (const wchar_t characterName[]);
const FriendEntry * FriendFindByGuid (const uint32_t guid[4]);
bool FriendIsIgnoredCharacter (const wchar_t characterName[]);
unsigned FriendGetCategoryCount (unsigned category);

// Listening to the authentication server: Start empties the table and
// registers the notification handler on the active event context; Stop
// sends status 0, unregisters it and empties the table.
void FriendCliStart ();
void FriendCliStop ();
void FriendClear ();

// The notification handler (event EVENT_MESSAGE).
void FriendCliOnNetEvent (const EventHdr & hdr, const void * data);
