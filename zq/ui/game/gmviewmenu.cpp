// The game view's part in the start menu and the pet commanders: the
// entry icons the player placed on the view (children 114 + entry), the
// start button's and the icons' notifications, and the pet commander
// windows opened, brought forward and closed by their pet.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/game/gmstartmenu.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/party/party.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/event/event.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

namespace {

constexpr int32_t CONTROL_START_MENU_BAR = 110;

bool IsIconChild (int32_t childId) {
    return childId >= GM_VIEW_CHILD_START_ICON_FIRST && childId < GM_VIEW_CHILD_START_ICON_FIRST + (int32_t)START_MENU_ITEMS;
}

// The pet in an open commander row; 0 for a closed row.
uint32_t PetOfRow (FrameId view, unsigned row) {
    const FrameId window = DialogGetFrame(view, row);
    uint32_t pet = 0;
    if (window)
        FrameSendMessage(window, PET_COMMANDER_MSG_GET_PET, &pet, nullptr);
    return pet;
}

// The open commander row of the pet; GM_DIALOGS when none shows it.
unsigned OpenRowOf (FrameId view, uint32_t pet) {
    for (unsigned row = DLG_PET_COMMANDER_PLAYER; row <= DLG_PET_COMMANDER_HERO_LAST; ++row)
        if (pet && PetOfRow(view, row) == pet)
            return row;
    return GM_DIALOGS;
}

} // namespace

unsigned GmViewPetCommanderRow (uint32_t pet) {
    const CharPet * record = pet ? CharCliPetFind(pet) : nullptr;
    if (!record) {
        LogMsg(1, L"Game view: no record of pet %u: no commander", pet);
        return GM_DIALOGS;
    }
    if (record->ownerAgentId && record->ownerAgentId == CharCliAgentGetControlled())
        return DLG_PET_COMMANDER_PLAYER;
    const CharHero * hero = record->ownerAgentId ? CharCliHeroFind(record->ownerAgentId) : nullptr;
    if (hero && GmContextExists())
        for (unsigned slot = 0; slot < GM_HERO_COMMANDER_SLOTS; ++slot)
            if (GmContextGet().heroCommanderSlot[slot] == hero->heroId)
                return DLG_PET_COMMANDER_PLAYER + 1 + slot;
    LogMsg(1, L"Game view: pet %u belongs to agent %u, neither the player nor a commanded hero: no commander", pet, record->ownerAgentId);
    return GM_DIALOGS;
}

FrameId GmViewOpenPetCommander (FrameId view, uint32_t pet) {
    const unsigned row = GmViewPetCommanderRow(pet);
    if (row == GM_DIALOGS)
        return 0;
    // The row's window for another pet (its owner's earlier one) is made
    // anew for this one.
    if (PetOfRow(view, row) == pet)
        return GmViewOpenDialog(view, row, true, nullptr);
    return GmViewOpenDialog(view, row, true, reinterpret_cast<void *>((uintptr_t)pet));
}

const uint32_t GM_VIEW_PET_COMMANDER_MESSAGES[GM_VIEW_PET_COMMANDER_MESSAGE_COUNT] = { UI_MSG_PET_COMMANDER_TOGGLE, UI_MSG_PET_COMMANDER_OPEN, UI_MSG_PET_COMMANDER_CLOSE };

bool GmViewPetCommanderMessage (FrameId view, uint32_t msgId, const void * msg) {
    if (msgId != UI_MSG_PET_COMMANDER_TOGGLE && msgId != UI_MSG_PET_COMMANDER_OPEN && msgId != UI_MSG_PET_COMMANDER_CLOSE)
        return false;
    if (!msg)
        return true;
    const uint32_t pet = *static_cast<const uint32_t *>(msg);
    const unsigned open = OpenRowOf(view, pet);
    if (msgId == UI_MSG_PET_COMMANDER_CLOSE) {
        if (open != GM_DIALOGS)
            (void)GmViewOpenDialog(view, open, false, nullptr);
        return true;
    }
    if (open != GM_DIALOGS) {
        (void)GmViewOpenDialog(view, open, true, nullptr);
        return true;
    }
    (void)GmViewOpenPetCommander(view, pet);
    return true;
}

