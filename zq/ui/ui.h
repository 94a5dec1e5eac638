// The interface root: the Root frame and the Game frame with the interface
// and game contexts, the interface state machine, the frame-rate limit,
// the interface languages, interface sounds, web pages and the tooltip
// procedures.
//
// Everything here runs on the game's event context, on whose thread the
// frame system runs; nothing is locked.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

struct HGrDevice__;

// Interface messages of the root.
constexpr uint32_t UI_MSG_OPEN_URL = 0x1000007b; // UiMsgOpenUrl
constexpr uint32_t UI_MSG_GET_UI_STATE = 0x10000170; // uint32_t result

// The answers to UI_MSG_GET_UI_STATE.
constexpr uint32_t UI_STATE_PREGAME_LOGIN = 1;
constexpr uint32_t UI_STATE_PREGAME_CHAR_SELECT = 2;
constexpr uint32_t UI_STATE_PREGAME_CHAR_CREATE_PREPARE = 3;
constexpr uint32_t UI_STATE_PREGAME = 5;
constexpr uint32_t UI_STATE_STORE = 6;
constexpr uint32_t UI_STATE_NONE = 10; // nobody answered

struct UiMsgOpenUrl {
    const char * url; // UTF-8
};

// Broadcasts of the interface customisation dialog: the customisation
// ended; the placement frames are shown or hidden (UiMsgCustomizeShow).
constexpr uint32_t UI_MSG_CUSTOMIZE_END = 0x10000174;
constexpr uint32_t UI_MSG_CUSTOMIZE_SHOW = 0x10000175;
// The same broadcasts as the options dialog and its window-layout page
// name them: the page visible or not (UiMsgCustomizeShow), the page gone.
constexpr uint32_t UI_MSG_WINDOW_LAYOUT_SHOWN = UI_MSG_CUSTOMIZE_SHOW;
constexpr uint32_t UI_MSG_WINDOW_LAYOUT_CLOSED = UI_MSG_CUSTOMIZE_END;
struct UiMsgCustomizeShow {
    uint32_t shown;
};

// The options dialog: child UI_ROOT_CHILD_OPTIONS "Options" of the Root
// frame. The options command (a key bound to UI_COMMAND_OPTIONS, or the
// broadcast UI_MSG_OPTIONS_TOGGLE) opens it, or closes it when it is open;
// UI_COMMAND_OPTIONS_LAYOUT opens it on the window-layout page in the
// game and does nothing outside. The game view's state opens the game
// variant, the other screens the front-end variant; the loading screen and
// UI state 7 open nothing. UiOptionsToggle returns the dialog opened, 0
// when it closed or refused.
constexpr uint32_t UI_MSG_OPTIONS_TOGGLE = 0x1000016D;
constexpr uint32_t UI_COMMAND_OPTIONS = 141;
constexpr uint32_t UI_COMMAND_OPTIONS_LAYOUT = 193;
constexpr int32_t UI_ROOT_CHILD_OPTIONS = 0;
constexpr uint32_t UI_OPTIONS_SKIN_PARAM = 89;
FrameId UiOptionsToggle (bool layoutPage);

// The graphics settings recommended for a device: texture filtering and
// post-processing (0 or 1), reflection quality 0..3, shadow quality 0..4,
// terrain quality 1..3 and texture detail 0..2 (0 the finest).
struct UiRecommendedGraphics {
    uint32_t filtering;
    uint32_t postProcess;
    uint32_t reflection;
    uint32_t shadow;
    uint32_t terrain;
    uint32_t texture;
};
void PrefGetRecommendedGraphics (struct HGrDevice__ * device, UiRecommendedGraphics * out);

// The align flags (FRAME_ALIGN_*) that anchor a rectangle at pos of size
// in its parent to the nearer side on each axis (left or right, bottom or
// top), or to neither (centred) when its centre lies nearer the parent's
// centre than both sides, unless noCentre.
uint32_t UiAnchorFlagsFromRect (const MathVec2 & pos, const MathVec2 & size, const MathVec2 & parentSize, bool noCentre);

