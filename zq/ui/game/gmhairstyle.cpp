// The stylist window, its icon pickers, their icons and its preview doll.
#include "zq/ui/game/gmhairstyle.h"

#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmtradecart.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/rand.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charequip.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace {

// Lets the player choose a new look for the character and sends it once confirmed. The window
// holds the chosen indices; a click, a random draw or a slider move goes through a setter that
// brings the index into range, stores it and passes it to the preview and to the control that
// shows it. Appearances are 32-bit words with a field for each trait, and the icons, the preview
// and the request are all made by replacing fields in a base word. Limits must reach a picker
// before a selection, because it drops a selection that has no icon.
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;
constexpr uint32_t TEXT_RANDOM = 34;
constexpr uint32_t TEXT_SEX = 84439;
constexpr uint32_t TEXT_HEADGEAR = 84440;
constexpr uint32_t TEXT_APPLY = 87740;
constexpr uint32_t SOUND_APPLY = 0x23577;
constexpr uint32_t CHECKBOX_STYLE = 0x8100;
constexpr uint32_t BUTTON_STYLE = 0x20000;
constexpr uint32_t CONFIRM_STYLE = 0x254000;
// The label ids run in the order of the labels array in Create, which is not the order of the rows
// on screen; Layout pairs them up.
constexpr int32_t CHILD_LABEL_FIRST = 5; // to 9

constexpr uint32_t DOLL_MSG_COLOR = 72;
constexpr uint32_t DOLL_MSG_EQUIP = 76;
constexpr uint32_t DOLL_MSG_FRAME_PART = 77;
constexpr uint32_t DOLL_MSG_ANIMATE = 78;
constexpr uint32_t DOLL_MSG_FOCUS_PART = 82;
constexpr uint32_t DOLL_MSG_SELECTED = 87;
constexpr uint32_t DOLL_COLOR_ICON = 0xff100060;
constexpr uint32_t DOLL_COLOR_ICON_SELECTED = 0xfff0d050;
constexpr uint32_t DOLL_COLOR_PREVIEW = 0xff808080;
constexpr uint32_t ART_ICON_SELECTED = 0x3ec8b;
constexpr uint32_t ART_ICON = 0x2348c;
constexpr uint32_t DISPLAY_FLAG_SLOT_7 = 0x20;
constexpr uint32_t DISPLAY_FLAG_SLOT_8 = 0x80;
// Only used to look up the two equipment slots that the preview empties while headgear is off.
constexpr unsigned TYPE_HEADGEAR_A = 45, TYPE_HEADGEAR_B = 16;
constexpr uint32_t ANIMATION_TIMER = 1;
// About a sixtieth of a second. The progress counts the time reported by the timer message, not
// the number of steps, so late timers do not slow the animation.
constexpr float ANIMATION_STEP = 0.01666f;
constexpr float ANIMATION_SECONDS = 1;
constexpr unsigned PROFESSION_FIRST = 1, PROFESSION_LAST = 10;

// Messages carry numbers in their pointer argument. Word widens without sign and WordOf cuts back
// to 32 bits, so -1 travels as 0xffffffff and is -1 again after the receiver's cast to int32_t.
uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}
void * Word (uint32_t w) {
    return reinterpret_cast<void *>((uintptr_t)w);
}

// Packing -1 fills all bits of a slot and so serves as its mask. The old field has to be cleared
// first, because the new one is only merged in with an or.
uint32_t SetSlot (uint32_t word, unsigned slot, int32_t value) {
    return (word & ~CharCliAppearancePack(slot, -1)) | CharCliAppearancePack(slot, value);
}

// The slider's 0..15 and the slot's height - 8, modulo 16, into each other.
int32_t HeightOfSlot (int32_t value) {
    // Subtracting 8 and adding 8 are the same modulo 16, so one function converts both ways: 0
    // gives 8, 3 gives 11, and 11 gives 3 again.
    return (value - 8) & 15;
}

// A one-second animation stepped by a frame timer; each step sends the
// doll frames its progress (doll message 78).
struct Animation {
    // Starts at the end, which means that nothing is running until Start is called.
    float elapsed = ANIMATION_SECONDS;

    // Calling this during a run begins again from 0, so quick changes restart the movement and do
    // not queue up.
    void Start (FrameId frame) {
        elapsed = 0;
        FrameSetTimer(frame, ANIMATION_TIMER, ANIMATION_STEP);
    }
    // The progress after a timer step; the timer is set again until done.
    float Step (FrameId frame, float seconds) {
        // A late step may pass the end: 0.98 + 0.05 = 1.03 is set back to 1, so the last progress
        // sent is exactly 1. No timer is set then, and the animation stops.
        elapsed += seconds;
        if (elapsed < ANIMATION_SECONDS)
            FrameSetTimer(frame, ANIMATION_TIMER, ANIMATION_STEP);
        else
            elapsed = ANIMATION_SECONDS;
        return elapsed / ANIMATION_SECONDS;
    }
};

void SendProgress (FrameId doll, float progress) {
    float p[1] = { progress };
    FrameSendMessage(doll, DOLL_MSG_ANIMATE, p, nullptr);
}

// The icons.

struct Icon {
    // The index is the icon's place in its row and also the choice it stands for.
    FrameId frame;
    unsigned index;
    bool selected;
};

// Updates the doll's color and its selected state, then has the frame redrawn, because the
// background and its size also depend on the flag.
void SelectIcon (Icon * icon, bool selected) {
    icon->selected = selected;
    uint32_t color[2] = { selected ? DOLL_COLOR_ICON_SELECTED : DOLL_COLOR_ICON, 0 };
    FrameSendMessage(icon->frame, DOLL_MSG_COLOR, color, nullptr);
    FrameSendMessage(icon->frame, DOLL_MSG_SELECTED, Word(selected), nullptr);
    FrameInvalidate(icon->frame);
}

// The pickers.

struct Picker {
    // The state of one row of icons. icons[i] shows choice i, and selected is either -1 or a place
    // in that array; SetLargest and SelectIndex keep it so, and ScrollToSelection relies on it.
    FrameId frame = 0;
    unsigned slot = CHAR_APPEARANCE_HAIR_STYLE;
    uint32_t base = 0;
    int32_t selected = -1;
    TArray<FrameId> icons;
    float scroll = 0;
    Animation animation;
};

