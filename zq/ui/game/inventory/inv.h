// The inventory: the item slot control shared by every inventory window,
// the bag panel that shows one bag as a grid of slots, the bag bar with
// the trash, and the inventory window that holds them.
#pragma once

#include "engine/frame/frame.h"
#include "zq/item/cli/itemcli.h"

class UiTipSource;

#include <cstdint>

// Mouse operations of the inventory's drags and use modes.
constexpr uint32_t MOUSE_OP_DRAG_BOOK_PAGE = 1;
constexpr uint32_t MOUSE_OP_DRAG_GOLD = 4;
constexpr uint32_t MOUSE_OP_DRAG_BAG = 6;
constexpr uint32_t MOUSE_OP_USE_UPGRADE = 11;
constexpr uint32_t MOUSE_OP_USE_DYE = 12;
constexpr uint32_t MOUSE_OP_USE_KIT = 13;
constexpr uint32_t MOUSE_OP_USE_SALVAGE_KIT = 14;
constexpr uint32_t MOUSE_OP_USE_ITEM = 15;
// Drop answers.
constexpr uint32_t INV_DROP_UPGRADE = 2;
constexpr uint32_t INV_DROP_DESTROY = 4;
constexpr uint32_t INV_DROP_GOLD = 5;
constexpr uint32_t INV_DROP_DYE = 7;
constexpr uint32_t INV_DROP_BLOCKED = 8;
constexpr uint32_t INV_DROP_SALVAGE = 11;
constexpr uint32_t INV_DROP_SALVAGE_PLAIN = 12;
constexpr uint32_t INV_DROP_KIT = 13;

// Item types the windows tell apart.
constexpr unsigned ITEM_TYPE_BAG = 3;
constexpr unsigned ITEM_TYPE_UPGRADE_COMPONENT = 8;
constexpr unsigned ITEM_TYPE_DYE = 10;
constexpr unsigned ITEM_TYPE_USABLE = 21;
constexpr unsigned ITEM_TYPE_TOOL = 29;
// Data flags.
constexpr uint32_t ITEM_FLAG_USE_ON_DOUBLE_CLICK = 0x1000000;

// Requests the game view carries out.
constexpr uint32_t UI_MSG_SALVAGE_PENDING = 0x10000100; // {item, kit}
constexpr uint32_t UI_MSG_DYE_ITEM_REQUEST = 0x10000190; // {dye, item}
constexpr uint32_t UI_MSG_EQUIP_AGENT_QUERY = 0x1000019c; // uint32_t * agent
constexpr uint32_t UI_MSG_MOVE_ITEM_REQUEST = 0x1000019e; // InvMoveRequest
constexpr uint32_t UI_MSG_UPGRADE_REQUEST = 0x100001a1; // InvUpgradeRequest
struct InvMoveRequest {
    uint32_t itemId;
    uint32_t bagSlot;
    uint32_t position; // INV_POSITION_ANY: any
    uint32_t split;
};
constexpr uint32_t INV_POSITION_ANY = 255;
struct InvUpgradeRequest {
    uint32_t unused;
    uint32_t kind;
    uint32_t itemId;
    uint32_t componentId;
};
struct InvItemPair {
    uint32_t first;
    uint32_t second;
};