// Places a child (pos from its parent's bottom left, y upward) where no
// form does: a child that a control of an applied form places is left to
// the form, and one placed here before its form came goes back to it.
void UiPlaceChild (FrameId child, const MathVec2 & pos, const MathVec2 & size);

// Interface start and end. UiInitialize starts the frame system on the
// device, registers the text engine's download function and creates the
// Root frame with the Game frame under it; UiDestroy destroys them and
// ends the frame system. Both run on the game's event context.
void UiInitialize (struct HGrDevice__ * device);
void UiDestroy ();
bool UiIsInitialized ();

// The Root frame (child UI_ROOT_CHILD of the frame system's root) and the
// Game frame (child UI_GAME_CHILD of the Root frame); 0 without them.
constexpr int32_t UI_ROOT_CHILD = 1;
constexpr int32_t UI_GAME_CHILD = 1;
FrameId UiGetRootFrame ();
FrameId UiGetGameFrame ();

// The Root frame's procedure. Its per-frame update flushes the queued
// connections (at most every "MsgQueueFlushMs") and runs the sound
// engine's update; it opens the pages that UI_MSG_OPEN_URL names.
int32_t UiRootProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The interface state machine: N states, each with a next and a back link
// (-1 for none). Misuse of states is the caller's mistake and asserts.
class UiInterfaceState {
public:
    static constexpr unsigned STATES_MAX = 32;

    UiInterfaceState(unsigned count, unsigned initial);

    int GetState () const { return m_state; }
    int GetNextState () const;
    int GetBackState () const;
    int GetNextStateOf (unsigned state) const;
    int GetBackStateOf (unsigned state) const;
    // Makes s current without touching any link.
    void SetState (unsigned s);
    // The next of the current state; s differs from it.
    void SetNextState (unsigned s);
    void SetNextStateOf (unsigned state, int next);
    // The back link of state; back differs from state (or is -1).
    void SetBackStateOf (unsigned state, int back);
    // False when s is current; otherwise s takes the current state's place
    // in the chain: the current state's back state leads on to s, s goes
    // back to it, and s becomes current.
    bool ReplaceState (unsigned s);
    // The current state becomes its back state (which must exist); returns
    // it.
    int GoBack ();
    // The current state's next (which must exist) becomes current, with the
    // old current state as its back; returns it.
    int GoNext ();
    bool ValidateState (unsigned s) const { return s < m_count; }

private:
    struct Links {
        int m_next;
        int m_back;
    };
    unsigned m_count;
    int m_state;
    Links m_links[STATES_MAX];
};

// The Game frame's states, each shown by a child of its own; the loading
// screen comes first.
enum EUiGameState : unsigned {
    UI_GAME_STATE_LOADING,
    UI_GAME_STATE_ACCOUNT,
    UI_GAME_STATE_CHAR_CREATE,
    UI_GAME_STATE_STORE,
    UI_GAME_STATE_PREGAME,
    UI_GAME_STATE_GAME_VIEW,
    UI_GAME_STATE_RECONNECT,
    UI_GAME_STATE_NET_CANCEL,
    UI_GAME_STATES
};

// The Game frame's children.
constexpr int32_t UI_GAME_CHILD_LOADING = 1;
constexpr int32_t UI_GAME_CHILD_ACCOUNT = 2;
constexpr int32_t UI_GAME_CHILD_CHAR_CREATE = 3;
constexpr int32_t UI_GAME_CHILD_STORE = 4;
constexpr int32_t UI_GAME_CHILD_PREGAME = 5;
constexpr int32_t UI_GAME_CHILD_RECONNECT = 9;
constexpr int32_t UI_GAME_CHILD_RECONNECT_OTHER = 10;
// The skill text choice, offered after a login.
constexpr int32_t UI_GAME_CHILD_SKILL_TEXT = 7;
// The error shown on the character selection when the world is left.
constexpr int32_t UI_GAME_CHILD_WORLD_ERROR = 11;