// Gives the look for one icon: the base word with only this picker's trait replaced. An index too
// large for the field leaves the base as it is.
uint32_t IconAppearance (const Picker & p, unsigned index) {
    uint32_t word = p.base;
    // The same bounds as in GmHairComposeAppearance, so that an icon and the final request accept
    // the same indices.
    const unsigned limit = p.slot == CHAR_APPEARANCE_HAIR_STYLE ? 64 : 32;
    if (index < limit)
        word = SetSlot(word, p.slot, (int32_t)index);
    // Some hair styles are replaced by another one in the color row. For profession 3, sex 0 and
    // style 5, the icons show style 3.
    if (p.slot == CHAR_APPEARANCE_HAIR_COLOR) {
        const unsigned profession = (unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, word);
        const unsigned sex = (unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, word);
        const unsigned style = (unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_STYLE, word);
        word = SetSlot(word, CHAR_APPEARANCE_HAIR_STYLE, (int32_t)GmHairColorIconStyle(profession, sex, style));
    }
    return word;
}

// Gives every icon its look again after a change of base, slot or count, and restarts the shared
// animation from 0. With no icons, only the timer runs.
void RebuildIcons (Picker * p) {
    for (unsigned i = 0; i < p->icons.Count(); ++i) {
        const FrameId icon = p->icons[i];
        FrameSendMessage(icon, GM_DOLL_MSG_SET_APPEARANCE, Word(IconAppearance(*p, i)), nullptr);
        uint32_t focus[2] = { 3, 1 };
        FrameSendMessage(icon, DOLL_MSG_FOCUS_PART, focus, nullptr);
        SendProgress(icon, 0);
    }
    p->animation.Start(p->frame);
}

FrameId PickerList (const Picker & p) {
    return FrameGetChild(p.frame, GM_HAIR_PICKER_CHILD_LIST);
}

void SetLargest (Picker * p, int32_t largest) {
    // The largest index is inclusive, so 20 means 21 icons, and -1 means none.
    const unsigned count = largest < 0 ? 0 : (unsigned)largest + 1;
    // The existing icons can stay when the count is the same; their looks are renewed by the base
    // message.
    if (count == p->icons.Count())
        return;
    const FrameId list = PickerList(*p);
    // The array holds the ids of the list's frames, so both are emptied together before new icons
    // are added.
    FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    p->icons.ArraySetCount(0);
    for (unsigned i = 0; i < count; ++i) {
        // Passed by address as the creation parameter; the icon copies the number while it is
        // being created.
        uint32_t index = i;
        const FrameId icon = CtlFrameListAddItem(list, 0, (int32_t)i, GmHairIconProc, &index);
        if (icon)
            p->icons.ArrayAdd(icon);
    }
    // A selection beyond the new row is dropped. One that still fits has to be sent again, because
    // new icons start unselected.
    if (p->selected >= (int32_t)p->icons.Count())
        p->selected = -1;
    if (p->selected >= 0)
        FrameSendMessage(p->icons[(unsigned)p->selected], GM_HAIR_ICON_MSG_SELECT, Word(1), nullptr);
    RebuildIcons(p);
    FrameInvalidateLayout(p->frame);
}

void SelectIndex (Picker * p, int32_t index) {
    if (index == p->selected)
        return;
    if (p->selected >= 0 && (unsigned)p->selected < p->icons.Count())
        FrameSendMessage(p->icons[(unsigned)p->selected], GM_HAIR_ICON_MSG_SELECT, Word(0), nullptr);
    // An index without an icon selects nothing. This is why the icons must exist before a
    // selection is sent.
    p->selected = index >= 0 && (unsigned)index < p->icons.Count() ? index : -1;
    if (p->selected >= 0)
        FrameSendMessage(p->icons[(unsigned)p->selected], GM_HAIR_ICON_MSG_SELECT, Word(1), nullptr);
}

void ScrollToSelection (Picker * p) {
    if (p->selected < 0)
        return;
    MathVec2 pos = { 0, 0 }, size = { 0, 0 }, parent = { 0, 0 };
    uint32_t align = 0;
    FrameGetRects(p->icons[(unsigned)p->selected], &pos, &size, &parent, &align);
    // The icon's left edge in view coordinates: its place in the row less
    // the current scroll position.
    p->scroll = std::trunc(p->scroll + (pos.x - p->scroll));
    // The frame offset runs against the scroll position: an icon at x = 120 gives a scroll of 120
    // and an offset of -120, which brings it to the left edge.
    FrameSetScrollOffset(p->frame, { -p->scroll, 0 });
}

// The preview.

struct Preview {
    // The state of the doll that shows the chosen look. Choices of -1 leave the character's own
    // trait in place, and shown keeps what was last sent to the doll, for
    // GM_HAIR_PREVIEW_MSG_GET_SHOWN.
    FrameId frame = 0;
    uint32_t own = 0;
    GmHairChoices choices = { -1, -1, -1, -1, -1 };
    bool sexChange = false;
    bool headgear = false;
    GmHairShown shown = {};
    Animation animation;
};

// Dresses the doll again from the current equipment and choices. It starts from the character's
// present state each time, so it serves equipment messages as well as new choices.
void RefreshPreview (Preview * p, bool animate) {
    const unsigned inventory = ItemCliGetInventory();
    const uint32_t display = CharCliGetDisplayFlags();
    const unsigned hiddenA = ItemCliTypeGetEquipSlot(TYPE_HEADGEAR_A);
    const unsigned hiddenB = ItemCliTypeGetEquipSlot(TYPE_HEADGEAR_B);
    for (unsigned slot = 0; slot < GM_HAIR_EQUIP_SLOTS; ++slot) {
        uint32_t item = 0;
        // Slots 7 and 8 are shown only when the character's display flags allow it; the other
        // slots need no flag.
        const bool admitted = (slot != 7 || (display & DISPLAY_FLAG_SLOT_7)) && (slot != 8 || (display & DISPLAY_FLAG_SLOT_8));
        if (admitted && inventory) {
            uint32_t inEffect = 0;
            const unsigned worn = ItemCliGetEquippedItem(inventory, slot, &inEffect);
            // An item that is worn but not in effect is left off the doll.
            item = inEffect ? worn : 0;
        }
        if (!p->headgear && (slot == hiddenA || slot == hiddenB))
            item = 0;
        p->shown.items[slot] = item;
        // Sent for empty slots too, with item 0, so that a piece taken off since the last refresh
        // also leaves the doll.
        uint32_t record[3] = { item, slot, 0 };
        FrameSendMessage(p->frame, DOLL_MSG_EQUIP, record, nullptr);
    }
    p->shown.appearance = GmHairComposeAppearance(p->own, p->choices, p->sexChange);
    FrameSendMessage(p->frame, GM_DOLL_MSG_SET_APPEARANCE, Word(p->shown.appearance), nullptr);
    // Skipped for height changes, so that moving the slider does not restart the animation at each
    // notch.
    if (animate) {
        SendProgress(p->frame, 0);
        p->animation.Start(p->frame);
    }
}

