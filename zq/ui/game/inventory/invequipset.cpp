// The weapon-set window: four check boxes that choose which weapon sets
// the weapon bar offers.
#include "zq/ui/game/inventory/inv.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Shows one check box per weapon set and keeps each box's state directly in a preference flag. The
// flags are read once at creation and written at every change, so there is no separate step to
// apply or cancel.
constexpr uint32_t TEXT_TITLE = 1161, TEXT_INTRO = 1162, TEXT_CHECK = 1163;
constexpr uint32_t CHECK_STYLE = 0x8000;
const wchar_t * const s_names[ITEM_PLAYER_EQUIP_SETS] = { L"CheckF1", L"CheckF2", L"CheckF3", L"CheckF4" };

} // namespace

int32_t InvEquipSetProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            FrameSetTitle(hdr.frameId, TextEncode(TEXT_TITLE));
            FrameCreate(hdr.frameId, 0, 0, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_INTRO)), L"Text");
            // Boxes count from 1 because child 0 is the intro text; the same number appears in the
            // label.
            for (unsigned b = 1; b <= ITEM_PLAYER_EQUIP_SETS; ++b) {
                const wchar_t * label = TextEncodeFormat(TEXT_CHECK, 1u, b, 0);
                const FrameId box = FrameCreate(hdr.frameId, CHECK_STYLE, (int32_t)b, UiCtlBtnProc, const_cast<wchar_t *>(label), s_names[b - 1]);
                // Box b maps to flag FIRST - 1 + b, so box 1 uses the first flag and box 4 the
                // third after it. The notify handler must use the same formula.
                CtlBtnSetChecked(box, PrefGetFlag(INV_PREF_FLAG_WEAPON_SET_FIRST - 1 + b) != 0);
            }
            FrameApplyForm(hdr.frameId, L"Inventory-EquipSet");
            FrameAddClass(hdr.frameId, CtlDefDlgProc, 0);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY:
            // Only checked and unchecked notifications from the boxes are consumed; others go on
            // to FrameDefProc.
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId >= 1 && n->childId <= (int32_t)ITEM_PLAYER_EQUIP_SETS && (n->notifyId == CTL_BTN_NOTIFY_CHECKED || n->notifyId == CTL_BTN_NOTIFY_UNCHECKED)) {
                PrefSetFlag(INV_PREF_FLAG_WEAPON_SET_FIRST - 1 + (unsigned)n->childId, n->notifyId == CTL_BTN_NOTIFY_CHECKED);
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
