// The character select window: the slot list, play, create, delete, edit
// account and log out, with the network client's character transactions.
#include "zq/ui/char/uichselect.h"
#include "zq/ui/char/uichsummary.h"
#include "zq/ui/uiplayed.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/friend/friend.h"
#include "zq/net/cli/gc.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <iterator>
#include <new>

namespace {

// SavedOrder reads this preference and checks its range; the sort box's change notification writes
// it.
constexpr unsigned PREF_ENUM_CHAR_SORT_ORDER = 0;
// CreateWindow subscribes to this message, and it does the same work as the reply
// GC_REPLY_ACCOUNT_CHANGED: both end in RefreshAccount.
constexpr uint32_t UI_MSG_ACCOUNT_UPDATED = 0x10000006;
constexpr uint32_t TEXT_SLOT_COUNT = 41843;
constexpr uint32_t SOUND_CLICK = 175328;
constexpr uint32_t TEXT_TITLE = 452;
constexpr uint32_t TEXT_SORT_LABEL = 36213;
// Text style of the slot count and the sort label.
constexpr uintptr_t TEXT_STYLE_LABEL = 8;
// The info panel's backdrop: its rect with y1 moved on by this.
constexpr float INFO_BACKDROP_TOP = 36;

// The online status a character starts with: {text, status}, the first
// row chosen at first.
struct StatusRow {
    uint32_t text;
    uint32_t status;
};
// A row's number is not its status: row 1 carries status 3 and row 3 carries status 0. The status
// travels as the list item's data, and ChosenStatus must read it from there.
constexpr StatusRow STATUS_ROWS[] = { { 71971, 1 }, { 71968, 3 }, { 71969, 2 }, { 71970, 0 } };

// The list orders' texts, by order.
constexpr uint32_t SORT_TEXTS[] = { 33901, 33903, 34767 };
constexpr int32_t SORT_CHILD_LIST = 0;
constexpr int32_t SORT_CHILD_LABEL = 1;

// The state of one window: made on FRAME_MSG_CREATE, kept in the frame's parameter and destroyed
// on FRAME_MSG_DESTROY. It is an aggregate initialised with the frame id alone, so m_frame has to
// stay the first member.
struct Select {
    FrameId m_frame;
    // Characters on the account, without the empty slots. Create is enabled only while this is
    // below m_slotCapacity.
    uint32_t m_charCount = 0;
    // The empty string means that nothing is selected; every test for a selection looks at the
    // first character.
    wchar_t m_selectedChar[64] = {};
    // The character selected when Create cleared the selection: selected
    // again when the window shows again (the creation screens were left),
    // as its card still is.
    wchar_t m_beforeCreate[64] = {};
    // The slot Create falls back on when the selector reports no index, and the answer to
    // UICH_MSG_GET_LAST_SLOT. It holds 0, not -1, when no slot is known.
    uint32_t m_lastSlot = 0;
    uint32_t m_slotCapacity = CHAR_SLOTS_BASE;
    uint32_t m_sortOrder = CHAR_ORDER_SAVED;
    // This window asked the log-in server to play its selected character:
    // only the answer to its own request enters the world (the creation
    // screens ask for their new character too).
    bool m_playAsked = false;
    // The list last built, in display order. An entry with an empty character name is an empty
    // slot.
    TArray<CharSlotEntry> m_slots{ 16 };
};

FrameId Child (const Select & s, int32_t id) {
    return FrameGetChild(s.m_frame, id);
}

// A missing child is passed over, so UpdateButtons needs no check of its own for each button.
void EnableIf (FrameId frame, bool enable) {
    if (frame)
        FrameEnable(frame, enable ? 1 : 0);
}

void ShowIf (FrameId frame, bool show) {
    if (frame)
        FrameShow(frame, show ? 1 : 0);
}

// Works out every button anew from four inputs: whether the window is enabled, the selection, the
// character count and the slot capacity. It has to run after a change to any of them. Play and
// Create each exist twice, and the selection decides which of the two pairs is seen.
void UpdateButtons (const Select & s) {
    const bool e = FrameIsEnabled(s.m_frame);
    const bool sel = s.m_selectedChar[0] != 0;
    ShowIf(Child(s, UICH_CHILD_PLAY), sel);
    ShowIf(Child(s, UICH_CHILD_CREATE), sel);
    ShowIf(Child(s, UICH_CHILD_PLAY_NO_CHAR), !sel);
    ShowIf(Child(s, UICH_CHILD_CREATE_NO_CHAR), !sel);
    // With 5 slots, 4 characters leave Create enabled and 5 disable it. A count above the capacity
    // disables it too.
    EnableIf(Child(s, UICH_CHILD_CREATE), e && s.m_charCount < s.m_slotCapacity);
    EnableIf(Child(s, UICH_CHILD_CREATE_NO_CHAR), e && s.m_charCount < s.m_slotCapacity);
    // A full account's Create buttons say why they do nothing.
    const bool full = s.m_charCount >= s.m_slotCapacity;
    // A null text stands for an account with room, and makes the loop below take away a tooltip
    // left from when it was full.
    const wchar_t * why = full ? TextEncodeFormat(UICH_TEXT_SLOTS_FULL, TEXT_PARAM_NUMBER_FIRST, s.m_slotCapacity, 0) : nullptr;
    for (int32_t id : { UICH_CHILD_CREATE, UICH_CHILD_CREATE_NO_CHAR }) {
        const FrameId button = Child(s, id);
        if (!button)
            continue;
        // The size is in bytes and counts the terminator: a text of 10 characters gives 11 *
        // sizeof(wchar_t), which is 22 where wchar_t has 2 bytes.
        if (why)
            FrameSetTooltip(button, 0, UiTipProc, why, (unsigned)((StrLen(why) + 1) * sizeof(wchar_t)));
        else if (FrameHasTooltip(button))
            FrameClearTooltip(button);
    }
    EnableIf(Child(s, UICH_CHILD_DELETE), e && s.m_charCount > 0 && sel);
    // Kept: without renames left the button is faded out, so it takes no
    // clicks either.
    EnableIf(Child(s, UICH_CHILD_RENAME), e && s.m_charCount > 0 && sel && UiChRenamesLeft());
    EnableIf(Child(s, UICH_CHILD_EDIT_ACCOUNT), e);
    EnableIf(Child(s, UICH_CHILD_LOGOUT), e);
    EnableIf(Child(s, UICH_CHILD_PLAY), e && sel);
    // This button is shown only without a selection and enabled only with one, so it stands greyed
    // out in Play's place.
    EnableIf(Child(s, UICH_CHILD_PLAY_NO_CHAR), e && sel);
    EnableIf(Child(s, UICH_CHILD_STATUS), e && sel);
}

// The rename button is seen only while renames are left.
void ShowRenameButton (const Select & s) {
    const FrameId rename = Child(s, UICH_CHILD_RENAME);
    if (!rename)
        return;
    const bool left = UiChRenamesLeft() != 0;
    // Start and end opacity are equal and the time is 0, so the button takes its opacity at once.
    // The enabled state is separate and follows from UpdateButtons.
    FrameFade(rename, left ? 1.f : 0.f, left ? 1.f : 0.f, 0, 0);
    UpdateButtons(s);
}

// The status the selected row of the status list gives.
uint32_t ChosenStatus (const Select & s) {
    // Falls back on the first row's status, 1, when the list does not exist, has no selection or
    // holds a value that is not below FRIEND_STATUSES. The play record therefore gets a status in
    // range in each case.
    const FrameId list = Child(s, UICH_CHILD_STATUS);
    if (!list)
        return STATUS_ROWS[0].status;
    const uint32_t row = CtlDropListGetSelection(list);
    if (row == CTL_DROPLIST_INDEX_NULL)
        return STATUS_ROWS[0].status;
    const uint32_t status = CtlDropListGetItemData(list, row);
    return status < FRIEND_STATUSES ? status : STATUS_ROWS[0].status;
}

void SetSlotCountText (const Select & s) {
    FrameSendMessage(Child(s, UICH_CHILD_SLOT_COUNT), CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>(TEXT_STYLE_LABEL), nullptr);
    // The capacity is the first number and the character count the second; the text itself decides
    // how the two are placed. The 0 ends the parameter list.
    CtlTextSetCodedText(Child(s, UICH_CHILD_SLOT_COUNT), TextEncodeFormat(TEXT_SLOT_COUNT, TEXT_PARAM_NUMBER_FIRST, s.m_slotCapacity, TEXT_PARAM_NUMBER_FIRST + 1, s.m_charCount, 0));
}

// The information panel's backdrop.
int32_t InfoBackdropProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT) {
        const auto & u = *static_cast<const FrameMsgUpdateContent *>(msg);
        // Bit 0 stands for layer 0. The art is added only when that layer is being rebuilt, not on
        // updates that concern other layers alone.
        if (u.invalidLayers & 1) {
            MathRect r = u.rect;
            r.y1 += INFO_BACKDROP_TOP;
            const uint32_t whole[4] = { 0, 0, 128, 128 };
            // Kept: in layer 0, the layer whose rebuild it joins.
            FrameAddArtContent(hdr.frameId, r, UiArtPath(UICH_ART_INFO_BACKDROP).chars, { 128, 128 }, whole, 7, 18, 0, nullptr);
        }
    }
    // The update message goes on as well, so the procedures below this one still add their own
    // content over the backdrop's rect.
    return FrameDefProc(hdr, msg, result);
}