// Cases that leave the switch with break have changed what the doll shows, and share the animated
// refresh at the end. Cases that return have done their work or changed nothing.
int32_t PreviewMessage (Preview * p, const FrameMsgHdr & hdr, void * msg, void * result) {
    const auto value = (int32_t)WordOf(msg);
    switch (hdr.msgId) {
        case GM_HAIR_PREVIEW_MSG_FACE:
            p->choices.face = value;
            break;
        case GM_HAIR_PREVIEW_MSG_SEX_CHANGE:
            p->sexChange = value != 0;
            break;
        case GM_HAIR_PREVIEW_MSG_HAIR_COLOR:
            p->choices.hairColor = value;
            break;
        case GM_HAIR_PREVIEW_MSG_HAIR_STYLE:
            p->choices.hairStyle = value;
            break;
        case GM_HAIR_PREVIEW_MSG_HEIGHT:
            p->choices.height = value;
            RefreshPreview(p, false);
            return 0;
        case GM_HAIR_PREVIEW_MSG_SKIN_COLOR:
            p->choices.skinColor = value;
            break;
        case GM_HAIR_PREVIEW_MSG_HEADGEAR:
            p->headgear = value != 0;
            break;
        case GM_HAIR_PREVIEW_MSG_SET_OWN:
            // Takes the raw word, since an appearance uses all 32 bits and is not a signed choice.
            p->own = WordOf(msg);
            break;
        case GM_HAIR_PREVIEW_MSG_GET_SHOWN:
            if (result)
                *static_cast<GmHairShown *>(result) = p->shown;
            return 0;
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_UNEQUIPPED:
            break;
        case FRAME_MSG_TIMER:
            if (const auto * t = static_cast<const FrameMsgTimer *>(msg); t && t->code == ANIMATION_TIMER)
                SendProgress(p->frame, p->animation.Step(p->frame, t->elapsed));
            return 0;
        default:
            // The doll messages that the preview sends to its own frame also come through here and
            // are passed on to the doll procedure beneath.
            return FrameDefProc(hdr, msg, result);
    }
    RefreshPreview(p, true);
    return 0;
}

// The window.

struct GmHairStyleInstance {
    // The state of the window. largest holds inclusive upper bounds for chosen, with -1 for a
    // trait that offers nothing. valid is false if the profession is out of range; then nothing
    // counts as changed and Apply stays disabled.
    FrameId frame = 0;
    uint32_t own = 0;
    bool valid = false;
    bool sexChange = false;
    GmHairChoices chosen = { -1, -1, -1, -1, -1 };
    GmHairChoices largest = { -1, -1, -1, -1, GM_HAIR_HEIGHT_MAX };
};

FrameId Child (const GmHairStyleInstance & s, int32_t id) {
    return FrameGetChild(s.frame, id);
}

unsigned Profession (uint32_t word) {
    return (unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, word);
}
// The sex shown at present: the character's own bit, flipped while the box for changing it is
// checked.
unsigned EffectiveSex (const GmHairStyleInstance & s) {
    return (unsigned)CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, s.own) ^ (s.sexChange ? 1u : 0u);
}

// Works out the largest index for each trait from the profession and the sex in effect, and passes
// it to the pickers, which rebuild their rows if the count differs. It has to run after each
// change of sexChange and before choices are set.
void ComputeLimits (GmHairStyleInstance * s) {
    const unsigned profession = Profession(s->own), sex = EffectiveSex(*s);
    // The per-trait counts are asked for only with a known profession; otherwise the limit becomes
    // -1 and the row stays empty.
    const bool known = profession >= PROFESSION_FIRST && profession <= PROFESSION_LAST;
    s->largest.face = (int32_t)GmHairChoiceCount(CHAR_APPEARANCE_FACE, profession, sex) - 1;
    s->largest.hairColor = known ? (int32_t)ConstCharGetHairColorCount(profession) - 1 : -1;
    s->largest.hairStyle = known ? (int32_t)ConstCharGetHairStyleCount(profession, sex) - 1 : -1;
    s->largest.skinColor = known ? (int32_t)ConstCharGetSkinColorCount(profession) - 1 : -1;
    s->largest.height = GM_HAIR_HEIGHT_MAX;
    const struct {
        int32_t id;
        int32_t largest;
    } pickers[] = {
        { GM_HAIR_CHILD_STYLE_PICKER, s->largest.hairStyle },
        { GM_HAIR_CHILD_COLOR_PICKER, s->largest.hairColor },
        { GM_HAIR_CHILD_FACE_PICKER, s->largest.face },
        { GM_HAIR_CHILD_SKIN_PICKER, s->largest.skinColor },
    };
    for (const auto & p : pickers)
        FrameSendMessage(Child(*s, p.id), GM_HAIR_PICKER_MSG_LARGEST, Word((uint32_t)p.largest), nullptr);
}

// The common path for the four picker traits. The preview and the picker receive the index after
// it was brought into range, or -1 if the trait has no choices, so the three always agree.
void SetChoice (GmHairStyleInstance * s, int32_t * chosen, int32_t largest, int32_t index, uint32_t previewMsg, int32_t pickerId) {
    *chosen = GmHairWrap(index, largest);
    FrameSendMessage(Child(*s, GM_HAIR_CHILD_PREVIEW), previewMsg, Word((uint32_t)*chosen), nullptr);
    FrameSendMessage(Child(*s, pickerId), GM_HAIR_PICKER_MSG_SELECT, Word((uint32_t)*chosen), nullptr);
}

void GmHairSetFace (GmHairStyleInstance * s, int32_t i) {
    SetChoice(s, &s->chosen.face, s->largest.face, i, GM_HAIR_PREVIEW_MSG_FACE, GM_HAIR_CHILD_FACE_PICKER);
}
void GmHairSetHairColor (GmHairStyleInstance * s, int32_t i) {
    SetChoice(s, &s->chosen.hairColor, s->largest.hairColor, i, GM_HAIR_PREVIEW_MSG_HAIR_COLOR, GM_HAIR_CHILD_COLOR_PICKER);
}
void GmHairSetHairStyle (GmHairStyleInstance * s, int32_t i) {
    SetChoice(s, &s->chosen.hairStyle, s->largest.hairStyle, i, GM_HAIR_PREVIEW_MSG_HAIR_STYLE, GM_HAIR_CHILD_STYLE_PICKER);
}
void GmHairSetSkinColor (GmHairStyleInstance * s, int32_t i) {
    SetChoice(s, &s->chosen.skinColor, s->largest.skinColor, i, GM_HAIR_PREVIEW_MSG_SKIN_COLOR, GM_HAIR_CHILD_SKIN_PICKER);
}
void GmHairSetHeight (GmHairStyleInstance * s, int32_t i) {
    const int32_t height = GmHairWrap(i, GM_HAIR_HEIGHT_MAX);
    // Ends the round trip with the slider: a notification that repeats the stored height stops
    // here and does not set the slider again.
    if (height == s->chosen.height)
        return;
    s->chosen.height = height;
    FrameSendMessage(Child(*s, GM_HAIR_CHILD_PREVIEW), GM_HAIR_PREVIEW_MSG_HEIGHT, Word((uint32_t)height), nullptr);
    CtlSliderSetValue(Child(*s, GM_HAIR_CHILD_SLIDER), height);
}

