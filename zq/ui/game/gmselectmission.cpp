// The mission selection dialog: a list of missions (a random entry first)
// with their pictures and descriptions, and a foe panel with a drop list of
// foe options; confirm tells the parent the choice.
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmission.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/rand.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t TEXT_CONFIRM = 31436;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_FOE_LABEL = 837;
constexpr uint32_t TEXT_FOE_RANDOM = 838;
constexpr uint32_t TEXT_FOE_RANDOM_DESCRIPTION = 839;
constexpr uint32_t TEXT_RANDOM_DESCRIPTION = 840;
constexpr uint32_t TEXT_RANDOM_NAME = 841;
constexpr float BUTTON_MIN_WIDTH = 100;
// An entry's notifications to its list: pressed (the list selects it) and
// double-clicked.
constexpr uint32_t ENTRY_NOTIFY_PRESS = 7;
constexpr uint32_t ENTRY_NOTIFY_DOUBLE_CLICK = 8;

// Packs a small number into the message pointer itself. The receiver casts it back and must not
// dereference it, so there is nothing to keep alive.
void * AsMsg (uintptr_t value) {
    return reinterpret_cast<void *>(value);
}

// Mission 0 stands for the random entry, which has a name of its own. A mission's name id can be
// 0, so the callers check for that before encoding it.
uint32_t MissionName (uint32_t missionId) {
    return missionId ? ConstMissionGetClientData(missionId).nameTextId : TEXT_RANDOM_NAME;
}

// Text id 0 clears the text. A missing child or page is passed over quietly, so the view has to be
// created before its text is set.
void SetMlText (FrameId parent, int32_t child, uint32_t textId) {
    const FrameId f = FrameGetChild(parent, child);
    if (!f)
        return;
    if (const FrameId page = CtlViewGetPage(f))
        CtlTextMlSetCodedText(page, textId ? TextEncode(textId) : L"");
}

// Makes a scrolling view whose page is the text control. The text belongs to the page, not the
// view, which is why SetMlText asks for the page first.
FrameId CreateTextView (FrameId parent, int32_t child) {
    const FrameId view = FrameCreate(parent, 0x20100, child, UiCtlViewProc, nullptr, nullptr);
    if (view) {
        const CtlViewFrameDef page = { 0x300, CtlTextMlProc, nullptr };
        FrameSendMessage(view, CTL_VIEW_MSG_SET_PAGE, const_cast<CtlViewFrameDef *>(&page), nullptr);
    }
    return view;
}

struct Walk {
    // The space still free. Both functions hand it on by pointer, so a placement or a cut affects
    // the children placed after it, and the order of calls is part of the layout.
    MathRect margins;
    FrameId frame;
    // The parameters are taken by value, so what the placement writes into them is lost. Code that
    // needs outHeight calls FrameMarginsPlace directly.
    void Place (int32_t child, uint32_t flags, FrameMarginsParams p = {}) {
        if (const FrameId f = FrameGetChild(frame, child))
            FrameMarginsPlace(f, flags, &margins, &p);
    }
    void Consume (float amount, uint32_t edge) {
        FrameMarginsConsume(amount, edge, &margins);
    }
};

// ---------------------------------------------------------------------------
// Mission entry.

