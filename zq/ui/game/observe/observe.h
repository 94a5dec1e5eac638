// The observer's windows: the game-select window (the observable games in
// categories, the card of the selected game, the observe button and the
// auto-observe countdown over a play queue), and the camera panel shown
// while observing.
#pragma once

#include "engine/frame/frame.h"
#include "zq/mission/cli/missioncli.h"

#include <cstdint>
#include <vector>

// Posted when the server answers an observe request (no payload).
constexpr uint32_t UI_MSG_OBSERVE_ANSWER = 0x1000010b;

constexpr float OBSERVE_REQUEST_SECONDS = 15;
constexpr int OBSERVE_AUTO_COUNTDOWN = -15;

// The game-select window.
constexpr int32_t OB_SELECT_CHILD_TITLE = 0;
constexpr int32_t OB_SELECT_CHILD_LIST = 1;
constexpr int32_t OB_SELECT_CHILD_EMPTY = 2;
constexpr int32_t OB_SELECT_CHILD_CLOSE = 3;
constexpr int32_t OB_SELECT_CHILD_OBSERVE = 4;
constexpr int32_t OB_SELECT_CHILD_AUTO = 5;
constexpr uint32_t OB_SELECT_FLAG_PENDING = 0x1;
constexpr uint32_t OB_TEXT_TITLE = 831;
constexpr uint32_t OB_TEXT_EMPTY = 832;
constexpr uint32_t OB_TEXT_OBSERVE = 827;
constexpr uint32_t OB_TEXT_CLOSE = 40;

// The auto-observe control: the check box and, while it counts down, the
// countdown's text; it notifies OB_AUTO_NOTIFY_EXPIRED when the countdown
// has run out, and private message OB_AUTO_MSG_RESTART starts it again.
constexpr int32_t OB_AUTO_CHILD_CHECK = 0;
constexpr int32_t OB_AUTO_CHILD_TEXT = 1;
constexpr uint32_t OB_AUTO_MSG_RESTART = 70;
constexpr uint32_t OB_AUTO_NOTIFY_EXPIRED = 6;
constexpr uint32_t OB_TEXT_AUTO = 50512;
constexpr uint32_t OB_TEXT_AUTO_COUNTDOWN = 50511;
constexpr unsigned OB_PREF_AUTO = 26;

// The game list: private messages and notifications to the window.
constexpr int32_t OB_LIST_CHILD_VIEW = 0;
constexpr int32_t OB_LIST_CHILD_CARD = 1;
constexpr uint32_t OB_LIST_MSG_ADD = 70; // msg: const ObservedGame *
constexpr uint32_t OB_LIST_MSG_CLEAR = 71;
constexpr uint32_t OB_LIST_MSG_COLLECT = 72; // msg: ObKeyCollect *
constexpr uint32_t OB_LIST_MSG_REMOVE = 73; // msg: const uint32_t * key
constexpr uint32_t OB_LIST_MSG_SELECT_DEFAULT = 74; // result: uint32_t * key, or null
constexpr uint32_t OB_LIST_NOTIFY_TOGGLED = 6;
constexpr uint32_t OB_LIST_NOTIFY_ACTIVATED = 7;
constexpr uint32_t OB_LIST_NOTIFY_SELECTED = 8; // value: the game key, 0 none
constexpr unsigned OB_COLLECT_CLOSED = 1;
constexpr unsigned OB_COLLECT_OPEN = 2;
constexpr unsigned OB_COLLECT_ALL = 3;
struct ObKeyCollect {
    unsigned mode;
    std::vector<uint32_t> * keys;
};

// The categories: ids 0 to OB_CATEGORIES - 1; ids below
// OB_CATEGORY_PREFS keep their open state in flag preference
// OB_PREF_CATEGORY_FIRST + id.
constexpr unsigned OB_CATEGORIES = 14;
constexpr unsigned OB_CATEGORY_PREFS = 9;
constexpr unsigned OB_PREF_CATEGORY_FIRST = 27;
constexpr unsigned OB_CATEGORY_NO_PREF = ~0u;
constexpr uint32_t OB_TEXT_SPECIAL_EVENTS = 2663;
constexpr uint32_t OB_TEXT_EVENT_NUMBER = 2670;
constexpr int32_t OB_CATEGORY_CHILD_HEADER = 0;
constexpr int32_t OB_CATEGORY_CHILD_LIST = 1;
constexpr uint32_t OB_CATEGORY_MSG_CLEAR_SELECTION = 70;
constexpr uint32_t OB_CATEGORY_MSG_ADD = 72; // msg: const ObservedGame *
constexpr uint32_t OB_CATEGORY_MSG_COLLECT = 73; // msg: ObKeyCollect *
constexpr uint32_t OB_CATEGORY_MSG_IS_EMPTY = 74; // result: uint32_t
constexpr uint32_t OB_CATEGORY_MSG_GET_NAME = 75; // result: TArray<wchar_t>
constexpr uint32_t OB_CATEGORY_MSG_GET_SELECTION = 76; // result: uint32_t key
constexpr uint32_t OB_CATEGORY_MSG_REMOVE = 77; // msg: const uint32_t * key
constexpr uint32_t OB_CATEGORY_MSG_SELECT_FIRST = 78; // result: uint32_t key
constexpr uint32_t OB_CATEGORY_NOTIFY_WANTS_SELECTION = 7;
constexpr uint32_t OB_CATEGORY_NOTIFY_ACTIVATED = 8;
constexpr uint32_t OB_CATEGORY_NOTIFY_TOGGLED = 9; // value: 1 open
constexpr uint32_t OB_CATEGORY_NOTIFY_RESORT = 10;
constexpr uint32_t OB_CATEGORY_NOTIFY_SELECTED = 11; // value: the game key
// A category's create parameter.
struct ObCategoryCreate {
    uint32_t category;
    const wchar_t * header; // coded text
};