// Compares the choices with the character's own word, so going back to the old look by hand counts
// as unchanged. The height is converted first, because the slider and the slot count from
// different points.
bool IsChanged (const GmHairStyleInstance & s) {
    if (!s.valid)
        return false;
    if (s.sexChange)
        return true;
    return s.chosen.face != CharCliAppearanceUnpack(CHAR_APPEARANCE_FACE, s.own) || s.chosen.hairColor != CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_COLOR, s.own) || s.chosen.hairStyle != CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_STYLE, s.own) || s.chosen.skinColor != CharCliAppearanceUnpack(CHAR_APPEARANCE_SKIN_COLOR, s.own) || s.chosen.height != HeightOfSlot(CharCliAppearanceUnpack(CHAR_APPEARANCE_HEIGHT, s.own));
}

void UpdateCost (GmHairStyleInstance * s) {
    const bool changed = IsChanged(*s);
    const FrameId cost = Child(*s, GM_HAIR_CHILD_COST);
    // The layout gives room only to a cost text that is shown, which is why it is invalidated
    // below.
    FrameShow(cost, changed);
    if (changed)
        CtlTextMlSetCodedText(cost, TextEncode(s->sexChange ? GM_HAIR_TEXT_COST_SEX : GM_HAIR_TEXT_COST));
    FrameEnable(Child(*s, GM_HAIR_CHILD_APPLY), changed);
    FrameInvalidateLayout(s->frame);
}

void SetAll (GmHairStyleInstance * s, const GmHairChoices & c) {
    GmHairSetHairStyle(s, c.hairStyle);
    GmHairSetHairColor(s, c.hairColor);
    GmHairSetFace(s, c.face);
    GmHairSetSkinColor(s, c.skinColor);
    GmHairSetHeight(s, c.height);
}

// The base for all icons: the character with the sex in effect and the height slot at 0, which is
// 8 on the slider. Icons of tall and short characters thus look alike.
uint32_t PickerBase (const GmHairStyleInstance & s) {
    return SetSlot(SetSlot(s.own, CHAR_APPEARANCE_SEX, (int32_t)EffectiveSex(s)), CHAR_APPEARANCE_HEIGHT, 0);
}

// Draws the four picker traits. The new indices take the same way as clicks, so the doll and the
// pickers follow.
void Random (GmHairStyleInstance * s) {
    if (!s->valid)
        return;
    const unsigned profession = Profession(s->own), sex = EffectiveSex(*s);
    // Each choice draws within its own count; the height stays.
    auto draw = [&] (unsigned slot) {
        const unsigned count = GmHairChoiceCount(slot, profession, sex);
        // A trait without choices gives -1, which also avoids a division by zero.
        return count ? (int32_t)(RandomU32() % count) : -1;
    };
    GmHairSetFace(s, draw(CHAR_APPEARANCE_FACE));
    GmHairSetHairColor(s, draw(CHAR_APPEARANCE_HAIR_COLOR));
    GmHairSetHairStyle(s, draw(CHAR_APPEARANCE_HAIR_STYLE));
    GmHairSetSkinColor(s, draw(CHAR_APPEARANCE_SKIN_COLOR));
}

void ToggleSex (GmHairStyleInstance * s) {
    // Set before anything else, because the limits and the picker base below are computed from it.
    s->sexChange = CtlBtnIsChecked(Child(*s, GM_HAIR_CHILD_SEX));
    FrameSendMessage(Child(*s, GM_HAIR_CHILD_PREVIEW), GM_HAIR_PREVIEW_MSG_SEX_CHANGE, Word(s->sexChange), nullptr);
    ComputeLimits(s);
    // Set every choice again: one the other sex lacks is clamped.
    const GmHairChoices c = s->chosen;
    // The setter ignores a height equal to the stored one, so -1 makes it send the height again.
    // The copy c still holds the real height, which is why it was taken first.
    s->chosen.height = -1;
    SetAll(s, c);
    // Sent last and to all four pickers, so that rows whose count did not change also get icons of
    // the other sex.
    const uint32_t base = PickerBase(*s);
    for (const int32_t id : { GM_HAIR_CHILD_STYLE_PICKER, GM_HAIR_CHILD_COLOR_PICKER, GM_HAIR_CHILD_FACE_PICKER, GM_HAIR_CHILD_SKIN_PICKER })
        FrameSendMessage(Child(*s, id), GM_HAIR_PICKER_MSG_BASE, Word(base), nullptr);
}

void ShowConfirmation (GmHairStyleInstance * s) {
    // One box at a time: a second click on Apply leaves the open box as it is.
    if (Child(*s, GM_HAIR_CHILD_CONFIRM))
        return;
    const wchar_t * text = TextEncode(s->sexChange ? GM_HAIR_TEXT_CONFIRM_SEX : GM_HAIR_TEXT_CONFIRM);
    const FrameId box = FrameCreate(s->frame, CONFIRM_STYLE, GM_HAIR_CHILD_CONFIRM, UiCtlDlgMsgProc, const_cast<wchar_t *>(text), nullptr);
    if (!box)
        return;
    FrameAddClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_YES)), nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_NO)), nullptr);
}

// Builds the request from the character's own word, so fields that cannot be chosen here stay as
// they were. Destroying the frame deletes s, so callers must not use it afterwards.
void Send (GmHairStyleInstance * s) {
    CharCliSendAppearanceChange(GmHairComposeAppearance(s->own, s->chosen, s->sexChange));
    UiPlaySound(UiArtPath(SOUND_APPLY).chars);
    FrameDestroy(s->frame);
}

