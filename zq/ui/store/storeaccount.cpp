// The store account pages: the choice between an existing store account
// and a new one with the existing one's login, the new account's personal
// details and its login data. They check their input and tell the store
// frame whether it is complete; the store frame sends it.
#include "zq/ui/store/store.h"
#include "zq/ui/store/storelocal.h"
#include "zq/ui/store/storetest.h"

#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "net/gamelib/gamelib.h"

#include <initializer_list>

namespace {

// SetLabelColor gives these to a field's label, so that the text dims along with the edit box when
// the field is disabled.
constexpr uint32_t LABEL_ON = 0xfff0f0f0;
constexpr uint32_t LABEL_OFF = 0xffa0a0a0;
constexpr float LIST_HEIGHT = 160;
// Stands for "no country chosen". StoreCountryCodeOf returns it for item data 0, and it is also
// the first entry of the order in StoreCountryBefore, which keeps the placeholder at the top of
// the list.
constexpr wchar_t CODE_NONE[] = L"__";
constexpr wchar_t CODE_US[] = L"US";
// Code of the state entry that asks for a typed province. It is also written to the record as the
// state when the country is not the US.
constexpr wchar_t CODE_OTHER[] = L"Ot";

// Answers the class query with the dialog procedure as base and adds the page's own style bits to
// those already set. It touches no instance. Every other message goes to the default procedure.
int32_t PageClass (const FrameMsgHdr & hdr, void * msg, void * result, uint32_t style) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        auto * query = static_cast<FrameClassQuery *>(msg);
        *query->baseProc = CtlDefDlgProc;
        *query->style |= style;
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The label is child 1 of a labeled edit. A field that failed to create arrives as 0 and is
// skipped.
void SetLabelColor (FrameId field, uint32_t color) {
    if (const FrameId label = field ? FrameGetChild(field, 1) : 0)
        CtlTextMlSetTextColor(label, color);
}

bool IsLetter (wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

FrameId Label (FrameId page, int32_t child, uint32_t style, uint32_t text) {
    return FrameCreate(page, style | 0x300, child, CtlTextProc, const_cast<wchar_t *>(TextEncode(text)), nullptr);
}

// The background takes child number 0, the number LayOutColumn looks up to stretch it over the
// whole page. No other child of a page may use 0.
FrameId Background (FrameId page) {
    const FrameId background = FrameCreate(page, 0x300, 0, UiCtlBackgroundProc, nullptr, nullptr);
    if (background)
        FrameSetMouseFlags(background, 0, ~0u);
    return background;
}

// The children of a page one under another in the order given, half a
// text line apart.
void LayOutColumn (FrameId page, const FrameMsgLayout & m, std::initializer_list<int32_t> order) {
    const float h = FrameGetTextHeight(page) / 2;
    // The margin is half a text line on all sides. With a text height of 20, h is 10 and a page
    // 400 wide gets a column from 10 to 390. A page narrower than two margins gets an empty area
    // instead of one with swapped edges.
    MathRect area = { h, h, m.width > 2 * h ? m.width - h : h, m.height > 2 * h ? m.height - h : h };
    // The background is placed against the full page, not the inset area, and takes no room from
    // the column.
    if (const FrameId background = FrameGetChild(page, 0)) {
        MathRect whole = { 0, 0, m.width, m.height };
        FrameMarginsPlace(background, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &whole, nullptr);
    }
    for (int32_t child : order) {
        const FrameId f = FrameGetChild(page, child);
        // Hidden children leave no gap, so whoever shows or hides one must invalidate the layout
        // afterwards, as ApplyVisibility does.
        if (!f || !FrameIsShown(f))
            continue;
        // Once the column is longer than the page, consuming has pushed the top past the bottom.
        // This turns the rest into an area of zero height before the next child is placed.
        area.y1 = area.y1 < area.y0 ? area.y0 : area.y1;
        FrameMarginsPlace(f, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &area, nullptr);
        FrameMarginsConsume(h, FRAME_MARGINS_TOP, &area);
    }
}

// Button 1 picks the existing account, button 2 a new one. Fields 3 and 4 take the login and
// password and are enabled only for the first choice. The parent hears of the choice through
// notification 7 and of the completeness of the login through notification 6.
class LinkExistingInstance : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        Background(m_frameId);
        Label(m_frameId, 6, 0, 34850);
        FrameCreate(m_frameId, 0x40300, 1, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(34852)), nullptr);
        FrameCreate(m_frameId, 0x40300, 2, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(34851)), nullptr);
        StoreFieldCreate(m_frameId, 3, 0x302, 0, 34877, 35);
        StoreFieldCreate(m_frameId, 4, 0x302, 0x1000000, 172, 15);
        // The login fields wait for the choice of an existing account.
        EnableFields(false);
        if (const FrameId picture = FrameCreate(m_frameId, 0x300, 5, CtlImgProc, nullptr, nullptr)) {
            FrameSetSizeLimit(picture, 256, 128);
            // The instance owns this material and closes it in OnDestroy. The picture control only
            // gets it to show.
            m_picture = StoreMaterialFromFile(UiArtPath(LINK_PICTURE_ART).chars, false);
            if (m_picture)
                CtlImgSetImage(picture, m_picture, { 256, 128 }, { 1, 1 }, { 0, 0 });
        }
        // The message arrives in Private, which brings the fields back in line with the checked
        // button.
        FrameSubscribe(m_frameId, STORE_MSG_ACCOUNT_PAGE);
    }
    void OnDestroy () override {
        HandleCloseSafe(m_picture);
        m_picture = nullptr;
    }
    static constexpr uint32_t LINK_PICTURE_ART = 200561;
    HGrMaterial m_picture = nullptr;
    void EnableFields (bool on) {
        for (int32_t child : { 3, 4 }) {
            const FrameId field = FrameGetChild(m_frameId, child);
            FrameEnable(field, on);
            SetLabelColor(field, on ? LABEL_ON : LABEL_OFF);
        }
    }
    // Tells the parent with notification 6 whether both login fields hold text. Nothing about
    // their form is checked here, unlike on the pages for a new account.
    void SendComplete () { FrameNotifyParent(m_frameId, 6, !StoreFieldIsEmpty(m_frameId, 3) && !StoreFieldIsEmpty(m_frameId, 4), nullptr); }
    // With notify the parent is told of the choice, as after a click. The account page message
    // passes false, since the choice was made before and only the fields need to follow it.
    // Completeness is reported either way.
    void Existing (bool notify) {
        if (notify)
            FrameNotifyParent(m_frameId, 7, 1, nullptr);
        FrameSetFocus(StoreFieldBox(FrameGetChild(m_frameId, 3)));
        EnableFields(true);
        SendComplete();
    }
    // The counterpart of Existing. It reports no completeness, as the login fields do not matter
    // for a new account. Focus is cleared because it may still be in a field that has just been
    // disabled.
    void New (bool notify) {
        if (notify)
            FrameNotifyParent(m_frameId, 7, 0, nullptr);
        EnableFields(false);
        FrameSetFocus(0);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId == CTL_BTN_NOTIFY_CHECKED && n.childId == 1)
            Existing(true);
        else if (n.notifyId == CTL_BTN_NOTIFY_CHECKED && n.childId == 2)
            New(true);
        else if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED && (n.childId == 3 || n.childId == 4))
            SendComplete();
    }
    void OnLayout (const FrameMsgLayout & m) override { LayOutColumn(m_frameId, m, { 6, 1, 2, 3, 4, 5 }); }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * l = static_cast<LinkExistingInstance *>(UiCtlInstance::Ptr(hdr));
        switch (hdr.msgId) {
            // Only wipes the password and reads nothing. A sender that needs the login must
            // therefore ask with STORE_PAGE_MSG_FILL_LOGIN first.
            case STORE_PAGE_MSG_FILL:
                StoreFieldWipe(hdr.frameId, 4);
                return true;
            case STORE_PAGE_MSG_FILL_LOGIN:
                // The sizes include the terminator: field 3 is limited to 35 characters and read
                // with 36, field 4 to 15 and read with 16. Without a record the message still
                // counts as handled, but nothing is read.
                if (auto * record = static_cast<StoreLoginRecord *>(msg)) {
                    StoreFieldGetText(hdr.frameId, 3, 36, record->login);
                    StoreFieldGetText(hdr.frameId, 4, 16, record->password);
                }
                return true;
            case STORE_MSG_ACCOUNT_PAGE: {
                // The buttons hold the choice themselves. The page keeps no copy, so it asks them
                // each time.
                const auto checked = [&] (int32_t child) {
                    uint32_t on = 0;
                    FrameSendMessage(FrameGetChild(hdr.frameId, child), CTL_BTN_MSG_GET_CHECKED, nullptr, &on);
                    return on != 0;
                };
                if (checked(2))
                    l->New(false);
                else if (checked(1))
                    l->Existing(false);
                return false;
            }
            default:
                return false;
        }
    }
};

