// The item colour page: a pick for each of the five armour pieces the game
// server put on the creation character, with the item's icon and the
// creation colours; the head pick also shows or hides the head item.
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"
#include "zq/ui/game/controls/colorpick.h"
#include "zq/ui/game/controls/itemctl.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/colorpick.h"
#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/ui.h"

#include <new>

namespace {

// Keeps five picks, one for each armour slot, in step with the CrContext. Upwards, a swatch chosen
// in a pick becomes CR_ITEM_PICK_NOTIFY_COLOR, and the page turns its index into a colour and
// stores it in the context. Downwards, the context's change messages make the page read a slot's
// item and colour again and send them to the pick as words. The pick's m_selecting flag keeps the
// downward path from starting the upward one. A pick's child id is its slot number, so no table of
// frames is kept.
constexpr unsigned PICKS = 5;
constexpr unsigned SLOT_HEAD = 0;
constexpr unsigned SLOT_TORSO = 1;
// These ids count under a pick's own frame, so they do not clash with the page's children, which
// use 0 to 9.
constexpr int32_t CHILD_SHOW_HEAD = 0;
constexpr int32_t CHILD_ICON = 1;
constexpr int32_t CHILD_COLORS = 2;
constexpr uint32_t TEXT_SHOW_HEAD = 409;
constexpr uint32_t LABEL_COLOR = 0xFFFFEAB8;
constexpr uint32_t SOUND_PICK = 0x2ACE2;
// Both the size of s_colors and the bound on an index taken from a picker, so the two must stay
// equal.
constexpr unsigned COLORS = 8;
constexpr float DIM = 0.1f;
constexpr float FADE_SECONDS = 0.25f;
constexpr uint32_t LABEL_STYLE_FLAGS = 0x10;
constexpr uint32_t ICON_FLAGS = 2;
constexpr uint32_t SWATCH_ROWS = 2;
const CtlBtnCheckMetrics SHOW_HEAD_CHECK = { 16, 16, 2 };

// One row for each slot. The two strings are the frame names given to FrameCreate, and labelText
// is a text id for TextEncode.
struct PickRow {
    const wchar_t * name;
    const wchar_t * label;
    uint32_t labelText;
};
// Indexed by the context's slot number, so the order is fixed: SLOT_HEAD (0) is the first row and
// SLOT_TORSO (1) the second.
const PickRow s_picks[PICKS] = {
    { L"Head", L"HeadLabel", 385 },
    { L"Torso", L"TorsoLabel", 386 },
    { L"Legs", L"LegsLabel", 387 },
    { L"Hands", L"HandsLabel", 388 },
    { L"Feet", L"FeetLabel", 389 },
};

// The page's state, allocated on FRAME_MSG_CREATE, reached through *hdr.param and freed on
// FRAME_MSG_DESTROY. The context is borrowed and is not freed with it.
struct CrItemColorPage {
    CrContext * m_context;
    FrameId m_frame;
};

// One pick's state, with the same lifetime as its frame. The slot and context are copied from the
// create parameter.
struct CrItemColorPick {
    FrameId m_frame;
    unsigned m_slot;
    CrContext * m_context;
    // The page chooses a swatch itself: the picker's answer is no pick.
    bool m_selecting = false;
};

// The professions whose head item takes no colour.
bool HeadTakesNoColor (unsigned profession) {
    // Decides three things that must agree: whether the head swatches show, the head pick's form
    // and the group's form.
    return profession == 6 || profession == 9;
}

// Static, so that the address given to the pickers stays good after the create message returns.
// The picks share this one array.
uint32_t s_colors[COLORS];

const uint32_t * CreationColors () {
    // Filled again on each call. The index order is the one ConstItemGetCreationColor uses, so a
    // swatch index can be turned back into its colour by the same function.
    for (unsigned i = 0; i < COLORS; ++i)
        s_colors[i] = ConstItemGetCreationColor(i);
    return s_colors;
}

void PlayPickSound () {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(SOUND_PICK, path);
    UiPlaySound(path);
}

// noColor is tested before the slot, so callers may pass true for the head only. Slot 0 with
// profession 6 gives the NoHelmColor form, slot 0 with profession 1 the PickHead form, and slot 3
// the plain one.
const wchar_t * PickForm (unsigned slot, bool noColor) {
    return noColor ? L"CharCreate-ItemColorNoHelmColor" : slot == SLOT_HEAD ? L"CharCreate-ItemColorPickHead"
                                                                            : L"CharCreate-ItemColorPick";
}

// The head item's profession is read from the creation profession: an
// item's own profession restriction comes with its modifiers, which the
// creation items need not carry.
void SetPickItem (CrItemColorPick & pick, unsigned itemId) {
    // An item id of 0 goes the same way as a real one; UI_MSG_MISSION_DISCONNECTED uses it to take
    // the item off the pick.
    GmCtlItemImageSet image = { 0, itemId, GM_CTL_ITEM_TYPE_ITEM };
    FrameSendMessage(FrameGetChild(pick.m_frame, CHILD_ICON), GM_CTL_ITEM_MSG_SET_ITEM, &image, nullptr);
    // Without a context the profession is unknown, and the head pick then keeps its swatches.
    const bool hidden = pick.m_slot == SLOT_HEAD && pick.m_context && HeadTakesNoColor(pick.m_context->GetProfession());
    FrameShow(FrameGetChild(pick.m_frame, CHILD_COLORS), !hidden);
    // The form is chosen from the same flag as the swatches' visibility, so the two cannot
    // disagree. The layout is updated last, when both are settled.
    FrameApplyForm(pick.m_frame, PickForm(pick.m_slot, hidden));
    FrameUpdateLayout(pick.m_frame);
}

// Turns a colour back into its swatch index, as the picker selects by index. A colour of 0 or one
// outside the creation list sends nothing and leaves the earlier choice: with swatch 6 chosen, the
// colour 13 still leaves 6.
void SelectColor (CrItemColorPick & pick, unsigned color) {
    for (unsigned i = 0; i < COLORS; ++i)
        if (color && ConstItemGetCreationColor(i) == color) {
            // While this is set, CrItemColorPickProc drops the picker's select notification.
            // Without it, showing a stored head colour would count as a click, store the colour
            // again and tick the show-head box. It must be cleared before the return, or later
            // clicks would be lost.
            pick.m_selecting = true;
            FrameSendMessage(FrameGetChild(pick.m_frame, CHILD_COLORS), GM_CTL_COLOR_PICK_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)i), nullptr);
            pick.m_selecting = false;
            return;
        }
}

