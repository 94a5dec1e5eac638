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
#include "engine/text/text.h"
#include "zq/net/cli/gc.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <new>

namespace {

constexpr unsigned PREF_ENUM_CHAR_SORT_ORDER = 0;
constexpr uint32_t UI_MSG_ACCOUNT_UPDATED = 0x10000006;
constexpr uint32_t TEXT_SLOT_COUNT = 41843;
constexpr uint32_t SOUND_CLICK = 175328;

struct Select {
    FrameId m_frame;
    uint32_t m_charCount = 0;
    wchar_t m_selectedChar[64] = {};
    uint32_t m_lastSlot = 0;
    uint32_t m_slotCapacity = CHAR_SLOTS_BASE;
    uint32_t m_sortOrder = CHAR_ORDER_SAVED;
    TArray<CharSlotEntry> m_slots{ 16 };
};

FrameId Child (const Select & s, int32_t id) {
    return FrameGetChild(s.m_frame, id);
}

void EnableIf (FrameId frame, bool enable) {
    if (frame)
        FrameEnable(frame, enable ? 1 : 0);
}

void ShowIf (FrameId frame, bool show) {
    if (frame)
        FrameShow(frame, show ? 1 : 0);
}

void UpdateButtons (const Select & s) {
    const bool e = FrameIsEnabled(s.m_frame);
    const bool sel = s.m_selectedChar[0] != 0;
    ShowIf(Child(s, UICH_CHILD_PLAY), sel);
    ShowIf(Child(s, UICH_CHILD_CREATE), sel);
    ShowIf(Child(s, UICH_CHILD_PLAY_NO_CHAR), !sel);
    ShowIf(Child(s, UICH_CHILD_CREATE_NO_CHAR), !sel);
    EnableIf(Child(s, UICH_CHILD_CREATE), e && s.m_charCount < s.m_slotCapacity);
    EnableIf(Child(s, UICH_CHILD_CREATE_NO_CHAR), e && s.m_charCount < s.m_slotCapacity);
    // A full account's Create buttons say why they do nothing.
    const bool full = s.m_charCount >= s.m_slotCapacity;
    const wchar_t * why = full ? TextEncodeFormat(UICH_TEXT_SLOTS_FULL, TEXT_PARAM_NUMBER_FIRST, s.m_slotCapacity, 0) : nullptr;
    for (int32_t id : { UICH_CHILD_CREATE, UICH_CHILD_CREATE_NO_CHAR }) {
        const FrameId button = Child(s, id);
        if (!button)
            continue;
        if (why)
            FrameSetTooltip(button, 0, UiTipProc, why, (unsigned)((StrLen(why) + 1) * sizeof(wchar_t)));
        else if (FrameHasTooltip(button))
            FrameClearTooltip(button);
    }
    EnableIf(Child(s, UICH_CHILD_DELETE), e && s.m_charCount > 0 && sel);
    EnableIf(Child(s, UICH_CHILD_RENAME), e && s.m_charCount > 0 && sel);
    EnableIf(Child(s, UICH_CHILD_EDIT_ACCOUNT), e);
    EnableIf(Child(s, UICH_CHILD_LOGOUT), e);
    EnableIf(Child(s, UICH_CHILD_PLAY), e && sel);
    EnableIf(Child(s, UICH_CHILD_PLAY_NO_CHAR), e && sel);
}

void SetSlotCountText (const Select & s) {
    CtlTextSetCodedText(Child(s, UICH_CHILD_SLOT_COUNT), TextEncodeFormat(TEXT_SLOT_COUNT, TEXT_PARAM_NUMBER_FIRST, s.m_slotCapacity, TEXT_PARAM_NUMBER_FIRST + 1, s.m_charCount, 0));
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
        FrameSendMessage(info, UICH_INFO_MSG_SHOW, const_cast<wchar_t *>(s.m_selectedChar), nullptr);
        FrameFade(info, 0, 1, INFO_FADE_SECONDS, 0);
        return;
    }
    info = FrameCreate(s.m_frame, 0, UICH_CHILD_INFO, UiChInfoProc, const_cast<wchar_t *>(s.m_selectedChar), L"Info");
    FrameApplyForm(s.m_frame, L"UiCharSelect");
    FrameAddClass(info, UiCtlBackgroundProc, 0);
    FrameSetLayer(info, 1);
    FrameInvalidateLayout(s.m_frame);
    FrameFade(info, 0, 1, INFO_FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
}

void SelectName (Select & s, const wchar_t name[], bool notify) {
    StrCopy(s.m_selectedChar, name ? name : L"", std::size(s.m_selectedChar));
    UpdateButtons(s);
    ShowInfo(s);
    if (notify)
        FrameNotifyParent(s.m_frame, UICH_NOTIFY_SELECTION, 0, s.m_selectedChar[0] ? s.m_selectedChar : nullptr);
    if (FrameIsValid(s.m_frame))
        FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_SELECT, s.m_selectedChar[0] ? s.m_selectedChar : nullptr, nullptr);
}

