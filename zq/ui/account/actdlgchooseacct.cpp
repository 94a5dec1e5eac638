// The choose account dialog: the portal account's game accounts by name;
// the player picks one (not the current one) and the login goes on with it.
// The account code dialog: the second step's code and its check box.
#include "zq/ui/account/act.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include <string>

namespace {

constexpr uint32_t TEXT_INFO = 88097;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_OK = 173;
constexpr uint32_t URL_ACCOUNT_PAGE = 10;
constexpr uint32_t COLOR_NAME = 0xFFF0F0F0;
constexpr uint32_t COLOR_NAME_SELECTED = 0xFFFFEAB8;
constexpr float ROW_HEIGHT = 32;
constexpr uint32_t ROW_TEXT_STYLE = 64;
constexpr float BUTTON_WIDTH = 100;
constexpr float BUTTON_HEIGHT = 28;
// Also the layout unit: margins, gaps and the minimum text heights are multiples of it.
constexpr float LINE = 16;

// The height a text takes at a width; 0 while its text is not decoded.
float Measured (FrameId text, float width, float height) {
    // Starts at zero, so a missing frame measures 0 and the callers' MathMax falls back to their
    // minimum height.
    MathVec2 size = {};
    if (text)
        FrameMeasure(&size, text, { width, height });
    return size.y;
}

// Kept: a row shows its selection by the name's colour alone; the game's
// selection frame is the game windows', which build on these screens.
class CRow : public UiCtlInstance {
public:
    // A copy of the text given at creation; the list's order and the player's choice both read it
    // back by message.
    std::wstring m_name;
    bool m_selected = false;

    // Returns true with the answer set to 0 for the messages handled here; on false the answer is
    // left untouched.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        auto * row = static_cast<CRow *>(Ptr(hdr));
        switch (hdr.msgId) {
            case CTL_FRAMELIST_ITEM_MSG_DESELECTED:
            case CTL_FRAMELIST_ITEM_MSG_SELECTED:
                // Both messages share this body, so the flag comes from the message id: selected
                // sets it, deselected clears it.
                row->m_selected = hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED;
                CtlTextSetColor(FrameGetChild(row->m_frameId, ACT_CHOOSE_ROW_CHILD_NAME), row->m_selected ? COLOR_NAME_SELECTED : COLOR_NAME);
                FrameInvalidate(row->m_frameId);
                break;
            case ACT_CHOOSE_ROW_MSG_GET_NAME:
                // The sender passes the address of its own wstring to be filled; a null is
                // skipped, yet the message still counts as handled.
                if (msg)
                    *static_cast<std::wstring *>(msg) = row->m_name;
                break;
            default:
                return false;
        }
        *answer = 0;
        return true;
    }
    void OnCreate (void * param) override {
        // A null parameter gives an empty name, which CanChoose later refuses.
        m_name = param ? static_cast<const wchar_t *>(param) : L"";
        const FrameId text = FrameCreate(m_frameId, 0x20300, ACT_CHOOSE_ROW_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        FrameSendMessage(text, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)ROW_TEXT_STYLE), nullptr);
        CtlTextSetText(text, m_name.c_str());
        CtlTextSetColor(text, COLOR_NAME);
    }
    void OnMouseDown (const FrameMsgMouse & m) override {
        // The low bit of doubleClick picks the notice, so one mouse press sends either a click or
        // a double click, not both.
        FrameNotifyParent(m_frameId, m.doubleClick & 1 ? ACT_CHOOSE_ROW_NOTIFY_DOUBLE_CLICK : ACT_CHOOSE_ROW_NOTIFY_CLICK, 0, nullptr);
    }
    void OnLayout (const FrameMsgLayout & l) override {
        // Leaves 8 at each side: a row 200 wide gives a name 184 wide, and one of 16 or less gives
        // width 0 instead of a negative one.
        FrameSetRect(FrameGetChild(m_frameId, ACT_CHOOSE_ROW_CHILD_NAME), { 8, 0 }, { l.width > 16 ? l.width - 16 : 0, l.height });
    }
    // The row accepts the width it is offered and fixes just its height.
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { m.width, ROW_HEIGHT };
    }
};