constexpr float INFO_FADE_SECONDS = 0.25f;

// The information panel shows the selected character, fading in; without
// one it fades out. A panel already shown carries its fade on from the
// opacity it has; a new one starts from nothing, as it is made opaque.
void ShowInfo (const Select & s) {
    FrameId info = Child(s, UICH_CHILD_INFO);
    if (!s.m_selectedChar[0]) {
        if (info)
            FrameFade(info, 1, 0, INFO_FADE_SECONDS, 0);
        return;
    }
    if (info) {
        // An existing panel learns the name by message, while a new one gets it as its create
        // parameter below. Both show the same character, so a change to one path belongs in the
        // other too.
        FrameSendMessage(info, UICH_INFO_MSG_SHOW, const_cast<wchar_t *>(s.m_selectedChar), nullptr);
        FrameFade(info, 0, 1, INFO_FADE_SECONDS, 0);
        return;
    }
    info = FrameCreate(s.m_frame, 0, UICH_CHILD_INFO, UiChInfoProc, const_cast<wchar_t *>(s.m_selectedChar), L"Info");
    // The panel is made on the first selection, so the form is applied once more to take in the
    // new child.
    FrameApplyForm(s.m_frame, L"UiCharSelect");
    FrameAddClass(info, InfoBackdropProc, 0);
    FrameSetLayer(info, 1);
    FrameInvalidateLayout(s.m_frame);
    FrameFade(info, 0, 1, INFO_FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
}

// The one place that changes the selection together with all that shows it: the stored name, the
// information panel, the buttons, the parent and the selector's card. A null name clears the
// selection. Without notify the parent is not told, as when the parent itself asked for the
// change.
void SelectName (Select & s, const wchar_t name[], bool notify) {
    StrCopy(s.m_selectedChar, name ? name : L"", std::size(s.m_selectedChar));
    ShowInfo(s);
    UpdateButtons(s);
    if (notify)
        FrameNotifyParent(s.m_frame, UICH_NOTIFY_SELECTION, 0, s.m_selectedChar[0] ? s.m_selectedChar : nullptr);
    if (FrameIsValid(s.m_frame))
        FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_SELECT, s.m_selectedChar[0] ? s.m_selectedChar : nullptr, nullptr);
}