// The Game frame's procedure: it keeps the interface state machine, shows
// the child of the current state, answers UI_MSG_GET_UI_STATE and loads
// the map that UI_MSG_MISSION_LOAD_MAP names.
int32_t UiGameProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The Game frame's state machine; null without a Game frame.
UiInterfaceState * UiGameGetState ();
// Moves the Game frame to state s (next of the current, then go next) and
// shows that state's child.
void UiGameSetState (unsigned s);
// The create parameter of the next game view (bit 0: the HUD starts
// hidden for a cinematic).
void UiGameSetViewParam (uintptr_t param);
// Goes back to the previous state and shows its child; false without one.
bool UiGameGoBack ();
// The player leaves the world for the character selection (the game menu):
// the account's and the character's preferences are flushed, the game
// connection ends and the selection shows, with no error. Done after the
// message being handled returns; false when no world is entered.
bool UiGameLeaveWorld ();
// The reconnect questions over the current screen: the timed one (Yes
// after a countdown) and the untimed one as child 9, the other untimed
// one as child 10; an open one of the same child gives way. Its answer
// closes it and is logged. Null without a Game frame.
enum EUiGameReconnect : unsigned {
    UI_GAME_RECONNECT_TIMED,
    UI_GAME_RECONNECT_UNTIMED,
    UI_GAME_RECONNECT_OTHER,
};
FrameId UiGameOpenReconnect (EUiGameReconnect entry);
// Opens the store over the current screen (the Game frame's state
// UI_GAME_STATE_STORE, UI state 6) with the store frame's create parameter
// {open argument, shop flags, show-promo flag}; when the store closes, the
// screen that opened it is current again. False (logged) while the store
// is open already. Without a logged-in account its open fails with error
// 1, whose dialog closes it.
bool UiGameOpenStore (uint32_t openArgument, uint32_t shopFlags, uint32_t showPromo);

// Art classes: the bottom bar of the account screens (no mouse input), and
// the 16 x 16 bullet drawn left of a text button (a class added to it).
int32_t UiBottomBarProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Adds a rectangle of one colour (ARGB) to a content layer.
void UiAddSolidContent (FrameId frameId, const MathRect & rect, uint32_t color, uint32_t layer);
int32_t UiBulletArtProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The shared 256 x 64 page art across the content's width, 64 high, on a
// content layer.
void UiDrawPageBackground (FrameId frameId, const FrameMsgUpdateContent & update, uint32_t layer);
// A character's equipment: each slot's value (an item id, 0 for none) put
// in that slot of its player composite, and its model brought up to date.
struct HCompositePlayer__;
struct HModel__;
void UiCharModelSetEquipment (HCompositePlayer__ * composite, HModel__ * model, unsigned count, const uint32_t values[]);
// The framed panel class: a panel behind the frame, and client margins of
// left 8, top 14, right 16, bottom 10.
constexpr MathRect UI_ART_PANEL_MARGINS = { 8, 14, 16, 10 };
int32_t UiArtPanelProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The name entry: an edit box (child 0) for a character name. Message 70
// copies the entered name, normalised (NameNormalize), into the record's
// buffer; message 72 answers whether it keeps the name rules
// (NameCopyFormatted). It notifies its parent 6 when the text changes.
constexpr int32_t UI_NAME_CHILD_EDIT = 0;
constexpr uint32_t UI_NAME_MSG_GET = 70; // msg: UiNameGet *
constexpr uint32_t UI_NAME_MSG_IS_ACCEPTABLE = 72; // msg: uint32_t * out flag
constexpr uint32_t UI_NAME_MSG_GET_RULE = 73; // msg: int * out: NAME_OK or the first rule the name breaks
constexpr uint32_t UI_NAME_NOTIFY_CHANGED = 6;
struct UiNameGet {
    unsigned maxChars; // the buffer's, the terminator included
    wchar_t * buffer;
};
int32_t UiNameCreatorProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Broadcasts UI_MSG_GET_UI_STATE: UI_STATE_NONE when nobody answers.
uint32_t UiGetUiState ();