// The fields of the new account's details: child, label, edit style,
// characters.
struct FieldRow {
    int32_t child;
    uint32_t label;
    uint32_t editStyle;
    // The limit given to StoreFieldCreate, which passes one more than this to the edit control.
    unsigned chars;
};
constexpr FieldRow s_newFields[] = {
    { 8, 34867, 0x20000, 28 },
    { 9, 34868, 0x20000, 28 },
    { 10, 34872, 0x20000, 32 },
    { 11, 1, 0x20000, 32 },
    { 12, 36095, 0x20000, 28 },
    { 13, 34887, 0, 12 },
    { 14, 40399, 0x20000, 32 },
    { 15, 34874, 0, 18 },
    { 16, 34876, 0, 50 },
};
// One bit for each group of input that is in order. The bit's position picks the marker: bit i
// belongs to child 23 + i, so FLAG_AGE, bit 1, drives child 24. A new flag needs a marker and hint
// at the same position, and its bit in FLAGS_NEW.
constexpr uint32_t FLAG_NAMES = 1, FLAG_AGE = 2, FLAG_ADDRESS = 4, FLAG_PHONE = 8, FLAG_EMAIL = 0x10;
constexpr uint32_t FLAGS_NEW = 31;

bool IsEmailForm (const wchar_t text[]) {
    const wchar_t * at = StrChr(text, L'@');
    if (!at || at == text)
        return false;
    const wchar_t * dot = StrChr(at + 1, L'.');
    return dot && dot > at + 1 && dot[1];
}