// Reads capacity and characters from the network client, orders them and fills the selector from
// nothing. The selection survives by name, not by position, so a changed order does not lose it.
void Rebuild (Select & s, unsigned order) {
    s.m_sortOrder = order;
    // The capacity comes first, because the list below is built for that many slots.
    s.m_slotCapacity = CharSlotCapacity(GcGetAccountFeatureCount(GC_FEATURE_EXTRA_SLOTS));
    s.m_charCount = CharSlotListBuildFromClient(s.m_slotCapacity, &s.m_slots);
    CharSlotListOrder(&s.m_slots, order);
    SetSlotCountText(s);
    // The parent may destroy the window while it handles a notification, and the state s goes with
    // it. The id is kept on the stack so that the check after each notification does not read s.
    const FrameId self = s.m_frame;
    FrameNotifyParent(self, UICH_NOTIFY_REBUILD, 0, nullptr);
    if (!FrameIsValid(self))
        return;
    FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_CLEAR, nullptr, nullptr);
    for (const CharSlotEntry & e : s.m_slots) {
        // The parent sees the pair before the selector does, and both get the same object, so a
        // preview model the parent puts into it reaches the card. An empty slot is passed with a
        // null info.
        UiChSlotPair pair = { e.info.characterName[0] ? &e.info : nullptr, nullptr };
        FrameNotifyParent(self, UICH_NOTIFY_SLOT, 0, &pair);
        if (!FrameIsValid(self))
            return;
        FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_ADD, &pair, nullptr);
    }
    if (s.m_selectedChar[0]) {
        // SelectName writes m_selectedChar, so it is given a copy instead of the buffer it is
        // about to overwrite.
        wchar_t name[64];
        StrCopy(name, s.m_selectedChar, std::size(name));
        SelectName(s, name, true);
    } else {
        CharacterInfo current;
        // Asked with a null name, the client gives its current character. That one is selected
        // when nothing was, unless it carries the deletion marker.
        GcGetCharacterByName(nullptr, &current);
        SelectName(s, current.deletionMarker ? nullptr : current.characterName, true);
    }
    int32_t index = -1;
    FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_GET_INDEX, nullptr, &index);
    // The selector's -1 for no index becomes 0, which keeps the unsigned slot from turning into
    // 4294967295.
    s.m_lastSlot = index == -1 ? 0 : (uint32_t)index;
}

// Packs what the parent needs to enter the world with a character. The record starts zeroed, so
// the part of the summary that is not filled stays 0.
UiChPlayRecord PlayRecord (const CharacterInfo & info, uint32_t status) {
    UiChPlayRecord record = {};
    MemCopy(record.id, info.id, sizeof(record.id));
    StrCopy(record.name, info.characterName, GC_CHARACTER_CHARS);
    // A summary too long for the record is left out whole, not cut: a length of GC_SUMMARY_BYTES +
    // 1 is stored as 0 and nothing is copied. A partial summary would not be the one the client
    // holds.
    record.summaryBytes = info.summaryBytes <= GC_SUMMARY_BYTES ? info.summaryBytes : 0;
    MemCopy(record.summary, info.summary, record.summaryBytes);
    record.status = status;
    return record;
}

// Ends in one of five ways: nothing for an unknown name, the rename dialog, an error for another
// non-zero status, an immediate play notification, or a request to the server whose answer OnReply
// takes up.
void Play (Select & s) {
    CharacterInfo info;
    GcGetCharacterByName(s.m_selectedChar, &info);
    // An empty name in the result means that the client does not know the character.
    if (!info.characterName[0])
        return;
    if (info.status == UICH_STATUS_RENAME) {
        // A new name first.
        if (!Child(s, UICH_CHILD_RENAME_DIALOG)) {
            const FrameId dialog = FrameCreate(s.m_frame, 0x30, UICH_CHILD_RENAME_DIALOG, UiChRenameProc, info.characterName, nullptr);
            FrameAddClass(dialog, UiCtlDlgProc, 0);
            FrameSetRect(dialog, { 220, 220 }, { 360, 150 });
            // The name box cannot take the focus while the dialog is made.
            FrameSetFocus(FrameGetChild(FrameGetChild(dialog, UICH_RENAME_CHILD_NAME), UI_NAME_CHILD_EDIT));
        }
        return;
    }
    if (info.status) {
        UiCreateCodeErrorFrame(s.m_frame, UICH_CHILD_ERROR, info.status, info.characterName);
        return;
    }
    CharacterInfo current;
    GcGetCharacterByName(nullptr, &current);
    // StrCmp gives 0 for equal names. The client's current character needs no request to the
    // server, so the parent is told to play at once.
    if (current.characterName[0] && !StrCmp(current.characterName, info.characterName, GC_CHARACTER_CHARS)) {
        UiChPlayRecord record = PlayRecord(info, ChosenStatus(s));
        FrameNotifyParent(s.m_frame, UICH_NOTIFY_PLAY, 0, &record);
        return;
    }
    // The window goes off before the wait dialog is made. Disabling reaches the children that
    // exist at that moment, and the dialog's cancel button has to stay usable.
    FrameEnable(s.m_frame, 0);
    FrameCreate(s.m_frame, 0, UICH_CHILD_PLAY_WAIT, DlgNetCancelProc, nullptr, nullptr);
    uint32_t session[2] = { 0, 0 };
    FrameBroadcast(UI_MSG_CHARACTER_SESSION, session, nullptr);
    // Set before the request is sent, so that the answer is recognised however soon it comes.
    s.m_playAsked = true;
    GcPlayCharacter(info.characterName);
}