// Relies on the picks being created with their slot as child id; the labels follow at slot +
// PICKS.
FrameId Pick (const CrItemColorPage & page, unsigned slot) {
    return FrameGetChild(page.m_frame, (int32_t)slot);
}

// Sets the opacities to use before the mouse has been over a pick: one pick at 1, the rest at DIM.
// Both opacity arguments are the same here, unlike in the mouse handler.
void SetOpacities (const CrItemColorPage & page) {
    // Profession 6 starts with the torso lit. Profession 9 also has no head swatches but still
    // starts with the head.
    const unsigned lit = page.m_context->GetProfession() == 6 ? SLOT_TORSO : SLOT_HEAD;
    for (unsigned slot = 0; slot < PICKS; ++slot) {
        const float opacity = slot == lit ? 1 : DIM;
        FrameFade(Pick(page, slot), opacity, opacity, FADE_SECONDS, 4);
    }
}

// This is the form of the page itself, apart from the picks' own forms, so it has to be applied
// again when the profession changes.
void ApplyGroupForm (const CrItemColorPage & page) {
    FrameApplyForm(page.m_frame, HeadTakesNoColor(page.m_context->GetProfession()) ? L"CharCreate-ItemColorGroupNoHelmColor" : L"CharCreate-ItemColorGroup");
}

// The item id and the colour travel inside the msg pointer as plain words. The pick casts them
// back and must not dereference them.
void SendItemAndColor (FrameId pick, const CrItemColorPage & page, unsigned slot) {
    FrameSendMessage(pick, CR_ITEM_PICK_MSG_SET_ITEM, reinterpret_cast<void *>((uintptr_t)page.m_context->GetSlotItem(slot)), nullptr);
    FrameSendMessage(pick, CR_ITEM_PICK_MSG_SET_COLOR, reinterpret_cast<void *>((uintptr_t)page.m_context->GetSlotColor(slot)), nullptr);
}

