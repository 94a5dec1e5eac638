// Skill and equipment templates in the game view: the rules that decide
// whether a template may be applied to a character, the reasons as coded
// text, applying a skill template and capturing a character's build.
#pragma once

#include "zq/account/cli/accountcli.h"

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

#include <cstdint>

// Why a template cannot be applied (a bit set).
constexpr uint32_t TEMPLATE_APPLY_ERROR_PLACE = 1; // observing, or not in an outpost
constexpr uint32_t TEMPLATE_APPLY_ERROR_SECONDARY = 2; // the secondary profession is not unlocked
constexpr uint32_t TEMPLATE_APPLY_ERROR_PROFESSION = 0x10; // another primary profession

// Text ids of the reasons.
constexpr uint32_t TEMPLATES_TEXT_WRONG_PROFESSION = 47356; // {10 template's, 11 target's profession, 12 target's name}
constexpr uint32_t TEMPLATES_TEXT_SECONDARY_LOCKED = 47352; // {10 the secondary profession}

// Skill ids the capture and chat codes store in place of another.
constexpr uint32_t TEMPLATES_SKILL_REPLACED = 3068;
constexpr uint32_t TEMPLATES_SKILL_REPLACEMENT = 411;
constexpr uint32_t TEMPLATES_SKILL_FLAG_USE_LINKED = 0x400000;

// True when the skill template may be applied to the target; flags (or
// null) receive the reasons when not.
bool TemplatesSkillsCanApply (unsigned agentId, const AccountTemplateDataSkill & record, uint32_t * flags);
// As above for equipment; profession (or null) receives the profession the
// template's armour is bound to (11: none). On the controlled character
// without player flag 11 the check fails with no reason and leaves the
// profession as it was.
bool TemplatesEquipmentCanApply (unsigned agentId, const AccountTemplateDataEquip & record, uint32_t * flags, uint32_t * profession);
// Asks the server to change the target's secondary profession (when the
// template uses it), attributes and skill bar, in that order; nothing when
// the check fails or the target's primary profession differs.
void TemplatesSkillsApply (unsigned agentId, const AccountTemplateDataSkill & record);
// Asks the server to create the template's PvP items in the target's
// inventory, entry by entry; nothing when the check fails. A slot holding
// an item not made from a PvP item row is left alone; on the controlled
// character an entry without an item keeps the row of the PvP item worn
// there, and one that still has none is skipped.
void TemplatesEquipmentApply (unsigned agentId, const AccountTemplateDataEquip & record);
// The reason as coded text in text; false (text emptied) when the flags
// have none to show (the place flag alone has none).
bool TemplatesGetCanApplyError (unsigned agentId, uint32_t flags, unsigned profession, unsigned secondary, TArray<wchar_t> * text);
// The agent's build as a skill template record.
void TemplatesSkillsFromAgent (unsigned agentId, AccountTemplateDataSkill * record);
// The inventory's equipment template as a template record, without the
// entries of slots 7 and 8; false (record zeroed, logged) when the
// inventory has none or it is out of range.
bool TemplatesEquipmentFromInventory (unsigned inventory, AccountTemplateDataEquip * record);
// A skill id as templates store it: the linked skill of a skill that uses
// it, then 3068 as 411.
uint32_t TemplatesNormalizeSkill (uint32_t skillId);

// The template summary: one template in pictures (skill icons with the
// professions and attribute points, or the PvP items with their upgrades),
// a caption above and, when the template cannot be read, an error text.
constexpr uint32_t TEMPLATES_SUMMARY_STYLE_CODE_BUTTON = 0x1000; // a code button while a part is shown
constexpr uint32_t TEMPLATES_SUMMARY_STYLE_COMPACT = 0x2000; // ignores the mouse, compact parts
constexpr uint32_t TEMPLATES_SUMMARY_MSG_SET_CAPTION = 70; // msg: coded caption or null
constexpr uint32_t TEMPLATES_SUMMARY_MSG_SET_NAME = 71; // msg: wide name
constexpr uint32_t TEMPLATES_SUMMARY_MSG_SET_AGENT = 72; // msg: agent id as a word
constexpr uint32_t TEMPLATES_SUMMARY_MSG_SET_EQUIP = 73; // msg: const AccountTemplateDataEquip *
constexpr uint32_t TEMPLATES_SUMMARY_MSG_SET_TEMPLATE = 74; // msg: template id as a word, or 0
constexpr uint32_t TEMPLATES_SUMMARY_MSG_SET_SKILL = 75; // msg: const AccountTemplateDataSkill *
// Children.
constexpr int32_t TEMPLATES_SUMMARY_CHILD_CODE_BUTTON = 0;
constexpr int32_t TEMPLATES_SUMMARY_CHILD_SKILL_PART = 1;
constexpr int32_t TEMPLATES_SUMMARY_CHILD_EQUIP_PART = 2;
constexpr int32_t TEMPLATES_SUMMARY_CHILD_ERROR = 4;
constexpr int32_t TEMPLATES_SUMMARY_CHILD_CAPTION = 5;
// The skill part's children: icons 0..7, the attribute line 9 and the
// profession line 10; the equipment part's: the profession line 0 and, for
// entry r, the item icon r + 1 and its upgrades r + 11, r + 21, r + 31.
constexpr int32_t TEMPLATES_SKILL_PART_ATTRIBUTES = 9;
constexpr int32_t TEMPLATES_SKILL_PART_PROFESSIONS = 10;
constexpr int32_t TEMPLATES_EQUIP_PART_PROFESSION = 0;

