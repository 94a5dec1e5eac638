// The account login control: the account, password and security fields,
// the remember check box, the suffix of the login territory, the login
// request and the focus between the fields.
#include "zq/ui/account/act.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "net/gamelib/gamelib.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <new>

namespace {

// Children that may not exist (yet) are left alone.
void EnableIf (FrameId frame, uint32_t enable) {
    if (frame)
        FrameEnable(frame, enable);
}

// Ids of the labels, which only this control uses. They share one id space with the ACT_CTL_CHILD_
// fields, because Create and Layout address both through the same child lookup, so a new id must
// not collide with either set.
constexpr int32_t CHILD_TXT_ACCOUNT = 0;
constexpr int32_t CHILD_TXT_PASSWORD = 3;
constexpr int32_t CHILD_TXT_SECURITY_TITLE = 5;
constexpr int32_t CHILD_TXT_SECURITY_DESC = 6;
constexpr uint32_t LABEL_TEXT_STYLE = 8;
// Used both as the limit set on the security box and as the buffer size when it is read into a
// request. Keep the two equal, or a name the box accepts could be cut on the way out.
constexpr unsigned SECURITY_CHARS = GC_CHARACTER_CHARS;
constexpr unsigned URL_SECURITY_HELP = 15;
// A character name: letters and digits, words of one space, each word
// capitalised, typed through the input method where there is one.
constexpr uint32_t SECURITY_EDIT_STYLE = CTL_EDIT_STYLE_NUMERIC | CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_ENABLE_IME | CTL_EDIT_STYLE_CASE_WORDS | CTL_EDIT_STYLE_ALPHA;

// Allocated on FRAME_MSG_CREATE, kept in the frame's param slot and freed on FRAME_MSG_DESTROY. It
// holds no copy of what was typed: the functions here read the child fields afresh each time, so
// there is nothing to keep in step.
struct Control {
    FrameId m_frame;
};

// Indexed by the key that ActLoginSuffixKey returns, so the order of the entries matters: key 1
// must stay @kr.example and key 6 @cn2.example. ACT_SUFFIX_NONE is both the length of the table
// and the key for no suffix, so it must not be used as an index.
const wchar_t * const s_suffixes[ACT_SUFFIX_NONE] = {
    L"",
    L"@kr.example",
    L"",
    L"@tw.example",
    L"@jp.example",
    L"@cn.example",
    L"@cn2.example",
};

FrameId Child (FrameId frame, int32_t id) {
    return FrameGetChild(frame, id);
}

// The buffer is terminated before the field is looked at, so a missing child reads as an empty
// string. chars counts the whole buffer and must be at least 1.
void Text (FrameId field, wchar_t out[], unsigned chars) {
    out[0] = 0;
    if (field)
        CtlEditGetText(field, chars, out);
}

// The typed account name and its suffix, cut to chars.
void FullAccount (const Control & c, wchar_t out[], unsigned chars) {
    // Terminated first, so the caller gets an empty string when there is no account box. The
    // buffer size travels as the message value itself, not as a pointer to it, and the text comes
    // back through the result argument.
    out[0] = 0;
    if (const FrameId account = Child(c.m_frame, ACT_CTL_CHILD_ACCOUNT))
        FrameSendMessage(account, ACT_ACCOUNT_EDIT_MSG_GET_FULL_TEXT, reinterpret_cast<void *>((uintptr_t)chars), out);
}

// Gathers the three strings that ActLoginCanLogIn judges. The typed name and the full name are
// passed apart, because a suffix alone must not count as an account.
bool CanLogIn (const Control & c) {
    wchar_t account[GC_ACCOUNT_CHARS], full[GC_ACCOUNT_CHARS], password[GC_PASSWORD_CHARS];
    Text(Child(c.m_frame, ACT_CTL_CHILD_ACCOUNT), account, GC_ACCOUNT_CHARS);
    FullAccount(c, full, GC_ACCOUNT_CHARS);
    Text(Child(c.m_frame, ACT_CTL_CHILD_PASSWORD), password, GC_PASSWORD_CHARS);
    const bool can = ActLoginCanLogIn(account, full, password);
    // The stack copy of the password is wiped as soon as the answer is known.
    MemZero(password, sizeof(password));
    return can;
}

// Hands the parent the current answer of CanLogIn as the notification's value, 1 or 0, so it need
// not ask again after each change.
void NotifyChanged (const Control & c) {
    FrameNotifyParent(c.m_frame, ACT_CTL_NOTIFY_CHANGED, CanLogIn(c) ? 1 : 0, nullptr);
}

// A child that does not exist counts as disabled, so the focus code needs no separate test for it.
bool FieldEnabled (FrameId field) {
    return field && FrameIsEnabled(field);
}

// An empty account box that can be edited comes first; otherwise the password gets the focus. A
// read-only account is disabled, so it is passed over even when it is empty.
void FocusField (const Control & c) {
    const FrameId account = Child(c.m_frame, ACT_CTL_CHILD_ACCOUNT);
    if (FieldEnabled(account) && !CtlEditGetTextLength(account))
        FrameSetFocus(account);
    else
        FrameSetFocus(Child(c.m_frame, ACT_CTL_CHILD_PASSWORD));
}

// Tab from a field.
void CycleFocus (const Control & c, int32_t from) {
    const FrameId account = Child(c.m_frame, ACT_CTL_CHILD_ACCOUNT);
    const FrameId security = Child(c.m_frame, ACT_CTL_CHILD_SECURITY);
    // The password is the default target. From the account, Tab goes to the password; from the
    // password to the security field, or to the account if security is disabled; from security to
    // the account. With both of the others disabled, the focus stays on the password.
    FrameId to = Child(c.m_frame, ACT_CTL_CHILD_PASSWORD);
    if (from == ACT_CTL_CHILD_PASSWORD) {
        if (FieldEnabled(security))
            to = security;
        else if (FieldEnabled(account))
            to = account;
    } else if (from == ACT_CTL_CHILD_SECURITY && FieldEnabled(account))
        to = account;
    FrameSetFocus(to);
}

void ClearPassword (const Control & c) {
    // Setting the text by message raises no change notification, so the parent is told explicitly
    // afterwards. The order matters: NotifyChanged reads the box again and must find it empty.
    CtlEditSetText(Child(c.m_frame, ACT_CTL_CHILD_PASSWORD), L"");
    NotifyChanged(c);
}

void FillRequest (const Control & c, ActLoginRequest * request) {
    // Clears the whole structure first, so nothing left from earlier use remains behind the
    // strings or in members not filled here. The account goes in with its suffix, as a login needs
    // it, not as it was typed.
    MemZero(request, sizeof(*request));
    FullAccount(c, request->account, GC_ACCOUNT_CHARS);
    // The password box takes no more than a request carries.
    Text(Child(c.m_frame, ACT_CTL_CHILD_PASSWORD), request->password, ACT_PASSWORD_CHARS + 1);
    Text(Child(c.m_frame, ACT_CTL_CHILD_SECURITY), request->security, SECURITY_CHARS);
}

void Layout (const Control & c, float width, float height) {
    // Keeps the rows at least 40 wide, however narrow the control gets.
    const float w = width > 40 ? width : 40;
    struct Row {
        int32_t id;
        float y, h;
    };
    // Here y is the distance from the top edge to the top of the row, while the placement wants
    // the bottom edge measured upwards, hence height - y - h. In a control 240 high the password
    // box, at 92 and 24 high, is placed at 240 - 92 - 24 = 124.
    const Row rows[] = {
        { CHILD_TXT_ACCOUNT, 0, 18 },
        { ACT_CTL_CHILD_ACCOUNT, 20, 24 },
        { ACT_CTL_CHILD_REMEMBER, 48, 20 },
        { CHILD_TXT_PASSWORD, 72, 18 },
        { ACT_CTL_CHILD_PASSWORD, 92, 24 },
        { CHILD_TXT_SECURITY_TITLE, 122, 18 },
        { CHILD_TXT_SECURITY_DESC, 142, 30 },
        { ACT_CTL_CHILD_SECURITY, 176, 24 },
    };
    for (const Row & r : rows)
        UiPlaceChild(Child(c.m_frame, r.id), { 0, height - r.y - r.h }, { w, r.h });
}

void OnEnable (const Control & c, bool enabled) {
    // The read-only styles are looked up on every change. A read-only field was disabled in Create
    // and is skipped here, so enabling the whole control does not make it editable.
    const uint32_t style = FrameTestStyles(c.m_frame, 0xffffffff);
    if (!(style & ACT_CTL_STYLE_ACCOUNT_READ_ONLY))
        EnableIf(Child(c.m_frame, ACT_CTL_CHILD_ACCOUNT), enabled);
    EnableIf(Child(c.m_frame, ACT_CTL_CHILD_PASSWORD), enabled);
    if (!(style & ACT_CTL_STYLE_SECURITY_READ_ONLY))
        EnableIf(Child(c.m_frame, ACT_CTL_CHILD_SECURITY), enabled);
    // Enabling puts the focus on the field a login needs next; disabling takes it away from the
    // fields.
    if (enabled)
        FocusField(c);
    else
        FrameSetFocus(0);
}

// A field's label, in the labels' text style.
void Label (FrameId f, int32_t childId, const wchar_t name[], uint32_t textId) {
    const FrameId label = FrameCreate(f, 0x20000, childId, CtlTextProc, nullptr, name);
    CtlTextSetCodedText(label, TextEncode(textId));
    FrameSetTextStyle(label, LABEL_TEXT_STYLE);
}

// initial may be null, and so may its strings. Missing values leave the fields empty.
void Create (Control & c, const ActLoginInitial * initial) {
    const FrameId f = c.m_frame;
    const uint32_t style = FrameTestStyles(f, 0xffffffff);
    FrameSetMouseFlags(f, 0, 0xffffffff);
    Label(f, CHILD_TXT_ACCOUNT, L"TxtAccount", 171);
    const FrameId account = FrameCreate(f, 0, ACT_CTL_CHILD_ACCOUNT, ActAccountEditProc, nullptr, L"EditAccount");
    // The limit is set before the text, so the initial account name already falls under it.
    FrameSendMessage(account, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)GC_ACCOUNT_CHARS), nullptr);
    // Setting the text, also an empty one, shows the suffix.
    CtlEditSetText(account, initial && initial->account ? initial->account : L"");
    if (style & ACT_CTL_STYLE_ACCOUNT_READ_ONLY)
        EnableIf(account, 0);
    if (!(style & ACT_CTL_STYLE_NO_REMEMBER)) {
        // The game's check box: its check mark and label, no field's look.
        const FrameId remember = FrameCreate(f, CTL_BTN_STYLE_CHECK, ACT_CTL_CHILD_REMEMBER, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(89051)), L"BtnRemember");
        CtlBtnSetChecked(remember, PrefGetFlag(ACT_PREF_FLAG_REMEMBER) != 0);
    }
    Label(f, CHILD_TXT_PASSWORD, L"TxtPassword", 172);
    const FrameId password = FrameCreate(f, CTL_EDIT_STYLE_PASSWORD, ACT_CTL_CHILD_PASSWORD, UiCtlEditProc, nullptr, L"EditPassword");
    FrameSendMessage(password, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)(ACT_PASSWORD_CHARS + 1)), nullptr);
    Label(f, CHILD_TXT_SECURITY_TITLE, L"TxtSecurityTitle", 89049);
    // A text with a link to the help article on the security name.
    FrameCreate(f, 0x20000, CHILD_TXT_SECURITY_DESC, CtlTextMlProc, const_cast<wchar_t *>(TextEncode(89050)), L"TxtSecurityDesc");
    const FrameId security = FrameCreate(f, SECURITY_EDIT_STYLE, ACT_CTL_CHILD_SECURITY, UiCtlEditProc, nullptr, L"EditSecurity");
    FrameSendMessage(security, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)SECURITY_CHARS), nullptr);
    if (initial && initial->security)
        CtlEditSetText(security, initial->security);
    if (style & ACT_CTL_STYLE_SECURITY_READ_ONLY)
        EnableIf(security, 0);
    // With an account name given, only the password is left to type, so the focus starts there. A
    // null or empty name starts it in the account box.
    FrameSetFocus(initial && initial->account && initial->account[0] ? password : account);
    FrameApplyForm(f, L"ActCtlLogin");
}

