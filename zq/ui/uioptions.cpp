// The Root frame's options dialog.
#include "zq/ui/ui.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/gr/grdev.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/dialog/uidlg.h"

namespace {

constexpr uint32_t OPTIONS_STYLE = 0x20;
constexpr float OPTIONS_WIDTH = 560;
constexpr int32_t OPTIONS_LAYER = 2;
constexpr float OPTIONS_HEIGHT = 520;
constexpr uint32_t UI_STATE_REFUSED = 7;
// Text 8 shows its literal parameter as it stands.
constexpr uint32_t TEXT_LITERAL = 8;

bool InGame () {
    const UiInterfaceState * state = UiGameGetState();
    return state && state->GetState() == (int)UI_GAME_STATE_GAME_VIEW;
}

void SetHotkeyLabel (FrameId dialog) {
    unsigned cursor = 0;
    uint32_t key = 0;
    if (!FrameFindOsKey(UI_COMMAND_OPTIONS, &cursor, &key))
        return;
    if (const wchar_t * name = ConstKeyGetName(key))
        FrameSetHotkeyText(dialog, TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name, 0));
}

// The modal dialog takes the keys: the options command closes it from
// inside, as the Root frame's does otherwise.
int32_t ModalCommandProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_KEY_DOWN && msg && static_cast<const FrameMsgKey *>(msg)->code == UI_COMMAND_OPTIONS) {
        (void)UiOptionsToggle(false);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

FrameId UiOptionsToggle (bool layoutPage) {
    const FrameId root = UiGetRootFrame();
    if (!root)
        return 0;
    if (const FrameId open = FrameGetChild(root, UI_ROOT_CHILD_OPTIONS)) {
        FrameDestroy(open);
        return 0;
    }
    const bool inGame = InGame();
    const uint32_t uiState = UiGetUiState();
    if (uiState == UI_STATE_REFUSED || (uiState == UI_STATE_NONE && !inGame)) {
        LogMsg(1, L"Interface: no options dialog in interface state %u", uiState);
        return 0;
    }
    if (layoutPage && !inGame)
        return 0;
    // On the screens before the world the dialog is modal: a click beside
    // it must not press the screen's buttons under it.
    const uint32_t style = OPTIONS_STYLE | (!inGame ? DLG_OPTIONS_STYLE_FRONT_END | FRAME_STYLE_MODAL : layoutPage ? DLG_OPTIONS_STYLE_LAYOUT
                                                                                                                   : 0);
    const FrameId dialog = FrameCreate(root, style, UI_ROOT_CHILD_OPTIONS, DlgOptionsProc, nullptr, L"Options");
    if (!FrameIsValid(dialog))
        return 0;
    // Centred at a usable size until a stored position or the form says
    // otherwise.
    FramePosition position;
    FrameGetPosition(dialog, &position);
    if ((position.align & ~FRAME_ALIGN_AUTO) == 0 && !position.left && !position.right && !position.top && !position.bottom)
        FrameSetPosition(dialog, { 0, OPTIONS_WIDTH / 2, OPTIONS_HEIGHT / 2, OPTIONS_WIDTH / 2, OPTIONS_HEIGHT / 2 });
    // Over the screens of the Game frame, the store's among them.
    FrameSetLayer(dialog, OPTIONS_LAYER);
    FrameAddClass(dialog, UiCtlDlgProc, UI_OPTIONS_SKIN_PARAM);
    FrameSetTitle(dialog, TextEncode(DLG_OPTIONS_TEXT_TITLE));
    SetHotkeyLabel(dialog);
    if (!inGame) {
        FrameAddClass(dialog, ModalCommandProc, 0);
        FrameAddHotkey(dialog, UI_COMMAND_OPTIONS, FRAME_KEY_ANY_MODIFIERS);
    }
    FrameApplyForm(dialog, L"UiOptions");
    return dialog;
}

void PrefGetRecommendedGraphics (HGrDevice__ * device, UiRecommendedGraphics * out) {
    ASSERT(out);
    // The largest texture the device takes stands for its class: the
    // finest settings from 4096, the middle ones from 2048.
    const uint32_t largest = device ? GrDeviceGetMetric(device, GR_METRIC_TEXTURE_MAX_CX) : 0;
    if (largest >= 4096)
        *out = { 1, 1, 2, 3, 3, 0 };
    else if (largest >= 2048)
        *out = { 0, 0, 1, 2, 2, 0 };
    else
        *out = { 0, 0, 0, 1, 1, 1 };
}
