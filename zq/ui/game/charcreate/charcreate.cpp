// The character creation frame: its page table, its state machine and the
// request exchange with the game server and the authentication server.
#include "zq/ui/game/charcreate/charcreate.h"

#include "zq/ui/game/charcreate/cr.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charbuild.h"
#include "zq/composite/composite.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/char/uichsummary.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/store/store.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"
#include "zq/ui/uiplayed.h"
#include "zq/ui/uipregame.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {

// Runs character creation as six states over one set of child pages, with a context that the frame
// owns and hands to each page. Buttons and pages notify the frame, which moves the context's
// state; the state message then shows, hides or makes pages by their masks. The create button
// disables the pages and sends the request. A refusal enables them again, while acceptance records
// the character, asks to play it and waits for that reply before telling the parent frame.
constexpr unsigned PREF_STRING_SLOT_ORDER = 1;
constexpr unsigned PREF_STRING_SECURITY_CHARACTER = 2;
constexpr uint32_t TEXT_CREATE = 447;

// These bits answer UI_MSG_CHAR_CREATE_CANCELLED and UI_MSG_CHAR_CREATE_HANDING_OVER. The
// cancelled bit stays set once given, while the other lasts from acceptance to the play reply.
constexpr uint32_t FLAG_CANCELLED = 1;
constexpr uint32_t FLAG_HANDING_OVER = 2;

struct CharCreateFrame {
    // Owned by the frame and freed in FRAME_MSG_DESTROY; the pages receive the same pointer as
    // their create parameter.
    CrContext * m_context;
    FrameId m_frame;
    uint32_t m_flags;
    // Filled by OnAccepted and handed to the parent by address in OnPlayReply, so it has to live
    // here between the two messages.
    CharCreateAccepted m_accepted;
};

struct PageRow {
    const wchar_t * name;
    FrameProc proc;
    // Bit n shows the page in state n.
    uint32_t stateMask;
    int32_t layer;
    // Nonzero gives the page the dialog class when it is made and the focus whenever one of its
    // states is entered.
    uint32_t focus;
};

// A row's index is also the page's child id, so the rows must stay in the order of the CR_CHILD
// ids. The doll's 0x38 has bits 3, 4 and 5, which are the appearance, body and name states. Cancel
// (0x01) and previous (0x3e) share no bit, nor do create (0x20) and next (0x1f), which lets each
// pair share a corner.
const PageRow s_createFrames[CR_PAGES] = {
    { L"Appearance", CrAppearanceProc, 0x08, 0, 0 },
    { L"BodyScale", CrBodyScaleProc, 0x10, 0, 0 },
    { L"CameraHelp", CrCameraHelpProc, 0x20, 0, 0 },
    { L"Chapter", CrChapterProc, 0x01, 0, 0 },
    { L"Doll", CrAppearanceDollProc, 0x38, 0, 0 },
    { L"ItemColor", CrItemColorProc, 0x10, 0, 0 },
    { L"Name", CrNameProc, 0x20, 0, 1 },
    { L"Profession", CrProfessionProc, 0x02, 0, 0 },
    { L"Sex", CrSexProc, 0x04, 0, 1 },
    { L"State", CrStateProc, 0x3f, 0, 0 },
    { L"StateCancel", StoreBtnPrevProc, 0x01, 2, 0 },
    { L"StateCreate", CrStateCreateProc, 0x20, 2, 0 },
    { L"StateNext", StoreBtnNextProc, 0x1f, 2, 0 },
    { L"StatePrev", StoreBtnPrevProc, 0x3e, 2, 0 },
    { L"StateTitle", CrStateTitleProc, 0xffffffff, 1, 0 },
};

struct StateRow {
    const wchar_t * form;
    uint32_t title;
};
// Indexed by the state number, so the order must follow the states.
const StateRow s_states[CREATE_STATES] = {
    { L"CharCreate-StateChapterSelection", 362 },
    { L"CharCreate-StateProfession", 364 },
    { L"CharCreate-StateSex", 366 },
    { L"CharCreate-StateAppearance", 360 },
    { L"CharCreate-StateBody", 361 },
    { L"CharCreate-StateName", 365 },
};