void Create (Select & s) {
    int32_t index = -1;
    FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_GET_INDEX, nullptr, &index);
    // With nothing chosen in the selector the last known slot is used: index -1 and m_lastSlot 3
    // give slot 3.
    const uint32_t slot = index == -1 ? s.m_lastSlot : (uint32_t)index;
    // Taken before the selection is cleared below; OnShown needs the name to restore it. If
    // nothing was selected, the empty string is stored and OnShown restores nothing.
    StrCopy(s.m_beforeCreate, s.m_selectedChar, std::size(s.m_beforeCreate));
    FrameNotifyParent(s.m_frame, UICH_NOTIFY_CREATE, slot, nullptr);
    if (FrameIsValid(s.m_frame))
        s.m_selectedChar[0] = 0;
}

// Runs after the server confirmed a deletion. The parent and the selector drop the character, the
// saved slot order is rewritten, and Rebuild then reads the client's list anew.
void RemoveDeleted (Select & s, const wchar_t name[]) {
    const FrameId self = s.m_frame;
    wchar_t removed[GC_CHARACTER_CHARS];
    StrCopy(removed, name, GC_CHARACTER_CHARS);
    FrameNotifyParent(self, UICH_NOTIFY_DELETED, 0, removed);
    if (!FrameIsValid(self))
        return;
    FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_REMOVE, removed, nullptr);
    // Cleared here so that Rebuild does not try to select the deleted name again; it takes the
    // client's current character instead.
    s.m_selectedChar[0] = 0;
    UpdateButtons(s);
    if (const FrameId info = Child(s, UICH_CHILD_INFO))
        FrameFade(info, 1, 0, INFO_FADE_SECONDS, 0);
    // The others keep their slots: the saved order is applied with the
    // deleted name still in its place, then written without it.
    TArray<CharSlotEntry> list{ 16 };
    CharSlotListBuildFromClient(s.m_slotCapacity, &list);
    CharSlotEntry pseudo = {};
    pseudo.index = -1;
    StrCopy(pseudo.info.characterName, removed, GC_CHARACTER_CHARS);
    unsigned at = 0;
    // Looks for the place by name, stopping at the first empty entry or the first name not below
    // the deleted one. With Ann and Cid listed and Bob deleted, it stops at 1 and the list becomes
    // Ann, Bob, Cid.
    while (at < list.Count() && list[at].info.characterName[0] && StrCmp(list[at].info.characterName, removed, GC_CHARACTER_CHARS) < 0)
        ++at;
    list.ArraySetCount(list.Count() + 1);
    // Moves from the end towards the gap; the other direction would overwrite entries before they
    // were moved.
    for (unsigned i = list.Count() - 1; i > at; --i)
        list[i] = list[i - 1];
    list[at] = pseudo;
    CharSlotListApplySaved(&list, PrefGetString(1));
    for (unsigned i = 0; i < list.Count(); ++i) {
        // Finds the deleted name wherever the saved order put it, closes the gap and brings the
        // list back to the length it was built with.
        if (!StrCmp(list[i].info.characterName, removed, GC_CHARACTER_CHARS)) {
            for (unsigned j = i; j + 1 < list.Count(); ++j)
                list[j] = list[j + 1];
            list.ArraySetCount(list.Count() - 1);
            break;
        }
    }
    wchar_t text[CHAR_SLOTS_MAX / 2 + 2];
    CharSlotListWriteSaved(list, text);
    PrefSetString(1, text);
    // The count is unsigned: taking 1 from 0 would wrap to 4294967295 and make the account look
    // full.
    if (s.m_charCount)
        --s.m_charCount;
    // The last character is gone, so the parent is asked for the creation, in slot 0. Rebuild
    // still follows if the window is left standing.
    if (!s.m_charCount) {
        UpdateButtons(s);
        FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_SELECT, nullptr, nullptr);
        FrameNotifyParent(self, UICH_NOTIFY_CREATE, 0, nullptr);
        if (!FrameIsValid(self))
            return;
    }
    Rebuild(s, s.m_sortOrder);
}