// Each change in a control runs the check for its group, which sets or clears one bit of m_flags.
// Mark then shows the missing groups and tells the parent whether all are in order. On
// STORE_PAGE_MSG_FILL the page copies its input to the shared account record.
class CreateNewInstance : public UiCtlInstance {
public:
    uint32_t m_flags = 0;
    // Codes of the chosen country and state. They are kept as codes because the names and their
    // order in the lists change with the language, while the codes do not, so a refilled list can
    // find its entry again.
    const wchar_t * m_country = nullptr;
    const wchar_t * m_state = nullptr;

    FrameId Child (int32_t child) const { return FrameGetChild(m_frameId, child); }

    void OnCreate (void *) override {
        static const struct {
            int32_t child;
            uint32_t text, style;
        } s_labels[] = { { 17, 36097, 0x8000 }, { 18, 34871, 0x8000 }, { 19, 40398, 0 }, { 20, 34873, 0 }, { 21, 34875, 0x8000 }, { 22, 36096, 0x8001 } };
        for (const auto & l : s_labels)
            Label(m_frameId, l.child, l.style, l.text);
        // Field 14, the province, has a style of its own. ApplyVisibility shows it only for the US
        // with the state "other".
        for (const FieldRow & f : s_newFields)
            StoreFieldCreate(m_frameId, f.child, f.child == 14 ? 0x301 : 0x300, f.editStyle, f.label, f.chars);
        // The phone number stays out of recordings and copies, and what
        // held it is zeroed as it goes.
        if (const FrameId phone = StoreFieldBox(Child(15)))
            CtlEditSetSecret(phone, true);
        FrameCreate(m_frameId, 0x40300, 6, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(420)), nullptr);
        FrameCreate(m_frameId, 0x40300, 7, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(421)), nullptr);
        static const uint32_t s_hints[] = { 41043, 44248, 41046, 41045, 41044 };
        for (int32_t i = 0; i < 5; ++i)
            FrameCreate(m_frameId, 0x300, 23 + i, StoreErrorProc, const_cast<wchar_t *>(TextEncode(s_hints[i])), nullptr);
        FrameCreate(m_frameId, 0x1300, 1, UiCtlDropListProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x1301, 5, UiCtlDropListProc, nullptr, nullptr);
        // The lists must exist by now, since both functions look them up by child number.
        // m_country is still null here, so the country list starts on index 0 and no country
        // counts as chosen.
        FillCountries();
        FillStates();
        if (const FrameId months = FrameCreate(m_frameId, 0x1300, 2, UiCtlDropListProc, nullptr, nullptr)) {
            // Item data starts at 1 for months and days and is the full year for years, because
            // StoreListSelected returns 0 when nothing is selected. Private can thus copy the data
            // straight into the birth date.
            for (unsigned m = 1; m <= 12; ++m)
                CtlDropListAddCodedItem(months, TextEncode(ConstTimeGetMonthName(m)), m);
        }
        if (const FrameId days = FrameCreate(m_frameId, 0x1300, 3, UiCtlDropListProc, nullptr, nullptr)) {
            for (unsigned d = 1; d <= 31; ++d)
                CtlDropListAddCodedItem(days, TextEncodeFormat(4, 1, d, 0), d);
        }
        if (const FrameId years = FrameCreate(m_frameId, 0x1300, 4, UiCtlDropListProc, nullptr, nullptr)) {
            const OsDate today = Today();
            // The last year offered is the one in which a person can turn 13 this year, for
            // example 2007 in 2020. Whether the birthday has already come is left to CheckAge.
            for (int32_t y = 1900; y <= today.year - 13; ++y) {
                wchar_t text[16];
                StrPrintf(text, 16, L"%d", (int)y);
                CtlDropListAddCodedItem(years, TextEncodeFormat(8, 7, text, 0), (uint32_t)y);
            }
        }
        for (int32_t child : { 1, 2, 3, 4, 5 })
            CtlDropListSetListSize(Child(child), LIST_HEIGHT);
        Background(m_frameId);
        // Sets m_country from the list and hides the state controls where they do not apply. Mark
        // follows to show all markers and give the parent its first report, which is "not
        // complete" as no flag is set yet.
        CountryChosen();
        Mark();
        FrameSubscribe(m_frameId, FRAME_MSG_LANGUAGE);
    }
    static OsDate Today () {
        OsDate today = {};
        OsTimeFileTimeToDate(TimeGetFileTime(), &today);
        return today;
    }
    static uint32_t Selected (FrameId list) { return StoreListSelected(list); }
    void FillCountries () {
        if (const FrameId list = Child(1))
            StoreFillCountryList(list, m_country, m_country ? 1 : 0);
    }
    // Unlike FillCountries, this reads the state back at once. StateChosen runs only on a
    // notification from the list, and IsOther needs a valid m_state before that.
    void FillStates () {
        if (const FrameId list = Child(5)) {
            StoreFillStateList(list, m_state, 1);
            m_state = StoreStateCodeOf(Selected(list));
        }
    }
    bool IsUs () const { return m_country && StrCmp(m_country, CODE_US) == 0; }
    bool IsOther () const { return m_state && StrCmp(m_state, CODE_OTHER) == 0; }
    // Shows the state list and its label 22 for the US only, and the province field only if the
    // state is "other" as well. LayOutColumn skips hidden children, so the page has to be laid out
    // again.
    void ApplyVisibility () {
        FrameShow(Child(5), IsUs());
        FrameShow(Child(22), IsUs());
        FrameShow(Child(14), IsUs() && IsOther());
        FrameInvalidateLayout(m_frameId);
    }
    // Must run before CheckAddress, which reads both m_country and whether the province field is
    // shown. OnChildNotify keeps this order, for StateChosen too.
    void CountryChosen () {
        const FrameId list = Child(1);
        m_country = StoreCountryCodeOf(Selected(list));
        ApplyVisibility();
    }
    void StateChosen () {
        m_state = StoreStateCodeOf(Selected(Child(5)));
        ApplyVisibility();
    }
    void CheckAge () {
        const FrameId months = Child(2), days = Child(3), years = Child(4);
        const bool chosen = CtlDropListGetSelection(months) != CTL_DROPLIST_INDEX_NULL && CtlDropListGetSelection(days) != CTL_DROPLIST_INDEX_NULL && CtlDropListGetSelection(years) != CTL_DROPLIST_INDEX_NULL;
        const OsDate today = Today();
        const int32_t m = (int32_t)Selected(months), d = (int32_t)Selected(days), y = (int32_t)Selected(years);
        // Assumes that this year's birthday is still to come, then corrects that if it is today or
        // past. On 15 June 2020, someone born on 15 June 2007 is 13 and passes, while someone born
        // a day later is 12 and does not.
        int32_t age = today.year - y - 1;
        if (m < today.month || (m == today.month && today.day >= d))
            age = today.year - y;
        SetFlag(FLAG_AGE, chosen && (uint32_t)age > 12);
    }
    void CheckAddress () {
        const FrameId province = Child(14);
        // Fields 10, 12 and 13 must hold text and a real country must be chosen. The second
        // address line, field 11, may stay empty. The province is required only while its field is
        // shown, so text missing from a hidden field does not hold up the page.
        const bool ok = !StoreFieldIsEmpty(m_frameId, 10) && !StoreFieldIsEmpty(m_frameId, 12) && !StoreFieldIsEmpty(m_frameId, 13) && (!province || !FrameIsShown(province) || !StoreFieldIsEmpty(m_frameId, 14)) && m_country && StrCmp(m_country, CODE_NONE) != 0;
        SetFlag(FLAG_ADDRESS, ok);
    }
    // Drops characters that do not belong in a phone number, writes the cleaned text back to the
    // field and asks for at least nine digits. "(206) 555-0100" has ten and passes. "555-1234#"
    // loses its last character and fails with seven.
    void CheckPhone () {
        wchar_t text[21];
        StoreFieldGetText(m_frameId, 15, 21, text);
        wchar_t clean[21];
        unsigned n = 0, digits = 0;
        for (const wchar_t * c = text; *c; ++c) {
            const bool digit = *c >= L'0' && *c <= L'9';
            if (digit || StrChr(L" ()+-/X\\x", *c)) {
                clean[n++] = *c;
                digits += digit;
            }
        }
        clean[n] = 0;
        // The field is written only if something was dropped. Text that is already clean is left
        // alone, so a change notification caused by this write would not lead to another one.
        if (StrCmp(clean, text) != 0) {
            if (const FrameId box = StoreFieldBox(Child(15)))
                CtlEditSetText(box, clean);
        }
        // The number is a secret of its field, so the copies on the stack are zeroed as well. An
        // early return added above would have to do the same.
        MemZero(text, sizeof(text));
        MemZero(clean, sizeof(clean));
        SetFlag(FLAG_PHONE, digits >= 9);
    }
    void CheckEmail () {
        wchar_t text[65], formatted[65];
        StoreFieldGetText(m_frameId, 16, 65, text);
        SetFlag(FLAG_EMAIL, IsEmailForm(text) && NameCopyFormatted(formatted, text, 65, NAME_FLAG_ACCOUNT) == NAME_OK);
    }
    void SetFlag (uint32_t flag, bool on) { m_flags = on ? m_flags | flag : m_flags & ~flag; }
    // A marker gets 1 while its flag is missing and 0 once it is set. The parent hears "complete"
    // only when all five bits are set, which makes m_flags 31.
    void Mark () {
        for (int32_t i = 0; i < 5; ++i) {
            if (const FrameId marker = Child(23 + i))
                FrameSendMessage(marker, STORE_ERROR_MSG_SET, reinterpret_cast<void *>((uintptr_t) !(m_flags & (1u << i))), nullptr);
        }
        FrameNotifyParent(m_frameId, 6, m_flags == FLAGS_NEW, nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        // Edits and drop lists both report a change under this number, so one test serves all
        // controls handled below.
        if (n.notifyId != 6)
            return;
        switch (n.childId) {
            case 1:
                CountryChosen();
                CheckAddress();
                break;
            case 5:
                StateChosen();
                CheckAddress();
                break;
            case 2:
            case 3:
            case 4:
                CheckAge();
                CheckAddress();
                break;
            case 8:
            case 9:
                SetFlag(FLAG_NAMES, !StoreFieldIsEmpty(m_frameId, 8) && !StoreFieldIsEmpty(m_frameId, 9));
                break;
            case 10:
            case 11:
            case 12:
            case 13:
            case 14:
                CheckAddress();
                break;
            case 15:
                CheckPhone();
                break;
            case 16:
                CheckEmail();
                break;
            // Other children, such as the buttons 6 and 7, do not affect completeness, so the
            // markers and the parent are left as they are.
            default:
                return;
        }
        Mark();
    }
    // Whether the state and province controls are shown depends on the chosen codes, so it is
    // worked out again each time the page is enabled.
    void OnEnable (bool on) override {
        if (on)
            ApplyVisibility();
    }
    void OnLanguage (const FrameMsgLanguage &) override {
        // Both lists are refilled with names in the new language and select the remembered codes
        // again. The states come before CountryChosen because the visibility it applies depends on
        // m_state as well.
        FillCountries();
        FillStates();
        CountryChosen();
    }
    void OnLayout (const FrameMsgLayout & m) override { LayOutColumn(m_frameId, m, { 17, 8, 9, 18, 10, 11, 12, 13, 1, 22, 5, 14, 19, 15, 16, 20, 2, 3, 4, 21, 6, 7, 23, 24, 25, 26, 27 }); }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * c = static_cast<CreateNewInstance *>(UiCtlInstance::Ptr(hdr));
        if (hdr.msgId == STORE_ACCOUNT_MSG_GET_FLAGS) {
            if (result)
                *static_cast<uint32_t *>(result) = c->m_flags;
            return true;
        }
        if (hdr.msgId != STORE_PAGE_MSG_FILL || !msg)
            return false;
        auto * r = static_cast<StoreAccountRecord *>(msg);
        const FrameId page = hdr.frameId;
        // The record is shared with the login page. Each page fills in only its own members and
        // leaves the other's alone.
        r->birthYear = Selected(c->Child(4));
        r->birthMonth = Selected(c->Child(2));
        r->birthDay = Selected(c->Child(3));
        uint32_t choice = 0;
        FrameSendMessage(c->Child(6), CTL_BTN_MSG_GET_CHECKED, nullptr, &choice);
        // 1 if button 6 is checked, else 0. Button 7 is not asked.
        r->choice = choice ? 1 : 0;
        StoreFieldGetText(page, 8, 28, r->firstName);
        StoreFieldGetText(page, 9, 28, r->lastName);
        StoreFieldGetText(page, 10, 32, r->address1);
        StoreFieldGetText(page, 11, 32, r->address2);
        StoreFieldGetText(page, 12, 28, r->city);
        StrCopy(r->state, c->IsUs() && c->m_state ? c->m_state : CODE_OTHER, 32);
        // The province is sent only while its field is shown. Text typed before the user switched
        // to another state or country stays in the hidden field and must not reach the record.
        r->province[0] = 0;
        if (FrameIsShown(c->Child(14)))
            StoreFieldGetText(page, 14, 32, r->province);
        StrCopy(r->country, c->m_country ? c->m_country : CODE_NONE, 28);
        r->extra[0] = 0;
        StoreFieldGetText(page, 13, 12, r->postal);
        StoreFieldGetText(page, 15, 20, r->phone);
        StoreFieldGetText(page, 16, 64, r->email);
        // The phone number leaves its field once sent: it is to be typed
        // again for another try.
        StoreFieldWipe(page, 15);
        // The flag is cleared here by hand, so the markers and the parent learn that the page is
        // incomplete again without relying on a notification from the wipe.
        c->SetFlag(FLAG_PHONE, false);
        c->Mark();
        return true;
    }
};