// FRAME_MSG_APP_MESSAGE is left out because it is wanted only between OnAccepted and OnPlayReply,
// which subscribe and unsubscribe it.
const uint32_t s_subscriptions[] = {
    CR_MSG_STATE_CHANGED,
    CR_MSG_CAN_CREATE_CHANGED,
    FRAME_MSG_FRAME,
    UI_MSG_AGENT_PROFESSIONS_CHANGED,
    UI_MSG_MISSION_CHAR_RESULT,
    UI_MSG_MISSION_CHAR_CREATED,
    UI_MSG_ITEM_ADDED,
    UI_MSG_ITEM_REMOVED,
    UI_MSG_ITEM_CHANGED,
    UI_MSG_ITEM_REPLACED,
    UI_MSG_CHAR_CREATE_CANCELLED,
    UI_MSG_CHAR_CREATE_HANDING_OVER,
};

FrameId Child (const CharCreateFrame & f, int32_t id) {
    return FrameGetChild(f.m_frame, id);
}

// Pages are made the first time a state needs them and after that only hidden, so going back and
// forth keeps the same page frames.
void CharCreateUpdatePages (CharCreateFrame & f) {
    const unsigned state = f.m_context->GetState();
    // Guards both the shift of the masks and the index into s_states.
    if (state >= CREATE_STATES)
        return;
    for (unsigned i = 0; i < CR_PAGES; ++i) {
        const PageRow & row = s_createFrames[i];
        FrameId page = Child(f, (int32_t)i);
        // In state 4, 0x10 >> 4 has its low bit set and shows the body page, while 0x01 >> 4 is 0
        // and hides the chapter page.
        if ((row.stateMask >> state) & 1) {
            if (page)
                FrameShow(page, 1);
            else {
                page = FrameCreate(f.m_frame, 0, (int32_t)i, row.proc, f.m_context, row.name);
                // A page that can't be made is logged and skipped, and the others still appear.
                // The next update tries it again, since it is still missing.
                if (!FrameIsValid(page)) {
                    LogMsg(2, L"Creation: the page \"%s\" could not be made", row.name);
                    continue;
                }
                if (row.focus)
                    FrameAddClass(page, CtlDefDlgProc, 0);
                if (row.layer)
                    FrameSetLayer(page, row.layer);
            }
            if (row.focus)
                FrameSetFocus(page);
            // The title page's mask has all bits set, so its text is renewed on each update.
            if (i == (unsigned)CR_CHILD_TITLE)
                CtlTextSetCodedText(page, TextEncode(s_states[state].title));
        } else if (page)
            FrameShow(page, 0);
    }
    // Applied after the loop, when the pages this state needs have been made.
    FrameApplyForm(f.m_frame, s_states[state].form);
    FrameInvalidateLayout(f.m_frame);
}

void CharCreateEnablePages (CharCreateFrame & f, bool enable) {
    for (unsigned i = 0; i < CR_PAGES; ++i)
        if (const FrameId page = Child(f, (int32_t)i))
            FrameEnable(page, enable);
    // The loop treats the create button like any other page, so its state is set again here: it
    // may be enabled only while the context allows creation.
    if (const FrameId create = Child(f, CR_CHILD_CREATE))
        FrameEnable(create, enable && f.m_context->CanCreate());
}

// Gives an empty name when the name page has not been made. The last character is forced to zero,
// so the result is terminated whatever the page wrote.
void ReadName (const CharCreateFrame & f, wchar_t name[CHAR_CREATE_NAME_CHARS]) {
    name[0] = 0;
    if (const FrameId page = Child(f, CR_CHILD_NAME)) {
        UiNameGet get = { CHAR_CREATE_NAME_CHARS, name };
        FrameSendMessage(page, CR_NAME_MSG_GET_NAME, &get, nullptr);
    }
    name[CHAR_CREATE_NAME_CHARS - 1] = 0;
}

void UpdateSlotOrder (const CharCreateFrame & f, const wchar_t name[]) {
    TArray<CharacterInfo> characters;
    CharacterInfo info;
    // The list ends at the first index that GcGetCharacter refuses.
    for (unsigned i = 0; GcGetCharacter(i, &info); ++i)
        characters.ArrayAdd(info);
    // Slot 0 is used when there is no pregame scene to ask.
    uint32_t slot = 0;
    if (const FrameId scene = f.m_context->GetPregameFrame())
        FrameSendMessage(scene, UI_PREGAME_MSG_GET_CREATE_SLOT, nullptr, &slot);
    wchar_t text[CHAR_SLOTS_MAX / 2 + 2];
    CharCreateWriteSlotOrder(PrefGetString(PREF_STRING_SLOT_ORDER), characters.Ptr(), characters.Count(), name, slot, text);
    PrefSetString(PREF_STRING_SLOT_ORDER, text);
}