// The account's slots and renames changed: the title anew, a card for each
// new slot, the rename button and the slot count.
void RefreshAccount (Select & s) {
    const FrameId f = s.m_frame;
    if (const FrameId title = Child(s, UICH_CHILD_TITLE))
        FrameDestroy(title);
    FrameCreate(f, 0x24000, UICH_CHILD_TITLE, UiCtlTitleTextProc, const_cast<wchar_t *>(TextEncode(TEXT_TITLE)), L"Title");
    FrameApplyForm(f, L"UiCharSelect");
    const uint32_t capacity = CharSlotCapacity(GcGetAccountFeatureCount(GC_FEATURE_EXTRA_SLOTS));
    // Slots past the characters listed are the new empty ones.
    const unsigned had = s.m_slotCapacity > s.m_charCount ? s.m_slotCapacity : s.m_charCount;
    // Going from 5 to 7 slots with 3 characters adds slots 5 and 6. With 6 characters listed on
    // those 5 slots only slot 6 is added, as a card for the sixth character is already there. A
    // capacity that did not grow adds nothing.
    for (unsigned slot = had; slot < capacity; ++slot) {
        CharSlotEntry empty = {};
        empty.index = -1;
        // The list gets the same empty entry as the selector, so the two stay equally long.
        s.m_slots.ArrayAdd(empty);
        UiChSlotPair pair = { nullptr, nullptr };
        FrameNotifyParent(f, UICH_NOTIFY_SLOT, 0, &pair);
        if (!FrameIsValid(f))
            return;
        FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_ADD, &pair, nullptr);
    }
    // Stored after the loop, which needed the old value, and before the two calls below, which use
    // the new one for the Create buttons and the count text.
    s.m_slotCapacity = capacity;
    ShowRenameButton(s);
    SetSlotCountText(s);
}

// A dialog over the window: the window is off while it is up. Kept: a
// dialog that goes with a request running (its wait dialog up) leaves the
// window off until the reply.
bool OnDialogShown (Select & s, const FrameNotify & n) {
    if (n.notifyId == FRAME_NOTIFY_CREATED)
        FrameEnable(s.m_frame, 0);
    else if (n.notifyId == FRAME_NOTIFY_DESTROYED) {
        // A window that is itself being destroyed also destroys its dialogs, and is not enabled
        // again on the way.
        if (!Child(s, UICH_CHILD_DELETE_WAIT) && !Child(s, UICH_CHILD_PLAY_WAIT) && !FrameIsDestroying(s.m_frame))
            FrameEnable(s.m_frame, 1);
    } else
        return false;
    return true;
}

// A character got a new name: the panel and the card follow it.
void Renamed (Select & s, UiChRenameNames names) {
    names.oldName[GC_CHARACTER_CHARS - 1] = 0;
    names.newName[GC_CHARACTER_CHARS - 1] = 0;
    for (CharSlotEntry & e : s.m_slots) {
        if (!StrCmp(e.info.characterName, names.oldName, GC_CHARACTER_CHARS))
            StrCopy(e.info.characterName, names.newName, GC_CHARACTER_CHARS);
    }
    if (const FrameId info = Child(s, UICH_CHILD_INFO))
        FrameFade(info, 1, 0, INFO_FADE_SECONDS, 0);
    // ShowInfo reads the selected name, so the new one has to be in place before the call.
    StrCopy(s.m_selectedChar, names.newName, std::size(s.m_selectedChar));
    ShowInfo(s);
    const FrameId self = s.m_frame;
    FrameNotifyParent(self, UICH_NOTIFY_RENAMED, 0, &names);
    if (!FrameIsValid(self))
        return;
    FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_RENAME, &names, nullptr);
    ShowRenameButton(s);
}

// Every reply handled here starts with a 4-byte result code, and shorter messages are dropped. The
// code is copied out because the data need not be aligned for a uint32_t.
void OnReply (Select & s, const FrameMsgAppMessage & app) {
    if (app.bytes < 4)
        return;
    uint32_t code;
    MemCopy(&code, app.data, 4);
    switch (app.code) {
        case GC_REPLY_ACCOUNT_CHANGED:
            RefreshAccount(s);
            break;
        // Kept: the network client tells of a changed character list by
        // this reply, so the list is built anew, not the account state.
        case GC_REPLY_CHARACTERS_CHANGED:
        case GC_REPLY_SUMMARY:
            Rebuild(s, s.m_sortOrder);
            break;
        case GC_REPLY_DELETE: {
            if (const FrameId wait = Child(s, UICH_CHILD_DELETE_WAIT))
                FrameDestroy(wait);
            // The window was turned off when the request went out, and OnDialogShown leaves it off
            // while a wait dialog is up. The reply has to turn it on again, whatever the result.
            FrameEnable(s.m_frame, 1);
            UpdateButtons(s);
            GcReplyCharacter reply = {};
            // Copies no more than the reply holds or the structure takes; a short reply leaves the
            // rest zero. The terminator set below covers a name that fills the whole field.
            MemCopy(&reply, app.data, app.bytes < sizeof(reply) ? app.bytes : sizeof(reply));
            reply.name[GC_CHARACTER_CHARS - 1] = 0;
            if (code == GC_RESULT_OK)
                RemoveDeleted(s, reply.name);
            else if (code != GC_RESULT_CANCELLED)
                UiCreateErrorFrame(s.m_frame, UICH_CHILD_ERROR, GC_REPLY_DELETE, app.data);
            break;
        }
        case GC_REPLY_PLAY: {
            if (!s.m_playAsked) {
                LogMsg(0, L"Interface: a play answer for a request of another window; the selection stays");
                break;
            }
            // Cleared for success, refusal and cancelling alike, so one request accepts one
            // answer.
            s.m_playAsked = false;
            if (const FrameId wait = Child(s, UICH_CHILD_PLAY_WAIT))
                FrameDestroy(wait);
            FrameEnable(s.m_frame, 1);
            UpdateButtons(s);
            if (code == GC_RESULT_OK) {
                CharacterInfo info;
                // The character is looked up again, as the client's data may have changed during
                // the request. If it is no longer known, no play notification is sent.
                GcGetCharacterByName(s.m_selectedChar, &info);
                if (info.characterName[0]) {
                    UiChPlayRecord record = PlayRecord(info, ChosenStatus(s));
                    FrameNotifyParent(s.m_frame, UICH_NOTIFY_PLAY, 0, &record);
                }
            } else if (code != GC_RESULT_CANCELLED)
                UiCreateErrorFrame(s.m_frame, UICH_CHILD_ERROR, GC_REPLY_PLAY, app.data);
            break;
        }
        default:
            break;
    }
}