// As on the details page, the bit's position picks the marker, here child 11 + i, and FLAGS_LOGIN
// is all three bits together.
constexpr uint32_t FLAG_LOGIN = 1, FLAG_PASSWORD = 2, FLAG_TEXTS = 4;
constexpr uint32_t FLAGS_LOGIN = 7;

// Works like the details page: a change runs one check, the check sets one bit, and Mark reports
// the result. Field 2 is the login, 3 and 4 are the password and its repetition, and 5 and 6 go to
// the record as textA and textB.
class CreateLoginInstance : public UiCtlInstance {
public:
    uint32_t m_flags = 0;

    void OnCreate (void *) override {
        Label(m_frameId, 7, 0x8000, 40396);
        Label(m_frameId, 8, 0, 34873);
        Label(m_frameId, 9, 0, 40395);
        Label(m_frameId, 10, 0, 40394);
        StoreFieldCreate(m_frameId, 2, 0x300, 0x802000, 34877, 12);
        StoreFieldCreate(m_frameId, 3, 0x300, 0x1400000, 34878, 13);
        StoreFieldCreate(m_frameId, 4, 0x300, 0x1400000, 36098, 13);
        StoreFieldCreate(m_frameId, 5, 0x300, 0x20000, 34869, 256);
        StoreFieldCreate(m_frameId, 6, 0x300, 0x20000, 34870, 32);
        FrameCreate(m_frameId, 0x8300, 1, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(40397)), nullptr);
        static const uint32_t s_hints[] = { 36300, 36301, 36302 };
        for (int32_t i = 0; i < 3; ++i)
            FrameCreate(m_frameId, 0x300, 11 + i, StoreErrorProc, const_cast<wchar_t *>(TextEncode(s_hints[i])), nullptr);
        Background(m_frameId);
        Mark();
    }
    void SetFlag (uint32_t flag, bool on) { m_flags = on ? m_flags | flag : m_flags & ~flag; }
    void Mark () {
        // While the page is disabled neither markers nor parent are updated. The flags themselves
        // still change, and STORE_ACCOUNT_MSG_GET_FLAGS returns them as they are.
        if (!FrameIsEnabled(m_frameId))
            return;
        for (int32_t i = 0; i < 3; ++i) {
            if (const FrameId marker = FrameGetChild(m_frameId, 11 + i))
                FrameSendMessage(marker, STORE_ERROR_MSG_SET, reinterpret_cast<void *>((uintptr_t) !(m_flags & (1u << i))), nullptr);
        }
        FrameNotifyParent(m_frameId, 6, m_flags == FLAGS_LOGIN, nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId != CTL_EDIT_NOTIFY_CHANGED)
            return;
        switch (n.childId) {
            case 2: {
                wchar_t login[13];
                StoreFieldGetText(m_frameId, 2, 13, login);
                // "ab12" is too short and "1abcd" does not start with a letter, while "abcd1"
                // passes. The field's limit of 12 characters fits the buffer with its terminator.
                SetFlag(FLAG_LOGIN, StrLen(login) >= 5 && IsLetter(login[0]));
                break;
            }
            case 3:
            case 4: {
                // A change in either field checks both, since editing one can make or break the
                // match. The copies are zeroed as soon as the flag is set.
                wchar_t password[17], again[17];
                StoreFieldGetText(m_frameId, 3, 17, password);
                StoreFieldGetText(m_frameId, 4, 17, again);
                SetFlag(FLAG_PASSWORD, StorePasswordIsGood(password, again));
                MemZero(password, sizeof(password));
                MemZero(again, sizeof(again));
                break;
            }
            case 5:
            case 6:
                // Field 5 needs at least three characters, field 6 at least one. If field 5 or its
                // edit box does not exist, the check fails.
                SetFlag(FLAG_TEXTS, FrameGetChild(m_frameId, 5) && StoreFieldBox(FrameGetChild(m_frameId, 5)) && CtlEditGetTextLength(StoreFieldBox(FrameGetChild(m_frameId, 5))) > 2 && !StoreFieldIsEmpty(m_frameId, 6));
                break;
            default:
                return;
        }
        Mark();
    }
    void OnLayout (const FrameMsgLayout & m) override { LayOutColumn(m_frameId, m, { 7, 2, 3, 4, 8, 5, 6, 1, 9, 10, 11, 12, 13 }); }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * c = static_cast<CreateLoginInstance *>(UiCtlInstance::Ptr(hdr));
        if (hdr.msgId == STORE_ACCOUNT_MSG_GET_FLAGS) {
            if (result)
                *static_cast<uint32_t *>(result) = c->m_flags;
            return true;
        }
        if (hdr.msgId != STORE_PAGE_MSG_FILL || !msg)
            return false;
        auto * r = static_cast<StoreAccountRecord *>(msg);
        // The password must be read before the wipe below. Its repetition in field 4 is never
        // sent, but is wiped with it.
        StoreFieldGetText(hdr.frameId, 2, 36, r->login);
        StoreFieldGetText(hdr.frameId, 3, 16, r->password);
        StoreFieldGetText(hdr.frameId, 5, 256, r->textA);
        StoreFieldGetText(hdr.frameId, 6, 32, r->textB);
        uint32_t offers = 0;
        FrameSendMessage(FrameGetChild(hdr.frameId, 1), CTL_BTN_MSG_GET_CHECKED, nullptr, &offers);
        r->offers = offers ? 1 : 0;
        // The passwords leave their fields once sent: they are to be typed
        // again for another try.
        StoreFieldWipe(hdr.frameId, 3);
        StoreFieldWipe(hdr.frameId, 4);
        c->SetFlag(FLAG_PASSWORD, false);
        c->Mark();
        return true;
    }
};