void GmViewCreateStartMenuIcons (FrameId view) {
    for (unsigned entry = START_MENU_ITEMS; entry-- > 0;) {
        const int32_t childId = GM_VIEW_CHILD_START_ICON_FIRST + (int32_t)entry;
        const bool wanted = GmStartMenuIsShown(entry) && GmStartMenuIsAvailable(entry) && GmStartMenuIconIsPlaced(entry);
        if (const FrameId icon = FrameGetChild(view, childId)) {
            // An entry no longer available (the player's flags changed)
            // loses its icon; its place stays in the preference.
            if (!wanted)
                FrameDestroy(icon);
            continue;
        }
        if (!wanted)
            continue;
        // Only an icon the player placed (its preference set): a preference
        // never written would put every entry's icon in the corner.
        PrefWindow window = {};
        PrefGetWindow(GmStartMenuGetWindowPref(entry), &window);
        if (!(window.flags & PREF_WINDOW_VISIBLE))
            continue;
        GmStartMenuIconCreate(entry, view, childId);
    }
}

void GmViewConfirmLeaveObserving (FrameId view) {
    while (const FrameId old = FrameGetChild(view, GM_VIEW_CHILD_LEAVE_OBSERVING))
        FrameDestroy(old);
    TArray<wchar_t> text, yes, no;
    TextEncodeTo(&text, GM_TEXT_LEAVE_OBSERVING);
    TextEncodeTo(&yes, GM_TEXT_LEAVE_OBSERVING_YES);
    TextEncodeTo(&no, GM_TEXT_LEAVE_OBSERVING_NO);
    const FrameId box = FrameCreate(view, DLG_MSG_STYLE_BTN_YES | DLG_MSG_STYLE_BTN_NO, GM_VIEW_CHILD_LEAVE_OBSERVING, DlgMsgProc, text.Ptr(), nullptr);
    if (!box)
        return;
    FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, yes.Ptr(), nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, no.Ptr(), nullptr);
    FrameAddClass(box, UiCtlDlgProc, 0);
}

namespace {

// The game menu's letter keys: C goes to the character selection, Q quits,
// as their buttons do (Enter and Escape are the buttons' own), S opens the
// store as its link does. Leaving and quitting end the view and the box
// with it; the store's link closes the box.
constexpr uint32_t GAME_MENU_KEY_SELECTION = 'C';
constexpr int32_t GAME_MENU_LAYER = 6;
constexpr uint32_t GAME_MENU_KEY_QUIT = 'Q';
constexpr uint32_t GAME_MENU_KEY_STORE = 'S';

int32_t GameMenuKeysProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_KEY_DOWN && msg) {
        const uint32_t code = static_cast<const FrameMsgKey *>(msg)->code;
        if (code == GAME_MENU_KEY_SELECTION || code == GAME_MENU_KEY_QUIT) {
            FrameNotifyParent(hdr.frameId, code == GAME_MENU_KEY_QUIT ? DLG_MSG_NOTIFY_NO : DLG_MSG_NOTIFY_YES, 0, nullptr);
            return 0;
        }
        if (code == GAME_MENU_KEY_STORE) {
            const FrameId box = hdr.frameId;
            FrameNotifyParent(box, DLG_MSG_NOTIFY_LINK, GM_GAME_MENU_ANCHOR_STORE, nullptr);
            if (FrameIsValid(box))
                FrameDestroy(box);
            return 0;
        }
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

void GmViewToggleGameMenu (FrameId view) {
    if (const FrameId open = FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU)) {
        FrameDestroy(open);
        return;
    }
    TArray<wchar_t> text, selection, quit, back;
    TextEncodeTo(&text, GM_TEXT_GAME_MENU);
    TextEncodeTo(&selection, GM_TEXT_GAME_MENU_SELECTION);
    TextEncodeTo(&quit, GM_TEXT_GAME_MENU_QUIT);
    TextEncodeTo(&back, GM_TEXT_GAME_MENU_BACK);
    // Its texts and labels are decoded on their own time, often after the
    // box was made: each that comes lays the view out again, which places
    // the box anew at the size they take.
    const FrameId box = FrameCreate(view, FRAME_STYLE_PARENT_RELAYOUT | DLG_MSG_STYLE_BTN_YES | DLG_MSG_STYLE_BTN_NO | DLG_MSG_STYLE_BTN_CANCEL, GM_VIEW_CHILD_GAME_MENU, UiCtlDlgMsgProc, text.Ptr(), L"GameMenu");
    if (!box)
        return;
    FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, selection.Ptr(), nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, quit.Ptr(), nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_CANCEL_TEXT, back.Ptr(), nullptr);
    FrameAddClass(box, UiCtlDlgProc, 0);
    FrameAddClass(box, GameMenuKeysProc, 0);
    FrameAddHotkey(box, GAME_MENU_KEY_SELECTION, 0);
    FrameAddHotkey(box, GAME_MENU_KEY_QUIT, 0);
    FrameAddHotkey(box, GAME_MENU_KEY_STORE, 0);
    FrameSetTitle(box, TextEncode(GM_TEXT_GAME_MENU_TITLE));
    // Over the floating windows: F10 opens it with them open.
    FrameSetLayer(box, GAME_MENU_LAYER);
    MathVec2 viewSize = {};
    FrameGetRects(view, nullptr, &viewSize, nullptr, nullptr);
    GmViewPlaceGameMenu(view, viewSize.x, viewSize.y);
}