// The list order saved, the saved slot order when it names none.
unsigned SavedOrder () {
    // The three texts allow the orders 0 to 2; a stored -1 or 3 gives CHAR_ORDER_SAVED. The lower
    // bound is tested on the signed value, before the cast.
    const int32_t order = PrefGetEnum(PREF_ENUM_CHAR_SORT_ORDER);
    return order >= 0 && order < (int32_t)std::size(SORT_TEXTS) ? (unsigned)order : CHAR_ORDER_SAVED;
}

// The sort box: the list of orders with its label on the left; the list's
// choice goes up as the box's own notification.
void PlaceSortBox (FrameId box, const MathRect & area, MathVec2 * measured) {
    // Measuring and placing take the same steps: the label, a gap of half the label's text height,
    // then the list in what is left. A text height of 16 gives a gap of 8. The two branches have
    // to stay in step, or the measured size would not fit the layout.
    MathRect m = area;
    const FrameId label = FrameGetChild(box, SORT_CHILD_LABEL);
    const FrameId list = FrameGetChild(box, SORT_CHILD_LIST);
    const float gap = FrameGetTextHeight(label) / 2;
    if (measured) {
        FrameMarginsPlaceMeasure(label, 0x94, &m, measured, nullptr);
        FrameMarginsConsumeMeasure(gap, FRAME_MARGINS_LEFT, &m, measured);
        FrameMarginsPlaceMeasure(list, 0x94, &m, measured, nullptr);
    } else {
        FrameMarginsPlace(label, 0x86, &m, nullptr);
        FrameMarginsConsume(gap, FRAME_MARGINS_LEFT, &m);
        FrameMarginsPlace(list, 0x94, &m, nullptr);
    }
}

int32_t SortBoxProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const FrameId list = FrameCreate(hdr.frameId, 0x300, SORT_CHILD_LIST, UiCtlDropListProc, nullptr, nullptr);
            // Row number and item data are the same here, which is why the saved order can be used
            // directly as the row to select.
            for (unsigned order = 0; order < std::size(SORT_TEXTS); ++order)
                CtlDropListAddCodedItem(list, TextEncode(SORT_TEXTS[order]), order);
            CtlDropListSetSelection(list, SavedOrder());
            const FrameId label = FrameCreate(hdr.frameId, 0x8300, SORT_CHILD_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_SORT_LABEL)), nullptr);
            FrameSendMessage(label, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>(TEXT_STYLE_LABEL), nullptr);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto & l = *static_cast<const FrameMsgLayout *>(msg);
            PlaceSortBox(hdr.frameId, { 0, 0, l.width, l.height }, nullptr);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const auto & m = *static_cast<const FrameMsgMeasure *>(msg);
            PlaceSortBox(hdr.frameId, { 0, 0, m.width, m.height }, m.size);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            // Kept: only the list's; the label's decoding (its 6) is no
            // choice of order.
            if (n.notifyId > 5 && n.childId == SORT_CHILD_LIST) {
                // Sent on from the box, so the window sees UICH_CHILD_SORT as the sender and need
                // not know the list inside.
                FrameNotifyParent(hdr.frameId, n.notifyId, n.value, n.param);
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Makes all the children first, then fills them through Rebuild, which writes to the slot count,
// the selector and the buttons. The messages from outside are subscribed to last, when the window
// is complete.
void CreateWindow (Select & s) {
    const FrameId f = s.m_frame;
    FrameSetMouseFlags(f, 0, 0xffffffff);
    FrameCreate(f, 0x24000, UICH_CHILD_TITLE, UiCtlTitleTextProc, const_cast<wchar_t *>(TextEncode(TEXT_TITLE)), L"Title");
    struct Button {
        int32_t id;
        uint32_t style;
        uint32_t text;
        const wchar_t * name;
    };
    const Button buttons[] = {
        { UICH_CHILD_LOGOUT, 0x222000, 450, L"Logout" },
        { UICH_CHILD_PLAY, 0x620000, 451, L"Play" },
        { UICH_CHILD_PLAY_NO_CHAR, 0x220000, 451, L"PlayNoChar" },
        { UICH_CHILD_CREATE, 0x220000, 447, L"CharCreate" },
        { UICH_CHILD_CREATE_NO_CHAR, 0x620000, 447, L"CharCreateNoChar" },
        { UICH_CHILD_DELETE, 0x220002, 448, L"CharDelete" },
        { UICH_CHILD_EDIT_ACCOUNT, 0x220000, 449, L"EditAcct" },
        { UICH_CHILD_RENAME, 0x220002, 87533, L"CharRename" },
    };
    // The game's skinned buttons.
    for (const Button & b : buttons)
        FrameCreate(f, b.style, b.id, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(b.text)), b.name);
    if (!UiChRenamesLeft()) {
        const FrameId rename = Child(s, UICH_CHILD_RENAME);
        FrameEnable(rename, 0);
        FrameFade(rename, 0, 0, 0, 0);
    }
    const FrameId status = FrameCreate(f, 0, UICH_CHILD_STATUS, UiCtlDropListProc, nullptr, L"StatusOverride");
    // The rows go in as STATUS_ROWS has them, so selecting row 0 below starts the list with status
    // 1.
    for (const StatusRow & row : STATUS_ROWS)
        CtlDropListAddCodedItem(status, TextEncode(row.text), row.status);
    CtlDropListSetSelection(status, 0);
    const FrameId selector = FrameCreate(f, 0, UICH_CHILD_SELECTOR, UiChSelectorProc, nullptr, L"Selector");
    FrameSetLayer(selector, -1);
    FrameCreate(f, 0x4000, UICH_CHILD_SLOT_COUNT, CtlTextProc, nullptr, L"SlotCount");
    const FrameId sort = FrameCreate(f, 0x300, UICH_CHILD_SORT, SortBoxProc, nullptr, L"Sort");
    FrameSetLayer(sort, 2);
    s.m_selectedChar[0] = 0;
    Rebuild(s, SavedOrder());
    if (!FrameIsValid(f))
        return;
    FrameFade(f, 0, 1, 0.25f, FRAME_FADE_FROM_SOURCE);
    // An account without characters goes straight to creation.
    if (!s.m_charCount)
        Create(s);
    // Both Rebuild and Create notify the parent, which may close the window. The local id is
    // tested because s may be gone by then.
    if (!FrameIsValid(f))
        return;
    FrameApplyForm(f, L"UiCharSelect");
    FrameSubscribe(f, UI_MSG_ACCOUNT_UPDATED);
    FrameSubscribe(f, FRAME_MSG_APP_MESSAGE);
}

} // namespace