void EntryCreate (FrameId frame, uint32_t missionId) {
    const FrameId selection = FrameCreate(frame, 0, GM_SELECT_MISSION_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
    // Puts the highlight behind the title, picture and description.
    if (selection)
        FrameSetLayer(selection, -1);
    CreateTextView(frame, GM_SELECT_MISSION_ENTRY_CHILD_DESCRIPTION);
    if (missionId == 0)
        SetMlText(frame, GM_SELECT_MISSION_ENTRY_CHILD_DESCRIPTION, TEXT_RANDOM_DESCRIPTION);
    if (const FrameId title = FrameCreate(frame, 0x80100, GM_SELECT_MISSION_ENTRY_CHILD_TITLE, CtlTextProc, nullptr, nullptr)) {
        FrameSetTextStyle(title, 8);
        if (const uint32_t name = MissionName(missionId))
            CtlTextSetCodedText(title, TextEncode(name));
    }
    if (const FrameId art = FrameCreate(frame, 0x2000, GM_SELECT_MISSION_ENTRY_CHILD_ART, UiMissionArtProc, nullptr, nullptr))
        FrameSendMessage(art, UI_MISSION_ART_MSG_SET_MISSION, &missionId, nullptr);
    // The children give up their mouse flags so that presses and hovering reach the entry, which
    // reports them to the list. The loop relies on the description and title ids lying between
    // these two; a child with an id outside the range would keep its flags.
    for (int32_t child = GM_SELECT_MISSION_ENTRY_CHILD_SELECTION; child <= GM_SELECT_MISSION_ENTRY_CHILD_ART; ++child) {
        if (const FrameId f = FrameGetChild(frame, child))
            FrameSetMouseFlags(f, 0, 0xffffffff);
    }
}

void EntryLayout (FrameId frame, float w, float h) {
    // The half-line padding is rounded up to a whole number: a text height of 15 gives 8.
    const float th = FrameGetTextHeight(frame), p = std::ceil(th / 2);
    Walk walk = { { 0, 0, w, h }, frame };
    // The highlight and the picture are placed before the padding is cut, so they reach the edges
    // of the entry; the title and description are kept inside it.
    walk.Place(GM_SELECT_MISSION_ENTRY_CHILD_SELECTION, 0x60);
    walk.Place(GM_SELECT_MISSION_ENTRY_CHILD_ART, 0xc4);
    walk.Consume(p, FRAME_MARGINS_LEFT);
    walk.Consume(p, FRAME_MARGINS_TOP);
    walk.Consume(th, FRAME_MARGINS_BOTTOM);
    walk.Place(GM_SELECT_MISSION_ENTRY_CHILD_TITLE, 0x114);
    walk.Consume(th, FRAME_MARGINS_TOP);
    walk.Place(GM_SELECT_MISSION_ENTRY_CHILD_DESCRIPTION, 0x130);
}

// ---------------------------------------------------------------------------
// Foe panel.

struct Foe {
    FrameId frame;
    // A copy, so the panel does not depend on the request after creation. The drop list has the
    // random entry at index 0, so option i sits at index i + 1.
    TArray<GmSelectMissionFoe> options;
};

// Without options the caller's preset comes back unchanged. With three options, index 2 gives
// options[1], while index 0, no selection or an index of 4 draws one of the three at random. The
// count is checked first because the draw divides by it.
uint32_t FoeValue (const Foe & f, uint32_t preset) {
    if (!f.options.Count())
        return preset;
    const FrameId list = FrameGetChild(f.frame, GM_SELECT_MISSION_FOE_CHILD_LIST);
    const uint32_t i = list ? CtlDropListGetSelection(list) : 0;
    if (i == 0 || i == CTL_DROPLIST_INDEX_NULL || i > f.options.Count())
        return f.options[RandomU32() % f.options.Count()].value;
    return f.options[i - 1].value;
}

void FoeShowDescription (const Foe & f, uint32_t i) {
    // An index past the options gives text id 0, which clears the description.
    const uint32_t text = i == 0 ? TEXT_FOE_RANDOM_DESCRIPTION : (i <= f.options.Count() ? f.options[i - 1].descriptionText : 0);
    SetMlText(f.frame, GM_SELECT_MISSION_FOE_CHILD_DESCRIPTION, text);
}

void FoeCreate (Foe & f, const TArray<GmSelectMissionFoe> * options) {
    // The limit for missions also caps the foe options; those past it are dropped from the end and
    // logged.
    const unsigned count = options ? std::min(options->Count(), GM_SELECT_MISSION_MAX) : 0;
    if (options && options->Count() > count)
        LogMsg(2, "Gm: %u foe options, %u kept", options->Count(), count);
    f.options.ArraySetCount(count);
    for (unsigned i = 0; i < count; ++i)
        f.options[i] = (*options)[i];
    if (const FrameId list = FrameCreate(f.frame, 0, GM_SELECT_MISSION_FOE_CHILD_LIST, UiCtlDropListProc, nullptr, nullptr)) {
        // Without options there is nothing to pick at random.
        if (count) {
            CtlDropListAddCodedItem(list, TextEncode(TEXT_FOE_RANDOM), 0);
            for (unsigned i = 0; i < count; ++i)
                CtlDropListAddCodedItem(list, TextEncode(f.options[i].nameText), 0);
            // Selected once the items exist, so the panel starts on the random entry.
            CtlDropListSetSelection(list, 0);
        }
    }
    CreateTextView(f.frame, GM_SELECT_MISSION_FOE_CHILD_DESCRIPTION);
    if (const FrameId label = FrameCreate(f.frame, 0x80100, GM_SELECT_MISSION_FOE_CHILD_LABEL, CtlTextProc, nullptr, nullptr))
        CtlTextSetCodedText(label, TextEncode(TEXT_FOE_LABEL));
    // The name stays empty until the window passes on the selected mission.
    if (const FrameId name = FrameCreate(f.frame, 0x80100, GM_SELECT_MISSION_FOE_CHILD_NAME, CtlTextProc, nullptr, nullptr))
        FrameSetTextStyle(name, 8);
    // Comes after the description view is created, since SetMlText does nothing without it.
    if (count)
        FoeShowDescription(f, 0);
}

void FoeLayout (FrameId frame, float w, float h) {
    const float th = FrameGetTextHeight(frame), p = std::ceil(th / 2);
    Walk walk = { { 0, 0, w, h }, frame };
    walk.Consume(p, FRAME_MARGINS_LEFT);
    walk.Consume(th, FRAME_MARGINS_TOP);
    walk.Consume(p, FRAME_MARGINS_BOTTOM);
    walk.Place(GM_SELECT_MISSION_FOE_CHILD_NAME, 0x114);
    walk.Consume(p, FRAME_MARGINS_LEFT);
    walk.Consume(p, FRAME_MARGINS_TOP);
    // The label and the drop list share one row.
    MathRect row = walk.margins;
    FrameMarginsParams label = {};
    if (const FrameId f = FrameGetChild(frame, GM_SELECT_MISSION_FOE_CHILD_LABEL))
        FrameMarginsPlace(f, 0x86, &row, &label);
    FrameMarginsConsume(p, FRAME_MARGINS_LEFT, &row);
    FrameMarginsParams drop = {};
    if (const FrameId f = FrameGetChild(frame, GM_SELECT_MISSION_FOE_CHILD_LIST))
        FrameMarginsPlace(f, 0x130, &row, &drop);
    // Takes the taller of the two off the top: a label of 16 and a list of 24 take 24. A missing
    // child counts as 0.
    walk.Consume(std::max(label.outHeight, drop.outHeight), FRAME_MARGINS_TOP);
    walk.Consume(p, FRAME_MARGINS_LEFT);
    walk.Consume(p, FRAME_MARGINS_RIGHT);
    walk.Consume(p, FRAME_MARGINS_TOP);
    walk.Place(GM_SELECT_MISSION_FOE_CHILD_DESCRIPTION, 0x130);
}

// ---------------------------------------------------------------------------
// Window.

struct Select {
    FrameId frame;
    // Holds distinct positive ids, at most GM_SELECT_MISSION_MAX of them. The random entry is not
    // among them, so a random draw from here yields a real mission.
    TArray<uint32_t> missions;
};

// The entries live on the page inside the view, so list calls need this frame and not the view.
// Returns 0 if there is no view.
FrameId Items (const Select & s) {
    const FrameId view = FrameGetChild(s.frame, GM_SELECT_MISSION_CHILD_LIST);
    return view ? CtlViewGetPage(view) : 0;
}

void Create (Select & s, const GmSelectMissionRequest * request) {
    const FrameId frame = s.frame;
    if (const TArray<uint32_t> * missions = request ? &request->missions : nullptr) {
        for (unsigned i = 0; i < missions->Count(); ++i) {
            const uint32_t id = (*missions)[i];
            // The id also serves as the signed item code in the list, where a negative code means
            // no choice and 0 is the random entry's id. A repeated id would give two entries the
            // same code. From 0, 5, 5, 7 the list keeps 5 and 7.
            if (id == 0 || (int32_t)id < 0 || std::find(s.missions.Ptr(), s.missions.Ptr() + s.missions.Count(), id) != s.missions.Ptr() + s.missions.Count()) {
                LogMsg(2, "Gm: mission selection leaves out mission %u", id);
                continue;
            }
            // Checked after the filter, so ids that are left out do not use up places.
            if (s.missions.Count() >= GM_SELECT_MISSION_MAX) {
                LogMsg(2, "Gm: %u missions to select from, %u kept", missions->Count(), GM_SELECT_MISSION_MAX);
                break;
            }
            s.missions.ArrayAdd(id);
        }
    }
    (void)FrameCreate(frame, 0x20100, GM_SELECT_MISSION_CHILD_CONFIRM, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CONFIRM)), nullptr);
    (void)FrameCreate(frame, 0x20100, GM_SELECT_MISSION_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), nullptr);
    if (const FrameId view = FrameCreate(frame, 0x20000, GM_SELECT_MISSION_CHILD_LIST, UiCtlViewProc, nullptr, nullptr)) {
        const CtlViewFrameDef page = { 0x18000, CtlFrameListSelectProc, nullptr };
        FrameSendMessage(view, CTL_VIEW_MSG_SET_PAGE, const_cast<CtlViewFrameDef *>(&page), nullptr);
    }
    // The panel is created before the entries are added, so a selection reported while the list
    // fills already has a panel to go to. It gets a pointer to the request's options and copies
    // them.
    const TArray<GmSelectMissionFoe> * foes = request ? &request->foes : nullptr;
    (void)FrameCreate(frame, 0, GM_SELECT_MISSION_CHILD_FOE, GmSelectMissionFoeProc, const_cast<TArray<GmSelectMissionFoe> *>(foes), nullptr);
    if (const FrameId items = Items(s)) {
        FrameAddClass(items, UiCtlBackgroundProc, 0);
        // Without missions there is nothing to pick at random.
        if (s.missions.Count())
            CtlFrameListAddItem(items, 0, GM_SELECT_MISSION_RANDOM, GmSelectMissionEntryProc, nullptr);
        // The id is passed twice: as the item code that Confirm reads back, and as the create
        // parameter from which the entry builds itself. The random entry passes null, which the
        // entry reads as mission 0.
        for (unsigned i = 0; i < s.missions.Count(); ++i)
            CtlFrameListAddItem(items, 0, (int32_t)s.missions[i], GmSelectMissionEntryProc, AsMsg(s.missions[i]));
    }
}