void GmViewPlaceGameMenu (FrameId view, float width, float height) {
    const FrameId box = FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU);
    if (!box)
        return;
    // In the middle of the view, at the size its text and buttons take.
    MathVec2 size = {};
    FrameMeasure(&size, box, { width, height });
    size = { MathMin(MathMax(size.x, DLG_MSG_MIN_WIDTH), width), MathMin(MathMax(size.y, DLG_MSG_MIN_HEIGHT), height) };
    FrameSetRect(box, { (width - size.x) / 2, (height - size.y) / 2 }, size);
}

bool GmViewOnStartMenuNotify (FrameId view, const FrameNotify & n) {
    if (n.childId == GM_VIEW_CHILD_GAME_MENU) {
        if (n.notifyId == DLG_MSG_NOTIFY_YES) {
            (void)UiGameLeaveWorld();
        } else if (n.notifyId == DLG_MSG_NOTIFY_NO) {
            LogMsg(0, L"Game view: the player quits the program from the game menu");
            EventQuitAll();
        } else if (n.notifyId == DLG_MSG_NOTIFY_LINK && n.value == GM_GAME_MENU_ANCHOR_STORE) {
            LogMsg(0, L"Game view: the player opens the store from the game menu");
            (void)UiGameOpenStore(0, ParamGetValue(PARAM_VALUE_STORE_FLAGS), 0);
        }
        return n.notifyId == DLG_MSG_NOTIFY_YES || n.notifyId == DLG_MSG_NOTIFY_NO || n.notifyId == DLG_MSG_NOTIFY_CANCEL || n.notifyId == DLG_MSG_NOTIFY_LINK;
    }
    if (n.childId == GM_VIEW_CHILD_LEAVE_OBSERVING) {
        if (n.notifyId == DLG_MSG_NOTIFY_YES)
            FrameBroadcast(UI_MSG_LEAVE_OBSERVING, nullptr, nullptr);
        return n.notifyId == DLG_MSG_NOTIFY_YES;
    }
    if (n.childId == CONTROL_START_MENU_BAR) {
        if (n.notifyId == GM_START_MENU_NOTIFY_RUN) {
            GmViewRunStartMenuEntry(view, n.value);
            return true;
        }
        if (n.notifyId == GM_START_MENU_NOTIFY_DROPPED) {
            if (n.value >= START_MENU_ITEMS || !n.param) {
                LogMsg(1, L"Game view: a dropped start-menu entry %u without its place is refused", n.value);
                return true;
            }
            GmStartMenuIconPlace(n.value, view, GM_VIEW_CHILD_START_ICON_FIRST + (int32_t)n.value, *static_cast<const MathVec2 *>(n.param));
            return true;
        }
        return false;
    }
    if (!IsIconChild(n.childId))
        return false;
    const unsigned entry = (unsigned)(n.childId - GM_VIEW_CHILD_START_ICON_FIRST);
    switch (n.notifyId) {
        case CTL_BTN_NOTIFY_CLICK:
            GmViewRunStartMenuEntry(view, entry);
            return true;
        case GM_START_MENU_ICON_NOTIFY_MOVED:
            if (n.param)
                GmStartMenuIconPlace(entry, view, n.childId, *static_cast<const MathVec2 *>(n.param));
            return true;
        case GM_START_MENU_ICON_NOTIFY_REMOVED:
            // Dropped back on the start button: the entry has no icon until
            // it is dragged out again.
            GmStartMenuIconRemove(entry, view, n.childId);
            return true;
        default:
            return false;
    }
}