namespace {

void DestroySelect (const FrameMsgHdr & hdr, Select * s) {
    if (!s)
        return;
    // The state was built by placement new in memory from MemAlloc, so its destructor is called by
    // hand, which releases the slot array, before the memory itself is freed.
    s->~Select();
    MemFree(s);
    *hdr.param = nullptr;
}

// Shown again after the creation: the character selected before it is
// selected again while it is still there.
void OnShown (Select & s, bool shown) {
    ShowIf(Child(s, UICH_CHILD_SELECTOR), shown);
    if (!shown || s.m_selectedChar[0] || !s.m_beforeCreate[0])
        return;
    // The stored name is copied and cleared first, so the selection is restored once for each
    // creation and not at every later showing.
    wchar_t name[64];
    StrCopy(name, s.m_beforeCreate, std::size(name));
    s.m_beforeCreate[0] = 0;
    CharacterInfo info = {};
    GcGetCharacterByName(name, &info);
    // A character deleted or marked for deletion in the meantime is not selected again.
    if (info.characterName[0] && !info.deletionMarker)
        SelectName(s, name, true);
}

void PlayClickSound () {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(SOUND_CLICK, path);
    UiPlaySound(path);
}

// The name typed in the confirmation: the window waits for the deletion.
void DeleteConfirmed (Select & s, const wchar_t typed[]) {
    // The typed name belongs to the dialog, which goes after its notification, so the request
    // works from a copy.
    wchar_t name[GC_CHARACTER_CHARS];
    StrCopy(name, typed, GC_CHARACTER_CHARS);
    FrameEnable(s.m_frame, 0);
    FrameCreate(s.m_frame, 0, UICH_CHILD_DELETE_WAIT, DlgNetCancelProc, nullptr, nullptr);
    GcCharacterDelete(name);
}

// A card chosen; a double click plays its character, or creates one in
// an empty slot.
void OnSelectorChoice (Select & s, const UiChSelectorChoice & choice) {
    const bool named = choice.name != nullptr;
    // The selection is set before a double click is acted on, because Play takes its character
    // from m_selectedChar. An empty slot's null name clears the selection.
    SelectName(s, choice.name, true);
    s.m_lastSlot = choice.slot == -1 ? 0 : (uint32_t)choice.slot;
    if (!choice.doubleClick || !FrameIsValid(s.m_frame))
        return;
    if (named)
        Play(s);
    else
        Create(s);
}

void OpenPaidRename (Select & s) {
    const FrameId dialog = FrameCreate(s.m_frame, 0x30, UICH_CHILD_PAID_RENAME_DIALOG, UiChRenamePaidProc, s.m_selectedChar, nullptr);
    FrameAddClass(dialog, UiCtlDlgProc, 0);
    FrameSetRect(dialog, { 200, 150 }, { 420, 330 });
    FrameSetFocus(FrameGetChild(dialog, UICH_PAID_CHILD_OLD_NAME));
}

// The children's notifications (a click sound for each button's); true
// when the window is done with the notification, false sends it on to
// the default procedure.
bool OnChildNotify (Select & s, const FrameNotify & n) {
    // Child 0 is the title and makes no sound. The value 6 is also UICH_DELETE_NOTIFY_CONFIRMED
    // and UICH_RENAME_NOTIFY_DONE, so those dialogs' results sound the click too.
    if (n.notifyId == 6 && n.childId)
        PlayClickSound();
    const bool click = n.notifyId == CTL_BTN_NOTIFY_CLICK;
    switch (n.childId) {
        case UICH_CHILD_LOGOUT:
            if (click)
                FrameNotifyParent(s.m_frame, UICH_NOTIFY_LOGOUT, 0, nullptr);
            return true;
        case UICH_CHILD_PLAY:
        case UICH_CHILD_PLAY_NO_CHAR:
            if (click)
                Play(s);
            return true;
        case UICH_CHILD_CREATE:
        case UICH_CHILD_CREATE_NO_CHAR:
            if (click)
                Create(s);
            return true;
        case UICH_CHILD_DELETE:
            // The confirmation: the name typed.
            if (click && s.m_selectedChar[0] && !Child(s, UICH_CHILD_DELETE_DIALOG))
                UiChOpenDeleteDialog(s.m_frame, UICH_CHILD_DELETE_DIALOG, s.m_selectedChar);
            return true;
        case UICH_CHILD_DELETE_DIALOG:
            if (!OnDialogShown(s, n) && n.notifyId == UICH_DELETE_NOTIFY_CONFIRMED && n.param)
                DeleteConfirmed(s, static_cast<const wchar_t *>(n.param));
            return true;
        case UICH_CHILD_EDIT_ACCOUNT:
            if (click)
                FrameNotifyParent(s.m_frame, UICH_NOTIFY_EDIT_ACCOUNT, 0, nullptr);
            return true;
        case UICH_CHILD_SELECTOR:
            if (n.notifyId == UICH_SELECTOR_NOTIFY_CHOICE && n.param)
                OnSelectorChoice(s, *static_cast<const UiChSelectorChoice *>(n.param));
            return true;
        case UICH_CHILD_RENAME:
            if (click && s.m_selectedChar[0] && !Child(s, UICH_CHILD_PAID_RENAME_DIALOG))
                OpenPaidRename(s);
            return true;
        case UICH_CHILD_RENAME_DIALOG:
        case UICH_CHILD_PAID_RENAME_DIALOG:
            if (!OnDialogShown(s, n) && n.notifyId == UICH_RENAME_NOTIFY_DONE && n.param)
                Renamed(s, *static_cast<const UiChRenameNames *>(n.param));
            return true;
        case UICH_CHILD_SORT:
            // A value past the three orders is ignored, so neither the preference nor the list
            // takes it.
            if (n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED && n.value < std::size(SORT_TEXTS)) {
                PrefSetEnum(PREF_ENUM_CHAR_SORT_ORDER, (int32_t)n.value);
                Rebuild(s, n.value);
            }
            return true;
        case UICH_CHILD_DELETE_WAIT:
            // Only the transaction is cancelled here. Removing the wait dialog and enabling the
            // window are left to OnReply, which shows no error for GC_RESULT_CANCELLED.
            if (n.notifyId == DLG_NET_CANCEL_NOTIFY)
                GcTransCancel(GC_TRANS_DELETE);
            return true;
        case UICH_CHILD_PLAY_WAIT:
            if (n.notifyId == DLG_NET_CANCEL_NOTIFY)
                GcTransCancel(GC_TRANS_PLAY);
            return true;
        default:
            return false;
    }
}

} // namespace