int32_t LinkExistingClass (const FrameMsgHdr & hdr, void * msg, void * result) {
    return PageClass(hdr, msg, result, 0);
}
// The details and login pages share this class, which differs from that of the first page only in
// the added style bit.
int32_t CreatePageClass (const FrameMsgHdr & hdr, void * msg, void * result) {
    return PageClass(hdr, msg, result, 0x1000);
}

} // namespace

// Creates a labeled edit on a page, puts the store's input filter on its edit box and sets the
// length limit. Returns 0 on failure, and the field helpers below then treat the field as missing.
FrameId StoreFieldCreate (FrameId page, int32_t child, uint32_t frameStyle, uint32_t editStyle, uint32_t label, unsigned limit) {
    UiCtlLabeledEditCreate create = { editStyle, TextEncode(label) };
    const FrameId field = FrameCreate(page, frameStyle, child, UiCtlLabeledEditProc, &create, nullptr);
    if (!FrameIsValid(field))
        return 0;
    if (const FrameId box = StoreFieldBox(field))
        FrameAddClass(box, StoreEditFilterProc, 0);
    FrameSendMessage(field, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)(limit + 1)), nullptr);
    return field;
}

// chars is the size of out with its terminator and must be at least 1. A missing field gives an
// empty string, so callers can use the result without checking that the field exists.
void StoreFieldGetText (FrameId page, int32_t child, unsigned chars, wchar_t out[]) {
    out[0] = 0;
    if (const FrameId box = StoreFieldBox(FrameGetChild(page, child)))
        CtlEditGetText(box, chars, out);
}

