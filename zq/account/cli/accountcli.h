// The account client's templates: the skill and equipment template
// records, their text codes, and the local template store (one ".txt" file
// per template below "Templates/Skills" or "Templates/Equipment" in the
// user-data folder).
//
// Text codes. A code is a run of characters of the base64 alphabet
// (A-Z a-z 0-9 + /), each carrying 6 bits; a reader stops at the first
// character outside the alphabet. The bit stream fills each character from
// its lowest bit up, and every field is written lowest bit first:
//
//   type 4 bits (14 skills, 15 equipment), version 4 bits (0), then
//   skills:    primary profession 4, secondary profession 4, attribute
//              count 4, per attribute {id 6, points 4}, eight skills of 12;
//   equipment: entry count 3, per entry {slot 4, PvP item 9, upgrade
//              count 2, per upgrade {unlock 9}, colour 4}.
//
// The last character is padded with zero bits. A code that ends early,
// runs on past its padding, is of another type or version, or holds a
// value outside its range is refused.
#pragma once

#include "base/rtl/array.h"
#include "zq/const/const.h"

#include <cstdint>

constexpr unsigned ACCOUNT_TEMPLATE_TYPE_SKILL = 0;
constexpr unsigned ACCOUNT_TEMPLATE_TYPE_EQUIP = 1;
constexpr unsigned ACCOUNT_TEMPLATE_TYPES = 2; // also: no type set

constexpr unsigned ACCOUNT_TEMPLATE_STORE_LOCAL = 0;
constexpr unsigned ACCOUNT_TEMPLATE_STORES = 1;

// Result codes of the codec and the store; callers set 3 before a call.
constexpr unsigned ACCOUNT_TEMPLATE_ERROR_CODE = 0; // the text code is not valid
constexpr unsigned ACCOUNT_TEMPLATE_ERROR_NAME = 1; // the name is empty after cleaning
constexpr unsigned ACCOUNT_TEMPLATE_ERROR_FILE = 2; // a file or folder could not be read, made or deleted
constexpr unsigned ACCOUNT_TEMPLATE_ERROR_NONE = 3;

constexpr unsigned ACCOUNT_TEMPLATE_ATTRIBS = 12; // the record holds 12; codes carry at most 11
constexpr unsigned ACCOUNT_TEMPLATE_MAX_ATTRIBS = 11;
constexpr unsigned ACCOUNT_TEMPLATE_SKILLS = 8;
constexpr unsigned ACCOUNT_TEMPLATE_EQUIP_ENTRIES = 7;
constexpr unsigned ACCOUNT_TEMPLATE_UPGRADES = 3;
constexpr unsigned ACCOUNT_TEMPLATE_MAX_POINTS = 12;
constexpr unsigned ACCOUNT_TEMPLATE_MAX_SLOT = 8;
constexpr unsigned ACCOUNT_TEMPLATE_MAX_COLOR = 13;

// The characters of the longest code of each type, without terminator.
constexpr unsigned ACCOUNT_TEMPLATE_CODE_CHARS = 56;

struct AccountTemplateDataSkill {
    uint32_t profPrimary; // 1..10
    uint32_t profSecondary; // 0..10
    uint32_t attribCount; // 0..11
    uint32_t attrib[ACCOUNT_TEMPLATE_ATTRIBS];
    uint32_t attribValue[ACCOUNT_TEMPLATE_ATTRIBS];
    uint32_t skill[ACCOUNT_TEMPLATE_SKILLS]; // 0: empty slot
};
static_assert(sizeof(AccountTemplateDataSkill) == 35 * 4);

struct AccountTemplateEquipEntry {
    uint32_t equipSlot; // 0..8
    uint32_t pvpItemIndex; // below ITEM_PVP_ITEM_COUNT; 0: no item
    uint32_t unlockCount; // 0..3
    uint32_t unlockId[ACCOUNT_TEMPLATE_UPGRADES]; // below ITEM_PVP_UNLOCK_COUNT
    uint32_t color; // 0 or 2..13
};

struct AccountTemplateDataEquip {
    uint32_t count; // 0..7
    AccountTemplateEquipEntry entry[ACCOUNT_TEMPLATE_EQUIP_ENTRIES];
};
static_assert(sizeof(AccountTemplateDataEquip) == 50 * 4);

// The record's text code, terminated, replacing the array's contents. The
// record must lie in its ranges (what the decoder accepts).
void AccountTemplateEncodeSkill (const AccountTemplateDataSkill & record, TArray<wchar_t> * code);
void AccountTemplateEncodeEquip (const AccountTemplateDataEquip & record, TArray<wchar_t> * code);