// The account edit box.
class CAccountEdit : public UiCtlInstance {
public:
    // LOGIN_TERRITORIES is one past the last valid index and stands for no choice. The suffix then
    // follows the language and the account's territory until ACT_ACCOUNT_EDIT_MSG_SET_TERRITORY
    // arrives.
    unsigned m_territory = LOGIN_TERRITORIES; // none

    void OnCreate (void *) override { FrameSubscribe(m_frameId, FRAME_MSG_LANGUAGE); }
    void OnLanguage (const FrameMsgLanguage &) override { UpdateSuffix(false); }
    void OnNotify (const FrameNotify & n, void *) override {
        if (n.notifyId != CTL_EDIT_NOTIFY_CHANGED)
            return;
        UpdateSuffix(false);
        Mark();
    }
    void OnLayout (const FrameMsgLayout & layout) override;

    void UpdateSuffix (bool force);
    // Marks the typed characters an account name may not hold.
    void Mark () const;
    void FullText (unsigned chars, wchar_t out[]) const;
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer);
};

// Creates, changes or removes the suffix child to fit the typed text and the territory. The
// child's user data holds the key on show, and FullText reads that key back, so text and key must
// change together. force rewrites the text even when the key is unchanged.
void CAccountEdit::UpdateSuffix(bool force) {
    wchar_t typed[GC_ACCOUNT_CHARS];
    Text(m_frameId, typed, GC_ACCOUNT_CHARS);
    FrameId suffix = FrameGetChild(m_frameId, ACT_ACCOUNT_EDIT_CHILD_SUFFIX);
    // Starts at -1, which matches no suffix, so the account's territory has no say if the query
    // leaves it untouched.
    int territory = -1;
    (void)GcQueryTerritory(&territory);
    // A typed @ means the user gives the full address, so no suffix may be added. With language 1
    // and no territory chosen, bob shows @kr.example, while bob@ removes it.
    const uint32_t key = StrChr(typed, L'@') ? ACT_SUFFIX_NONE : ActLoginSuffixKey(m_territory, TextGetLanguage(), territory);
    if (key == ACT_SUFFIX_NONE) {
        if (suffix)
            FrameDestroy(suffix);
        return;
    }
    if (!suffix) {
        suffix = FrameCreate(m_frameId, 0x20100, ACT_ACCOUNT_EDIT_CHILD_SUFFIX, CtlTextProc, nullptr, L"Suffix");
        CtlTextSetColor(suffix, 0x60FFFFFF);
        // A new child starts with the key for none, which differs from the key wanted here, so the
        // test below is sure to set its text.
        FrameSetUserData(suffix, ACT_SUFFIX_NONE);
    }
    if (FrameGetUserData(suffix) != key || force) {
        CtlTextSetCodedText(suffix, TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, ActLoginSuffixText(key), 0));
        FrameSetUserData(suffix, key);
    }
    // Needed even when the key is the same: the suffix stands right after the typed text and must
    // move as that grows or shrinks.
    FrameInvalidateLayout(m_frameId);
}