// Texts of the summary.
constexpr uint32_t TEMPLATES_TEXT_CODE_BUTTON = 59953;
constexpr uint32_t TEMPLATES_TEXT_INVALID_CODE = 47349;
constexpr uint32_t TEMPLATES_TEXT_OTHER_FAILURE = 47350;
constexpr uint32_t TEMPLATES_TEXT_FILE_FAILURE = 47351;
constexpr uint32_t TEMPLATES_TEXT_ATTRIBUTE_POINTS = 47348; // {1 points, 10 attribute name}
constexpr uint32_t TEMPLATES_TEXT_SEPARATOR = 9;
constexpr uint32_t TEMPLATES_TEXT_TWO_PROFESSIONS = 767; // {10 primary, 11 secondary}
constexpr uint32_t TEMPLATES_TEXT_PLAIN = 8; // {7 a literal string}
constexpr uint32_t TEMPLATES_TEXT_NONE = 3;

// Opening the code window: {source agent (0 none), type, code, name}.
constexpr uint32_t UI_MSG_TEMPLATES_OPEN_CODE = 0x100001b9;
struct UiMsgTemplatesOpenCode {
    uint32_t agentId;
    uint32_t type;
    const TArray<wchar_t> * code;
    const wchar_t * name;
};

int32_t TemplatesSummaryProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The coded text wrapped in the warning colour's markup.
void TemplatesWarningText (const wchar_t coded[], TArray<wchar_t> * out);
// Whether the current map plays its skills' PvP versions.
bool TemplatesIsPvpMap ();

// The code window: a template as a text code (captured from an agent's
// build, or given), read back from a typed or pasted code, applied to the
// controlled character, handed to the save window or linked into chat.
// The create parameter is a UiMsgTemplatesOpenCode.
constexpr int32_t TEMPLATES_CODE_CHILD_CLOSE = 0;
constexpr int32_t TEMPLATES_CODE_CHILD_APPLY = 1;
constexpr int32_t TEMPLATES_CODE_CHILD_SAVE = 2;
constexpr int32_t TEMPLATES_CODE_CHILD_CHAT = 3;
constexpr int32_t TEMPLATES_CODE_CHILD_CODE = 4;
constexpr int32_t TEMPLATES_CODE_CHILD_NAME = 5;
constexpr int32_t TEMPLATES_CODE_CHILD_SUMMARY = 6;
constexpr int32_t TEMPLATES_CODE_CHILD_CODE_LABEL = 8;
constexpr int32_t TEMPLATES_CODE_CHILD_NAME_LABEL = 9;
constexpr unsigned TEMPLATES_NAME_CHARS = 260;
constexpr uint32_t UI_MSG_TEMPLATES_OPEN_SAVE = 0x100001b8; // {type, agent, record}
constexpr uint32_t UI_MSG_CHAT_INSERT_TEXT = 0x10000189; // the text
struct UiMsgTemplatesOpenSave {
    uint32_t type;
    uint32_t agentId; // 0: the record below
    union {
        AccountTemplateDataSkill skill;
        AccountTemplateDataEquip equip;
    };
};
int32_t TemplatesCodeProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The messages by which the template windows open one another, which the
// game view answers: dialog indices 0..6 are the code windows (equipment,
// skills), the load windows (equipment, skills), the manager and the save
// windows (equipment, skills).
constexpr unsigned TEMPLATES_DIALOG_CODE_EQUIP = 0;
constexpr unsigned TEMPLATES_DIALOG_CODE_SKILL = 1;
constexpr unsigned TEMPLATES_DIALOG_LOAD_EQUIP = 2;
constexpr unsigned TEMPLATES_DIALOG_LOAD_SKILL = 3;
constexpr unsigned TEMPLATES_DIALOG_MANAGE = 4;
constexpr unsigned TEMPLATES_DIALOG_SAVE_EQUIP = 5;
constexpr unsigned TEMPLATES_DIALOG_SAVE_SKILL = 6;
constexpr unsigned TEMPLATES_DIALOGS = 7;
constexpr uint32_t UI_MSG_TEMPLATES_DIALOG_CLOSE = 0x100001b4; // {dialog index}
constexpr uint32_t UI_MSG_TEMPLATES_DIALOG_IS_SHOWN = 0x100001b5; // {dialog index}; result: uint32_t shown
constexpr uint32_t UI_MSG_TEMPLATES_OPEN_LOAD = 0x100001b6; // {type, agent}
constexpr uint32_t UI_MSG_TEMPLATES_OPEN_MANAGE = 0x100001b7; // {initial type}
struct UiMsgTemplatesOpenLoad {
    uint32_t type;
    uint32_t agentId;
};
// The game view's command keys of the template windows.
constexpr uint32_t TEMPLATES_KEY_LOAD_EQUIP = 209;
constexpr uint32_t TEMPLATES_KEY_LOAD_SKILL = 210;
constexpr uint32_t TEMPLATES_KEY_MANAGE = 211;
constexpr uint32_t TEMPLATES_KEY_SAVE_EQUIP = 212;
constexpr uint32_t TEMPLATES_KEY_SAVE_SKILL = 213;