// The item slot control.
int32_t InvSlotProc (const FrameMsgHdr & hdr, void * msg, void * result);
// (70 to 77 are the item image's own, under the slot.)
constexpr uint32_t INV_SLOT_MSG_USE_MODE = 84; // const InvUseMode *
constexpr uint32_t INV_SLOT_MSG_SET_BACKGROUND = 78;
constexpr uint32_t INV_SLOT_MSG_SET_EQUIP_MASK = 79;
constexpr uint32_t INV_SLOT_MSG_SET_FLAGS = 80;
constexpr uint32_t INV_SLOT_MSG_SET_KEY_LABEL = 81;
constexpr uint32_t INV_SLOT_MSG_SET_ITEM = 82;
constexpr uint32_t INV_SLOT_MSG_SET_TRADE_MARK = 83;
struct InvUseMode {
    uint32_t code;
    struct HGrTexture__ * texture; // or null
};
constexpr uint32_t INV_SLOT_ACCEPT_EMPTY_BAG = 0x1;
constexpr uint32_t INV_SLOT_ACCEPT_FULL_BAG = 0x2;
constexpr uint32_t INV_SLOT_ACCEPT_ITEM = 0x4;
constexpr uint32_t INV_SLOT_DISABLED = 0x8;
constexpr uint32_t INV_SLOT_WEAPON_SET = 0x20;
constexpr uint32_t INV_SLOT_WEAPON = 0x80;
constexpr uint32_t INV_SLOT_LOCKED = 0x100;
constexpr uint32_t INV_SLOT_REFUSE_EQUIPPED = 0x200;
constexpr uint32_t INV_SLOT_SHOW_COUNT = 0x800;
constexpr uint32_t INV_SLOT_SOURCE = 0x1000;
constexpr uint32_t INV_SLOT_BACKGROUND_NONE = 15;
// Notifications of the slot.
constexpr uint32_t INV_SLOT_NOTIFY_BOOK_PAGE = 6; // param: the drag's value
constexpr uint32_t INV_SLOT_NOTIFY_CLICK = 7; // param: const MathVec2 * in the parent
constexpr uint32_t INV_SLOT_NOTIFY_DOUBLE_CLICK = 8;
constexpr uint32_t INV_SLOT_NOTIFY_HOVER = 9; // value: the dragged item
constexpr uint32_t INV_SLOT_NOTIFY_MOVE = 10; // value: item, param: split as a word
constexpr uint32_t INV_SLOT_NOTIFY_EQUIP = 11; // value: item
constexpr uint32_t INV_SLOT_NOTIFY_OP_ENDED = 12;
// The art of the slots' backgrounds, by the controlled player's
// appearance (its field 6).
constexpr uint32_t INV_ART_SLOT_BACKGROUNDS = 157728;
constexpr uint32_t INV_ART_SLOT_BACKGROUNDS_ALT = 157726;
uint32_t InvSlotBackgroundArt (uint32_t appearance);
// The item icon's display flags of a slot's state, for its message 73.
uint32_t InvSlotIconFlags (uint32_t slotFlags, uint32_t backgroundIndex, bool hasItem, bool dropHighlight, bool tradeMark);

// The bag panel: create param the bag slot.
int32_t InvBagProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t INV_BAG_STYLE_NO_TITLE = 0x1000;
constexpr uint32_t INV_BAG_STYLE_FIT_WIDTH = 0x2000;
constexpr uint32_t INV_BAG_STYLE_CONTINUOUS = 0x4000;
constexpr uint32_t INV_BAG_MSG_DROP_ON_TAB = 70; // const InvItemPair * {item, split}
constexpr uint32_t INV_BAG_NOTIFY_OP_ENDED = 6;
constexpr uint32_t INV_BAG_NOTIFY_RESIZED = 7;
constexpr int32_t INV_BAG_CHILD_FIRST_SLOT = 2;
constexpr uint32_t INV_BAG_SLOT_FLAGS = 0xA05;
constexpr float INV_SLOT_WIDTH = 39, INV_SLOT_HEIGHT = 48, INV_SLOT_PITCH_X = 41, INV_SLOT_PITCH_Y = 50;
// The grid of a bag panel: columns for the width, the column its first
// row starts in and the size it measures.
struct InvBagGrid {
    unsigned columns;
    unsigned offset;
    unsigned rows;
    float width;
    float height;
};
InvBagGrid InvBagGetGrid (unsigned bagSlot, uint32_t style, float width);

// Tints a use mode's cursor picture with the dye item's colour; a dye of
// the default colour leaves it.
void InvTintForDye (struct HGrTexture__ * texture, unsigned dyeItem);

// The trash of the bag bar: an item or an empty bag dropped on it is
// destroyed once the player confirms.
int32_t InvTrashProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t INV_TRASH_CHILD_CONFIRM = 0;

// The bag bar: five bag buttons (children 0 to 4) and the trash (5).
int32_t InvBagsProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t INV_BAGS_MSG_SET_OPEN = 70; // the open bag slot, ITEM_BAG_SLOTS none
constexpr uint32_t INV_BAGS_NOTIFY_CLICKED = 6; // value: the bag slot
constexpr uint32_t INV_BAGS_NOTIFY_HOVERED = 7; // value: the bag slot
constexpr int32_t INV_BAGS_CHILD_TRASH = 5;
constexpr uint32_t INV_BAGS_SLOT_FLAGS = 7;
constexpr uint32_t INV_BAGS_BACKGROUND_OPEN = 13;
constexpr uint32_t INV_KEY_COMMAND_OPEN_BAG = 178; // + bag slot 0..3