void CAccountEdit::Mark() const {
    wchar_t typed[GC_ACCOUNT_CHARS];
    Text(m_frameId, typed, GC_ACCOUNT_CHARS);
    uint32_t values[GC_ACCOUNT_CHARS];
    // Only the first count entries of values are filled, and the marks carry that count along. The
    // suffix is a separate child, so its characters are not checked.
    const unsigned count = StrLen(typed);
    for (unsigned i = 0; i < count; ++i) {
        wchar_t ch = typed[i];
        // Capitals are judged as their small letters, so B passes or fails exactly as b does. The
        // text in the box is not changed.
        if (ch >= L'A' && ch <= L'Z')
            ch = (wchar_t)(ch - L'A' + L'a');
        values[i] = ValidateEmailChar(ch, NAME_FLAG_EXTENDED) ? 0 : 1;
    }
    const CtlEditMarks marks = { count, values };
    FrameSendMessage(m_frameId, CTL_EDIT_MSG_SET_MARKS, const_cast<CtlEditMarks *>(&marks), nullptr);
}

// Right of the typed text as the box measures it, at the top, as tall as
// the box.
void CAccountEdit::OnLayout(const FrameMsgLayout & layout) {
    const FrameId suffix = FrameGetChild(m_frameId, ACT_ACCOUNT_EDIT_CHILD_SUFFIX);
    if (!suffix)
        return;
    wchar_t typed[GC_ACCOUNT_CHARS];
    Text(m_frameId, typed, GC_ACCOUNT_CHARS);
    // A practically unlimited rectangle, so the box's own size does not cut the measured width.
    const float rect[4] = { 0, 0, 1e6f, 1e6f };
    const float width = typed[0] ? FrameMeasureText(m_frameId, typed, -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr).width : 0;
    // The suffix starts 4 past the text but not beyond the right edge. In a box 200 wide, text of
    // 50 puts it at 54 with 146 left; text of 230 puts it at 200 with no width, so it disappears.
    const float x = MathMin(4 + width, layout.width);
    FrameSetRect(suffix, { x, 0 }, { layout.width - x, layout.height });
}