// A missing field counts as empty, so a page on which a required field could not be created never
// reports itself complete.
bool StoreFieldIsEmpty (FrameId page, int32_t child) {
    const FrameId box = StoreFieldBox(FrameGetChild(page, child));
    return !box || CtlEditGetTextLength(box) == 0;
}

void StoreFieldWipe (FrameId page, int32_t child) {
    if (const FrameId box = StoreFieldBox(FrameGetChild(page, child)))
        CtlEditWipe(box);
}

// Returns the item data, not the index. 0 means no list or no selection, which is why entries that
// stand for a real value carry data from 1 up. In the country list the placeholder has 0 too, so
// both cases read as "no country".
uint32_t StoreListSelected (FrameId list) {
    const uint32_t index = list ? CtlDropListGetSelection(list) : CTL_DROPLIST_INDEX_NULL;
    return index == CTL_DROPLIST_INDEX_NULL ? 0 : CtlDropListGetItemData(list, index);
}

// Item data is the index in the country table plus one, so data 5 is entry 4 and 0 is left for the
// placeholder.
const wchar_t * StoreCountryCodeOf (uint32_t data) {
    return data ? ConstCountryGetCode(data - 1) : CODE_NONE;
}

const wchar_t * StoreStateCodeOf (uint32_t data) {
    return ConstStateGetCode(data - 1);
}