// Cuts the area up from the bottom: buttons, check boxes, texts. The rest is split into the
// preview on the right and the rows of choices on the left. Each placed control shrinks the
// rectangle left for the next, so the order of the ids sets the order on screen.
void Layout (const GmHairStyleInstance & s, const FrameMsgLayout & layout) {
    const float h = FrameGetTextHeight(s.frame);
    MathRect m = { 0, 0, layout.width, layout.height };
    // Buttons along the bottom: Random on the left, Cancel and Apply right.
    MathRect row = m;
    // Placed from the right, so Cancel comes to stand outermost and Apply beside it.
    for (const int32_t id : { GM_HAIR_CHILD_CANCEL, GM_HAIR_CHILD_APPLY })
        if (const FrameId b = Child(s, id)) {
            FrameMarginsParams p = { 4 | 8, 100, 24, 0, 0, 0, 0 };
            FrameMarginsPlace(b, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_WIDTH, &row, &p);
            // A window narrower than its buttons leaves an empty row, never
            // one whose edges cross.
            row.x1 = std::max(row.x0, row.x1 - 4);
        }
    if (const FrameId b = Child(s, GM_HAIR_CHILD_RANDOM)) {
        FrameMarginsParams p = { 4 | 8, 100, 24, 0, 0, 0, 0 };
        FrameMarginsPlace(b, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_WIDTH, &row, &p);
    }
    // The buttons were placed in a copy of the area, so their height still has to be taken from m.
    FrameMarginsConsume(32, FRAME_MARGINS_BOTTOM, &m);
    for (const int32_t id : { GM_HAIR_CHILD_HEADGEAR, GM_HAIR_CHILD_SEX })
        if (const FrameId box = Child(s, id)) {
            FrameMarginsParams p = { 8, 0, 20, 0, 0, 0, 0 };
            FrameMarginsPlace(box, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &m, &p);
        }
    // A hidden cost text takes no space, and the information text then moves down into its place.
    for (const int32_t id : { GM_HAIR_CHILD_COST, GM_HAIR_CHILD_INFO })
        if (const FrameId text = Child(s, id); text && FrameIsShown(text)) {
            FrameMarginsParams p = { 8, 0, 2 * h, 0, 0, 0, 0 };
            FrameMarginsPlace(text, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &m, &p);
        }
    // The preview fills the right third; the choices stand on the left.
    MathRect preview = m;
    // With a right edge at 600 the preview runs from 400 to 600 and the choices end at 396.
    preview.x0 = m.x1 - m.x1 / 3;
    if (const FrameId p = Child(s, GM_HAIR_CHILD_PREVIEW)) {
        FrameMarginsParams params = {};
        FrameMarginsPlace(p, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &preview, &params);
    }
    m.x1 = std::max(m.x0, m.x1 - m.x1 / 3 - 4);
    // The picker rows share what the labels and the slider leave, at most
    // an icon's height each; a lower row clips its icons.
    const float share = (m.y1 - m.y0 - 5 * (h + 4) - 20) / 4;
    const float rowHeight = share < GM_HAIR_ICON_SIZE ? (share > 0 ? share : 0) : GM_HAIR_ICON_SIZE;
    // The order on screen. The skin row comes before the slider although its label id is the
    // higher one.
    const struct {
        int32_t label;
        int32_t control;
        float height;
    } rows[] = {
        { CHILD_LABEL_FIRST + 0, GM_HAIR_CHILD_FACE_PICKER, rowHeight },
        { CHILD_LABEL_FIRST + 1, GM_HAIR_CHILD_STYLE_PICKER, rowHeight },
        { CHILD_LABEL_FIRST + 2, GM_HAIR_CHILD_COLOR_PICKER, rowHeight },
        { CHILD_LABEL_FIRST + 4, GM_HAIR_CHILD_SKIN_PICKER, rowHeight },
        { CHILD_LABEL_FIRST + 3, GM_HAIR_CHILD_SLIDER, 20 },
    };
    for (const auto & r : rows) {
        if (const FrameId label = Child(s, r.label)) {
            FrameMarginsParams p = { 8, 0, h, 0, 0, 0, 0 };
            FrameMarginsPlace(label, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &m, &p);
        }
        if (const FrameId control = Child(s, r.control)) {
            FrameMarginsParams p = { 8, 0, r.height, 0, 0, 0, 0 };
            FrameMarginsPlace(control, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &m, &p);
        }
        FrameMarginsConsume(4, FRAME_MARGINS_TOP, &m);
    }
}

// The encoded label lives in a local array and is freed on return, so it serves only as the
// creation parameter.
FrameId Button (FrameId parent, uint32_t style, int32_t id, uint32_t textId, const wchar_t name[]) {
    TArray<wchar_t> label;
    TextEncodeTo(&label, textId);
    return FrameCreate(parent, style, id, UiCtlBtnProc, label.Ptr(), name);
}