void CAccountEdit::FullText(unsigned chars, wchar_t out[]) const {
    if (!chars)
        return;
    Text(m_frameId, out, chars);
    if (const FrameId suffix = FrameGetChild(m_frameId, ACT_ACCOUNT_EDIT_CHILD_SUFFIX)) {
        const unsigned used = StrLen(out);
        // Appends only if at least one character and the terminator still fit. With chars 32 and
        // bob typed, used is 3 and the copy may take 29.
        if (used + 1 < chars)
            StrCopy(out + used, ActLoginSuffixText(FrameGetUserData(suffix)), chars - used);
    }
}

// Answers the box's two own messages. True means the message was handled, with 0 as the answer;
// false means it is neither of them.
bool CAccountEdit::Private(const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
    auto * box = static_cast<CAccountEdit *>(UiCtlInstance::Ptr(hdr));
    *answer = 0;
    switch (hdr.msgId) {
        case ACT_ACCOUNT_EDIT_MSG_GET_FULL_TEXT:
            ASSERT(result);
            box->FullText((unsigned)reinterpret_cast<uintptr_t>(msg), static_cast<wchar_t *>(result));
            return true;
        case ACT_ACCOUNT_EDIT_MSG_SET_TERRITORY: {
            const unsigned index = (unsigned)reinterpret_cast<uintptr_t>(msg);
            ASSERT(index < LOGIN_TERRITORIES);
            box->m_territory = index;
            // Forced, so the suffix text is written again even if the new territory yields the key
            // already shown.
            box->UpdateSuffix(true);
            return true;
        }
        default:
            return false;
    }
}

} // namespace