void Confirm (Select & s) {
    const FrameId items = Items(s);
    int32_t code = -1;
    // Without a valid selection, or with no missions to draw from, the window logs it and stays
    // open. The empty list must be ruled out before the division by its count below.
    if (!items || !CtlFrameListGetSelection(items, &code) || code < 0 || !s.missions.Count()) {
        LogMsg(2, "Gm: mission selection confirmed without a mission");
        return;
    }
    // Starts with no foe. The panel receives this value as its preset and leaves it alone when it
    // has no options.
    GmSelectMissionChoice choice = { (uint32_t)code, GM_SELECT_MISSION_NO_FOE };
    // The random entry is resolved here, so the parent receives a real mission id. With 4
    // missions, a random number of 10 picks missions[2].
    if (code == GM_SELECT_MISSION_RANDOM)
        choice.missionId = s.missions[RandomU32() % s.missions.Count()];
    if (const FrameId foe = FrameGetChild(s.frame, GM_SELECT_MISSION_CHILD_FOE))
        FrameSendMessage(foe, GM_SELECT_MISSION_FOE_MSG_GET_VALUE, &choice.foeValue, nullptr);
    // The parent may destroy the window while handling the choice, which deletes s. The frame id
    // is copied first, and s is not used after the notification.
    const FrameId frame = s.frame;
    FrameNotifyParent(frame, GM_SELECT_MISSION_NOTIFY_CHOSEN, 0, &choice);
    // Closes the window unless the parent has already done so or begun to.
    if (FrameIsValid(frame) && !FrameIsDestroying(frame))
        FrameDestroy(frame);
}