// The frame-rate limit.

// Frames per second of FpsLimit values 1 and 2; value 3 is the display's
// refresh rate, value 0 no limit.
constexpr unsigned UI_FPS_LIMIT_LOW = 30;
constexpr unsigned UI_FPS_LIMIT_HIGH = 60;
// The refresh rate assumed when the display reports none.
constexpr unsigned UI_FPS_DEFAULT_REFRESH = 60;

// Derives the frame-rate limit again: the command line's fps when given,
// else from the enumeration preference "FpsLimit". The argument is unused
// (the options page passes 0). Returns the limit set (0 for none).
unsigned UiSetFrameLimit (unsigned unused = 0);
// The limit for an "FpsLimit" value, the command line's fps (0 for none)
// and the display's refresh rate.
unsigned UiFrameLimitFor (int32_t fpsLimit, uint32_t paramFps, uint32_t refreshRate);

// Languages. Use 0 is the text language (value preference "Language"),
// use 1 the speech language ("LanguageAudio").
constexpr unsigned UI_LANGUAGE_USE_TEXT = 0;
constexpr unsigned UI_LANGUAGE_USE_AUDIO = 1;
// Why a language cannot be used.
constexpr unsigned UI_LANGUAGE_REFUSED_INVALID = 1; // no such language
constexpr unsigned UI_LANGUAGE_REFUSED_USE = 2; // no such use
constexpr unsigned UI_LANGUAGE_REFUSED_SCREEN = 3; // not on the current screen
constexpr unsigned UI_LANGUAGE_REFUSED_NO_TEXTS = 4; // UiSetLanguage: the text engine has no strings for it

// The language chosen for the use (a valid language id).
unsigned UiGetLanguage (unsigned use);
// The language in force for the use now.
unsigned UiGetCurrentLanguage (unsigned use);
// True when the language can be used; otherwise false with the reason.
bool UiLanguageIsUsable (unsigned language, unsigned use, unsigned * reason);
// Stores the choice; for text, switches the text engine and the frame
// system, whose titles and texts decode again. False (nothing changed)
// when the language is not usable.
bool UiSetLanguage (unsigned use, unsigned language);
// A screen that cannot show the chosen text language switches to the
// default one (English) for its time, without storing it;
// UiLanguageRestore switches back to the language in force before.
void UiLanguageApplyDefault ();
void UiLanguageRestore ();

// Whether the game view's chat window exists (set by the window on its
// creation and destruction).
void UiSetChatPresent (bool present);
bool UiIsChatPresent ();

// Interface sounds: an id path of a sound file; with flag the sound takes
// the 8290 flags, else 8258.
constexpr uint32_t UI_SOUND_FLAGS = 8258;
constexpr uint32_t UI_SOUND_FLAGS_FLAG = 8290;
void UiPlaySound (const wchar_t path[], const void * flag = nullptr);

// Web pages: broadcast UI_MSG_OPEN_URL, which the Root frame answers by
// opening the page. Url ids 1..51 come from the URL table.
constexpr unsigned UI_URL_ID_FIRST = 1;
constexpr unsigned UI_URL_ID_LAST = 51;
void UiOpenUrl (const char url[]);
void UiOpenUrlWide (const wchar_t url[]);
// False (nothing opened, logged) for an id out of range.
bool UiOpenUrlId (unsigned urlId);
// Whether the address holds the help site's host; false for null.
bool UiUrlIsHelpSite (const char url[]);

// The logged-in account's 16-byte key: a key that differs from the one
// stored resets the game-interface context (GmContextUpdate) and is stored.
constexpr unsigned UI_ACCOUNT_KEY_BYTES = 16;
void UiSetAccountKey (const uint8_t key[UI_ACCOUNT_KEY_BYTES]);

// Frame queues: a queue frame's children are queued items, one item shown
// at a time across all queues. The create parameter is the queue's kind
// (a uintptr_t; higher kinds go first). The next item shown is, among the
// queues of the highest kind that has a waiting item, the first waiting
// item of its queue with the lowest sequence number (compared unsigned).
int32_t UiFrameQueueProc (const FrameMsgHdr & hdr, void * msg, void * result);

