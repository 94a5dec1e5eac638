// The stylist ("HairStyle"): the player picks a new face, hair style, hair
// colour, skin colour and height, optionally the other sex, sees them on a
// doll of the own character and sends the new appearance word.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The create parameter, optional: the appearance to start from; without it
// the window reads the own character's (CompositeGetSummary).
struct GmHairStyleCreate {
    uint32_t appearance;
};

constexpr int32_t GM_HAIR_CHILD_APPLY = 0;
constexpr int32_t GM_HAIR_CHILD_CANCEL = 1;
constexpr int32_t GM_HAIR_CHILD_RANDOM = 3;
constexpr int32_t GM_HAIR_CHILD_PREVIEW = 4;
constexpr int32_t GM_HAIR_CHILD_INFO = 10;
constexpr int32_t GM_HAIR_CHILD_COST = 11;
constexpr int32_t GM_HAIR_CHILD_SEX = 12;
constexpr int32_t GM_HAIR_CHILD_HEADGEAR = 13;
constexpr int32_t GM_HAIR_CHILD_STYLE_PICKER = 14;
constexpr int32_t GM_HAIR_CHILD_COLOR_PICKER = 15;
constexpr int32_t GM_HAIR_CHILD_FACE_PICKER = 16;
constexpr int32_t GM_HAIR_CHILD_SKIN_PICKER = 17;
constexpr int32_t GM_HAIR_CHILD_SLIDER = 18;
constexpr int32_t GM_HAIR_CHILD_CONFIRM = 19;

constexpr uint32_t GM_HAIR_TEXT_INFO = 87540;
constexpr uint32_t GM_HAIR_TEXT_COST = 87541;
constexpr uint32_t GM_HAIR_TEXT_COST_SEX = 87542;
constexpr uint32_t GM_HAIR_TEXT_CONFIRM = 87543;
constexpr uint32_t GM_HAIR_TEXT_CONFIRM_SEX = 87544;
constexpr int32_t GM_HAIR_HEIGHT_MAX = 15;

// The window's choices: indices, -1 before the first choice.
struct GmHairChoices {
    int32_t face;
    int32_t hairColor;
    int32_t hairStyle;
    int32_t skinColor;
    int32_t height; // the slider's 0..15
};
// Window messages: the choices, and the largest index of each (all -1 for
// an appearance whose profession has no tables).
constexpr uint32_t GM_HAIR_MSG_GET_CHOICES = 70; // result: GmHairChoices
constexpr uint32_t GM_HAIR_MSG_GET_LARGEST = 71; // result: GmHairChoices

// Preview (over the doll): 85 face, 86 sex change, 87 hair colour, 88 hair
// style, 89 height, 90 skin colour, 91 show headgear; each {value as a
// word}; GM_HAIR_PREVIEW_MSG_SET_OWN {appearance} the appearance the choices
// apply to (at creation the own character's). GM_HAIR_PREVIEW_MSG_GET_SHOWN
// answers the appearance word and the items it last put on the doll.
constexpr uint32_t GM_HAIR_PREVIEW_MSG_FACE = 85;
constexpr uint32_t GM_HAIR_PREVIEW_MSG_SEX_CHANGE = 86;
constexpr uint32_t GM_HAIR_PREVIEW_MSG_HAIR_COLOR = 87;
constexpr uint32_t GM_HAIR_PREVIEW_MSG_HAIR_STYLE = 88;
constexpr uint32_t GM_HAIR_PREVIEW_MSG_HEIGHT = 89;
constexpr uint32_t GM_HAIR_PREVIEW_MSG_SKIN_COLOR = 90;
constexpr uint32_t GM_HAIR_PREVIEW_MSG_HEADGEAR = 91;
constexpr uint32_t GM_HAIR_PREVIEW_MSG_GET_SHOWN = 92; // result: GmHairShown
constexpr uint32_t GM_HAIR_PREVIEW_MSG_SET_OWN = 93;
constexpr unsigned GM_HAIR_EQUIP_SLOTS = 9;
struct GmHairShown {
    uint32_t appearance;
    uint32_t items[GM_HAIR_EQUIP_SLOTS];
};

// Picker: 84 {appearance} the icons' base; 85 {index} selects; 86 {largest}
// makes icons 0..largest; 87 {slot} the appearance slot it picks; 88
// scrolls the selection into view; GM_HAIR_PICKER_MSG_GET answers the
// selection and the icon count. A click on icon i notifies 8 {i}.
constexpr uint32_t GM_HAIR_PICKER_MSG_BASE = 84;
constexpr uint32_t GM_HAIR_PICKER_MSG_SELECT = 85;
constexpr uint32_t GM_HAIR_PICKER_MSG_LARGEST = 86;
constexpr uint32_t GM_HAIR_PICKER_MSG_SLOT = 87;
constexpr uint32_t GM_HAIR_PICKER_MSG_SCROLL = 88;
constexpr uint32_t GM_HAIR_PICKER_MSG_GET = 89; // result: GmHairPickerState
constexpr uint32_t GM_HAIR_PICKER_NOTIFY_CLICK = 8;
// The picker's frame list of icons (item code: the index), placed one after
// another by GmIconRowArrange.
constexpr int32_t GM_HAIR_PICKER_CHILD_LIST = 0;
struct GmHairPickerState {
    int32_t selected;
    unsigned iconCount;
    float scroll;
};
// Icon: 84 {selected}; a left click notifies 8.
constexpr uint32_t GM_HAIR_ICON_MSG_SELECT = 84;
constexpr float GM_HAIR_ICON_SIZE = 84;

int32_t GmHairStyleProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmHairPreviewProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmHairPickerProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmHairIconProc (const FrameMsgHdr & hdr, void * msg, void * result);

// An index set into 0..largest: one past the largest becomes 0, anything
// else outside (a step below 0) the largest; -1 when largest is below 0.
int32_t GmHairWrap (int32_t index, int32_t largest);
// The number of choices of an appearance slot (0 face, 1 hair colour, 2
// hair style, 7 skin colour) summed over the chapters for a profession
// (1..10) and sex; 0 for a profession outside them. The face limit and
// Random's draws use it; the other limits are the constant tables' counts.
unsigned GmHairChoiceCount (unsigned slot, unsigned profession, unsigned sex);
// The own appearance with the choices set: hair style below 64, the
// colours and face below 32, height up to 15 (slot 5 holds height - 8,
// modulo 16); the sex flipped with the sex change.
uint32_t GmHairComposeAppearance (uint32_t own, const GmHairChoices & choices, bool sexChange);
// The hair style a hair colour icon shows for a profession, sex and hair
// style (some styles hide the colour).
unsigned GmHairColorIconStyle (unsigned profession, unsigned sex, unsigned hairStyle);
