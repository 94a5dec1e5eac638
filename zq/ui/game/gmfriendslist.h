// The floating dialogs "Friends" and "Announcement" of the game view: the
// player's presence status and the friends list in five collapsible
// groups, the friend rename dialog, and one announced text.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The Friends dialog: child 0 the list while the client is online, else
// child 1 the re-authentication panel; application message 43 switches.
constexpr int32_t FRIENDS_CHILD_LIST = 0;
constexpr int32_t FRIENDS_CHILD_REAUTH = 1;
constexpr uint32_t FRIENDS_APP_MSG_ONLINE = 43;
int32_t GmFriendsProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The list: a scroll view whose page holds the status row (item 1) and the
// groups (items 2 to 6).
constexpr unsigned FRIENDS_GROUPS = 5;
constexpr int32_t FRIENDS_ITEM_STATUS = 1;
constexpr int32_t FRIENDS_ITEM_FIRST_GROUP = 2;
constexpr unsigned FRIENDS_MAX = 100;
constexpr unsigned FRIENDS_IGNORED_MAX = 20;
int32_t GmFriendsListProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The page of a list, and a group of it.
FrameId GmFriendsListGetPage (FrameId list);
FrameId GmFriendsListGetGroup (FrameId list, unsigned group);

// A group: the header (item 4), the add boxes (items 1 and 2, by group
// flags 0x40 and 0x80) and the entry list (item 3, by friend name without
// regard to case). Its entries' item codes are the friend ids.
constexpr int32_t FRIENDS_GROUP_ITEM_ADD = 1;
constexpr int32_t FRIENDS_GROUP_ITEM_ADD_IGNORED = 2;
constexpr int32_t FRIENDS_GROUP_ITEM_ENTRIES = 3;
constexpr int32_t FRIENDS_GROUP_ITEM_HEADER = 4;
constexpr int32_t FRIENDS_GROUP_CHILD_RENAME = 5;
// The group's own messages follow the frame list's.
constexpr uint32_t FRIENDS_GROUP_MSG_ADD = 100; // msg: const FriendEntry *
constexpr uint32_t FRIENDS_GROUP_MSG_ENABLE_ADD = 101; // msg: enabled as a word
constexpr uint32_t FRIENDS_GROUP_MSG_REMOVE = 102; // msg: friend id as a word
constexpr uint32_t FRIENDS_GROUP_MSG_RESET_ADD = 103; // msg: clear as a word
int32_t GmFriendsGroupProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Whether a group is open (one mask for the program run, all open first).
bool GmFriendsGroupIsOpen (unsigned group);

// An entry: the action button (child 0), the name (child 1), the status
// (child 2).
constexpr int32_t FRIENDS_ENTRY_CHILD_ACTION = 0;
constexpr int32_t FRIENDS_ENTRY_CHILD_NAME = 1;
constexpr int32_t FRIENDS_ENTRY_CHILD_STATUS = 2;
constexpr uint32_t FRIENDS_COLOR_ONLINE = 0xFFFFEAB8;
constexpr uint32_t FRIENDS_COLOR_OFFLINE = 0xFFA0A0A0;
constexpr uint32_t FRIENDS_COLOR_OTHER = 0xFFF0F0F0;
constexpr uint32_t FRIENDS_COLOR_HOVER = 0xFFFFF5DF;
int32_t GmFriendEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The status row: the own name, a label and the status list.
constexpr int32_t FRIENDS_STATUS_CHILD_NAME = 0;
constexpr int32_t FRIENDS_STATUS_CHILD_LABEL = 1;
constexpr int32_t FRIENDS_STATUS_CHILD_LIST = 2;
int32_t GmFriendsStatusProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The own status of a status-list index and back (FRIEND_STATUSES for an
// index or status without a row).
unsigned GmFriendsStatusOfIndex (unsigned index);
unsigned GmFriendsIndexOfStatus (unsigned status);

// The rename dialog; its create parameter is the friend entry.
constexpr int32_t FRIEND_RENAME_CHILD_OK = 0;
constexpr int32_t FRIEND_RENAME_CHILD_CANCEL = 1;
constexpr int32_t FRIEND_RENAME_CHILD_CURRENT = 3;
constexpr int32_t FRIEND_RENAME_CHILD_NEW = 5;
constexpr int32_t FRIEND_RENAME_CHILD_ERROR = 6;
constexpr uint32_t FRIEND_TEXT_RENAME_INVALID = 715;
constexpr uint32_t FRIEND_TEXT_RENAME_FILTERED = 1275;
int32_t GmFriendRenameProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The announcement: a coded text (the create parameter) in a scroll view.
constexpr int32_t ANNOUNCEMENT_CHILD_VIEW = 0;
int32_t GmAnnouncementProc (const FrameMsgHdr & hdr, void * msg, void * result);