int32_t ActAccountEditProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        // Makes this class an extension of the game's edit box: typing, limits and text messages
        // stay with UiCtlEditProc. baseFlags is optional and is filled only when the caller asks
        // for it.
        auto * query = static_cast<FrameClassQuery *>(msg);
        *query->baseProc = UiCtlEditProc;
        if (query->baseFlags)
            *query->baseFlags = ACT_ACCOUNT_EDIT_CLASS_FLAGS;
    }
    // Runs first, because UpdateSuffix and Mark read the text back from the box and must see the
    // new one.
    const int32_t r = UiCtlInstanceProc<CAccountEdit>(hdr, msg, result);
    // A text set by message raises no notification: the suffix and the
    // marks follow it here, as they follow typing.
    if (hdr.msgId == CTL_EDIT_MSG_SET_TEXT && hdr.param && *hdr.param) {
        auto * box = static_cast<CAccountEdit *>(UiCtlInstance::Ptr(hdr));
        box->UpdateSuffix(false);
        box->Mark();
    }
    return r;
}

// The chosen territory wins over the language, and the language over the account's territory.
// Index 2 gives key 6 in any language; with no territory chosen, language 6 gives key 3, even if
// the account's territory is 4.
uint32_t ActLoginSuffixKey (unsigned territoryIndex, unsigned language, int accountTerritory) {
    if (territoryIndex == 2)
        return 6;
    if (territoryIndex == 1)
        return 5;
    switch (language) {
        case 1:
            return 1;
        case 6:
            return 3;
        case 8:
            return 4;
        default:
            break;
    }
    // These three territory numbers are at the same time their keys in s_suffixes. Anything else,
    // including the -1 of an unanswered query, gives no suffix.
    if (accountTerritory == 1 || accountTerritory == 3 || accountTerritory == 4)
        return (uint32_t)accountTerritory;
    return ACT_SUFFIX_NONE;
}

const wchar_t * ActLoginSuffixText (uint32_t key) {
    ASSERT(key <= ACT_SUFFIX_NONE);
    return key < ACT_SUFFIX_NONE ? s_suffixes[key] : L"";
}

bool ActLoginCanLogIn (const wchar_t account[], const wchar_t fullAccount[], const wchar_t password[]) {
    return account[0] && (password[0] || StrChr(fullAccount, L'\\'));
}