void Rebuild (Select & s, unsigned order) {
    s.m_sortOrder = order;
    s.m_slotCapacity = CharSlotCapacity(GcGetAccountFeatureCount(GC_FEATURE_EXTRA_SLOTS));
    s.m_charCount = CharSlotListBuildFromClient(s.m_slotCapacity, &s.m_slots);
    CharSlotListOrder(&s.m_slots, order);
    SetSlotCountText(s);
    const FrameId self = s.m_frame;
    FrameNotifyParent(self, UICH_NOTIFY_REBUILD, 0, nullptr);
    if (!FrameIsValid(self))
        return;
    FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_CLEAR, nullptr, nullptr);
    for (const CharSlotEntry & e : s.m_slots) {
        UiChSlotPair pair = { e.info.characterName[0] ? &e.info : nullptr, nullptr };
        FrameNotifyParent(self, UICH_NOTIFY_SLOT, 0, &pair);
        if (!FrameIsValid(self))
            return;
        FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_ADD, &pair, nullptr);
    }
    if (s.m_selectedChar[0]) {
        wchar_t name[64];
        StrCopy(name, s.m_selectedChar, std::size(name));
        SelectName(s, name, true);
    } else {
        CharacterInfo current;
        GcGetCharacterByName(nullptr, &current);
        SelectName(s, current.deletionMarker ? nullptr : current.characterName, true);
    }
    int32_t index = -1;
    FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_GET_INDEX, nullptr, &index);
    s.m_lastSlot = index == -1 ? 0 : (uint32_t)index;
}

UiChPlayRecord PlayRecord (const CharacterInfo & info) {
    UiChPlayRecord record = {};
    MemCopy(record.id, info.id, sizeof(record.id));
    StrCopy(record.name, info.characterName, GC_CHARACTER_CHARS);
    record.summaryBytes = info.summaryBytes <= GC_SUMMARY_BYTES ? info.summaryBytes : 0;
    MemCopy(record.summary, info.summary, record.summaryBytes);
    record.status = 1; // the first row of the status list: online
    return record;
}

void Play (Select & s) {
    CharacterInfo info;
    GcGetCharacterByName(s.m_selectedChar, &info);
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
    if (current.characterName[0] && !StrCmp(current.characterName, info.characterName, GC_CHARACTER_CHARS)) {
        UiChPlayRecord record = PlayRecord(info);
        FrameNotifyParent(s.m_frame, UICH_NOTIFY_PLAY, 0, &record);
        return;
    }
    FrameEnable(s.m_frame, 0);
    FrameCreate(s.m_frame, 0, UICH_CHILD_PLAY_WAIT, DlgNetCancelProc, nullptr, nullptr);
    uint32_t session[2] = { 0, 0 };
    FrameBroadcast(UI_MSG_CHARACTER_SESSION, session, nullptr);
    GcPlayCharacter(info.characterName);
}

void Create (Select & s) {
    int32_t index = -1;
    FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_GET_INDEX, nullptr, &index);
    const uint32_t slot = index == -1 ? s.m_lastSlot : (uint32_t)index;
    FrameNotifyParent(s.m_frame, UICH_NOTIFY_CREATE, slot, nullptr);
    if (FrameIsValid(s.m_frame))
        s.m_selectedChar[0] = 0;
}