// Also used to send again from the refusal dialog. The pages stay disabled while the answer is
// awaited, so the button can't send a second request.
void CharCreateSendRequest (CharCreateFrame & f) {
    CrPlayButtonSound();
    const uint32_t word = f.m_context->GetAppearance();
    // The appearance fills the first four bytes and the other four stay zero.
    uint8_t data[8] = {};
    MemCopy(data, &word, 4);
    CharCreateEnablePages(f, false);
    wchar_t name[CHAR_CREATE_NAME_CHARS];
    // Read once, so that the slot order and the request carry the same name.
    ReadName(f, name);
    UpdateSlotOrder(f, name);
    MissionCliCreateCharacter(name, data);
}

void Next (CharCreateFrame & f) {
    CrPlayButtonSound();
    const unsigned state = f.m_context->GetState();
    // The name state is the last, and it is left forward only through the create button.
    if (state < CR_STATE_NAME)
        f.m_context->SetState(state + 1);
}

void Back (CharCreateFrame & f) {
    CrPlayButtonSound();
    const unsigned state = f.m_context->GetState();
    // The first state has nothing before it, and subtracting there would wrap the unsigned value.
    if (state > CR_STATE_CHAPTER && state < CREATE_STATES)
        f.m_context->SetState(state - 1);
}

void CharCreateOnChildNotify (CharCreateFrame & f, const FrameNotify & n) {
    switch (n.childId) {
        // The chapter, profession and sex pages can move on by themselves, with the same
        // notification as the next button.
        case CR_CHILD_CHAPTER:
        case CR_CHILD_PROFESSION:
        case CR_CHILD_SEX:
        case CR_CHILD_NEXT:
            if (n.notifyId == CR_NOTIFY_NEXT)
                Next(f);
            break;
        case CR_CHILD_CANCEL:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                CrPlayButtonSound();
                // Set before the parent is told, so a query for the cancelled state made during
                // the notification already gets 1.
                f.m_flags |= FLAG_CANCELLED;
                FrameNotifyParent(f.m_frame, CHAR_CREATE_NOTIFY_CANCELLED, 0, nullptr);
            }
            break;
        case CR_CHILD_CREATE:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                CharCreateSendRequest(f);
            break;
        case CR_CHILD_PREV:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                Back(f);
            break;
        case CR_CHILD_REFUSED:
            // The second button repeats the request with the name now in the page, while OK only
            // gives the pages back for editing.
            if (n.notifyId == UI_DIALOG_NOTIFY_SECOND)
                CharCreateSendRequest(f);
            else if (n.notifyId == UI_DIALOG_NOTIFY_OK)
                CharCreateEnablePages(f, true);
            break;
        case CR_CHILD_AUTH_ERROR:
            // Either button ends creation here, as the character was already accepted and there is
            // nothing left to edit.
            if (n.notifyId == UI_DIALOG_NOTIFY_OK || n.notifyId == UI_DIALOG_NOTIFY_SECOND)
                FrameNotifyParent(f.m_frame, CHAR_CREATE_NOTIFY_GIVE_UP, 0, nullptr);
            break;
        default:
            break;
    }
}