// A new profession: the items and colours the picks have, their
// opacities, each pick's form by the profession, then the group's.
void ProfessionChanged (const CrItemColorPage & page) {
    const bool noColor = HeadTakesNoColor(page.m_context->GetProfession());
    for (unsigned slot = 0; slot < PICKS; ++slot) {
        const FrameId pick = Pick(page, slot);
        ASSERT(pick);
        // A slot with no item is sent nothing, so its pick keeps the icon and swatch it had. The
        // second loop still gives such a pick its form.
        if (page.m_context->GetSlotItem(slot))
            SendItemAndColor(pick, page, slot);
    }
    SetOpacities(page);
    for (unsigned slot = 0; slot < PICKS; ++slot) {
        const FrameId pick = Pick(page, slot);
        // Worked out here again because SetPickItem, which does the same, did not run for slots
        // without an item.
        const bool hidden = slot == SLOT_HEAD && noColor;
        FrameShow(FrameGetChild(pick, CHILD_COLORS), !hidden);
        FrameApplyForm(pick, PickForm(slot, hidden));
        FrameSendMessage(pick, CR_ITEM_PICK_MSG_INVALIDATE, nullptr, nullptr);
    }
    ApplyGroupForm(page);
}

// Unlike ProfessionChanged, this sends an item id of 0 as well, so a slot that has lost its item
// is updated too.
void RefreshPick (const CrItemColorPage & page, unsigned slot) {
    const FrameId pick = Pick(page, slot);
    ASSERT(pick);
    FrameSendMessage(pick, CR_ITEM_PICK_MSG_SET_ITEM, reinterpret_cast<void *>((uintptr_t)page.m_context->GetSlotItem(slot)), nullptr);
    FrameSendMessage(pick, CR_ITEM_PICK_MSG_SET_COLOR, reinterpret_cast<void *>((uintptr_t)page.m_context->GetSlotColor(slot)), nullptr);
    FrameSendMessage(pick, CR_ITEM_PICK_MSG_INVALIDATE, nullptr, nullptr);
}

} // namespace

// A check box built on UiCtlBtnProc, with the encoded caption as the base's parameter. It answers
// the check metrics itself and leaves the rest to FrameDefProc.
int32_t CrShowHeadProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        const FrameClassQuery & query = *static_cast<const FrameClassQuery *>(msg);
        *query.baseProc = UiCtlBtnProc;
        *query.baseParam = const_cast<wchar_t *>(TextEncode(TEXT_SHOW_HEAD));
    } else if (hdr.msgId == CTL_BTN_MSG_GET_CHECK_METRICS && result) {
        *static_cast<CtlBtnCheckMetrics *>(result) = SHOW_HEAD_CHECK;
        // Returning here keeps the metrics from being passed on to the base class, which could
        // replace them with its own.
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Works in two steps: the first switch makes and frees the state, the second handles messages that
// need it. Messages it does not know return 0 and do not go to FrameDefProc.
int32_t CrItemColorPickProc (const FrameMsgHdr & hdr, void * msg, void *) {
    CrItemColorPick * pick = hdr.param ? static_cast<CrItemColorPick *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // msg points to the create parameter's pointer. The page builds that parameter on its
            // stack, so its fields are copied and the address is not kept.
            const auto * param = static_cast<const CrItemPickParam *>(*static_cast<void * const *>(msg));
            ASSERT(param);
            if (param->slot >= EQUIPMENT_SLOTS)
                FATAL("m_slot < EQUIPMENT_SLOTS");
            pick = new (ALLOC(sizeof(CrItemColorPick))) CrItemColorPick{ hdr.frameId, param->slot, param->context };
            *hdr.param = pick;
            GmCtlItemImageCreate iconParam = { ICON_FLAGS, 0, 0, 0 };
            const FrameId icon = FrameCreate(hdr.frameId, 0, CHILD_ICON, GmCtlItemImageProc, &iconParam, L"ItemIcon");
            FrameSetMouseFlags(icon, 0, ~0u);
            // Two rows of the creation colours, none chosen.
            GmCtlColorPickCreate colors = { CreationColors(), 0, 0, COLORS, SWATCH_ROWS, GM_CTL_COLOR_PICK_NONE };
            FrameCreate(hdr.frameId, 0x100, CHILD_COLORS, GmCtlColorPickProc, &colors, L"Colors");
            // The head pick alone gets this child. The colour handler below depends on that:
            // finding the child is how it knows that the head was dyed.
            if (pick->m_slot == SLOT_HEAD)
                FrameCreate(hdr.frameId, 0x8000, CHILD_SHOW_HEAD, CrShowHeadProc, nullptr, L"ShowHead");
            // The profession is not looked at yet. The page sends CR_ITEM_PICK_MSG_SET_ITEM right
            // after creating the pick, and SetPickItem then applies the form that fits.
            FrameApplyForm(hdr.frameId, pick->m_slot == SLOT_HEAD ? L"CharCreate-ItemColorPickHead" : L"CharCreate-ItemColorPick");
            FrameSubscribe(hdr.frameId, UI_MSG_MISSION_DISCONNECTED);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (pick) {
                // No destructor runs here, so a member that owns memory would need its own release
                // first. The stored pointer is cleared so that a later message finds no state.
                FREE(pick);
                *hdr.param = nullptr;
            }
            return 0;
        default:
            break;
    }
    // Covers messages that come before the create message or after the state is freed.
    if (!pick)
        return 0;
    switch (hdr.msgId) {
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (n.childId == CHILD_SHOW_HEAD && (n.notifyId == CTL_BTN_NOTIFY_CHECKED || n.notifyId == CTL_BTN_NOTIFY_UNCHECKED)) {
                PlayPickSound();
                // The notification's value is 1 for checked and 0 for unchecked; the page turns it
                // into setting or clearing CR_FLAG_SHOW_HEAD.
                FrameNotifyParent(hdr.frameId, CR_ITEM_PICK_NOTIFY_SHOW_HEAD, n.notifyId == CTL_BTN_NOTIFY_CHECKED, nullptr);
            } else if (n.childId == CHILD_COLORS && n.notifyId == GM_CTL_COLOR_PICK_NOTIFY_SELECT && n.value < COLORS && !pick->m_selecting) {
                // This lives on the stack, so the parent must read it during the notification, as
                // CrItemColorProc does.
                CrItemPickNote picked = { pick->m_slot, n.value };
                FrameNotifyParent(hdr.frameId, CR_ITEM_PICK_NOTIFY_COLOR, 0, &picked);
                // Dyeing the head also shows it, so that the player sees the colour. The box is
                // ticked and the page is told explicitly, which keeps the context's flag equal to
                // the box. Other slots find no child here and skip this.
                if (const FrameId showHead = FrameGetChild(hdr.frameId, CHILD_SHOW_HEAD)) {
                    CtlBtnSetChecked(showHead, true);
                    FrameNotifyParent(hdr.frameId, CR_ITEM_PICK_NOTIFY_SHOW_HEAD, 1, nullptr);
                }
            }
            break;
        }
        case CR_ITEM_PICK_MSG_SET_COLOR:
            SelectColor(*pick, (unsigned)reinterpret_cast<uintptr_t>(msg));
            break;
        case CR_ITEM_PICK_MSG_SET_ITEM:
            SetPickItem(*pick, (unsigned)reinterpret_cast<uintptr_t>(msg));
            break;
        case CR_ITEM_PICK_MSG_INVALIDATE: {
            const FrameId icon = FrameGetChild(hdr.frameId, CHILD_ICON);
            ASSERT(icon);
            // The icon alone is redrawn; the swatches do not depend on what this message reports.
            FrameInvalidate(icon);
            break;
        }
        case UI_MSG_MISSION_DISCONNECTED:
            SetPickItem(*pick, 0);
            break;
        default:
            break;
    }
    return 0;
}