// The template list: one folder of one type's folder tree, its parent
// entry "..", sub-folders and templates, sorted; templates that cannot be
// applied to the target are greyed and sorted last. An item code is
// template id * 2 + 1, folder id * 2, or 0 for the parent entry.
constexpr uint32_t TEMPLATES_LIST_MSG_GET_PATH = 70; // msg: wchar_t[TEMPLATES_NAME_CHARS]
constexpr uint32_t TEMPLATES_LIST_MSG_GET_SELECTION = 71; // result: TemplatesListSelection
constexpr uint32_t TEMPLATES_LIST_MSG_OPEN = 72; // enter the selected folder or go up
constexpr uint32_t TEMPLATES_LIST_MSG_RESCAN = 73;
constexpr uint32_t TEMPLATES_LIST_MSG_SELECT = 74; // msg: const TemplatesListSelection *
constexpr uint32_t TEMPLATES_LIST_MSG_SET_AGENT = 75; // msg: agent id as a word
constexpr uint32_t TEMPLATES_LIST_MSG_SET_TYPE = 76; // msg: type as a word (2: none)
// Notifications to the owner.
constexpr uint32_t TEMPLATES_LIST_NOTIFY_LOST = 6; // value: the template id, or 0 after a folder was entered
constexpr uint32_t TEMPLATES_LIST_NOTIFY_DOUBLE_CLICK = 7; // value: the item code
constexpr uint32_t TEMPLATES_LIST_NOTIFY_SELECTED = 8; // value: const TemplatesListSelection *
// Children.
constexpr int32_t TEMPLATES_LIST_CHILD_VIEW = 0;
constexpr int32_t TEMPLATES_LIST_CHILD_PATH = 1;
constexpr int32_t TEMPLATES_LIST_CHILD_WAIT = 2;
// Entry messages.
constexpr uint32_t TEMPLATES_ENTRY_MSG_DESELECT = 70;
constexpr uint32_t TEMPLATES_ENTRY_MSG_SELECT = 71;
constexpr uint32_t TEMPLATES_ENTRY_MSG_IS_FOLDER = 72; // result: uint32_t
constexpr uint32_t TEMPLATES_ENTRY_MSG_GET_SORT_TEXT = 73; // result: const wchar_t *
constexpr uint32_t TEMPLATES_ENTRY_MSG_GET_VALUE = 74; // result: uint32_t folder id, or the not-applicable flag
constexpr uint32_t TEMPLATES_ENTRY_MSG_SET_AGENT = 75; // msg: agent id as a word
constexpr uint32_t TEMPLATES_ENTRY_NOTIFY_DOUBLE_CLICK = 8;
constexpr uint32_t TEMPLATES_ENTRY_NOTIFY_APPLICABLE_CHANGED = 9;
constexpr uint32_t TEMPLATES_ENTRY_COLOR = 0xFFF0F0F0;
constexpr uint32_t TEMPLATES_ENTRY_COLOR_SELECTED = 0xFFFFEAB8;
constexpr uint32_t TEMPLATES_ENTRY_COLOR_NOT_APPLICABLE = 0xFFA0A0A0;
constexpr uint32_t TEMPLATES_ENTRY_COLOR_NOT_APPLICABLE_SELECTED = 0xFFB4B4B4;
constexpr unsigned TEMPLATES_WAIT_TYPES = 1;
constexpr uint32_t TEMPLATES_TIP_SUMMARY_STYLE = 0x2280;
struct TemplatesListSelection {
    uint32_t id;
    uint32_t isTemplate;
};
// The create parameter of the tooltip.
struct TemplatesTipParam {
    uint32_t templateId;
    uint32_t agentId;
};
struct TemplatesWaitParam {
    uint32_t type;
    uint32_t waitType;
};
int32_t TemplatesListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t TemplatesListEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t TemplatesListDirEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t TemplatesListTemplateEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t TemplatesTipProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t TemplatesWaitProc (const FrameMsgHdr & hdr, void * msg, void * result);
// True when a sorts after b: folders (the parent entry first) before
// templates, applicable templates before the others, then by name in
// natural order.
bool TemplatesListCompare (FrameId a, FrameId b);
// The coded name of a template type.
const wchar_t * TemplatesGetTypeName (unsigned store, unsigned type);