// Builds all children first and then fills them in a fixed order: the own appearance, the picker
// base, the limits, the choices, and the scroll positions. Each step uses what the one before has
// set.
void Create (GmHairStyleInstance * s, const GmHairStyleCreate * create) {
    Button(s->frame, CHECKBOX_STYLE, GM_HAIR_CHILD_SEX, TEXT_SEX, L"CheckboxGender");
    Button(s->frame, CHECKBOX_STYLE, GM_HAIR_CHILD_HEADGEAR, TEXT_HEADGEAR, L"CheckboxHelm");
    Button(s->frame, BUTTON_STYLE, GM_HAIR_CHILD_APPLY, TEXT_APPLY, L"Apply");
    Button(s->frame, BUTTON_STYLE, GM_HAIR_CHILD_CANCEL, TEXT_CANCEL, L"Cancel");
    Button(s->frame, BUTTON_STYLE, GM_HAIR_CHILD_RANDOM, TEXT_RANDOM, L"Random");
    FrameCreate(s->frame, 0x1040, GM_HAIR_CHILD_PREVIEW, GmHairPreviewProc, nullptr, L"Preview");
    const struct {
        const wchar_t * name;
        uint32_t text;
    } labels[] = { { L"FaceLabel", 84436 }, { L"StyleLabel", 84434 }, { L"ColorLabel", 84435 }, { L"ScaleLabel", 84438 }, { L"SkinColorLabel", 84437 } };
    for (unsigned i = 0; i < 5; ++i)
        if (const FrameId label = FrameCreate(s->frame, 0, CHILD_LABEL_FIRST + (int32_t)i, CtlTextProc, nullptr, labels[i].name))
            CtlTextSetCodedText(label, TextEncode(labels[i].text));
    // Shows how many uses of the two account features are left at the moment the window opens; the
    // text is not set again later.
    if (const FrameId info = FrameCreate(s->frame, 0, GM_HAIR_CHILD_INFO, CtlTextMlProc, nullptr, L"InfoText"))
        CtlTextMlSetCodedText(info, TextEncodeFormat(GM_HAIR_TEXT_INFO, TEXT_PARAM_NUMBER_FIRST, AccountCliFeatureGetRemaining(ACCOUNT_FEATURE_STYLIST), TEXT_PARAM_NUMBER_FIRST + 1, AccountCliFeatureGetRemaining(ACCOUNT_FEATURE_STYLIST_SEX), 0));
    if (const FrameId cost = FrameCreate(s->frame, 0, GM_HAIR_CHILD_COST, CtlTextMlProc, nullptr, L"CostText"))
        FrameShow(cost, false);
    const struct {
        int32_t id;
        const wchar_t * name;
        unsigned slot;
    } pickers[] = {
        { GM_HAIR_CHILD_STYLE_PICKER, L"HairStylePicker", CHAR_APPEARANCE_HAIR_STYLE },
        { GM_HAIR_CHILD_COLOR_PICKER, L"HairColorPicker", CHAR_APPEARANCE_HAIR_COLOR },
        { GM_HAIR_CHILD_FACE_PICKER, L"FacePicker", CHAR_APPEARANCE_FACE },
        { GM_HAIR_CHILD_SKIN_PICKER, L"SkinColorPicker", CHAR_APPEARANCE_SKIN_COLOR },
    };
    // Each picker learns its trait here, while it has no icons yet.
    for (const auto & p : pickers)
        if (const FrameId picker = FrameCreate(s->frame, 0, p.id, GmHairPickerProc, nullptr, p.name))
            FrameSendMessage(picker, GM_HAIR_PICKER_MSG_SLOT, Word(p.slot), nullptr);
    CtlSliderRange range = { 0, GM_HAIR_HEIGHT_MAX };
    FrameCreate(s->frame, 0, GM_HAIR_CHILD_SLIDER, UiCtlSliderProc, &range, L"SizeSlider");
    FrameApplyForm(s->frame, L"GmView-Hair");
    FrameSetSizeLimit(s->frame, 560, 640);

    // A given appearance takes precedence; without one the window starts from the summary of the
    // player's own composite.
    if (create)
        s->own = create->appearance;
    else {
        CompositeSummary summary = {};
        CompositeGetSummary(nullptr, &summary);
        s->own = summary.appearance;
    }
    const unsigned profession = Profession(s->own);
    // An unknown profession does not stop the window from opening; it only leaves it without
    // choices.
    s->valid = profession >= PROFESSION_FIRST && profession <= PROFESSION_LAST;
    if (!s->valid)
        LogMsg(1, "GmHair: appearance 0x%08x with profession %u has no choices; the stylist offers none", s->own, profession);
    FrameSendMessage(Child(*s, GM_HAIR_CHILD_PREVIEW), GM_HAIR_PREVIEW_MSG_SET_OWN, Word(s->own), nullptr);
    const uint32_t base = PickerBase(*s);
    // Comes before the limits, so that the icons made there are built from the right word at once.
    for (const auto & p : pickers)
        FrameSendMessage(Child(*s, p.id), GM_HAIR_PICKER_MSG_BASE, Word(base), nullptr);
    ComputeLimits(s);
    // Read from the character's word, so that the window opens on the present look and nothing
    // counts as changed.
    const GmHairChoices own = {
        CharCliAppearanceUnpack(CHAR_APPEARANCE_FACE, s->own),
        CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_COLOR, s->own),
        CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_STYLE, s->own),
        CharCliAppearanceUnpack(CHAR_APPEARANCE_SKIN_COLOR, s->own),
        HeightOfSlot(CharCliAppearanceUnpack(CHAR_APPEARANCE_HEIGHT, s->own)),
    };
    // The stored choices are still -1 here, so the height is passed on as well and the slider
    // moves to it.
    SetAll(s, own);
    UpdateCost(s);
    for (const auto & p : pickers)
        FrameSendMessage(Child(*s, p.id), GM_HAIR_PICKER_MSG_SCROLL, nullptr, nullptr);
    FrameInvalidateLayout(s->frame);
}

// Cases that may have changed a choice end in break and update the cost and the Apply button. The
// others return at once.
void OnChildNotify (GmHairStyleInstance * s, const FrameNotify & n) {
    switch (n.childId) {
        case GM_HAIR_CHILD_APPLY:
            if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                return;
            if (IsChanged(*s))
                ShowConfirmation(s);
            break;
        case GM_HAIR_CHILD_CONFIRM:
            if (n.notifyId == DLG_MSG_NOTIFY_YES)
                Send(s);
            else if (n.notifyId == DLG_MSG_NOTIFY_NO || n.notifyId == DLG_MSG_NOTIFY_CANCEL)
                FrameDestroy(n.frameId);
            // Must not reach UpdateCost, because Send has destroyed the window and s with it.
            return;
        case GM_HAIR_CHILD_CANCEL:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameDestroy(s->frame);
            // Returns for the same reason: the window may be gone.
            return;
        case GM_HAIR_CHILD_RANDOM:
            if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                return;
            Random(s);
            break;
        case GM_HAIR_CHILD_SEX:
            if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                return;
            ToggleSex(s);
            break;
        case GM_HAIR_CHILD_HEADGEAR:
            // Headgear only changes what the preview wears. It is no part of the appearance, so
            // the cost stays the same.
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameSendMessage(Child(*s, GM_HAIR_CHILD_PREVIEW), GM_HAIR_PREVIEW_MSG_HEADGEAR, Word(CtlBtnIsChecked(n.frameId)), nullptr);
            return;
        case GM_HAIR_CHILD_STYLE_PICKER:
        case GM_HAIR_CHILD_COLOR_PICKER:
        case GM_HAIR_CHILD_FACE_PICKER:
        case GM_HAIR_CHILD_SKIN_PICKER: {
            if (n.notifyId != GM_HAIR_PICKER_NOTIFY_CLICK)
                return;
            // The picker only reported the click. The setter stores the index and sends the
            // selection back to the picker.
            const auto index = (int32_t)n.value;
            if (n.childId == GM_HAIR_CHILD_STYLE_PICKER)
                GmHairSetHairStyle(s, index);
            else if (n.childId == GM_HAIR_CHILD_COLOR_PICKER)
                GmHairSetHairColor(s, index);
            else if (n.childId == GM_HAIR_CHILD_FACE_PICKER)
                GmHairSetFace(s, index);
            else
                GmHairSetSkinColor(s, index);
            break;
        }
        case GM_HAIR_CHILD_SLIDER:
            if (n.notifyId != CTL_SLIDER_NOTIFY_CHANGED && n.notifyId != CTL_SLIDER_NOTIFY_RELEASED)
                return;
            GmHairSetHeight(s, (int32_t)n.value);
            break;
        default:
            return;
    }
    UpdateCost(s);
}

} // namespace