// Same two steps as the pick's procedure, but messages it does not finish go on to FrameDefProc.
// The cases that return 0 in the second switch end there.
int32_t CrItemColorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CrItemColorPage * page = hdr.param ? static_cast<CrItemColorPage *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            CrContext * context = static_cast<CrContext *>(*static_cast<void * const *>(msg));
            ASSERT(context);
            page = new (ALLOC(sizeof(CrItemColorPage))) CrItemColorPage{ context, hdr.frameId };
            *hdr.param = page;
            for (unsigned slot = 0; slot < PICKS; ++slot) {
                CrItemPickParam param = { slot, context };
                // The slot serves as child id, and the label's id is slot + PICKS: the torso pick
                // is 1 and its label 6.
                const FrameId pick = FrameCreate(hdr.frameId, 0, (int32_t)slot, CrItemColorPickProc, &param, s_picks[slot].name);
                FrameAddClass(pick, UiCtlTipProc, 0);
                const FrameId label = FrameCreate(hdr.frameId, 0, (int32_t)(slot + PICKS), CtlTextProc, nullptr, s_picks[slot].label);
                CtlTextSetCodedText(label, TextEncode(s_picks[slot].labelText));
                FrameSetTextStyle(label, 8);
                CtlTextSetColor(label, LABEL_COLOR);
                FrameSendMessage(label, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)LABEL_STYLE_FLAGS), nullptr);
                FrameAddClass(label, CrPickLabelArtProc, 0);
                // The pick is given its present colour and item by hand, because the subscriptions
                // below report later changes only.
                FrameSendMessage(pick, CR_ITEM_PICK_MSG_SET_COLOR, reinterpret_cast<void *>((uintptr_t)context->GetSlotColor(slot)), nullptr);
                FrameSendMessage(pick, CR_ITEM_PICK_MSG_SET_ITEM, reinterpret_cast<void *>((uintptr_t)context->GetSlotItem(slot)), nullptr);
            }
            // Has to follow the loop, since it looks up all five picks.
            SetOpacities(*page);
            FrameSubscribe(hdr.frameId, CR_MSG_SEX_CHANGED);
            FrameSubscribe(hdr.frameId, CR_MSG_SLOT_ITEM_CHANGED);
            FrameSubscribe(hdr.frameId, CR_MSG_PROFESSION_CHANGED);
            FrameSubscribe(hdr.frameId, FRAME_MSG_MOUSE_FRAME);
            ApplyGroupForm(*page);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (page) {
                FREE(page);
                *hdr.param = nullptr;
            }
            // The local pointer still holds the freed address at this point, so the second switch
            // must not gain a case for FRAME_MSG_DESTROY that uses it.
            break;
        default:
            break;
    }
    if (!page)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            // Drops notifications from the labels, whose ids run from 5 to 9.
            if (n.childId < 0 || n.childId >= (int32_t)PICKS)
                break;
            // The state decides the sound only. A choice that arrives in another state is still
            // stored in the context.
            if (page->m_context->GetState() == CR_STATE_BODY)
                PlayPickSound();
            if (n.notifyId == CR_ITEM_PICK_NOTIFY_SHOW_HEAD) {
                if (n.value)
                    page->m_context->SetFlags(CR_FLAG_SHOW_HEAD);
                else
                    page->m_context->ClearFlags(CR_FLAG_SHOW_HEAD);
            } else if (n.notifyId == CR_ITEM_PICK_NOTIFY_COLOR && n.param) {
                const auto & picked = *static_cast<const CrItemPickNote *>(n.param);
                // Index 3 gives the fourth creation colour. An index of 8 or more gives 0, which
                // is never stored: it ends in the log line below instead.
                const uint32_t color = picked.index < COLORS ? ConstItemGetCreationColor(picked.index) : 0;
                if (color && picked.slot < PICKS)
                    page->m_context->SetSlotColor(picked.slot, color);
                else
                    LogMsg(1, "Creation: no colour %u for slot %u", picked.index, picked.slot);
            }
            break;
        }
        case FRAME_MSG_MOUSE_FRAME: {
            const auto * frames = static_cast<const FrameId *>(msg);
            // The first entry is taken as the frame under the mouse. A missing list counts as no
            // frame, and nothing changes.
            const FrameId under = frames ? frames[0] : 0;
            int32_t lit = -1;
            // The mouse is mostly over a child of a pick, so the search climbs the parents until
            // it meets one of the picks. From a swatch of the legs pick it climbs to that pick and
            // sets lit to 2.
            for (FrameId f = under; f && lit < 0; f = FrameGetParent(f))
                for (unsigned slot = 0; slot < PICKS; ++slot)
                    if (Pick(*page, slot) == f) {
                        lit = (int32_t)slot;
                        break;
                    }
            // Away from the picks the last opacities stay, so one pick remains lit.
            if (lit < 0)
                break;
            // With lit at 2, the legs pick is given DIM then 1, and the other four 1 then DIM.
            for (unsigned slot = 0; slot < PICKS; ++slot)
                FrameFade(Pick(*page, slot), (int32_t)slot == lit ? DIM : 1, (int32_t)slot == lit ? 1 : DIM, FADE_SECONDS, 0);
            break;
        }
        case CR_MSG_SEX_CHANGED:
            // The items and colours stay as they are; their icons are redrawn for the new sex.
            for (unsigned slot = 0; slot < PICKS; ++slot) {
                const FrameId pick = Pick(*page, slot);
                if (!pick)
                    FATAL("slotFrame");
                FrameSendMessage(pick, CR_ITEM_PICK_MSG_INVALIDATE, nullptr, nullptr);
            }
            return 0;
        case CR_MSG_SLOT_ITEM_CHANGED: {
            // A message without a slot becomes EQUIPMENT_SLOTS, which the test below rejects, as
            // it does slots that have no pick on this page.
            const uint32_t slot = msg ? *static_cast<const uint32_t *>(msg) : EQUIPMENT_SLOTS;
            if (slot < PICKS)
                RefreshPick(*page, slot);
            return 0;
        }
        case CR_MSG_PROFESSION_CHANGED:
            ProfessionChanged(*page);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