int32_t ActCtlLoginProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The slot is empty before creation and after destruction, so the frame messages below test c
    // before using it.
    Control * c = hdr.param ? static_cast<Control *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
            break;
        case FRAME_MSG_CREATE: {
            // Stored in the slot before Create runs, so that messages reaching this procedure
            // while the children are being made already find the control.
            c = new (MemAlloc(sizeof(Control), 0, __FILE__, __LINE__)) Control{ hdr.frameId };
            *hdr.param = c;
            Create(*c, *static_cast<const ActLoginInitial * const *>(msg));
            break;
        }
        case FRAME_MSG_DESTROY:
            if (c) {
                // The memory came from MemAlloc with placement new, so the destructor is called by
                // hand and MemFree, not delete, releases it.
                c->~Control();
                MemFree(c);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (c)
                Layout(*c, static_cast<const FrameMsgLayout *>(msg)->width, static_cast<const FrameMsgLayout *>(msg)->height);
            break;
        case FRAME_MSG_ENABLE:
            if (c)
                OnEnable(*c, reinterpret_cast<uintptr_t>(msg) != 0);
            break;
        case FRAME_MSG_FOCUS:
            // The focus goes to the field a login needs next.
            if (c && msg) {
                FocusField(*c);
                return 0;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (!c)
                break;
            if (n.childId == ACT_CTL_CHILD_REMEMBER && (n.notifyId == CTL_BTN_NOTIFY_CHECKED || n.notifyId == CTL_BTN_NOTIFY_UNCHECKED)) {
                // The choice is stored at once, whether or not a login follows; it is not part of
                // the login request.
                PrefSetFlag(ACT_PREF_FLAG_REMEMBER, n.notifyId == CTL_BTN_NOTIFY_CHECKED ? 1 : 0);
                // The box takes no text: the keys typed next go to the field
                // a login needs next, never to the account name when it is
                // the password that is missing.
                FocusField(*c);
                return 0;
            }
            if (n.childId == CHILD_TXT_SECURITY_DESC && n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR && n.value == 1) {
                UiOpenUrlId(URL_SECURITY_HELP);
                return 0;
            }
            const bool field = n.childId == ACT_CTL_CHILD_ACCOUNT || n.childId == ACT_CTL_CHILD_PASSWORD || n.childId == ACT_CTL_CHILD_SECURITY;
            if (!field)
                break;
            if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
                // Every edit in one of the three fields is passed up as the control's own change,
                // with the new answer to whether a login is possible.
                NotifyChanged(*c);
                return 0;
            }
            if (n.notifyId == CTL_EDIT_NOTIFY_TAB) {
                CycleFocus(*c, n.childId);
                return 0;
            }
            // Enter in a field is the parent's to act on.
            if (n.notifyId == CTL_EDIT_NOTIFY_ENTER) {
                FrameNotifyParent(hdr.frameId, CTL_EDIT_NOTIFY_ENTER, 0, nullptr);
                return 0;
            }
            break;
        }
        case ACT_CTL_MSG_FILL_REQUEST:
            FillRequest(*c, static_cast<ActLoginRequest *>(msg));
            return 0;
        case ACT_CTL_MSG_CLEAR:
            // The password goes first and the account after it, each set by message. ClearPassword
            // has already notified the parent, but while the account was still filled, so a name
            // with a backslash could still have counted as ready. The second notification reports
            // the final state, with both fields empty.
            ClearPassword(*c);
            CtlEditSetText(Child(c->m_frame, ACT_CTL_CHILD_ACCOUNT), L"");
            FrameSetFocus(Child(c->m_frame, ACT_CTL_CHILD_ACCOUNT));
            NotifyChanged(*c);
            return 0;
        case ACT_CTL_MSG_CLEAR_PASSWORD:
            ClearPassword(*c);
            return 0;
        case ACT_CTL_MSG_CAN_LOG_IN:
            if (result)
                *static_cast<uint32_t *>(result) = CanLogIn(*c) ? 1 : 0;
            return 0;
        case ACT_CTL_MSG_FOCUS_ACCOUNT:
            FrameSetFocus(Child(c->m_frame, ACT_CTL_CHILD_ACCOUNT));
            return 0;
        case ACT_CTL_MSG_FOCUS_FIELD:
            FocusField(*c);
            return 0;
        case ACT_CTL_MSG_SET_TERRITORY:
            // The index is passed on unchanged; the account box checks its range and renews the
            // suffix.
            FrameSendMessage(Child(c->m_frame, ACT_CTL_CHILD_ACCOUNT), ACT_ACCOUNT_EDIT_MSG_SET_TERRITORY, msg, nullptr);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