// The game card.
constexpr int32_t OB_CARD_CHILD_TEAM1 = 0;
constexpr int32_t OB_CARD_CHILD_TEAM2 = 1;
constexpr int32_t OB_CARD_CHILD_VERSUS = 2;
constexpr int32_t OB_CARD_CHILD_MISSION = 3;
constexpr int32_t OB_CARD_CHILD_TIME = 4;
constexpr int32_t OB_CARD_CHILD_TABARD1 = 5;
constexpr int32_t OB_CARD_CHILD_TABARD2 = 6;
constexpr int32_t OB_CARD_CHILD_PICTURE = 7;
constexpr uint32_t OB_CARD_MSG_SET_GAME = 71; // msg: const uint32_t * key
constexpr uint32_t OB_TEXT_VERSUS = 833;
constexpr uint32_t OB_TEXT_NO_TEAM = 834;
constexpr uint32_t OB_TEXT_TIME = 829;
constexpr uint32_t OB_TEAM_COLOR_NONE = 0xfff0f0f0;
constexpr float OB_CARD_TICK_SECONDS = 30;

// A game entry.
constexpr int32_t OB_ENTRY_CHILD_ICON = 0;
constexpr int32_t OB_ENTRY_CHILD_SELECT = 1;
constexpr int32_t OB_ENTRY_CHILD_EVENT = 2;
constexpr int32_t OB_ENTRY_CHILD_TITLE = 3;
constexpr uint32_t OB_ENTRY_NOTIFY_PRESSED = 7;
constexpr uint32_t OB_ENTRY_NOTIFY_DOUBLE_CLICK = 8;
constexpr uint32_t OB_TEXT_TITLE_TEAMS = 835;
constexpr uint32_t OB_TEXT_NO_TEAMS = 3;
constexpr uint32_t OB_ENTRY_COLOR = 0xfff0f0f0;
constexpr uint32_t OB_ENTRY_COLOR_SELECTED = 0xffffeab8;
constexpr uint32_t OB_ART_ENTRY_ICONS = 158156;
constexpr int32_t OB_ENTRY_NO_ICON = -1;

// The camera panel.
constexpr int32_t OB_CAMERA_CHILD_CHECK = 0;
constexpr int32_t OB_CAMERA_CHILD_HIDE_UI = 1;
constexpr uint32_t OB_TEXT_CAMERA = 828;
constexpr unsigned OB_PREF_CAMERA = 24;
constexpr unsigned OB_PREF_HIDE_UI = 25;
constexpr float OB_CAMERA_WIDTH = 130;

// The "ObserveSelect" dialog of the game view and its parts.
// ObserveSelect, in the dialog table, forwards every message to ObSelectProc.
int32_t ObserveSelect (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ObSelectProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ObAutoObserveProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ObGameListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ObGameCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ObGameCardProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t ObGameEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The "ObserveAuto" child of the game view.
int32_t ObAutoCameraProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The category of a game, its header text (coded), and the flag
// preference that keeps its open state (OB_CATEGORY_NO_PREF for none).
unsigned ObGameGetCategory (const ObservedGame & game);
const wchar_t * ObGameListHeaderText (unsigned category, const ObservedGame & game);
unsigned ObGameCategoryGetPref (unsigned category);
// The sort handler of a category's list (entries named by game key): true
// when entry a goes after b, by ascending running minutes. An entry whose
// game the mission client no longer holds goes last (logged).
bool ObGameCategoryCompare (FrameId a, FrameId b);
// A game entry's icon (OB_ENTRY_NO_ICON for none) and title (coded).
int32_t ObGameEntryGetIcon (const ObservedGame & game);
const wchar_t * ObGameEntryGetTitle (const ObservedGame & game);
// A server's coded text, or its characters as plain text when it is no
// coded text.
const wchar_t * ObCodedName (const wchar_t name[]);

// The play queue the auto-observe picks from; kept for the whole run.
struct ObPlaylist {
    std::vector<uint32_t> queue;
    std::vector<uint32_t> history;
    unsigned position = 0;
    uint32_t current = 0;
    std::vector<uint32_t> excluded; // sorted ascending
};
ObPlaylist & ObPlaylistGet ();
void ObPlaylistShuffle (std::vector<uint32_t> & keys);
void ObPlaylistMerge (ObPlaylist & playlist, const std::vector<uint32_t> & listed);
uint32_t ObPlaylistPick (ObPlaylist & playlist);

// The observer's interface context, made with the game interface's.
void ObserveContextCreate ();
void ObserveContextDestroy ();
void ObserveContextUpdate ();
bool ObserveContextExists ();