// The inventory window (the game view's dialog "Inventory").
int32_t Inventory (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t INV_MSG_AGGREGATE_OPENED = 70;
constexpr uint32_t INV_MSG_AGGREGATE_CLOSED = 71;
constexpr uint32_t INV_MSG_OPEN_BAG = 72; // bag slot: opens it unless open
constexpr uint32_t INV_MSG_TOGGLE_BAG = 73; // bag slot: opens or closes it
constexpr uint32_t INV_NOTIFY_BAG_OPENED = 6; // value: the bag slot
constexpr uint32_t INV_NOTIFY_CLOSE_AGGREGATE = 7;
constexpr uint32_t INV_NOTIFY_AGGREGATE_QUERY = 8; // param: uint32_t * (1 while it is open)
constexpr uint32_t INV_NOTIFY_OPEN_EQUIP_SET = 9;
constexpr uint32_t INV_NOTIFY_OPEN_PVP_ITEM = 10;
constexpr int32_t INV_CHILD_BAGS = 6;
constexpr int32_t INV_CHILD_EQUIPMENT = 7;
constexpr int32_t INV_CHILD_BORDER = 8;
constexpr int32_t INV_CHILD_ROSTER = 9;
constexpr unsigned INV_PREF_OPEN_BAG = 9; // open bag slot + 1, 0 none

// The equipment panel of the shown agent.
int32_t InvEquipmentProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t INV_EQUIPMENT_MSG_SHOW_AGENT = 70;
constexpr uint32_t INV_EQUIPMENT_NOTIFY_EQUIP_SETS = 6;
constexpr uint32_t INV_EQUIPMENT_NOTIFY_PVP_ITEM = 7;
constexpr int32_t INV_EQUIPMENT_CHILD_FIRST_SLOT = 3; // + equip slot
constexpr int32_t INV_EQUIPMENT_CHILD_CAPE = 15;
constexpr int32_t INV_EQUIPMENT_CHILD_BACKGROUND = 0;
constexpr int32_t INV_EQUIPMENT_CHILD_TEMPLATES = 16;
// The panel's picture for the character's own equipment and a hero's.
constexpr uint32_t INV_ART_EQUIPMENT_OWN = 134757;
constexpr uint32_t INV_ART_EQUIPMENT_HERO = 229440;

// The auxiliary window: the items waiting in the auxiliary bag and the
// button that takes them all; it closes when no slot holds an item.
int32_t InvAuxProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t INV_AUX_CHILD_ACCEPT_ALL = 0;
constexpr int32_t INV_AUX_CHILD_FIRST_SLOT = 1;
// The window measures four slots a row, as many rows as the bag's slots
// fill, and a band this high under them for "AcceptAll".
constexpr float INV_AUX_BUTTON_BAND = 38;
// The weapon-set window: which weapon sets the weapon bar offers
// (preference flags 13 to 16).
int32_t InvEquipSetProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr unsigned INV_PREF_FLAG_WEAPON_SET_FIRST = 13;
// The all-bags window: the carried bags 0 to 3 one below the other in one
// scrolled list, rebuilt on every bag change; compact (preference flag
// 87) without titles and continuing each other's rows.
int32_t InvAggregateProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t INV_AGGREGATE_CHILD_VIEW = 0;
constexpr unsigned INV_PREF_FLAG_COMPACT = 87;

// The visibility switch of one piece of the character's equipment (create
// param the piece: 0 cape, 1 helm, 2 and 3 the costumes): a drop menu of
// the display modes, stored in the character's display flags.
int32_t InvVisibilityStatusProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr unsigned INV_VISIBILITY_PIECES = 4;
constexpr unsigned INV_VISIBILITY_MODE_NONE = 7;
constexpr int32_t INV_VISIBILITY_CHILD_MENU = 0;
// The piece's mode for display flags: the first choice whose value is
// the flags under the piece's mask, INV_VISIBILITY_MODE_NONE when none.
unsigned InvVisibilityGetMode (unsigned piece, uint32_t displayFlags);
uint32_t InvVisibilityModeText (unsigned mode);
// The switch's drop-menu skin (base UiCtlMenuButtonProc): 24 × 24, the
// background, highlight and the mode's icon from three image lists.
int32_t InvVisibilitySkinProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t INV_ART_VISIBILITY_ICONS = 157730;
constexpr uint32_t INV_ART_VISIBILITY_BACKGROUND = 157732;
constexpr uint32_t INV_ART_VISIBILITY_HIGHLIGHT = 152636;
constexpr unsigned INV_VISIBILITY_ICON_NONE = 8;
// The first of the mode's two icons (plain, then pressed);
// INV_VISIBILITY_ICON_NONE for a mode above 6.
unsigned InvVisibilityModeIcon (unsigned mode);
// The switch's tooltip source (argument the piece): the piece's text with
// its current mode's, made again when the display flags change.
UiTipSource * InvVisibilityTipFactory (void * argument);