// Goes by message because the caller holds a frame id, not the CRow; a zero id gives an empty
// name.
std::wstring RowName (FrameId row) {
    std::wstring name;
    if (row)
        FrameSendMessage(row, ACT_CHOOSE_ROW_MSG_GET_NAME, &name, nullptr);
    return name;
}

// The account-name order: the names compared over the shorter length; a
// row goes after another when it compares greater.
bool NameAfter (FrameId a, FrameId b) {
    // For mid.game and alpha.game the first 8 characters are compared and m is greater than a, so
    // mid.game goes after. Of zeta and zeta.game, equal over 4 characters, neither goes after the
    // other.
    const std::wstring first = RowName(a), second = RowName(b);
    const size_t chars = first.size() < second.size() ? first.size() : second.size();
    return first.compare(0, chars, second, 0, chars) > 0;
}

// OnCreate fills and sorts the list and selects its first row; after that the list's selection
// notices keep OK in step through UpdateOk. The OK button and a double click on a row both end in
// Choose, which hands the name to the parent. The dialog does not log in by itself.
class CChooseAccount : public UiCtlInstance {
public:
    // Set once by Choose and not cleared again; from then on CanChoose is false whatever is
    // selected.
    bool m_chosen = false;
    // The chosen notice carries a pointer into this string, so the parent has to copy the name if
    // it needs it after the dialog is gone.
    std::wstring m_name;