namespace {

bool CountryBefore (const wchar_t a[], uint32_t dataA, const wchar_t b[], uint32_t dataB) {
    return StoreCountryBefore(StoreCountryCodeOf(dataA), a, StoreCountryCodeOf(dataB), b);
}
// States are ordered by the same rule as countries, including its list of codes that go first.
bool StateBefore (const wchar_t a[], uint32_t dataA, const wchar_t b[], uint32_t dataB) {
    return StoreCountryBefore(StoreStateCodeOf(dataA), a, StoreStateCodeOf(dataB), b);
}

// Keeps the chosen entry, else selects the fallback index.
void Reselect (FrameId list, const wchar_t * code, const wchar_t * (*codeOf)(uint32_t), uint32_t fallback) {
    const unsigned count = CtlDropListGetCount(list);
    uint32_t chosen = fallback;
    for (unsigned i = 0; code && i < count; ++i) {
        if (StrCmp(codeOf(CtlDropListGetItemData(list, i)), code) == 0)
            chosen = i;
    }
    FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void *>((uintptr_t)chosen), nullptr);
}

} // namespace

void StoreFillCountryList (FrameId list, const wchar_t chosen[], uint32_t fallback) {
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    // The sort function is set before the entries are added. It passes through a void pointer, so
    // the compiler cannot check it: CountryBefore and StateBefore must keep the exact signature
    // the list calls.
    FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SORT, reinterpret_cast<void *>(CountryBefore), nullptr);
    CtlDropListAddCodedItem(list, TextEncode(79), 0);
    for (unsigned i = 0; i < CONST_COUNTRIES; ++i)
        CtlDropListAddCodedItem(list, TextEncode(ConstCountryGetName(i)), i + 1);
    Reselect(list, chosen, StoreCountryCodeOf, fallback);
}