void RemoveDeleted (Select & s, const wchar_t name[]) {
    const FrameId self = s.m_frame;
    wchar_t removed[GC_CHARACTER_CHARS];
    StrCopy(removed, name, GC_CHARACTER_CHARS);
    FrameNotifyParent(self, UICH_NOTIFY_DELETED, 0, removed);
    if (!FrameIsValid(self))
        return;
    FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_REMOVE, removed, nullptr);
    s.m_selectedChar[0] = 0;
    UpdateButtons(s);
    // The others keep their slots: the saved order is applied with the
    // deleted name still in its place, then written without it.
    TArray<CharSlotEntry> list{ 16 };
    CharSlotListBuildFromClient(s.m_slotCapacity, &list);
    CharSlotEntry pseudo = {};
    pseudo.index = -1;
    StrCopy(pseudo.info.characterName, removed, GC_CHARACTER_CHARS);
    unsigned at = 0;
    while (at < list.Count() && list[at].info.characterName[0] && StrCmp(list[at].info.characterName, removed, GC_CHARACTER_CHARS) < 0)
        ++at;
    list.ArraySetCount(list.Count() + 1);
    for (unsigned i = list.Count() - 1; i > at; --i)
        list[i] = list[i - 1];
    list[at] = pseudo;
    CharSlotListApplySaved(&list, PrefGetString(1));
    for (unsigned i = 0; i < list.Count(); ++i) {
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
    if (s.m_charCount)
        --s.m_charCount;
    if (!s.m_charCount) {
        UpdateButtons(s);
        FrameSendMessage(Child(s, UICH_CHILD_SELECTOR), UICH_SELECTOR_MSG_SELECT, nullptr, nullptr);
        FrameNotifyParent(self, UICH_NOTIFY_CREATE, 0, nullptr);
        if (!FrameIsValid(self))
            return;
    }
    Rebuild(s, s.m_sortOrder);
}