    // The child frame is the scrolling view; the rows belong to the page inside it, so list
    // messages must go to this id. It is 0 when the view gives no page.
    FrameId List () const {
        FrameId page = 0;
        FrameSendMessage(FrameGetChild(m_frameId, ACT_CHOOSE_CHILD_LIST), CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
        return page;
    }
    std::wstring Selected () const {
        const FrameId list = List();
        CtlFrameListSelection selection = {};
        FrameSendMessage(list, CTL_FRAMELIST_MSG_GET_SELECTION, nullptr, &selection);
        // The selection's code is also the row's child id in the list, which is how the row is
        // found. With nothing selected the result is empty.
        return selection.hasSelection ? RowName(FrameGetChild(list, selection.code)) : std::wstring();
    }
    bool CanChoose () const {
        if (m_chosen)
            return false;
        const std::wstring selected = Selected();
        const wchar_t * current = CharCliGetAccountNameData();
        // An empty current name rules out nothing. With alpha.game current, mid.game passes and
        // alpha.game does not; the match is exact, case included.
        return !selected.empty() && (!current[0] || selected != current);
    }
    void UpdateOk () { FrameEnable(FrameGetChild(m_frameId, ACT_CHOOSE_CHILD_OK), CanChoose() ? 1 : 0); }
    // Once an account is chosen, further presses (a double click reaches
    // OK even while it is disabled) do nothing.
    void Choose () {
        if (!CanChoose())
            return;
        m_name = Selected();
        // Set before UpdateOk, which then finds CanChoose false and disables OK, and before the
        // notice, so that a press arriving during it is turned away.
        m_chosen = true;
        UpdateOk();
        // Must stay the last step: the parent may remove the dialog while handling this, so no
        // member may be used afterwards.
        FrameNotifyParent(m_frameId, ACT_CHOOSE_NOTIFY_CHOSEN, 0, const_cast<wchar_t *>(m_name.c_str()));
    }
    void OnCreate (void *) override {
        const FrameId info = FrameCreate(m_frameId, 256, ACT_CHOOSE_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
        CtlTextMlSetCodedText(info, TextEncode(TEXT_INFO));
        FrameCreate(m_frameId, 0x20100, ACT_CHOOSE_CHILD_OK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_OK)), L"BtnOk");
        FrameCreate(m_frameId, 0x20100, ACT_CHOOSE_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
        const FrameId view = FrameCreate(m_frameId, 0x20000, ACT_CHOOSE_CHILD_LIST, UiCtlViewProc, nullptr, L"Accounts");
        FrameAddClass(view, UiCtlBackgroundProc, 0);
        const CtlViewFrameDef page = { 0x18000, CtlFrameListSelectProc, nullptr };
        FrameSendMessage(view, CTL_VIEW_MSG_SET_PAGE, const_cast<CtlViewFrameDef *>(&page), nullptr);
        // Works only after the view has been given its page, just above; the rows, the sort and
        // the selection all go to this frame.
        const FrameId list = List();
        const GcGameAccountList accounts = GcGetGameAccountList();
        // The index becomes the row's code and stays with it through the sort. Names arriving as
        // zeta, alpha, mid get codes 0, 1, 2, and after sorting the first row is alpha with code
        // 1.
        for (unsigned i = 0; i < accounts.count; ++i) {
            const CtlFrameListItem item = { 0, (int32_t)i, UiCtlInstanceProc<CRow>, const_cast<wchar_t *>(accounts.names[i]) };
            FrameSendMessage(list, CTL_FRAMELIST_MSG_ADD_ITEM, const_cast<CtlFrameListItem *>(&item), nullptr);
        }
        // The handler travels as a bare pointer, so the compiler does not check its type; its
        // signature must remain two frame ids in, bool out.
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT_HANDLER, reinterpret_cast<void *>(NameAfter), nullptr);
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SORT, nullptr, nullptr);
        // The first row in sorted order is asked for, since code 0 need not be on top. It stays -1
        // if the list has no row, and then nothing is selected.
        int32_t first = -1;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, nullptr, &first);
        if (accounts.count && first >= 0)
            CtlFrameListSetSelection(list, first);
        // Needed for an empty account list too: nothing is selected there, and this leaves OK
        // disabled.
        UpdateOk();
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case ACT_CHOOSE_CHILD_TEXT:
                // Of the text's anchors, number 1 alone opens the account page.
                if (n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR && n.value == 1)
                    UiOpenUrlId(URL_ACCOUNT_PAGE);
                break;
            // A single click needs no case here: OK follows the list's own selection notice.
            case ACT_CHOOSE_CHILD_LIST:
                if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value) {
                    // The list wraps a row's notice in its own: the value is the address of the
                    // inner FrameNotify, and is therefore read right here.
                    const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
                    // Passed on as a press of OK, so that it takes the same path through Choose
                    // and its checks.
                    if (item->notifyId == ACT_CHOOSE_ROW_NOTIFY_DOUBLE_CLICK)
                        FrameSendMessage(FrameGetChild(m_frameId, ACT_CHOOSE_CHILD_OK), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED)
                    UpdateOk();
                break;
            case ACT_CHOOSE_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, ACT_CHOOSE_NOTIFY_CANCEL, 0, nullptr);
                break;
            case ACT_CHOOSE_CHILD_OK:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Choose();
                break;
            default:
                break;
        }
    }
    // Heights count up from the bottom edge. At 400 by 300 with a text 48 high, the text starts at
    // 236, the list fills 60 to 220 and the buttons stand at 16, with OK at 96 and cancel at 204
    // across.
    void OnLayout (const FrameMsgLayout & l) override {
        const float w = l.width, h = l.height;
        const float inner = w > 2 * LINE ? w - 2 * LINE : 0;
        // Three lines at the least, more when the text needs them.
        const float textHeight = MathMax(3 * LINE, Measured(FrameGetChild(m_frameId, ACT_CHOOSE_CHILD_TEXT), inner, h));
        FrameSetRect(FrameGetChild(m_frameId, ACT_CHOOSE_CHILD_TEXT), { LINE, h - LINE - textHeight }, { inner, textHeight });
        FrameSetRect(FrameGetChild(m_frameId, ACT_CHOOSE_CHILD_OK), { w / 2 - BUTTON_WIDTH - 4, LINE }, { BUTTON_WIDTH, BUTTON_HEIGHT });
        FrameSetRect(FrameGetChild(m_frameId, ACT_CHOOSE_CHILD_CANCEL), { w / 2 + 4, LINE }, { BUTTON_WIDTH, BUTTON_HEIGHT });
        const float bottom = 2 * LINE + BUTTON_HEIGHT;
        const float top = h - 2 * LINE - textHeight;
        // The list takes what the text and buttons leave; a long text can use it all up, and the
        // height then stops at 0.
        FrameSetRect(FrameGetChild(m_frameId, ACT_CHOOSE_CHILD_LIST), { LINE, bottom }, { inner, top > bottom ? top - bottom : 0 });
    }
};