void StoreFillStateList (FrameId list, const wchar_t chosen[], uint32_t fallback) {
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SORT, reinterpret_cast<void *>(StateBefore), nullptr);
    for (unsigned i = 0; i < CONST_STATES; ++i)
        CtlDropListAddCodedItem(list, TextEncode(ConstStateGetName(i)), i + 1);
    Reselect(list, chosen, StoreStateCodeOf, fallback);
}

// Codes in s_first come ahead of all others, in the order given there. The rest follow by name,
// ignoring case. CA has rank 1 and comes before FR with rank 2, and any unlisted country comes
// after US with rank 7. Two equal entries give false both ways, as a sort needs.
bool StoreCountryBefore (const wchar_t codeA[], const wchar_t nameA[], const wchar_t codeB[], const wchar_t nameB[]) {
    static const wchar_t * const s_first[] = { L"__", L"CA", L"FR", L"DE", L"IT", L"ES", L"GB", L"US" };
    const auto rank = [] (const wchar_t code[]) {
        for (unsigned i = 0; i < sizeof(s_first) / sizeof(s_first[0]); ++i) {
            if (code && StrCmp(code, s_first[i]) == 0)
                return (int)i;
        }
        return -1;
    };
    const int a = rank(codeA), b = rank(codeB);
    if (a != -1 || b != -1)
        return a != -1 && (b == -1 || a < b);
    return StrCmpI(nameA ? nameA : L"", nameB ? nameB : L"") < 0;
}

// Asks for eight characters or more, a letter at the start and something other than a letter after
// it. "abcdefg1" passes, "abcdefgh" and "1abcdefg" do not. The confirmation is compared without
// regard to case and over 16 characters at most, and the search for the other character stops at
// the same length.
bool StorePasswordIsGood (const wchar_t password[], const wchar_t confirmation[]) {
    const unsigned length = StrLen(password);
    if (length < 8 || !IsLetter(password[0]) || StrCmpI(password, confirmation, 16) != 0)
        return false;
    for (unsigned i = 1; i < length && i < 16; ++i) {
        if (!IsLetter(password[i]))
            return true;
    }
    return false;
}

int32_t StoreLinkExistingProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The class query is answered from the class function alone. All other messages go to the
    // page's instance through UiCtlInstanceProc. The two procedures below work the same way.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        return LinkExistingClass(hdr, msg, result);
    return UiCtlInstanceProc<LinkExistingInstance>(hdr, msg, result);
}

int32_t StoreCreateNewProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        return CreatePageClass(hdr, msg, result);
    return UiCtlInstanceProc<CreateNewInstance>(hdr, msg, result);
}

int32_t StoreCreateLoginProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        return CreatePageClass(hdr, msg, result);
    return UiCtlInstanceProc<CreateLoginInstance>(hdr, msg, result);
}
