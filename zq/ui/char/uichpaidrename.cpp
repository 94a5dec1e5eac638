// The paid rename dialog: any character of the account takes a new name,
// spending one of the renames bought.
#include "zq/ui/char/uichrenamebase.h"

#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "net/gamelib/gamelib.h"
#include "zq/net/cli/gc.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/ui.h"
#include "zq/ui/uiart.h"
#include "zq/ui/uidialog.h"

namespace {

// Lets the player rename a character by typing its current name, entering a new one and confirming
// in a message box. Update decides from the children's current contents whether Accept may be
// pressed, and edits and enable changes run it again. An accepted click goes through Confirm to
// Request, which disables the dialog, puts up a wait child and sends both names. The reply comes
// back as an application message to the base class's OnReply, which ends the wait and either
// closes the dialog or leaves it open for another try. The mark images are one list shared by the
// dialogs of this class.
constexpr uint32_t TEXT_CANCEL = 444;
constexpr uint32_t TEXT_ACCEPT = 445;
constexpr uint32_t TEXT_OLD_PROMPT = 87531;
constexpr uint32_t TEXT_NEW_PROMPT = 87532;
constexpr uint32_t TEXT_EXPLAIN = 87530;
constexpr uint32_t TEXT_RENAMES_LEFT = 87734;
constexpr uint32_t TEXT_NO_RENAMES = 87733;
constexpr uint32_t TEXT_NAME_TYPED = 87736;
constexpr uint32_t TEXT_NAME_NOT_TYPED = 87735;
constexpr uint32_t TEXT_CONFIRM = 87755;
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;
constexpr uint32_t ART_MARKS = 157942;
constexpr int32_t IMAGE_YES = 1;
constexpr int32_t IMAGE_NO = 3;
constexpr uint32_t CONFIRM_STYLE = 0x254000;
constexpr float BUTTON_WIDTH = 100;
constexpr float EDIT_WIDTH = 250;
constexpr float INDENT = 32;
constexpr float ROW = 28;
constexpr float MARK = 32;
constexpr float MARK_GAP = 4;

// Created at class init and closed at class term, outside any single dialog, so Mark may use it as
// long as a dialog exists.
HFrameImageList s_imageList;

class UiCharRenamePaid : public CUiChRenameBase {
public:
    // Hides the base's two-argument Entered, so the base call has to be qualified by its class.
    void Entered (wchar_t name[GC_CHARACTER_CHARS]) const { CUiChRenameBase::Entered(UICH_PAID_CHILD_NAME, name); }
    // True when the old name's box matches the character's name after NameNormalize has worked on
    // the typed text. StrCmp gives 0 for equal strings, hence the negation.
    bool OldNameTyped () const {
        // Twice a name's size, so text somewhat longer than a name is still compared with its
        // extra characters.
        wchar_t typed[GC_CHARACTER_CHARS * 2];
        CtlEditGetText(Child(UICH_PAID_CHILD_OLD_NAME), GC_CHARACTER_CHARS * 2, typed);
        NameNormalize(typed);
        return !StrCmp(typed, m_oldCharacterName);
    }
    // Sets an image and its text from the same flag so that the two agree. It needs s_imageList,
    // and both frames must already exist.
    static void Mark (FrameId image, FrameId text, bool yes, uint32_t yesText, uint32_t noText) {
        CtlImageListSetImage(image, s_imageList, yes ? IMAGE_YES : IMAGE_NO);
        CtlTextSetCodedText(text, TextEncode(yes ? yesText : noText));
    }
    // Recomputes the typed mark and both buttons from the children, keeping no state of its own,
    // so it can be run after any change. It needs the children made by OnCreate.
    void Update () {
        const bool enabled = FrameIsEnabled(m_frameId);
        FrameEnable(Child(UICH_PAID_CHILD_CANCEL), enabled);
        // While a request waits the dialog is disabled: both buttons go off and the typed mark
        // stays as it was.
        if (!enabled) {
            FrameEnable(Child(UICH_PAID_CHILD_ACCEPT), 0);
            return;
        }
        const bool typed = OldNameTyped();
        Mark(Child(UICH_PAID_CHILD_TYPED_IMAGE), Child(UICH_PAID_CHILD_TYPED_TEXT), typed, TEXT_NAME_TYPED, TEXT_NAME_NOT_TYPED);
        // Starts at 0 so that Accept stays off if the name entry gives no answer.
        uint32_t acceptable = 0;
        FrameSendMessage(Child(UICH_PAID_CHILD_NAME), UI_NAME_MSG_IS_ACCEPTABLE, &acceptable, nullptr);
        wchar_t name[GC_CHARACTER_CHARS];
        Entered(name);
        // All four conditions must hold. With the old name typed correctly and an acceptable new
        // name, Accept still stays off if the new name equals the old one (StrCmp gives 0) or no
        // rename is left. The count is asked for again here, not taken from the one shown at
        // creation.
        FrameEnable(Child(UICH_PAID_CHILD_ACCEPT), typed && acceptable && StrCmp(name, m_oldCharacterName) && UiChRenamesLeft());
    }
    // Param is the character's current name, copied into the dialog; null gives an empty name. The
    // children come before Update, which reads and enables them.
    void OnCreate (void * param) override {
        StrCopy(m_oldCharacterName, param ? static_cast<const wchar_t *>(param) : L"", GC_CHARACTER_CHARS);
        const uint32_t left = UiChRenamesLeft();
        const FrameId f = m_frameId;
        FrameCreate(f, 0x222300, UICH_PAID_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), nullptr);
        FrameCreate(f, 0x224300, UICH_PAID_CHILD_ACCEPT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_ACCEPT)), nullptr);
        FrameCreate(f, 0x300, UICH_PAID_CHILD_OLD_PROMPT, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_OLD_PROMPT)), nullptr);
        const FrameId edit = FrameCreate(f, 0x2C300, UICH_PAID_CHILD_OLD_NAME, UiCtlEditProc, nullptr, nullptr);
        FrameCreate(f, 0x300, UICH_PAID_CHILD_NEW_PROMPT, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_NEW_PROMPT)), nullptr);
        FrameCreate(f, 0x300, UICH_PAID_CHILD_NAME, UiNameCreatorProc, nullptr, nullptr);
        // The old name and the count are put into the text once; later updates do not rewrite it,
        // nor the renames-left mark below.
        FrameCreate(f, 0x300, UICH_PAID_CHILD_EXPLAIN, CtlTextMlProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_EXPLAIN, TEXT_PARAM_LITERAL_FIRST, m_oldCharacterName, TEXT_PARAM_NUMBER_FIRST, left, 0)), nullptr);
        FrameCreate(f, 0x300, UICH_PAID_CHILD_LEFT_IMAGE, CtlImageListProc, nullptr, nullptr);
        FrameCreate(f, 0x20300, UICH_PAID_CHILD_LEFT_TEXT, CtlTextProc, nullptr, nullptr);
        Mark(Child(UICH_PAID_CHILD_LEFT_IMAGE), Child(UICH_PAID_CHILD_LEFT_TEXT), left != 0, TEXT_RENAMES_LEFT, TEXT_NO_RENAMES);
        FrameCreate(f, 0x300, UICH_PAID_CHILD_TYPED_IMAGE, CtlImageListProc, nullptr, nullptr);
        FrameCreate(f, 0x20300, UICH_PAID_CHILD_TYPED_TEXT, CtlTextProc, nullptr, nullptr);
        // The server's reply arrives as an application message, so OnAppMessage depends on this
        // subscription.
        FrameSubscribe(f, FRAME_MSG_APP_MESSAGE);
        FrameSetFocus(edit);
        // Sets the first state: the old name's box starts empty, so for a named character the mark
        // says not typed and Accept is off.
        Update();
    }
    void OnEnable (bool enabled) override {
        FrameEnable(Child(UICH_PAID_CHILD_NAME), enabled);
        Update();
    }
    // Asks before a rename is spent. Nothing is sent here: only the box's yes notification leads
    // to Request. A second click while the box exists adds no second one.
    void Confirm () {
        if (Child(UICH_PAID_CHILD_CONFIRM))
            return;
        const FrameId box = FrameCreate(m_frameId, CONFIRM_STYLE, UICH_PAID_CHILD_CONFIRM, UiCtlDlgMsgProc, nullptr, nullptr);
        if (!box)
            return;
        FrameAddClass(box, UiCtlDlgProc, 0);
        FrameSendMessage(box, DLG_MSG_MSG_SET_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_CONFIRM)), nullptr);
        FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_YES)), nullptr);
        FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_NO)), nullptr);
    }
    // Sends the rename once confirmed. An existing wait child means a request is already pending,
    // so a repeated yes sends nothing more.
    void Request () {
        // The button may have gone off while the box was open.
        if (Child(UICH_PAID_CHILD_WAIT) || !FrameIsEnabled(Child(UICH_PAID_CHILD_ACCEPT)))
            return;
        wchar_t name[GC_CHARACTER_CHARS];
        Entered(name);
        FrameEnable(m_frameId, 0);
        // The wait child must exist before the request goes out, because OnReply ignores replies
        // without it. OnReply finds it as UICH_RENAME_CHILD_WAIT, so that id and this one must
        // have the same value.
        FrameCreate(m_frameId, 0, UICH_PAID_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
        GcCharacterRenamePaid(m_oldCharacterName, name);
    }
    void OnChildNotify (const FrameNotify & n) override {
        // The focused box reports a last change as the dialog goes, after
        // the controls it updates have gone.
        if (FrameIsDestroying(m_frameId))
            return;
        switch (n.childId) {
            case UICH_PAID_CHILD_OLD_NAME:
                if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED)
                    Update();
                break;
            case UICH_PAID_CHILD_NAME:
                if (n.notifyId == UI_NAME_NOTIFY_CHANGED)
                    Update();
                break;
            case UICH_PAID_CHILD_ACCEPT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Confirm();
                break;
            case UICH_PAID_CHILD_CONFIRM:
                if (n.notifyId == DLG_MSG_NOTIFY_YES)
                    Request();
                break;
            case UICH_PAID_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Cancel();
                break;
            // Cancelling the wait only cancels the transaction; the dialog stays disabled with its
            // wait child until OnReply handles the result.
            case UICH_PAID_CHILD_WAIT:
                if (n.notifyId == DLG_NET_CANCEL_NOTIFY)
                    GcTransCancel(GC_TRANS_RENAME);
                break;
            default:
                break;
        }
    }
    // A rename done counts as used.
    void OnAppMessage (const FrameMsgAppMessage & app) override { OnReply(app, GC_REPLY_RENAME_PAID, GcAddRenameUsed); }
    // From the top: the explanation; the two marks, each an image indented
    // with its text beside it; the old name's prompt and box; the new
    // name's prompt and entry; the buttons side by side at the bottom
    // right, Cancel last.
    void OnLayout (const FrameMsgLayout & l) override {
        // The area still free: each placed part takes its share off r, so the order of the calls
        // is the order on screen.
        MathRect r = { 0, 0, l.width, l.height };
        constexpr uint32_t STACK = FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_HEIGHT;
        FrameMarginsParams fit = {};
        FrameMarginsPlace(Child(UICH_PAID_CHILD_EXPLAIN), STACK, &r, &fit);
        const int32_t marks[2][2] = { { UICH_PAID_CHILD_LEFT_IMAGE, UICH_PAID_CHILD_LEFT_TEXT }, { UICH_PAID_CHILD_TYPED_IMAGE, UICH_PAID_CHILD_TYPED_TEXT } };
        for (const auto & m : marks) {
            // A copy, so that what the image and gaps take from the left affects this row only.
            // The text starts at 32 + 32 + 4 = 68 from the left; r itself then loses just the
            // row's height.
            MathRect row = r;
            FrameMarginsConsume(INDENT, FRAME_MARGINS_LEFT, &row);
            FrameMarginsParams image = { 1 | 8, MARK, MARK, 0, 0, 0, 0 };
            FrameMarginsPlace(Child(m[0]), FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_WIDTH, &row, &image);
            FrameMarginsConsume(MARK_GAP, FRAME_MARGINS_LEFT, &row);
            FrameMarginsParams text = { 8, 0, MARK, 0, 0, 0, 0 };
            FrameMarginsPlace(Child(m[1]), FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH, &row, &text);
            FrameMarginsConsume(MARK, FRAME_MARGINS_TOP, &r);
        }
        FrameMarginsPlace(Child(UICH_PAID_CHILD_OLD_PROMPT), STACK, &r, &fit);
        FrameMarginsParams edit = { 1, EDIT_WIDTH, 0, 0, 0, 0, 0 };
        FrameMarginsPlace(Child(UICH_PAID_CHILD_OLD_NAME), STACK, &r, &edit);
        FrameMarginsPlace(Child(UICH_PAID_CHILD_NEW_PROMPT), STACK, &r, &fit);
        // The name entry measures nothing itself: it fills the width, a
        // row high.
        FrameMarginsParams entry = { 8, 0, ROW, 0, 0, 0, 0 };
        FrameMarginsPlace(Child(UICH_PAID_CHILD_NAME), FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &r, &entry);
        // Cancel is placed first and so takes the outer edge: in a width of 400 it covers 300 to
        // 400 and Accept 200 to 300.
        for (int32_t id : { UICH_PAID_CHILD_CANCEL, UICH_PAID_CHILD_ACCEPT }) {
            FrameMarginsParams button = { 1, BUTTON_WIDTH, 0, 0, 0, 0, 0 };
            FrameMarginsPlace(Child(id), FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_WIDTH, &r, &button);
        }
    }
};

} // namespace

// Renames bought less renames used, never below zero. With 3 bought and 1 used it gives 2; with 2
// bought and 3 used it gives 0, where the plain unsigned subtraction would wrap to a huge count.
uint32_t UiChRenamesLeft () {
    const uint32_t bought = GcGetAccountFeatureCount(GC_FEATURE_RENAMES);
    const uint32_t used = GcGetRenamesUsed();
    return bought > used ? bought - used : 0;
}

// Handles the class's own start and end for the shared image list and passes other messages to the
// dialog instance.
int32_t UiChRenamePaidProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            s_imageList = FrameImageListCreate(17, 7, 26, { 32, 32 }, { 64, 64 }, UiArtPath(ART_MARKS).chars, 4);
            return 0;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_imageList);
            // Cleared so that no closed handle stays in the static.
            s_imageList = nullptr;
            return 0;
        default:
            break;
    }
    return UiCtlInstanceProc<UiCharRenamePaid>(hdr, msg, result);
}