void OnReply (Select & s, const FrameMsgAppMessage & app) {
    if (app.bytes < 4)
        return;
    uint32_t code;
    MemCopy(&code, app.data, 4);
    switch (app.code) {
        case GC_REPLY_ACCOUNT_CHANGED:
        case GC_REPLY_CHARACTERS_CHANGED:
            Rebuild(s, s.m_sortOrder);
            break;
        case GC_REPLY_DELETE: {
            if (const FrameId wait = Child(s, UICH_CHILD_DELETE_WAIT))
                FrameDestroy(wait);
            FrameEnable(s.m_frame, 1);
            UpdateButtons(s);
            GcReplyCharacter reply = {};
            MemCopy(&reply, app.data, app.bytes < sizeof(reply) ? app.bytes : sizeof(reply));
            reply.name[GC_CHARACTER_CHARS - 1] = 0;
            if (code == GC_RESULT_OK)
                RemoveDeleted(s, reply.name);
            else if (code != GC_RESULT_CANCELLED)
                UiCreateErrorFrame(s.m_frame, UICH_CHILD_ERROR, GC_REPLY_DELETE, app.data);
            break;
        }
        case GC_REPLY_PLAY: {
            if (const FrameId wait = Child(s, UICH_CHILD_PLAY_WAIT))
                FrameDestroy(wait);
            FrameEnable(s.m_frame, 1);
            UpdateButtons(s);
            if (code == GC_RESULT_OK) {
                CharacterInfo info;
                GcGetCharacterByName(s.m_selectedChar, &info);
                if (info.characterName[0]) {
                    UiChPlayRecord record = PlayRecord(info);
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

void Layout (const Select & s, float width, float height) {
    const float right = width - 220;
    struct Place {
        int32_t id;
        float x, y, w, h;
    };
    const Place places[] = {
        { UICH_CHILD_TITLE, 20, 20, width - 40, 30 },
        { UICH_CHILD_SELECTOR, 20, 70, 260, height - 160 },
        { UICH_CHILD_SLOT_COUNT, 20, height - 80, 260, 20 },
        { UICH_CHILD_PLAY, right, height - 200, 200, 30 },
        { UICH_CHILD_PLAY_NO_CHAR, right, height - 200, 200, 30 },
        { UICH_CHILD_CREATE, right, height - 160, 200, 30 },
        { UICH_CHILD_CREATE_NO_CHAR, right, height - 160, 200, 30 },
        { UICH_CHILD_DELETE, right, height - 120, 200, 30 },
        { UICH_CHILD_RENAME, right, height - 240, 200, 30 },
        { UICH_CHILD_EDIT_ACCOUNT, right, 70, 200, 30 },
        { UICH_CHILD_INFO, 300, 70, right - 320 > 256 ? 256 : right - 320, 160 },
        { UICH_CHILD_LOGOUT, right, height - 60, 200, 30 },
    };
    for (const Place & p : places)
        UiPlaceChild(Child(s, p.id), { p.x, height - p.y - p.h }, { p.w, p.h });
}

void CreateWindow (Select & s) {
    const FrameId f = s.m_frame;
    FrameSetMouseFlags(f, 0, 0xffffffff);
    CtlTextSetCodedText(FrameCreate(f, 0x24000, UICH_CHILD_TITLE, CtlTextProc, nullptr, L"Title"), TextEncode(452));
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
    const FrameId selector = FrameCreate(f, 0, UICH_CHILD_SELECTOR, UiChSelectorProc, nullptr, L"Selector");
    FrameSetLayer(selector, -1);
    FrameCreate(f, 0x4000, UICH_CHILD_SLOT_COUNT, CtlTextProc, nullptr, L"SlotCount");
    s.m_selectedChar[0] = 0;
    const int32_t order = PrefGetEnum(PREF_ENUM_CHAR_SORT_ORDER);
    Rebuild(s, order >= 0 && order <= 2 ? (unsigned)order : CHAR_ORDER_SAVED);
    if (!FrameIsValid(f))
        return;
    FrameFade(f, 0, 1, 0.25f, FRAME_FADE_FROM_SOURCE);
    // An account without characters goes straight to creation.
    if (!s.m_charCount)
        Create(s);
    if (!FrameIsValid(f))
        return;
    FrameApplyForm(f, L"UiCharSelect");
    FrameSubscribe(f, UI_MSG_ACCOUNT_UPDATED);
    FrameSubscribe(f, FRAME_MSG_APP_MESSAGE);
}

} // namespace

int32_t UiChSelectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Select * s = hdr.param ? static_cast<Select *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
            break;
        case FRAME_MSG_CREATE:
            s = new (MemAlloc(sizeof(Select), 0, __FILE__, __LINE__)) Select{ hdr.frameId };
            *hdr.param = s;
            CreateWindow(*s);
            break;
        case FRAME_MSG_DESTROY:
            if (s) {
                s->~Select();
                MemFree(s);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (s)
                Layout(*s, static_cast<const FrameMsgLayout *>(msg)->width, static_cast<const FrameMsgLayout *>(msg)->height);
            break;
        case FRAME_MSG_ENABLE:
            if (s)
                UpdateButtons(*s);
            break;
        case UI_MSG_ACCOUNT_UPDATED:
            if (s)
                Rebuild(*s, s->m_sortOrder);
            return 0;
        case FRAME_MSG_APP_MESSAGE:
            if (s && msg)
                OnReply(*s, *static_cast<const FrameMsgAppMessage *>(msg));
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (!s)
                break;
            if (n.notifyId == 6 && n.childId) {
                wchar_t path[FILE_ID_PATH_CHARS];
                FileMakeIdPath(SOUND_CLICK, path);
                UiPlaySound(path);
            }
            switch (n.childId) {
                case UICH_CHILD_LOGOUT:
                    if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                        FrameNotifyParent(hdr.frameId, UICH_NOTIFY_LOGOUT, 0, nullptr);
                    return 0;
                case UICH_CHILD_PLAY:
                case UICH_CHILD_PLAY_NO_CHAR:
                    if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                        Play(*s);
                    return 0;
                case UICH_CHILD_CREATE:
                case UICH_CHILD_CREATE_NO_CHAR:
                    if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                        Create(*s);
                    return 0;
                case UICH_CHILD_DELETE:
                    if (n.notifyId == CTL_BTN_NOTIFY_CLICK && s->m_selectedChar[0] && !Child(*s, UICH_CHILD_DELETE_DIALOG)) {
                        // The confirmation: the name typed.
                        UiChOpenDeleteDialog(hdr.frameId, UICH_CHILD_DELETE_DIALOG, s->m_selectedChar);
                    }
                    return 0;
                case UICH_CHILD_DELETE_DIALOG:
                    if (n.notifyId == UICH_DELETE_NOTIFY_CONFIRMED && s->m_selectedChar[0]) {
                        FrameEnable(hdr.frameId, 0);
                        FrameCreate(hdr.frameId, 0, UICH_CHILD_DELETE_WAIT, DlgNetCancelProc, nullptr, nullptr);
                        GcCharacterDelete(s->m_selectedChar);
                    }
                    return 0;
                case UICH_CHILD_EDIT_ACCOUNT:
                    if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                        FrameNotifyParent(hdr.frameId, UICH_NOTIFY_EDIT_ACCOUNT, 0, nullptr);
                    return 0;
                case UICH_CHILD_SELECTOR:
                    if (n.notifyId == UICH_SELECTOR_NOTIFY_CHOICE && n.param) {
                        const auto * choice = static_cast<const UiChSelectorChoice *>(n.param);
                        const bool named = choice->name != nullptr;
                        SelectName(*s, choice->name, true);
                        s->m_lastSlot = choice->slot == -1 ? 0 : (uint32_t)choice->slot;
                        if (choice->doubleClick && FrameIsValid(hdr.frameId)) {
                            if (named)
                                Play(*s);
                            else
                                Create(*s);
                        }
                    }
                    return 0;
                case UICH_CHILD_RENAME:
                    if (n.notifyId == CTL_BTN_NOTIFY_CLICK && s->m_selectedChar[0] && !Child(*s, UICH_CHILD_PAID_RENAME_DIALOG)) {
                        const FrameId dialog = FrameCreate(hdr.frameId, 0x30, UICH_CHILD_PAID_RENAME_DIALOG, UiChRenamePaidProc, s->m_selectedChar, nullptr);
                        FrameAddClass(dialog, UiCtlDlgProc, 0);
                        FrameSetRect(dialog, { 200, 150 }, { 420, 330 });
                        FrameSetFocus(FrameGetChild(dialog, UICH_PAID_CHILD_OLD_NAME));
                    }
                    return 0;
                case UICH_CHILD_RENAME_DIALOG:
                case UICH_CHILD_PAID_RENAME_DIALOG:
                    if (n.notifyId == UICH_RENAME_NOTIFY_DONE && n.param) {
                        UiChRenameNames names = *static_cast<const UiChRenameNames *>(n.param);
                        names.oldName[GC_CHARACTER_CHARS - 1] = 0;
                        names.newName[GC_CHARACTER_CHARS - 1] = 0;
                        s->m_selectedChar[0] = 0;
                        Rebuild(*s, s->m_sortOrder);
                        if (FrameIsValid(hdr.frameId))
                            SelectName(*s, names.newName, true);
                        if (FrameIsValid(hdr.frameId))
                            FrameNotifyParent(hdr.frameId, UICH_NOTIFY_RENAMED, 0, &names);
                    }
                    return 0;
                case UICH_CHILD_DELETE_WAIT:
                    if (n.notifyId == DLG_NET_CANCEL_NOTIFY)
                        GcTransCancel(GC_TRANS_DELETE);
                    return 0;
                case UICH_CHILD_PLAY_WAIT:
                    if (n.notifyId == DLG_NET_CANCEL_NOTIFY)
                        GcTransCancel(GC_TRANS_PLAY);
                    return 0;
                default:
                    break;
            }
            break;
        }
        case UICH_MSG_GET_LAST_SLOT:
            if (result)
                *static_cast<uint32_t *>(result) = s->m_lastSlot;
            return 0;
        case UICH_MSG_PLAY_NAMED:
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