// Brings an index into 0..largest. One step past the end wraps to the start, and anything else
// outside gives the last one: with largest 20, 21 becomes 0, while -1 and 25 become 20. With no
// choices the result is -1.
int32_t GmHairWrap (int32_t index, int32_t largest) {
    if (largest < 0)
        return -1;
    if (index >= 0 && index <= largest)
        return index;
    return index == largest + 1 ? 0 : largest;
}

// Adds up the choices of all chapters for one trait. An unknown profession gives 0 without a
// lookup.
unsigned GmHairChoiceCount (unsigned slot, unsigned profession, unsigned sex) {
    if (profession < PROFESSION_FIRST || profession > PROFESSION_LAST)
        return 0;
    unsigned count = 0;
    for (unsigned chapter = 0; chapter < CONST_CHAPTERS; ++chapter)
        count += ConstCharGetAppearanceCount(slot, chapter, profession, sex);
    return count;
}

uint32_t GmHairComposeAppearance (uint32_t own, const GmHairChoices & c, bool sexChange) {
    uint32_t word = own;
    // The cast turns -1 into 0xffffffff, so one comparison rejects both a trait without a choice
    // and an index too large for its field. The character's own trait then stays.
    if ((uint32_t)c.hairStyle < 64)
        word = SetSlot(word, CHAR_APPEARANCE_HAIR_STYLE, c.hairStyle);
    if ((uint32_t)c.hairColor < 32)
        word = SetSlot(word, CHAR_APPEARANCE_HAIR_COLOR, c.hairColor);
    if ((uint32_t)c.skinColor < 32)
        word = SetSlot(word, CHAR_APPEARANCE_SKIN_COLOR, c.skinColor);
    if ((uint32_t)c.face < 32)
        word = SetSlot(word, CHAR_APPEARANCE_FACE, c.face);
    if ((uint32_t)c.height <= (uint32_t)GM_HAIR_HEIGHT_MAX)
        word = SetSlot(word, CHAR_APPEARANCE_HEIGHT, HeightOfSlot(c.height));
    // Flips the bit in the word, so the result depends on the character's own sex.
    if (sexChange)
        word = SetSlot(word, CHAR_APPEARANCE_SEX, CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, word) ^ 1);
    return word;
}

// Finds the hair style that the color icons show. Each row names a profession, a sex, the
// replacement and the styles it stands for: in the row 1, 0, 3, style 21 is shown as 3, while
// style 5 matches nothing and is returned as it is.
unsigned GmHairColorIconStyle (unsigned profession, unsigned sex, unsigned hairStyle) {
    static const struct {
        unsigned profession, sex, shownAs;
        unsigned styles[9];
        unsigned count;
    } s_rows[] = {
        { 4, 0, 15, { 19 }, 1 },
        { 3, 0, 3, { 0, 4, 5, 6, 7, 8, 17, 18, 19 }, 9 },
        { 3, 1, 3, { 4 }, 1 },
        { 1, 0, 3, { 0, 1, 21 }, 3 },
        { 1, 1, 10, { 20 }, 1 },
        { 2, 0, 4, { 17, 20 }, 2 },
        { 2, 1, 2, { 22 }, 1 },
        { 10, 0, 0, { 1 }, 1 },
        { 10, 1, 3, { 6 }, 1 },
        { 8, 0, 3, { 2 }, 1 },
        { 9, 0, 2, { 3 }, 1 },
    };
    for (const auto & row : s_rows) {
        if (row.profession != profession || row.sex != sex)
            continue;
        // Only the first count entries are real. The rest of the array is filled with 0, which is
        // also a style number and would match wrongly.
        for (unsigned i = 0; i < row.count; ++i)
            if (row.styles[i] == hairStyle)
                return row.shownAs;
    }
    return hairStyle;
}

int32_t GmHairStyleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * s = static_cast<GmHairStyleInstance *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!s);
            // msg points to a pointer to the creation parameter. Both may be null, and then the
            // player's present look is used.
            const auto * create = msg ? static_cast<const GmHairStyleCreate *>(*static_cast<void **>(msg)) : nullptr;
            s = new GmHairStyleInstance();
            // The frame id and the slot are set before Create, which makes children whose
            // notifications arrive here and need both.
            s->frame = hdr.frameId;
            *hdr.param = s;
            Create(s, create);
            break;
        }
        case FRAME_MSG_DESTROY:
            delete s;
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    // While the window is being destroyed its children may be gone already, so messages get only
    // the default handling.
    if (!s || FrameIsDestroying(hdr.frameId))
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CHILD_NOTIFY:
            if (msg)
                OnChildNotify(s, *static_cast<const FrameNotify *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT:
            if (msg)
                Layout(*s, *static_cast<const FrameMsgLayout *>(msg));
            break;
        case GM_HAIR_MSG_GET_CHOICES:
            if (result)
                *static_cast<GmHairChoices *>(result) = s->chosen;
            return 0;
        case GM_HAIR_MSG_GET_LARGEST:
            if (result)
                *static_cast<GmHairChoices *>(result) = s->largest;
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmHairPreviewProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The doll lies below: the preview sees every message first.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = GmDollProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * p = static_cast<Preview *>(*hdr.param);
    // Prepares the doll's color and framing, and subscribes to equipment changes so that the
    // preview follows what the player puts on or takes off.
    if (hdr.msgId == FRAME_MSG_CREATE) {
        ASSERT(!p);
        p = new Preview();
        p->frame = hdr.frameId;
        *hdr.param = p;
        CompositeSummary summary = {};
        CompositeGetSummary(nullptr, &summary);
        // A starting value; the window replaces it with GM_HAIR_PREVIEW_MSG_SET_OWN, which also
        // causes the first refresh.
        p->own = summary.appearance;
        uint32_t color[2] = { DOLL_COLOR_PREVIEW, 0 };
        FrameSendMessage(hdr.frameId, DOLL_MSG_COLOR, color, nullptr);
        uint32_t part[3] = { 1, 1, 3 };
        FrameSendMessage(hdr.frameId, DOLL_MSG_FRAME_PART, part, nullptr);
        uint32_t focus[2] = { 3, 1 };
        FrameSendMessage(hdr.frameId, DOLL_MSG_FOCUS_PART, focus, nullptr);
        FrameSetMouseFlags(hdr.frameId, 9, 0);
        FrameSubscribe(hdr.frameId, UI_MSG_ITEM_EQUIPPED);
        FrameSubscribe(hdr.frameId, UI_MSG_ITEM_UNEQUIPPED);
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_DESTROY) {
        delete p;
        *hdr.param = nullptr;
        return FrameDefProc(hdr, msg, result);
    }
    if (!p)
        return FrameDefProc(hdr, msg, result);
    return PreviewMessage(p, hdr, msg, result);
}