void Notify (Select & s, const FrameNotify & n) {
    if (n.childId == GM_SELECT_MISSION_CHILD_LIST) {
        if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            // The value is the item code, which is the mission id. Code 0 makes the panel show the
            // random name.
            if (const FrameId foe = FrameGetChild(s.frame, GM_SELECT_MISSION_CHILD_FOE))
                FrameSendMessage(foe, GM_SELECT_MISSION_FOE_MSG_SHOW_MISSION, AsMsg(n.value), nullptr);
        } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
            // The list wraps an entry's own notification, so the value is a pointer to a second
            // FrameNotify.
            const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
            if (item && item->notifyId == ENTRY_NOTIFY_DOUBLE_CLICK) {
                // Clicks the confirm button instead of calling Confirm, so a double click comes
                // back through the button's own notification. The entry reports the press first,
                // so the list has had its chance to select it.
                if (const FrameId confirm = FrameGetChild(s.frame, GM_SELECT_MISSION_CHILD_CONFIRM))
                    FrameSendMessage(confirm, CTL_BTN_MSG_CLICK, nullptr, nullptr);
            }
        }
        // List notifications stop here, so that their ids are not compared with the button ids
        // below.
        return;
    }
    if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
        return;
    // Both branches can destroy the window and with it s, so nothing may use s after them.
    // Cancelling tells the parent nothing from here.
    if (n.childId == GM_SELECT_MISSION_CHILD_CONFIRM)
        Confirm(s);
    else if (n.childId == GM_SELECT_MISSION_CHILD_CANCEL)
        FrameDestroy(s.frame);
}