constexpr uint32_t UI_MSG_FRAME_QUEUE_ACTIVE = 0x100001f0; // UiMsgFrameQueueActive
struct UiMsgFrameQueueActive {
    uint32_t active;
};

// Messages to a queue frame.
constexpr uint32_t UI_FRAME_QUEUE_MSG_ADD = 75; // UiFrameQueueAdd; result: FrameId of the item or 0
constexpr uint32_t UI_FRAME_QUEUE_MSG_REMOVE = 74; // uint32_t code
constexpr uint32_t UI_FRAME_QUEUE_MSG_FIND = 77; // uint32_t code; result: FrameId
struct UiFrameQueueAdd {
    uint32_t flags;
    uint32_t code; // the item's child id
    FrameProc proc;
    void * createParam;
};
// Queues and items per queue; an item past the bound is refused, logged.
constexpr unsigned UI_FRAME_QUEUES_MAX = 32;
constexpr unsigned UI_FRAME_QUEUE_ITEMS_MAX = 64;

// Messages to an item: it became the shown one; it must go (msg: uint32_t
// hide flag, 1 on entry; an item that fades itself answers 0 and raises
// UI_FRAME_QUEUE_NOTIFY_FADING later); hurry, another item waits behind.
constexpr uint32_t UI_FRAME_QUEUE_ITEM_SHOW = 70;
constexpr uint32_t UI_FRAME_QUEUE_ITEM_HIDE = 71;
constexpr uint32_t UI_FRAME_QUEUE_ITEM_HURRY = 72;

// Notifications an item raises (FrameNotifyParent). The two queries take a
// uint32_t answer in their param.
constexpr uint32_t UI_FRAME_QUEUE_NOTIFY_DONE = 6; // finished and hidden
constexpr uint32_t UI_FRAME_QUEUE_NOTIFY_FADING = 7; // finished, left shown while it fades
constexpr uint32_t UI_FRAME_QUEUE_NOTIFY_HIDE = 8;
constexpr uint32_t UI_FRAME_QUEUE_NOTIFY_AGAIN = 9; // queue again
constexpr uint32_t UI_FRAME_QUEUE_NOTIFY_IS_SHOWN = 10;
constexpr uint32_t UI_FRAME_QUEUE_NOTIFY_WAITING_AFTER = 11;
// A queue of this style destroys itself when its last item goes.
constexpr uint32_t UI_FRAME_QUEUE_STYLE_TRANSIENT = 0x1000;

// The sequence number an item gets next (for tests of its wrap): it runs
// 0, 1, 2, ... and after 0xfffffffe wraps to 0; 0xffffffff marks an item
// that is not waiting.
void UiFrameQueueSetNextSequence (uint32_t sequence);

// A placement container: a frame that holds its children where their
// placement puts them and otherwise passes every message on.
int32_t UiPlacementContainerProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The string id of a territory's name: territories 0 .. UI_TERRITORIES - 1
// and UI_TERRITORY_INTERNATIONAL; UI_TERRITORY_TEXT_NONE, the id of no
// text, for any other. The rows are the client's own.
constexpr unsigned UI_TERRITORIES = 7;
constexpr int UI_TERRITORY_INTERNATIONAL = -2;
constexpr uint32_t UI_TERRITORY_TEXT_NONE = 100298;
uint32_t UiGetTerritoryText (int territory);

// The icon file of a skill: its row's icon, or its alternative icon when
// the client is the special client and the row has one; 0 for no skill or
// an id past the skill table.
uint32_t UiGetSkillIconFileId (unsigned skillId);