// The game server has made the character. Its data is copied into m_accepted, because the parent
// gets it only after the play reply, when this message is gone.
void OnAccepted (CharCreateFrame & f, const MissionMsgCharCreated & msg) {
    const wchar_t * name = msg.name ? msg.name : L"";
    PrefSetString(PREF_STRING_SECURITY_CHARACTER, name);
    CharCreateEnablePages(f, false);
    f.m_context->Lock();
    FrameCreate(f.m_frame, 0, CR_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    uint32_t session[2] = { 0, 0 };
    FrameBroadcast(UI_MSG_CHARACTER_SESSION, session, nullptr);
    CharCreateAccepted & a = f.m_accepted;
    // Clearing the record first leaves summaryBytes at 0 when the summary is refused below.
    a = {};
    MemCopy(a.id, msg.characterKey, sizeof(a.id));
    StrCopy(a.name, name, CHAR_CREATE_NAME_CHARS);
    a.mapId = msg.value;
    // A summary longer than the record holds is the server's fault: the
    // character is still played, without a summary.
    if (msg.summaryBytes > NET_CHARACTER_SUMMARY_MAX || (msg.summaryBytes && !msg.summary))
        LogMsg(1, "Creation: the server's summary of %u bytes is past %u: kept none", msg.summaryBytes, NET_CHARACTER_SUMMARY_MAX);
    else {
        a.summaryBytes = msg.summaryBytes;
        MemCopy(a.summary, msg.summary, msg.summaryBytes);
    }
    // Subscribed before the request goes out, so that the reply finds a listener.
    FrameSubscribe(f.m_frame, FRAME_MSG_APP_MESSAGE);
    GcPlayCharacter(a.name);
    f.m_flags |= FLAG_HANDING_OVER;
}

void OnPlayReply (CharCreateFrame & f, const FrameMsgAppMessage & app) {
    // Other replies are ignored, and so is a play reply that this frame is not waiting for.
    if (app.code != GC_REPLY_PLAY || !(f.m_flags & FLAG_HANDING_OVER))
        return;
    // The flag, the subscription and the wait dialog are cleared before the result is passed on,
    // so the parent or the error dialog finds the frame no longer waiting.
    f.m_flags &= ~FLAG_HANDING_OVER;
    FrameUnsubscribe(f.m_frame, FRAME_MSG_APP_MESSAGE);
    if (const FrameId wait = Child(f, CR_CHILD_WAIT))
        FrameDestroy(wait);
    // A reply with no data or fewer than four bytes keeps this value and so counts as cancelled.
    uint32_t code = GC_RESULT_CANCELLED;
    if (app.bytes >= 4 && app.data)
        MemCopy(&code, app.data, 4);
    // Success hands over the character and a cancelled reply gives up at once. Any other code
    // opens the error dialog, whose buttons lead to the same giving up.
    if (code == GC_RESULT_OK)
        FrameNotifyParent(f.m_frame, CHAR_CREATE_NOTIFY_ACCEPTED, 0, &f.m_accepted);
    else if (code == GC_RESULT_CANCELLED)
        FrameNotifyParent(f.m_frame, CHAR_CREATE_NOTIFY_GIVE_UP, 0, nullptr);
    else
        UiCreateErrorFrame(f.m_frame, CR_CHILD_AUTH_ERROR, GC_REPLY_PLAY, app.data);
}

// The pages are enabled before the dialog opens. The name is read again for the dialog, since the
// message brings only the code.
void OnRefused (CharCreateFrame & f, uint32_t code) {
    CharCreateEnablePages(f, true);
    wchar_t name[CHAR_CREATE_NAME_CHARS];
    ReadName(f, name);
    UiCreateCodeErrorFrame(f.m_frame, CR_CHILD_REFUSED, code, name);
}

// Until the state's form places them: the state bar along the top with the
// title under it, the buttons at the bottom corners, the pages between.
void LayoutPages (const CharCreateFrame & f, const FrameMsgLayout & l) {
    // Sizes below zero become 0: a height of 150 puts the top at 54, under the bottom at 64, and
    // the pages get no height.
    auto place = [&] (int32_t id, float x, float y, float w, float h) {
        UiPlaceChild(Child(f, id), { x, y }, { w > 0 ? w : 0, h > 0 ? h : 0 });
    };
    // Positions count upwards from the bottom edge. At a height of 600 the state bar takes 552 to
    // 592, the title 510 to 542 and the pages 64 to 504.
    const float top = l.height - 96, bottom = 64;
    for (int32_t id : { CR_CHILD_APPEARANCE, CR_CHILD_CAMERA_HELP, CR_CHILD_CHAPTER, CR_CHILD_DOLL, CR_CHILD_PROFESSION, CR_CHILD_SEX })
        place(id, 0, bottom, l.width, top - bottom);
    place(CR_CHILD_ITEM_COLOR, 0, bottom, l.width / 2, top - bottom);
    place(CR_CHILD_BODY_SCALE, l.width / 2, bottom, l.width / 2, top - bottom);
    place(CR_CHILD_NAME, (l.width - 320) / 2, bottom + 16, 320, 72);
    place(CR_CHILD_STATE, 0, l.height - 48, l.width, 40);
    place(CR_CHILD_TITLE, 20, l.height - 90, l.width - 40, 32);
    // Both buttons may have the same place because no state shows the two together.
    for (int32_t id : { CR_CHILD_CANCEL, CR_CHILD_PREV })
        place(id, 20, 20, 140, 30);
    for (int32_t id : { CR_CHILD_CREATE, CR_CHILD_NEXT })
        place(id, l.width - 160, 20, 140, 30);
}

// The first word of a message, or 0 when it has no data. It serves for item ids and for the
// refusal code alike.
uint32_t ItemOf (const void * msg) {
    return msg ? *static_cast<const uint32_t *>(msg) : 0;
}

} // namespace