void Layout (FrameId frame, float w, float h) {
    Walk walk = { { 0, 0, w, h }, frame };
    FrameMarginsParams p = {};
    p.inputMask = 4;
    p.width = BUTTON_MIN_WIDTH;
    float tallest = 0;
    for (int32_t child : { GM_SELECT_MISSION_CHILD_CANCEL, GM_SELECT_MISSION_CHILD_CONFIRM }) {
        // A fresh copy for each button, so that what one placement writes does not carry over to
        // the next.
        FrameMarginsParams q = p;
        if (const FrameId f = FrameGetChild(frame, child)) {
            // Both buttons use the same flags and share the margins, so the order in the list
            // above decides which one is placed first.
            FrameMarginsPlace(f, 0x89, &walk.margins, &q);
            tallest = std::max(tallest, q.outHeight);
        }
    }
    // Starts again from the full rectangle and cuts one strip as high as the taller button:
    // heights of 24 and 28 take 28. The foe panel is placed next, and the list gets what remains.
    walk.margins = { 0, 0, w, h };
    walk.Consume(tallest, FRAME_MARGINS_BOTTOM);
    walk.Place(GM_SELECT_MISSION_CHILD_FOE, 0x121);
    walk.Place(GM_SELECT_MISSION_CHILD_LIST, 0x60);
}

template <typename T>
T * Instance (const FrameMsgHdr & hdr) {
    // The slot holds the frame's instance: null until creation stores it and again once
    // destruction clears it.
    return hdr.param ? static_cast<T *>(*hdr.param) : nullptr;
}

// The width comes from the message and the second argument is used as the height itself: a width
// of 300 with 160 gives 300 by 160. A missing message or size is ignored.
void MeasureAs (void * msg, float heightFactor) {
    if (auto * m = static_cast<FrameMsgMeasure *>(msg); m && m->size)
        *m->size = { m->width, heightFactor };
}

} // namespace