// True with the record filled when the code is a whole code of that type
// whose values all lie in their ranges; else false, the record zeroed and
// *error 0. The code is read up to its first character outside the
// alphabet (a terminated text).
bool AccountTemplateDecodeSkill (const wchar_t code[], AccountTemplateDataSkill * record, unsigned * error);
bool AccountTemplateDecodeEquip (const wchar_t code[], AccountTemplateDataEquip * record, unsigned * error);
// The type a text code names by its 4-bit head (14 skills, 15 equipment),
// ACCOUNT_TEMPLATE_TYPES for any other head or an empty code; the rest of
// the code is not read.
unsigned AccountCliTemplateGetType (const wchar_t code[]);

// True when the record lies in the decoder's ranges.
bool AccountTemplateSkillIsValid (const AccountTemplateDataSkill & record);
bool AccountTemplateEquipIsValid (const AccountTemplateDataEquip & record);

// The secondary profession is set and one of the template's attributes or
// skills belongs to it.
bool AccountTemplateSkillUsesSecondary (const AccountTemplateDataSkill & record);
// Sets the secondary profession to 0 unless the template uses it.
void AccountTemplateSkillDropUnusedSecondary (AccountTemplateDataSkill * record);

// The local template store. Interface messages (records of 32-bit words)
// broadcast through the frame system:
constexpr uint32_t UI_MSG_TEMPLATE_ADDED = 0x10000002; // {template id}
constexpr uint32_t UI_MSG_TEMPLATE_REMOVED = 0x10000003; // {template id}
constexpr uint32_t UI_MSG_TEMPLATES_LOADED = 0x10000004; // {template type}
constexpr uint32_t UI_MSG_TEMPLATE_CHANGED = 0x10000005; // {template id}

struct UiMsgTemplateId {
    uint32_t id;
};
struct UiMsgTemplatesLoaded {
    uint32_t type;
};

// The most folders and templates one type holds; a scan past them skips
// the rest, logged, and a save past them writes the file but keeps no
// record.
constexpr unsigned ACCOUNT_TEMPLATE_MAX_FOLDERS = 1024;
constexpr unsigned ACCOUNT_TEMPLATE_MAX_TEMPLATES = 4096;
// Paths, with their terminator.
constexpr unsigned ACCOUNT_TEMPLATE_PATH_CHARS = 260;

// Scans the type's folder tree (hidden and system folders and files left
// out) when it is not loaded yet, then broadcasts UI_MSG_TEMPLATES_LOADED.
void AccountCliTemplateLoad (unsigned type);
// Removes every folder and template record of the type (each template with
// UI_MSG_TEMPLATE_REMOVED).
void AccountCliTemplateUnload (unsigned type);
bool AccountCliTemplateIsReady (unsigned type);

// The next folder (template) of the type after *id (0: from the first)
// that lies directly in filterPath ("\" the top folder, "\Team\" a
// sub-folder); at the end *id becomes 0 and the result false.
bool AccountCliTemplateDirNext (unsigned type, const wchar_t filterPath[], unsigned * id);
bool AccountCliTemplateNext (unsigned type, const wchar_t filterPath[], unsigned * id);

// A folder's path relative to its type's folder ("\Team"); empty for an
// unknown id.
const wchar_t * AccountCliTemplateDirGetName (unsigned folderId);
// A template's name after its last backslash; empty for an unknown id.
const wchar_t * AccountCliTemplateGetName (unsigned templateId);
// A template's whole name ("\Team\Build"); empty for an unknown id.
const wchar_t * AccountCliTemplateGetFullName (unsigned templateId);
// ACCOUNT_TEMPLATE_TYPES for an unknown id.
unsigned AccountCliTemplateGetType (unsigned templateId);
unsigned AccountCliTemplateGetStore (unsigned templateId);
// The full path of the type's folder (path holds ACCOUNT_TEMPLATE_PATH_CHARS);
// false with the empty text when there is none.
bool AccountCliTemplateGetFolder (unsigned type, unsigned store, wchar_t path[]);

// The template's data, read from its file the first time: false with
// *error 2 (the file cannot be read) or 0 (not a code of the template's
// type), the record zeroed.
bool AccountCliTemplateGetSkill (unsigned templateId, AccountTemplateDataSkill * record, unsigned * error);
bool AccountCliTemplateGetEquip (unsigned templateId, AccountTemplateDataEquip * record, unsigned * error);

// Writes the record's code to the file of the cleaned name (a name may
// hold backslashes: sub-folders are made), overwriting; false with *error
// 1 (the cleaned name is empty) or 2 (the path does not fit, names a
// device, or the folder or file cannot be made).
bool AccountCliTemplateSaveSkill (unsigned store, const wchar_t name[], const AccountTemplateDataSkill & record, unsigned * error);
bool AccountCliTemplateSaveEquip (unsigned store, const wchar_t name[], const AccountTemplateDataEquip & record, unsigned * error);

