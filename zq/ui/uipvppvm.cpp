// The PvP/PvE choice page: two cards on a carousel, Back and Next.
#include "zq/ui/uipvppvm.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"
#include "zq/ui/uicardselect.h"

namespace {

constexpr uint32_t TEXT_TITLE = 379;
constexpr uint32_t TEXT_BACK = 27;
constexpr uint32_t TEXT_NEXT = 28;
constexpr uint32_t SOUND_BUTTON = 0x2ACE0;

struct CardRow {
    uint32_t picture;
    uint32_t caption;
};
// The row order matters: OnCreate adds the cards in this order and uses the row number as the card
// index for the caption, and Proceed hands the selected index to the parent as the choice.
// Reordering rows changes what an index means there.
const CardRow s_cards[] = {
    { 0x28277, 380 },
    { 0x28279, 382 },
};

void PlayButtonSound () {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(SOUND_BUTTON, path);
    UiPlaySound(path);
}

// The page keeps no choice of its own: the carousel holds the selection, and Proceed reads it when
// Next is clicked or a card is confirmed. Leaving is up to the parent, which only gets a
// notification.
class CPvpPvmPage : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x22000, UI_PVPPVM_CHILD_BACK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_BACK)), L"Back");
        FrameCreate(m_frameId, 0x24000, UI_PVPPVM_CHILD_NEXT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_NEXT)), L"Next");
        const FrameId title = FrameCreate(m_frameId, 0x24000, UI_PVPPVM_CHILD_TITLE, UiCtlTitleTextProc, const_cast<wchar_t *>(TextEncode(TEXT_TITLE)), L"Title");
        FrameSetLayer(title, 1);
        const UiCardSelectParams params = { 0.6f, 0.6f, -0.2f, 0, 1.0f, 4 };
        // The carousel fills the page, so it goes on a lower layer than the title (-1 against 1).
        const FrameId carousel = FrameCreate(m_frameId, FRAME_STYLE_FILL_PARENT, UI_PVPPVM_CHILD_CAROUSEL, UiCardSelectProc, const_cast<UiCardSelectParams *>(&params), nullptr);
        FrameSetLayer(carousel, -1);
        FrameSetTextStyle(carousel, 9);
        for (uint32_t i = 0; i < std::size(s_cards); ++i) {
            wchar_t path[FILE_ID_PATH_CHARS];
            FileMakeIdPath(s_cards[i].picture, path);
            HGrMaterial material = nullptr;
            // A picture that fails to load leaves the material null, but the card is still added,
            // so later cards keep their index.
            if (HGrTexture texture = GrTextureCreateFromFile(path, 64)) {
                const uint32_t texOp = 0, texFlags = 384;
                material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 256, 0);
                HandleClose(texture);
            }
            const UiCardSelectAdd add = { 1, material, 0, 0, 1, 1 };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_ADD, const_cast<UiCardSelectAdd *>(&add), nullptr);
            // Closed only after the message that passes it on; the safe form is used because the
            // material may be null.
            HandleCloseSafe(material);
            // Addresses the card just added by its row: the second pass has i = 1 and sets text
            // 382.
            const UiCardSelectCaption caption = { i, 0, carousel, TextEncode(s_cards[i].caption) };
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_SET_CAPTION, const_cast<UiCardSelectCaption *>(&caption), nullptr);
        }
        // Runs after the loop so that card 0 exists; the index travels in the pointer itself, not
        // behind it.
        FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)0), nullptr);
        FrameApplyForm(m_frameId, L"CharCreate-PvpPvm");
    }

    void Proceed () {
        // The preset value stands if the carousel writes no result.
        uint32_t index = UI_PVPPVM_CHOICE_PVE;
        FrameSendMessage(Child(UI_PVPPVM_CHILD_CAROUSEL), UI_CARDSELECT_MSG_GET_SELECTED, nullptr, &index);
        FrameNotifyParent(m_frameId, UI_PVPPVM_NOTIFY_PROCEED, index, nullptr);
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case UI_PVPPVM_CHILD_CAROUSEL:
                // A plain change of selection carries a zero value and stays on the page; only a
                // non-zero one proceeds. The param is tested first because it may be null.
                if (n.notifyId == UI_CARDSELECT_NOTIFY_SELECT && n.param && static_cast<const UiCardSelectNote *>(n.param)->value)
                    Proceed();
                break;
            case UI_PVPPVM_CHILD_BACK:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                    // Disabled before the parent is told, so the page takes no further input while
                    // going back.
                    FrameEnable(m_frameId, 0);
                    FrameNotifyParent(m_frameId, UI_PVPPVM_NOTIFY_BACK, 0, nullptr);
                    PlayButtonSound();
                }
                break;
            case UI_PVPPVM_CHILD_NEXT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                    Proceed();
                    PlayButtonSound();
                }
                break;
            default:
                break;
        }
    }

    void OnShow (bool shown) override {
        // Hiding sends nothing; each showing restarts the carousel.
        if (shown)
            FrameSendMessage(Child(UI_PVPPVM_CHILD_CAROUSEL), UI_CARDSELECT_MSG_RESTART, nullptr, nullptr);
    }

    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        // Bit 0 stands for layer 0, so a mask of 2 paints nothing here and 3 repaints the
        // background.
        if (update.invalidLayers & 1)
            UiDrawPageBackground(m_frameId, update, 0);
    }
};

} // namespace

int32_t UiPvpPvmPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPvpPvmPage>(hdr, msg, result);
}