int32_t GmSelectMissionEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            // The message points at the create parameter, and that parameter is the mission id
            // itself, not a pointer to one.
            EntryCreate(hdr.frameId, msg ? (uint32_t)(uintptr_t) * static_cast<void **>(msg) : 0);
            return 0;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto * m = static_cast<const FrameMsgMouse *>(msg);
            if (!m || m->button != 0)
                break;
            const FrameId frame = hdr.frameId;
            FrameNotifyParent(frame, ENTRY_NOTIFY_PRESS, 0, nullptr);
            // A double click reports the press first and then this. The frame is checked in
            // between because the list may destroy the entry while handling the press.
            if (FrameIsValid(frame) && (m->doubleClick & 1))
                FrameNotifyParent(frame, ENTRY_NOTIFY_DOUBLE_CLICK, 0, nullptr);
            return 0;
        }
        case FRAME_MSG_MOUSE_OVER:
            // A non-null message turns the highlight on and null turns it off. The default
            // handling still runs afterwards.
            if (const FrameId selection = FrameGetChild(hdr.frameId, GM_SELECT_MISSION_ENTRY_CHILD_SELECTION))
                FrameSendMessage(selection, GM_CTL_SELECTION_MSG_SET_HIGHLIGHT, AsMsg(msg ? 1 : 0), nullptr);
            break;
        case CTL_FRAMELIST_ITEM_MSG_DESELECTED:
        case CTL_FRAMELIST_ITEM_MSG_SELECTED:
            // Both messages come here; the comparison sends 1 for selected and 0 for deselected.
            if (const FrameId selection = FrameGetChild(hdr.frameId, GM_SELECT_MISSION_ENTRY_CHILD_SELECTION))
                FrameSendMessage(selection, GM_CTL_SELECTION_MSG_SET_SELECTED, AsMsg(hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED), nullptr);
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * m = static_cast<const FrameMsgLayout *>(msg);
            EntryLayout(hdr.frameId, m->width, m->height);
            return 0;
        }
        case FRAME_MSG_MEASURE:
            MeasureAs(msg, 100);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmSelectMissionFoeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Foe * f = Instance<Foe>(hdr);
    // Before creation and after destruction there is no instance, so such messages take the
    // default path and the cases below may use f freely.
    if (!f && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            if (!hdr.param)
                break;
            f = new Foe;
            f->frame = hdr.frameId;
            *hdr.param = f;
            // One dereference gives the create parameter, which is the pointer to the options.
            // Null is accepted and means no options.
            FoeCreate(*f, msg ? static_cast<const TArray<GmSelectMissionFoe> *>(*static_cast<void * const *>(msg)) : nullptr);
            return 0;
        case FRAME_MSG_DESTROY:
            delete f;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            // The value is the new drop list index, with 0 for the random entry.
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == GM_SELECT_MISSION_FOE_CHILD_LIST && n->notifyId == CTL_DROPLIST_NOTIFY_CHANGED)
                FoeShowDescription(*f, n->value);
            return 0;
        case GM_SELECT_MISSION_FOE_MSG_GET_VALUE:
            // The number goes both ways: the caller puts in its preset and reads the result from
            // the same place.
            if (msg)
                *static_cast<uint32_t *>(msg) = FoeValue(*f, *static_cast<uint32_t *>(msg));
            return 0;
        case GM_SELECT_MISSION_FOE_MSG_SHOW_MISSION:
            if (const FrameId name = FrameGetChild(hdr.frameId, GM_SELECT_MISSION_FOE_CHILD_NAME)) {
                const uint32_t text = MissionName((uint32_t)(uintptr_t)msg);
                CtlTextSetCodedText(name, text ? TextEncode(text) : L"");
            }
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * m = static_cast<const FrameMsgLayout *>(msg);
            FoeLayout(hdr.frameId, m->width, m->height);
            return 0;
        }
        case FRAME_MSG_MEASURE:
            MeasureAs(msg, 160);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmSelectMissionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Select * s = Instance<Select>(hdr);
    if (!s && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            if (!hdr.param)
                break;
            s = new Select;
            s->frame = hdr.frameId;
            *hdr.param = s;
            {
                // The create parameter points at the pointer to the request.
                const auto * const * request = msg ? static_cast<const GmSelectMissionRequest * const *>(*static_cast<void * const *>(msg)) : nullptr;
                // The instance is already in the slot at this point, so notifications raised while
                // Create builds the children reach Notify instead of the default handling.
                Create(*s, request ? *request : nullptr);
            }
            return 0;
        case FRAME_MSG_DESTROY:
            // The slot is cleared along with the deletion, so later messages to this frame do not
            // reach the freed instance.
            delete s;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (msg)
                Notify(*s, *static_cast<const FrameNotify *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * m = static_cast<const FrameMsgLayout *>(msg);
            Layout(hdr.frameId, m->width, m->height);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