// The load window: picks a template from the folder tree and applies it to
// its target, the controlled character or a hero. The create parameter
// is a UiMsgTemplatesOpenLoad.
constexpr int32_t TEMPLATES_LOAD_CHILD_CLOSE = 0;
constexpr int32_t TEMPLATES_LOAD_CHILD_LOAD = 1;
constexpr int32_t TEMPLATES_LOAD_CHILD_OPEN = 2;
constexpr int32_t TEMPLATES_LOAD_CHILD_REFRESH = 3;
constexpr int32_t TEMPLATES_LOAD_CHILD_LIST = 4;
constexpr int32_t TEMPLATES_LOAD_CHILD_SUMMARY = 5;
constexpr int32_t TEMPLATES_LOAD_CHILD_TARGET_LEFT = 6;
constexpr uint32_t TEMPLATES_TEXT_LOADED = 50524; // {10 agent, 11 type, 9 name}
constexpr uint32_t TEMPLATES_TEXT_LOAD_INVALID = 54096;
constexpr uint32_t TEMPLATES_TEXT_LOAD_FILE = 54097;
constexpr uint32_t TEMPLATES_TEXT_LOAD_OTHER = 54098;
constexpr uint32_t TEMPLATES_TEXT_TARGET_LEFT = 54099; // {10 agent}
constexpr uint32_t TEMPLATES_TEXT_OPEN_FOLDER = 59775;
constexpr uint32_t TEMPLATES_TEXT_OPEN_PARENT = 27;
constexpr uint32_t TEMPLATES_TARGET_LEFT_COLOR = 0xFFFC423B;
// Posted when an active hero is deactivated: {hero agent id, ...}.
constexpr uint32_t UI_MSG_HERO_DEACTIVATED = 0x1000003b;
int32_t TemplatesLoadProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The save window: stores the build of its source agent, or a record it
// is given, under a name in the folder tree. The create parameter is a
// UiMsgTemplatesOpenSave.
constexpr int32_t TEMPLATES_SAVE_CHILD_CLOSE = 0;
constexpr int32_t TEMPLATES_SAVE_CHILD_OPEN = 1;
constexpr int32_t TEMPLATES_SAVE_CHILD_SAVE = 2;
constexpr int32_t TEMPLATES_SAVE_CHILD_REFRESH = 3;
constexpr int32_t TEMPLATES_SAVE_CHILD_NAME = 4;
constexpr int32_t TEMPLATES_SAVE_CHILD_LIST = 5;
constexpr int32_t TEMPLATES_SAVE_CHILD_SUMMARY = 6;
constexpr int32_t TEMPLATES_SAVE_CHILD_SOURCE_LEFT = 7;
constexpr int32_t TEMPLATES_SAVE_CHILD_NAME_LABEL = 8;
constexpr uint32_t TEMPLATES_TEXT_SAVED = 50529; // {10 type, 8 full name}
constexpr uint32_t TEMPLATES_TEXT_SAVE_FILE = 54103;
constexpr uint32_t TEMPLATES_TEXT_SAVE_OTHER = 54104;
constexpr uint32_t TEMPLATES_TEXT_SOURCE_LEFT = 55528; // {10 agent}
constexpr uint32_t TEMPLATES_TEXT_CAPTION_SKILL = 58904; // {10 agent}
constexpr uint32_t TEMPLATES_TEXT_CAPTION_EQUIP = 58903; // {10 agent}
int32_t TemplatesSaveProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The template manager: a page for each type with its list, Delete and
// Rename; the rename dialog renames within the page's current folder. The
// create parameter is {initial type} (2: skills).
constexpr int32_t TEMPLATES_MANAGE_CHILD_PAGES = 0;
constexpr int32_t TEMPLATES_MANAGE_PAGE_CLOSE = 0;
constexpr int32_t TEMPLATES_MANAGE_PAGE_DELETE = 1;
constexpr int32_t TEMPLATES_MANAGE_PAGE_OPEN = 2;
constexpr int32_t TEMPLATES_MANAGE_PAGE_REFRESH = 3;
constexpr int32_t TEMPLATES_MANAGE_PAGE_RENAME = 4;
constexpr int32_t TEMPLATES_MANAGE_PAGE_LIST = 5;
constexpr int32_t TEMPLATES_MANAGE_PAGE_RENAME_DIALOG = 6;
constexpr int32_t TEMPLATES_RENAME_CHILD_CANCEL = 0;
constexpr int32_t TEMPLATES_RENAME_CHILD_RENAME = 1;
constexpr int32_t TEMPLATES_RENAME_CHILD_NAME = 2;
constexpr int32_t TEMPLATES_RENAME_CHILD_LABEL = 3;
// The rename dialog's questions to its page.
constexpr uint32_t TEMPLATES_RENAME_NOTIFY_GET_PATH = 6; // param: wchar_t[TEMPLATES_NAME_CHARS]
constexpr uint32_t TEMPLATES_RENAME_NOTIFY_GET_TYPE = 7; // param: uint32_t
constexpr uint32_t TEMPLATES_TEXT_DELETE_FILE = 54100; // {10 type, 8 name}
constexpr uint32_t TEMPLATES_TEXT_DELETE_OTHER = 54101;
constexpr uint32_t TEMPLATES_TEXT_DELETED = 54102;
constexpr uint32_t TEMPLATES_TEXT_RENAMED = 63269; // {10 type, 8 old name, 9 new full name}
constexpr uint32_t TEMPLATES_TEXT_RENAME_FAILED = 63270; // {10 type, 8 old name}
constexpr uint32_t TEMPLATES_TEXT_RENAME_TITLE = 63268; // {7 the template's name}
constexpr int16_t TEMPLATES_MANAGE_MIN_WIDTH = 370;
constexpr int16_t TEMPLATES_MANAGE_MIN_HEIGHT = 200;
int32_t TemplatesManageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t TemplatesManagePageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t TemplatesManageRenameProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The storage menu: a small button dropping down Load, Save, Manage and
// Code for one type and one agent, which its owner sets; entries whose
// window is open are disabled.
constexpr uint32_t TEMPLATES_STORAGE_MSG_SET_AGENT = 70; // msg: agent id as a word
constexpr uint32_t TEMPLATES_STORAGE_MSG_SET_TYPE = 71; // msg: type as a word (2: none)
constexpr int32_t TEMPLATES_STORAGE_CHILD_MENU = 0;
constexpr uint32_t TEMPLATES_STORAGE_MENU_STYLE = 0x280;
// Entry values.
constexpr uint32_t TEMPLATES_STORAGE_CODE = 0;
constexpr uint32_t TEMPLATES_STORAGE_LOAD = 1;
constexpr uint32_t TEMPLATES_STORAGE_MANAGE = 2;
constexpr uint32_t TEMPLATES_STORAGE_SAVE = 3;
constexpr unsigned TEMPLATES_STORAGE_ICONS = 5;
constexpr uint32_t TEMPLATES_ART_STORAGE_BACKGROUND = 265577;
constexpr uint32_t TEMPLATES_ART_STORAGE_ICONS = 265579;
constexpr uint32_t TEMPLATES_ART_STORAGE_HIGHLIGHT = 152636;
int32_t TemplatesStorageMenuProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The art of the menu's button and entry icons (base UiCtlMenuButtonProc).
int32_t TemplatesStorageMenuArtProc (const FrameMsgHdr & hdr, void * msg, void * result);