// Item icons. The icon file of an item of the item client (0), a PvP item
// row (1) or a PvP unlock row (2), with an item's composite id mapped to
// its file (ITEM_FLAG_COMPOSITE); 0 when it has none. The textures are
// new handles the caller closes, null without an icon file.
uint32_t UiIconGetItemFileId (uint32_t type, unsigned id);
// The flags word of the icon's item or row (0 for an unlock).
uint32_t UiIconGetItemFlags (uint32_t type, unsigned id);
[[nodiscard]] struct HGrTexture__ * UiIconGetItemTexture (unsigned itemId);
[[nodiscard]] struct HGrTexture__ * UiIconGetPvpItemTexture (unsigned pvpIndex, uint32_t param);
[[nodiscard]] struct HGrTexture__ * UiIconGetUnlockTexture (unsigned unlockIndex);

// Broadcasts the interface state carries out: travel to a guild's hall
// {16-byte guild key}, and leaving a guild hall for the last map.
constexpr uint32_t UI_MSG_GUILD_HALL_TRAVEL = 0x100001e8;
constexpr uint32_t UI_MSG_GUILD_HALL_LEAVE = 0x100001e9;

// The cape (tabard) of a guild: private message UI_TABARD_MSG_SET_CAPE
// shows the cape of the record; on UI_MSG_GUILD_CAPE_REFRESH it shows the
// own guild's cape again. A cape's colours are guild colours (colour id x
// 16 + brightness); it draws its background colour with the emblem over
// it in the emblem colour.
constexpr uint32_t UI_TABARD_MSG_SET_CAPE = 70; // msg: const UiTabardCape *
struct UiTabardCape {
    uint32_t reserved;
    uint32_t values[7]; // background, pattern, emblem colour, design, variant, emblem, flags
};
int32_t UiTabardProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The ARGB colour of a guild colour.
uint32_t UiTabardColor (uint32_t guildColor);
// Icon image lists: blank lists of 56 x 56 images with the first `count`
// images taken (indexes 0 .. count - 1; at most UI_ICON_LIST_IMAGES_MAX).
// The pictures written into them are 64 x 64 icons: a framed list keeps
// a 4-unit band round each image for the frame drawn over it and takes
// the picture's middle 48 x 48, an unframed list its middle 56 x 56.
constexpr uint32_t UI_ICON_FRAMED = 0x1;
constexpr float UI_ICON_SIDE = 56;
constexpr unsigned UI_ICON_LIST_IMAGES_MAX = 64;
[[nodiscard]] HFrameImageList UiIconCreateImageList (unsigned count, uint32_t flags);
// Writes the picture of a texture file (its id) into an image; false,
// leaving the image, for file 0.
bool UiIconSetImageFile (HFrameImageList list, unsigned index, uint32_t fileId);
// Writes a skill's icon (UiGetSkillIconFileId) into an image; false,
// leaving the image, for a skill without one. No flags are defined: 0.
bool UiIconSetSkillImage (HFrameImageList list, unsigned index, unsigned skillId, uint32_t flags);

// The account unlock types (below UI_ACCOUNT_UNLOCK_TYPES): the free
// unlocks of a type the account has left, from the account client's
// feature counts, and the text naming it.
constexpr unsigned UI_ACCOUNT_UNLOCK_TYPES = 5;
uint32_t UiGetAccountFeatureAvailable (unsigned unlockType);
uint32_t UiGetAccountFeatureName (unsigned unlockType);
// The unlock type an account feature counts (UI_ACCOUNT_UNLOCK_TYPES for a
// feature that counts none).
unsigned UiGetAccountFeatureUnlockType (unsigned feature);
// The mission picture: private message UI_MISSION_ART_MSG_SET_MISSION
// {const uint32_t mission id} shows that mission's picture, a square art
// file of UI_MISSION_ART_SIZE texels (mission 0: UI_MISSION_ART_NONE).
constexpr uint32_t UI_MISSION_ART_MSG_SET_MISSION = 70;
constexpr uint32_t UI_MISSION_ART_NONE = 164483;
constexpr uint32_t UI_MISSION_ART_SIZE = 256;
int32_t UiMissionArtProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The picture file a mission shows (0 for none).
uint32_t UiMissionArtGetFile (unsigned missionId);