constexpr uint32_t TEXT_CODE_ASKED = 88922;
constexpr uint32_t TEXT_CODE_ASKED_AGAIN = 99707;
constexpr uint32_t TEXT_CODE_PAGE = 100278;
constexpr uint32_t TEXT_CODE_LABEL = 100276;
constexpr uint32_t TEXT_CODE_REMEMBER = 100277;
constexpr uint32_t CODE_REASON_AGAIN = 4;
constexpr unsigned URL_CHARS = 1024;

// OnCreate builds the controls and subscribes to application messages; OK sends the code, and the
// login reply comes back later through OnAppMessage. Either that reply or cancel makes it tell the
// parent it is closed, and the parent does the removing.
class CAccountCode : public UiCtlInstance {
public:
    void OnCreate (void * param) override {
        // The parameter, if given, points to a 4-byte reason. Reason 4 picks the second wording;
        // no parameter or another value picks the first.
        uint32_t reason = 0;
        if (param)
            MemCopy(&reason, param, 4);
        const FrameId text = FrameCreate(m_frameId, 0, ACT_CODE_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
        CtlTextMlSetCodedText(text, TextEncode(reason == CODE_REASON_AGAIN ? TEXT_CODE_ASKED_AGAIN : TEXT_CODE_ASKED));
        char url[URL_CHARS];
        UrlGet(URL_ACCOUNT_PAGE, URL_CHARS, url);
        // The same count is enough for the wide copy, because UTF-8 takes at least one byte for
        // each UTF-16 unit.
        wchar_t wide[URL_CHARS];
        StrFromUtf8(wide, url, URL_CHARS);
        const FrameId page = FrameCreate(m_frameId, 0, ACT_CODE_CHILD_PAGE, CtlTextMlProc, nullptr, nullptr);
        CtlTextMlSetCodedText(page, TextEncodeFormat(TEXT_CODE_PAGE, TEXT_PARAM_LITERAL_FIRST, wide, 0));
        FrameCreate(m_frameId, 0, ACT_CODE_CHILD_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_CODE_LABEL)), nullptr);
        const FrameId code = FrameCreate(m_frameId, 0xC00100, ACT_CODE_CHILD_CODE, UiCtlEditProc, nullptr, nullptr);
        // The limit itself travels in the pointer argument; it is not an address.
        FrameSendMessage(code, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)ACT_CODE_CHARS), nullptr);
        const FrameId check = FrameCreate(m_frameId, CTL_BTN_STYLE_CHECK, ACT_CODE_CHILD_REMEMBER, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CODE_REMEMBER)), nullptr);
        // Remembering is on unless the player clears the box.
        CtlBtnSetChecked(check, true);
        FrameCreate(m_frameId, 0x24100, ACT_CODE_CHILD_OK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_OK)), L"BtnOk");
        FrameCreate(m_frameId, 0x22100, ACT_CODE_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
        // OnAppMessage depends on this subscription to hear the login reply.
        FrameSubscribe(m_frameId, FRAME_MSG_APP_MESSAGE);
        FrameSetFocus(code);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == ACT_CODE_CHILD_OK && n.notifyId == CTL_BTN_NOTIFY_CLICK) {
            const FrameId ok = FrameGetChild(m_frameId, ACT_CODE_CHILD_OK);
            // A press can be notified even from a disabled button, so the button's state is what
            // keeps a code from being sent twice. This class does not enable it again.
            if (!FrameIsEnabled(ok))
                return;
            FrameEnable(ok, 0);
            // The code is a secret: the copy goes once it is sent.
            wchar_t code[GC_SECOND_STEP_CODE_CHARS + 1] = {};
            // The capacity counts the terminator, hence the one extra character.
            CtlEditGetText(FrameGetChild(m_frameId, ACT_CODE_CHILD_CODE), GC_SECOND_STEP_CODE_CHARS + 1, code);
            GcLoginSecondaryAuth(code, CtlBtnIsChecked(FrameGetChild(m_frameId, ACT_CODE_CHILD_REMEMBER)));
            MemZero(code, sizeof(code));
        } else if (n.childId == ACT_CODE_CHILD_CANCEL && n.notifyId == CTL_BTN_NOTIFY_CLICK) {
            // Disabled first, so that the parent sees cancel as spent. Nothing is sent to the
            // server here; ending the login is left to the parent.
            FrameEnable(FrameGetChild(m_frameId, ACT_CODE_CHILD_CANCEL), 0);
            FrameNotifyParent(m_frameId, ACT_CODE_NOTIFY_CLOSED, 0, nullptr);
        } else if (n.childId == ACT_CODE_CHILD_PAGE && n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR && n.value == 1)
            UiOpenUrlId(URL_ACCOUNT_PAGE);
    }
    void OnAppMessage (const FrameMsgAppMessage & app) override {
        // Other messages also arrive through the subscription, and a login reply too short to hold
        // its 4-byte result is dropped.
        if (app.code != GC_REPLY_LOGIN || app.bytes < 4)
            return;
        uint32_t result;
        MemCopy(&result, app.data, 4);
        // The login dialog shows the result; these codes leave cancel as it is.
        if (result != 42 && result != 49 && result != 241 && result != 244)
            FrameEnable(FrameGetChild(m_frameId, ACT_CODE_CHILD_CANCEL), 0);
        // Sent after cancel's state is settled, because the parent can read that state during the
        // notice. Success and failure are both reported, with the result as the value.
        FrameNotifyParent(m_frameId, ACT_CODE_NOTIFY_CLOSED, result, nullptr);
    }
    void OnLayout (const FrameMsgLayout & l) override {
        const float w = l.width, h = l.height;
        const float inner = w > 2 * LINE ? w - 2 * LINE : 0;
        // The lower edge of what is placed so far; it moves down with each control.
        float top = h - LINE;
        // Steps down by the height, places the control there and leaves a gap of 4, so the order
        // of the calls is the order on screen. At height 300 a first text 32 high stands at 252
        // and the next control begins below 248.
        const auto place = [&] (int32_t child, float width, float height) {
            top -= height;
            FrameSetRect(FrameGetChild(m_frameId, child), { LINE, top }, { width, height });
            top -= 4;
        };
        // Two lines at the least, more when a text needs them.
        place(ACT_CODE_CHILD_TEXT, inner, MathMax(2 * LINE, Measured(FrameGetChild(m_frameId, ACT_CODE_CHILD_TEXT), inner, h)));
        place(ACT_CODE_CHILD_PAGE, inner, MathMax(2 * LINE, Measured(FrameGetChild(m_frameId, ACT_CODE_CHILD_PAGE), inner, h)));
        place(ACT_CODE_CHILD_LABEL, inner, LINE);
        place(ACT_CODE_CHILD_CODE, BUTTON_WIDTH, 24);
        place(ACT_CODE_CHILD_REMEMBER, inner, 20);
        // The buttons keep to the bottom edge and do not follow the running position.
        FrameSetRect(FrameGetChild(m_frameId, ACT_CODE_CHILD_OK), { w / 2 - BUTTON_WIDTH - 4, 8 }, { BUTTON_WIDTH, BUTTON_HEIGHT });
        FrameSetRect(FrameGetChild(m_frameId, ACT_CODE_CHILD_CANCEL), { w / 2 + 4, 8 }, { BUTTON_WIDTH, BUTTON_HEIGHT });
    }
};

} // namespace

// The creation parameter is the address of the 4-byte reason, or null.
int32_t ActDlgAccountCodeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAccountCode>(hdr, msg, result);
}

// Takes no creation parameter: the rows come from GcGetGameAccountList while the frame is created,
// so that list must be filled beforehand.
int32_t ActDlgChooseAccountProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CChooseAccount>(hdr, msg, result);
}