int32_t GmHairPickerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY || !hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * p = static_cast<Picker *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        ASSERT(!p);
        p = new Picker();
        p->frame = hdr.frameId;
        *hdr.param = p;
        if (const FrameId list = FrameCreate(hdr.frameId, 0, GM_HAIR_PICKER_CHILD_LIST, CtlFrameListProc, nullptr, nullptr)) {
            // These two functions place and measure the icons as a row; the picker itself works
            // only with the width and height of the list.
            FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER, reinterpret_cast<void *>(&GmIconRowArrange), nullptr);
            FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER, reinterpret_cast<void *>(&GmIconRowMeasure), nullptr);
        }
        // A scrolled frame shows its children only inside itself.
        FrameSetScrollOffset(hdr.frameId, { 0, 0 });
        FrameApplyForm(hdr.frameId, L"GmView-StylistOptions");
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_DESTROY) {
        delete p;
        *hdr.param = nullptr;
        return FrameDefProc(hdr, msg, result);
    }
    if (!p)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case GM_HAIR_PICKER_MSG_BASE:
            p->base = WordOf(msg);
            RebuildIcons(p);
            return 0;
        case GM_HAIR_PICKER_MSG_SELECT:
            SelectIndex(p, (int32_t)WordOf(msg));
            return 0;
        case GM_HAIR_PICKER_MSG_LARGEST:
            SetLargest(p, (int32_t)WordOf(msg));
            return 0;
        case GM_HAIR_PICKER_MSG_SLOT:
            p->slot = WordOf(msg);
            RebuildIcons(p);
            return 0;
        case GM_HAIR_PICKER_MSG_SCROLL:
            ScrollToSelection(p);
            return 0;
        case GM_HAIR_PICKER_MSG_GET:
            if (result)
                *static_cast<GmHairPickerState *>(result) = { p->selected, p->icons.Count(), p->scroll };
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == GM_HAIR_PICKER_CHILD_LIST && n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->value) {
                // The list wraps a notification from one of its items: the value holds the address
                // of the item's own notification, which is valid only during this call.
                const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)n->value);
                if (item->notifyId != GM_HAIR_PICKER_NOTIFY_CLICK)
                    return 0;
                // The unsigned comparison also catches negative ids. A click on something that is
                // not a known icon is logged and goes no further.
                if ((unsigned)item->childId >= p->icons.Count()) {
                    LogMsg(1, "GmHair: click on icon %d of %u ignored", item->childId, p->icons.Count());
                    return 0;
                }
                // Only reported, not selected here: the window decides on the index and sends the
                // selection back.
                FrameNotifyParent(p->frame, GM_HAIR_PICKER_NOTIFY_CLICK, (uint32_t)item->childId, nullptr);
            }
            return 0;
        case FRAME_MSG_TIMER:
            if (const auto * t = static_cast<const FrameMsgTimer *>(msg); t && t->code == ANIMATION_TIMER) {
                // One timer drives the whole row, so all icons stay at the same point of the
                // animation.
                const float progress = p->animation.Step(p->frame, t->elapsed);
                for (const FrameId icon : p->icons)
                    SendProgress(icon, progress);
            }
            return 0;
        case FRAME_MSG_LAYOUT:
            // The row of icons at its full width; the scroll offset moves it.
            if (const auto * m = static_cast<const FrameMsgLayout *>(msg)) {
                MathVec2 row = { 0, 0 };
                FrameMeasure(&row, PickerList(*p), { m->width, m->height });
                // At least as wide as the picker, so a short row still fills it, and wider if the
                // icons need more, which gives the scrolling something to move.
                FrameSetRect(PickerList(*p), { 0, 0 }, { std::max(row.x, m->width), m->height });
            }
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size)
                FrameMeasure(m->size, PickerList(*p), { m->width, m->height });
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmHairIconProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = GmDollProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * icon = static_cast<Icon *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!icon);
            const auto * index = msg ? static_cast<const uint32_t *>(*static_cast<void **>(msg)) : nullptr;
            // Copies the index, because the parameter is a local variable of the picker's loop.
            // Icons start unselected.
            icon = new Icon{ hdr.frameId, index ? *index : 0, false };
            *hdr.param = icon;
            uint32_t color[2] = { DOLL_COLOR_ICON, 0 };
            FrameSendMessage(hdr.frameId, DOLL_MSG_COLOR, color, nullptr);
            uint32_t part[3] = { 0, 0, 14 };
            FrameSendMessage(hdr.frameId, DOLL_MSG_FRAME_PART, part, nullptr);
            FrameSetMouseFlags(hdr.frameId, 9, 0);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete icon;
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    if (!icon)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case GM_HAIR_ICON_MSG_SELECT:
            SelectIcon(icon, WordOf(msg) != 0);
            return 0;
        case FRAME_MSG_MOUSE_DOWN:
            // Button 0 reports the click to the list, which wraps it for the picker.
            if (const auto * m = static_cast<const FrameMsgMouse *>(msg); m && m->button == 0)
                FrameNotifyParent(icon->frame, GM_HAIR_PICKER_NOTIFY_CLICK, icon->index, nullptr);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            if (const auto * u = static_cast<const FrameMsgUpdateContent *>(msg)) {
                if (icon->selected) {
                    // The selected background reaches 4 beyond the content on each side; the plain
                    // one below fills exactly the content.
                    const MathRect r = { u->rect.x0 - 4, u->rect.y0 - 4, u->rect.x1 + 4, u->rect.y1 + 4 };
                    FrameAddArtGridContentThirds(hdr.frameId, r, UiArtPath(ART_ICON_SELECTED).chars, { 32, 32 }, 7, 26, 8, nullptr);
                } else
                    FrameAddArtGridContentThirds(hdr.frameId, u->rect, UiArtPath(ART_ICON).chars, { 32, 32 }, 7, 26, 9, nullptr);
            }
            break;
        case FRAME_MSG_MEASURE:
            // Square, at most an icon's size, as tall as the row allows.
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size) {
                // A height of 0 counts as no bound and gives the full size; a row 40 high gives 40
                // by 40 if that is below the icon size.
                const float side = m->height > 0 && m->height < GM_HAIR_ICON_SIZE ? m->height : GM_HAIR_ICON_SIZE;
                *m->size = { side, side };
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