// Deletes the template's file and record; false with *error 2 when the
// file cannot be deleted (the record stays).
bool AccountCliTemplateDelete (unsigned templateId, unsigned * error);
// Moves the template to a new name, never overwriting (an existing file of
// the new name gives *error 2); a file that does not decode is moved as it
// is.
void AccountCliTemplateRename (unsigned templateId, const wchar_t newName[], unsigned * error);

// Cleans a template name: leading characters up to the space and leading
// full stops dropped, then every character below the space and . * : / < >
// | " ? left out, trailing characters up to the space dropped, at most 259
// characters. dst holds ACCOUNT_TEMPLATE_PATH_CHARS.
void AccountTemplateCleanName (const wchar_t name[], wchar_t dst[]);

// For tests: the user-data folder the store uses in place of the
// installer's (null: the installer's again). Unloads both types.
void AccountCliTemplateSetUserDataPathForTest (const wchar_t path[]);

// The account's unlocked skills, one bit per skill id (bit s of word s /
// 32), as the server's channel sets them (through the setter until it is
// here). At most ACCOUNT_UNLOCKED_SKILL_WORDS words; a longer array is
// refused, logged. Null until the first set.
constexpr unsigned ACCOUNT_UNLOCKED_SKILL_WORDS = (SKILLS + 31) / 32;
struct AccountUnlockedSkills {
    const uint32_t * words;
    unsigned count;
    bool Has (unsigned bit) const { return bit / 32 < count && (words[bit / 32] >> (bit % 32) & 1); }
};
bool AccountCliSetUnlockedSkills (unsigned count, const uint32_t words[]);
const AccountUnlockedSkills * AccountCliGetUnlockedSkills ();
// The account's unlocks as the server tells them: one skill unlocked
// {unlock id, flag}, the unlocked skills replaced.
constexpr uint32_t UI_MSG_ACCOUNT_UNLOCK_ADDED = 0x100000c1;
constexpr uint32_t UI_MSG_ACCOUNT_UNLOCKS_CHANGED = 0x100000c2;
void AccountCliUnlockedSkillsReset ();

// An unlock's texts (a PvP unlock row), as coded text in the text
// engine's temporary buffers: its name and the empty description; false
// (both null) for a row past the table.
bool AccountCliUnlockGetText (unsigned unlockIndex, uint32_t flags, const wchar_t ** title, const wchar_t ** description);

// The account's features as the server counts them (feature ids below
// ACCOUNT_FEATURES_MAX; another is refused, logged): a count and a value
// each. A feature the server has not set since the last reset counts as the
// login reply has it (0 for most). Setting one broadcasts
// UI_MSG_ACCOUNT_FEATURE_CHANGED {feature, count, value}.
constexpr unsigned ACCOUNT_FEATURES_MAX = 128;
constexpr uint32_t UI_MSG_ACCOUNT_FEATURE_CHANGED = 0x100000c4;
struct UiMsgAccountFeature {
    uint32_t feature;
    uint32_t count;
    uint32_t value;
};
// The account was granted a feature: {feature}.
constexpr uint32_t UI_MSG_ACCOUNT_FEATURE_GRANTED = 0x10000001;
bool AccountCliSetFeature (unsigned feature, uint32_t count, uint32_t value);
uint32_t AccountCliGetFeatureCount (unsigned feature);
void AccountCliFeaturesReset ();
// The remaining uses of an account feature: its count.
constexpr unsigned ACCOUNT_FEATURE_STYLIST = 101;
constexpr unsigned ACCOUNT_FEATURE_STYLIST_SEX = 102;
uint32_t AccountCliFeatureGetRemaining (unsigned feature);
// The account's PvP unlocks, one bit per unlock row (bit u of word u /
// 32), as the server's channel sets them (through the setter until it is
// here): at most ACCOUNT_PVP_UNLOCK_WORDS words (a longer array is
// refused, logged). Setting them broadcasts UI_MSG_ACCOUNT_UNLOCKS_LOADED;
// null until the first set. An unlock's texts changed:
// UI_MSG_ACCOUNT_UNLOCK_UPDATED {unlock row, coded name, coded
// description, word}.
constexpr unsigned ACCOUNT_PVP_UNLOCK_WORDS = (ITEM_PVP_UNLOCK_COUNT + 31) / 32;
constexpr uint32_t UI_MSG_ACCOUNT_UNLOCKS_LOADED = 0x100000fa;
constexpr uint32_t UI_MSG_ACCOUNT_UNLOCK_UPDATED = 0x100000be;
struct AccountPvpUnlocks {
    const uint32_t * words;
    unsigned count;
};
bool AccountCliSetPvpUnlocks (unsigned count, const uint32_t words[]);
const AccountPvpUnlocks * AccountCliGetPvpUnlocks ();
void AccountCliPvpUnlocksReset ();