int32_t UiChSelectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The state is null before FRAME_MSG_CREATE and again after FRAME_MSG_DESTROY, which clears
    // the frame's parameter.
    Select * s = hdr.param ? static_cast<Select *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
            break;
        case FRAME_MSG_CREATE:
            s = new (MemAlloc(sizeof(Select), 0, __FILE__, __LINE__)) Select{ hdr.frameId };
            *hdr.param = s;
            // The state is already stored in the frame's parameter here: making the children sends
            // notifications back to this procedure, and they need it.
            CreateWindow(*s);
            break;
        case FRAME_MSG_DESTROY:
            DestroySelect(hdr, s);
            break;
        case FRAME_MSG_SHOW:
            // A non-null msg means that the window is being shown, null that it is being hidden.
            if (s)
                OnShown(*s, msg != nullptr);
            break;
        case FRAME_MSG_ENABLE: {
            // The dialog base enables or disables every child with the
            // window; the buttons' own rules then decide.
            const int32_t r = FrameDefProc(hdr, msg, result);
            if (s && FrameIsValid(hdr.frameId))
                UpdateButtons(*s);
            return r;
        }
        case UI_MSG_ACCOUNT_UPDATED:
            if (s)
                RefreshAccount(*s);
            return 0;
        case FRAME_MSG_APP_MESSAGE:
            if (s && msg)
                OnReply(*s, *static_cast<const FrameMsgAppMessage *>(msg));
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            // Notifications of children that OnChildNotify does not list go on to the dialog base.
            if (s && OnChildNotify(*s, *static_cast<const FrameNotify *>(msg)))
                return 0;
            break;
        case UICH_MSG_GET_LAST_SLOT:
            if (result)
                *static_cast<uint32_t *>(result) = s->m_lastSlot;
            return 0;
        case UICH_MSG_PLAY_NAMED:
            // The parent is not notified, as this message names the character itself. Play then
            // works on the selection just made.
            SelectName(*s, static_cast<const wchar_t *>(msg), false);
            Play(*s);
            return 0;
        case UICH_MSG_SELECT_NAMED:
            SelectName(*s, static_cast<const wchar_t *>(msg), false);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