void CrPlayButtonSound () {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(CR_SOUND_BUTTON, path);
    UiPlaySound(path);
}

// Writes the saved slot order with the new character in the chosen slot. The characters come from
// the account's list and their places from the saved order; out must have room for what
// CharSlotListWriteSaved writes.
void CharCreateWriteSlotOrder (const wchar_t saved[], const CharacterInfo characters[], unsigned count, const wchar_t name[], unsigned slot, wchar_t out[]) {
    TArray<CharSlotEntry> list;
    unsigned kept = 0;
    // Counts only characters that have a name and are not marked for deletion.
    for (unsigned i = 0; i < count; ++i)
        kept += !characters[i].deletionMarker && characters[i].characterName[0];
    // Room for the kept characters and the new one, and for the chosen slot itself: 3 kept and
    // slot 6 give 7. The cap at CHAR_SLOTS_MAX comes last and wins over both.
    unsigned capacity = std::max(kept + 1, slot + 1);
    capacity = std::min(capacity, CHAR_SLOTS_MAX);
    CharSlotListBuild(characters, count, capacity, &list);
    CharSlotListApplySaved(&list, saved);
    // The new character takes the slot; a kept one the saved order put
    // there moves to the new one's free slot.
    CharSlotEntry * free = nullptr;
    // An entry without a name is a free slot, and the first one becomes the new character's.
    for (CharSlotEntry & e : list)
        if (!e.info.characterName[0]) {
            free = &e;
            break;
        }
    // With no free entry the existing order is still written, without the new character.
    if (!free) {
        LogMsg(1, "Creation: no slot is free for the new character");
        CharSlotListWriteSaved(list, out);
        return;
    }
    // With the free entry at 5 and another character in slot 2, that character moves to 5 and the
    // new one takes 2. This must come before the free entry's index is changed, as it reads the
    // old one.
    for (CharSlotEntry & e : list)
        if (e.index == (int32_t)slot && &e != free) {
            e.index = free->index;
            break;
        }
    // A slot past the limit is not used, and the new character keeps the free entry's own index.
    free->index = slot < CHAR_SLOTS_MAX ? (int32_t)slot : free->index;
    StrCopy(free->info.characterName, name, GC_CHARACTER_CHARS);
    // Named entries come first, by name, and the empty ones keep their order behind them. The
    // index travels with each entry, so sorting changes no slot. The free pointer must not be used
    // after this, since the entries move.
    std::stable_sort(list.begin(), list.end(), [] (const CharSlotEntry & a, const CharSlotEntry & b) {
        const bool an = a.info.characterName[0] != 0, bn = b.info.characterName[0] != 0;
        if (an != bn)
            return an;
        return an && StrCmp(a.info.characterName, b.info.characterName, GC_CHARACTER_CHARS) < 0;
    });
    CharSlotListWriteSaved(list, out);
}

// Only the class query is handled here: it turns the page into a labelled button. Everything else
// goes to the default procedure.
int32_t CrStateCreateProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        const FrameClassQuery & query = *static_cast<const FrameClassQuery *>(msg);
        *query.style |= 0x4000;
        const CrContext * context = static_cast<const CrContext *>(query.createParam);
        // Sets the state the button starts with. Later changes arrive in CharCreateProc, which
        // enables or disables it.
        if (context && !context->CanCreate())
            *query.style |= FRAME_STYLE_DISABLED;
        *query.baseProc = UiCtlBtnProc;
        *query.baseParam = const_cast<wchar_t *>(TextEncode(TEXT_CREATE));
        *query.style |= 0x20000;
    }
    return FrameDefProc(hdr, msg, result);
}

// The frame's param slot holds the CharCreateFrame from create to destroy and is null outside that
// time.
int32_t CharCreateProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CharCreateFrame * f = hdr.param ? static_cast<CharCreateFrame *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const auto * param = static_cast<const CharCreateParam *>(*static_cast<void * const *>(msg));
            f = new (ALLOC(sizeof(CharCreateFrame))) CharCreateFrame{};
            *hdr.param = f;
            f->m_frame = hdr.frameId;
            // Without a create parameter there is no pregame frame, and the mode falls to PvE.
            f->m_context = new (ALLOC(sizeof(CrContext))) CrContext(param ? param->pregameFrame : 0);
            if (param && param->pvp)
                f->m_context->SetPvpMode();
            else
                f->m_context->SetPveMode();
            // The doll is made ahead of the states that show it. CharCreateUpdatePages then finds
            // it by its id and only shows or hides it.
            FrameCreate(hdr.frameId, 0, CR_CHILD_DOLL, CrAppearanceDollProc, f->m_context, s_createFrames[CR_CHILD_DOLL].name);
            CharCreateUpdatePages(*f);
            for (uint32_t id : s_subscriptions)
                FrameSubscribe(hdr.frameId, id);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (f) {
                CompositeReset();
                ASSERT(f->m_context);
                // The objects were built in place in ALLOC memory, so each needs its destructor
                // called by hand and then FREE.
                f->m_context->~CrContext();
                FREE(f->m_context);
                f->~CharCreateFrame();
                FREE(f);
                *hdr.param = nullptr;
            }
            return 0;
        default:
            break;
    }
    // Messages from before the create or after the destroy have no state to work on.
    if (!f)
        return 0;
    switch (hdr.msgId) {
        case FRAME_MSG_CHILD_NOTIFY:
            CharCreateOnChildNotify(*f, *static_cast<const FrameNotify *>(msg));
            break;
        case FRAME_MSG_FRAME:
            f->m_context->Tick();
            break;
        case FRAME_MSG_APP_MESSAGE:
            if (msg)
                OnPlayReply(*f, *static_cast<const FrameMsgAppMessage *>(msg));
            break;
        case FRAME_MSG_LAYOUT:
            LayoutPages(*f, *static_cast<const FrameMsgLayout *>(msg));
            break;
        case CHAR_CREATE_MSG_GET_CONTEXT:
            // The caller gets the frame's own context, which is valid only until the frame is
            // destroyed.
            if (result)
                *static_cast<CrContext **>(result) = f->m_context;
            break;
        case CR_MSG_STATE_CHANGED:
            CharCreateUpdatePages(*f);
            break;
        case CR_MSG_CAN_CREATE_CHANGED:
            if (const FrameId create = Child(*f, CR_CHILD_CREATE))
                FrameEnable(create, f->m_context->CanCreate());
            break;
        case UI_MSG_AGENT_PROFESSIONS_CHANGED: {
            const auto * words = static_cast<const uint32_t *>(msg);
            // The first word is the agent and the second its profession; changes to other agents
            // are ignored.
            if (words && words[0] == CharCliGetPlayerAgent())
                f->m_context->SetProfession(words[1]);
            break;
        }
        case UI_MSG_ITEM_ADDED:
            f->m_context->OnItemAdded(ItemOf(msg));
            break;
        case UI_MSG_ITEM_REMOVED:
            f->m_context->OnItemRemoved(ItemOf(msg));
            break;
        case UI_MSG_ITEM_REPLACED:
        case UI_MSG_ITEM_CHANGED:
            // A changed item is handled as removed and added again under the same id, so the
            // context takes it up afresh. The removal has to come first.
            f->m_context->OnItemRemoved(ItemOf(msg));
            f->m_context->OnItemAdded(ItemOf(msg));
            break;
        case UI_MSG_MISSION_CHAR_CREATED:
            if (msg)
                OnAccepted(*f, *static_cast<const MissionMsgCharCreated *>(msg));
            break;
        case UI_MSG_MISSION_CHAR_RESULT:
            OnRefused(*f, ItemOf(msg));
            break;
        case UI_MSG_CHAR_CREATE_CANCELLED:
            if (result)
                *static_cast<uint32_t *>(result) = f->m_flags & FLAG_CANCELLED ? 1 : 0;
            break;
        case UI_MSG_CHAR_CREATE_HANDING_OVER:
            if (result)
                *static_cast<uint32_t *>(result) = f->m_flags & FLAG_HANDING_OVER ? 1 : 0;
            break;
        default:
            break;
    }
    return 0;
}
