// The login screen: the login dialog, the options button, the
// hide-interface toggle, the bottom bar, and the steps after a login.
#include "zq/ui/account/act.h"
#include "zq/ui/controls/uictl.h"

#include "base/os/win32/ossysteminfo.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/const/const.h"
#include "zq/net/cli/gc.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <new>

namespace {

constexpr uint32_t TEXT_MAIL_SENT = 338;
constexpr uint32_t TEXT_ADDRESS_CHANGED = 315;
constexpr uint32_t LAYER_LOGO = 5;
// BuildRating draws two pictures from one 256 x 128 art file. The reason picture takes 167 of its
// 256 columns, and the rating picture is cut from cells 85 wide, where three cells use 3 * 85 =
// 255 columns.
constexpr float RATING_ART_WIDTH = 256, RATING_ART_HEIGHT = 128, RATING_REASON_WIDTH = 167;
constexpr uint32_t RATING_CELL_WIDTH = 85;
constexpr unsigned RATING_CELLS = 3;
constexpr int32_t RATING_IMAGE = 2;
constexpr uint32_t RATING_TEXT_STYLE = 7;
constexpr MathRect RATING_BORDER_MARGINS = { 9, 10, 9, 3 };

// Children that may not exist (yet) are left alone.
void EnableIf (FrameId frame, uint32_t enable) {
    if (frame)
        FrameEnable(frame, enable);
}

void ShowIf (FrameId frame, uint32_t show) {
    if (frame)
        FrameShow(frame, show);
}

// One row for each ACT_DLG_ index. The index selects the row and, added to ACT_FR_CHILD_DIALOGS,
// gives the child id, so the row order has to match those constants. Layout reads width and height
// from here for the steps' dialogs but uses its own literals for the login dialog.
struct DialogRow {
    const wchar_t * name;
    FrameProc proc;
    uint32_t titleText;
    float width, height;
};

// The dialogs of the steps after a login are not part of the program: a
// row without a procedure opens nothing.
const DialogRow s_dialogs[ACT_DIALOGS] = {
    { L"Eula", ActDlgEulaProc, 292, 520, 420 },
    { L"Login", ActDlgLoginProc, 173, 340, 310 },
    { L"MatrixCard", ActDlgMatrixCardProc, 58760, 420, 380 },
    { L"Rename", ActCtlChangeEmailProc, 311, 420, 360 },
    { L"ValidationError", ActDlgValidationProc, 333, 440, 300 },
    { L"ChooseAccount", ActDlgChooseAccountProc, 1, 400, 300 },
    // 400 x 200, in the middle of the screen on every layout.
    { nullptr, ActDlgAccountCodeProc, 1, 400, 200 },
};

// State that outlives the single dialogs. After OnLoggedIn the steps run in the order address
// validation, licence, matrix card, Done. A step that opens a dialog returns at once, and the
// dialog's notification or the server's reply resumes the chain. Several members exist because
// their address is handed to a dialog or to the parent, which keeps the value valid as long as the
// screen is.
struct Screen {
    FrameId m_frame;
    // -1 means the server has named no territory yet, and BuildRating then uses m_keyboardRegion.
    int m_territory = -1;
    int m_keyboardRegion = 0;
    GcLoginRecord m_login = {};
    const GcLoginRecord * m_loginAddress = nullptr;
    uint32_t m_emailStatus = 0;
    uint32_t m_matrixReply = 0;
    uint32_t m_codeReason = 0;
    ActLoginResult m_loginResult = {};
};

// The result is zero while the dialog is not open, so callers also use this as the test for an
// open dialog.
FrameId Dialog (FrameId frame, unsigned index) {
    return FrameGetChild(frame, ACT_FR_CHILD_DIALOGS + (int32_t)index);
}

// The way back from every step that ends without a login. The login dialog is only hidden during
// the steps, so this brings back the same frame, and the announcements with it if they exist.
void ShowLogin (Screen & s) {
    const FrameId login = Dialog(s.m_frame, ACT_DLG_LOGIN);
    ShowIf(login, 1);
    EnableIf(login, 1);
    FrameSetFocus(login);
    ShowIf(FrameGetChild(s.m_frame, ACT_FR_CHILD_MOTD), 1);
}

// Before a step's dialog opens.
void HideLogin (Screen & s) {
    // Hidden and not destroyed: ActFrLoginOpenDialog for the login dialog runs only once, in
    // Create, and ShowLogin needs that frame again.
    ShowIf(Dialog(s.m_frame, ACT_DLG_LOGIN), 0);
    ShowIf(FrameGetChild(s.m_frame, ACT_FR_CHILD_MOTD), 0);
}

// Called from Create and again for each ACT_REPLY_MOTD. The early return keeps it to one child, so
// a repeated reply changes nothing.
void CreateMotd (Screen & s) {
    if (FrameGetChild(s.m_frame, ACT_FR_CHILD_MOTD))
        return;
    const FrameId motd = FrameCreate(s.m_frame, 0, ACT_FR_CHILD_MOTD, ActMotdProc, nullptr, L"Motd");
    // HideLogin can only hide announcements that exist at that moment. If they are created while
    // the account code dialog is open, they have to start hidden, and ShowLogin reveals them
    // later.
    if (FrameGetChild(s.m_frame, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_ACCOUNT_CODE))
        FrameShow(motd, 0);
    FrameApplyForm(s.m_frame, L"ActFrLogin");
}

// The end of the chain. The whole screen is disabled first, so it takes no more input while the
// parent acts on the login.
void Done (Screen & s) {
    EnableIf(s.m_frame, 0);
    CharCliSetAccountNameData(s.m_login.accountName);
    // The notification carries the address of this pointer, not of the record, so the parent has
    // to dereference twice to reach the login.
    s.m_loginAddress = &s.m_login;
    FrameNotifyParent(s.m_frame, ACT_FR_NOTIFY_LOGGED_IN, 0, &s.m_loginAddress);
}


// The last step before Done. With a card required, the chain stops here and goes on in
// OnMatrixReply once the server has accepted the answer.
void MatrixStep (Screen & s) {
    if (s.m_login.matrixCard) {
        HideLogin(s);
        if (const FrameId card = ActFrLoginOpenDialog(s.m_frame, ACT_DLG_MATRIX_CARD, 0, s.m_login.matrixCells))
            FrameSetFocus(FrameGetChild(card, ACT_MATRIX_CHILD_ANSWER));
        return;
    }
    Done(s);
}

void OnMatrixReply (Screen & s, uint32_t result) {
    // A reply can arrive after the user has cancelled and the card is gone. Without this test,
    // such a late success would run Done on an account already logged out.
    const FrameId card = Dialog(s.m_frame, ACT_DLG_MATRIX_CARD);
    if (!card)
        return;
    // Undoes the disabling in OnMatrixNotify, which lasts while an answer is pending.
    EnableIf(card, 1);
    if (result) {
        // Kept in the screen because the error frame receives its address. The card stays open
        // behind the error, and OK there logs out and closes it.
        s.m_matrixReply = result;
        UiCreateErrorFrame(s.m_frame, ACT_FR_CHILD_ERROR, GC_REPLY_MATRIX_CARD, &s.m_matrixReply);
        return;
    }
    FrameDestroy(card);
    Done(s);
}

// Entered straight from OnLoggedIn, from the validation dialog's continue choice, or from OK on
// the message that the mail was sent. With a licence to accept, OnEulaNotify carries on from here.
void LicenceStep (Screen & s) {
    const int home = GcGetHomeTerritory();
    if (ActLoginNeedsLicence(home, s.m_login.licenceVersion)) {
        HideLogin(s);
        // The territory number itself travels in the pointer parameter; it is not an address.
        ActFrLoginOpenDialog(s.m_frame, ACT_DLG_EULA, 0, reinterpret_cast<void *>((intptr_t)home));
        return;
    }
    MatrixStep(s);
}

// The logo, centred, its bottom edge at the frame's bottom and the art's
// offset.
void DrawLogo (FrameId frame, const FrameMsgUpdateContent & update) {
    const ActLoginLogo logo = ActFrLoginLogo(TextGetLanguage(), OsGetDefaultLanguage());
    const float left = (update.width - logo.width) / 2;
    // The vertical values count up from the frame's bottom, so a negative offset pushes the art
    // below the edge. In a frame 1024 wide, the 512 x 128 logo with offset -18 spans 256 to 768
    // across and -18 to 110 upward.
    const MathRect rect = { left, logo.offset, left + logo.width, logo.offset + logo.height };
    const uint32_t whole[4] = { 0, 0, (uint32_t)logo.width, (uint32_t)logo.height };
    FrameAddArtContent(frame, rect, UiArtPath(logo.fileId).chars, { (uint32_t)logo.width, (uint32_t)logo.height }, whole, 1, 0x12, LAYER_LOGO, nullptr);
}

// The rating notice of the territory, or of the keyboard's region while
// the server has named none; a notice built for that region already stays.
void BuildRating (Screen & s) {
    const FrameId f = s.m_frame;
    // The keyboard's region is only a first guess. When the server's territory arrives,
    // OnAppMessage calls this again, and a different region replaces the notice or removes it.
    const int region = s.m_territory == -1 ? s.m_keyboardRegion : s.m_territory;
    const FrameId shown = FrameGetChild(f, ACT_FR_CHILD_RATING);
    // The tag is the one set on the rating frame below. Both sides are compared as uint32_t, so a
    // negative region cannot match by a sign difference.
    if (shown && FrameGetUserData(shown) == (uint32_t)region)
        return;
    // The three frames form one notice and go together; any of them may be absent. For a region
    // other than Korea nothing is built afterwards, so this also clears an outdated notice.
    for (const int32_t id : { ACT_FR_CHILD_RATING, ACT_FR_CHILD_RATING_REASON, ACT_FR_CHILD_RATING_TEXT })
        if (const FrameId child = FrameGetChild(f, id))
            FrameDestroy(child);
    if (region == ACT_RATING_REGION_KOREA) {
        const UiArtName art = UiArtPath(ACT_ART_RATING);
        const wchar_t * path = art.chars;
        const FrameId reason = FrameCreate(f, 0, ACT_FR_CHILD_RATING_REASON, CtlImgProc, nullptr, L"RatingKoreaReason");
        FrameAddClass(reason, ActRatingBorderProc, 0);
        // The texture extent is 167 / 256, about 0.652, across and the full height, which matches
        // the 167 x 128 size and keeps the picture unstretched.
        CtlImgImage image = { nullptr, { RATING_REASON_WIDTH / RATING_ART_WIDTH, 1 }, { 0, 0 }, { RATING_REASON_WIDTH, RATING_ART_HEIGHT } };
        // If the texture cannot be loaded, the material stays null. The frame is still created and
        // sent the image, and HandleCloseSafe below copes with the null handle.
        if (HGrTexture texture = GrTextureCreateFromFile(path, 0x10)) {
            const uint32_t texOp = 7, texFlags = 0x180;
            image.material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0x3E0, 0);
            HandleClose(texture);
        }
        FrameSendMessage(reason, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
        HandleCloseSafe(image.material);
        const HFrameImageList cells = FrameImageListCreate(2, 7, 0, { RATING_CELL_WIDTH, (uint32_t)RATING_ART_HEIGHT }, { (uint32_t)RATING_ART_WIDTH, (uint32_t)RATING_ART_HEIGHT }, path, RATING_CELLS);
        const CtlImageListImage picture = { cells, RATING_IMAGE };
        const FrameId rating = FrameCreate(f, 0, ACT_FR_CHILD_RATING, CtlImageListProc, const_cast<CtlImageListImage *>(&picture), L"RatingKorea");
        HandleCloseSafe(cells);
        // This tag lets the next call recognise the notice and leave it standing.
        FrameSetUserData(rating, (uint32_t)ACT_RATING_REGION_KOREA);
        const FrameId text = FrameCreate(f, 0x4000, ACT_FR_CHILD_RATING_TEXT, CtlTextProc, nullptr, L"RatingKoreaTxt");
        CtlTextSetCodedText(text, TextEncode(ACT_TEXT_RATING));
        FrameSetTextStyle(text, RATING_TEXT_STYLE);
    }
    FrameApplyForm(f, L"ActFrLogin");
}

// A dialog of the steps that reported goes.
void CloseDialog (Screen & s, unsigned dialog) {
    // Closing also frees the child id. ActFrLoginOpenDialog asserts that the id is unused, so a
    // dialog that may still be open is closed before it is opened again.
    if (const FrameId frame = Dialog(s.m_frame, dialog))
        FrameDestroy(frame);
}

// Where the form "ActFrLogin" places nothing.
void Layout (const Screen & s, float width, float height) {
    UiPlaceChild(Dialog(s.m_frame, ACT_DLG_LOGIN), { (width - 340) / 2, (height - 310) / 2 }, { 340, 310 });
    UiPlaceChild(FrameGetChild(s.m_frame, ACT_FR_CHILD_OPTIONS), { width - 140, 12 }, { 120, 28 });
    UiPlaceChild(FrameGetChild(s.m_frame, ACT_FR_CHILD_HIDE_UI), { 20, 12 }, { 200, 28 });
    UiPlaceChild(FrameGetChild(s.m_frame, ACT_FR_CHILD_BOTTOM_BAR), { 0, 0 }, { width, 64 });
    // The announcements beside the login dialog.
    const float motd = width > 400 ? (width - 340) / 2 - 30 : 10;
    // The panel starts at 20 and stops 10 short of the login dialog. At width 1024 it gets (1024 -
    // 340) / 2 - 30 = 312 and ends at 332, while the dialog starts at 342. Above width 1144 the
    // cap of 372 applies. At height 768 it is 608 tall, leaving 80 free above and below.
    UiPlaceChild(FrameGetChild(s.m_frame, ACT_FR_CHILD_MOTD), { 20, 80 }, { motd > 372 ? 372 : motd, height > 200 ? height - 160 : 40 });
    // The steps' dialogs in the middle.
    for (unsigned i = 0; i < ACT_DIALOGS; ++i) {
        // The login dialog was already placed at the top of this function.
        if (i == ACT_DLG_LOGIN)
            continue;
        const float w = s_dialogs[i].width, h = s_dialogs[i].height;
        // In a 1024 x 768 screen, the 520 x 420 licence dialog lands at 252, 174.
        UiPlaceChild(Dialog(s.m_frame, i), { (width - w) / 2, (height - h) / 2 }, { w, h });
    }
}

void Create (Screen & s) {
    const FrameId f = s.m_frame;
    // The hide-interface box, which hides the pointer and takes the input
    // away while nothing is touched, drawn as an overlay over a background.
    const FrameId hide = FrameCreate(f, CTL_BTN_STYLE_CHECK, ACT_FR_CHILD_HIDE_UI, UiCtlHideUiProc, nullptr, L"HideUi");
    FrameAddClass(hide, UiCtlOverlayProc, 0);
    FrameAddClass(hide, UiCtlBackgroundProc, 4);
    // The box starts in the state that OnChildNotify saved to the same preference flag.
    if (PrefGetFlag(ACT_PREF_FLAG_HIDE_UI))
        FrameSendMessage(hide, CTL_BTN_MSG_SET_CHECKED, reinterpret_cast<void *>((uintptr_t)1), nullptr);
    ActFrLoginOpenDialog(f, ACT_DLG_LOGIN, 0, nullptr);
    FrameCreate(f, CTL_BTN_STYLE_PUSHLIKE, ACT_FR_CHILD_OPTIONS, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(1345)), L"OptionsBtn");
    const FrameId bar = FrameCreate(f, 0, ACT_FR_CHILD_BOTTOM_BAR, UiBottomBarProc, nullptr, L"BottomBar");
    FrameSetLayer(bar, -1);
    s.m_territory = -1;
    const int keyboardRegion = OsGetKeyboardRegion();
    // An unknown keyboard region becomes 0, so the fallback in BuildRating never carries the -1
    // that stands for "not named" in m_territory.
    s.m_keyboardRegion = keyboardRegion == -1 ? 0 : keyboardRegion;
    // Subscribed before the territory is asked for, so a reply that comes later reaches
    // OnAppMessage.
    FrameSubscribe(f, FRAME_MSG_APP_MESSAGE);
    int territory = -1;
    // Zero means the territory is already known. Otherwise m_territory stays -1 and the notice
    // below is built for the keyboard's region.
    if (GcQueryTerritory(&territory) == 0)
        s.m_territory = territory;
    BuildRating(s);
    s.m_emailStatus = 0;
    // The announcements do not exist yet at this point, and ShowLogin leaves a missing child
    // alone.
    ShowLogin(s);
    CreateMotd(s);
    FrameApplyForm(f, L"ActFrLogin");
    FrameSubscribe(f, FRAME_MSG_LANGUAGE);
}

} // namespace

// Added as a class on the rating reason frame. Only an answered margin request stops here;
// everything else, the content update included, goes on to the default procedure after the border
// is added.
int32_t ActRatingBorderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_GET_MARGINS:
            if (result) {
                *static_cast<MathRect *>(result) = RATING_BORDER_MARGINS;
                return 0;
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            // The frame system's rectangles count up from the bottom.
            const MathRect border = { update.rect.x0 - 3, update.rect.y0 - 12, update.rect.x1 + 3, update.rect.y1 + 5 };
            // The border art is added again only when layer 0 is invalid. The frame grows beyond
            // the content: a rectangle from 0, 0 to 167, 128 would give a border from -3, -12 to
            // 170, 133.
            if (update.invalidLayers & 1) {
                const UiArtName art = UiArtPath(ACT_ART_RATING_BORDER);
                FrameAddArtGridContentThirds(hdr.frameId, border, art.chars, { 64, 64 }, 7, 0, 0, nullptr);
            }
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Either language is enough for a match, and 6 is tested before 7: text language 7 with default
// language 6 gets the first logo. The fields are file id, width, height and the offset that
// DrawLogo uses for the bottom edge.
ActLoginLogo ActFrLoginLogo (unsigned textLanguage, unsigned defaultLanguage) {
    if (textLanguage == 6 || defaultLanguage == 6)
        return { 164309, 512, 256, 0 };
    if (textLanguage == 7 || defaultLanguage == 7)
        return { 199311, 512, 256, 26 };
    return { 134737, 512, 128, -18 };
}

bool ActLoginNeedsLicence (int homeTerritory, uint8_t acceptedVersion) {
    // The territory is the server's: outside the table there is no licence.
    if (homeTerritory < 0 || homeTerritory >= (int)CONST_EULA_TERRITORIES) {
        // -1 is the ordinary "no territory" and passes silently; other values outside the table
        // are logged.
        if (homeTerritory != -1)
            LogMsg(1, "Login: home territory %d has no licence", homeTerritory);
        return false;
    }
    const uint32_t version = ConstEulaGet((unsigned)homeTerritory)->version;
    // Version 0 means the territory has nothing to accept. Otherwise any difference asks again, in
    // either direction: with version 3 in the table, an accepted 2 or 4 needs the dialog and an
    // accepted 3 does not.
    return version != 0 && version != acceptedVersion;
}

// Opens one row of s_dialogs as a child. The index must be in range and the dialog must not be
// open already. A row without a procedure gives 0, so a caller that uses the result has to test
// it.
FrameId ActFrLoginOpenDialog (FrameId frame, unsigned dialog, uint32_t style, void * param) {
    ASSERT(dialog < ACT_DIALOGS);
    ASSERT(!Dialog(frame, dialog));
    const DialogRow & row = s_dialogs[dialog];
    if (!row.proc)
        return 0;
    const FrameId child = FrameCreate(frame, style, ACT_FR_CHILD_DIALOGS + (int32_t)dialog, row.proc, param, row.name);
    FrameAddClass(child, UiCtlDlgProc, 0);
    // Text ids from 100298 upward leave the dialog without a title.
    if (row.titleText < 100298)
        FrameSetTitle(child, TextEncode(row.titleText));
    FrameApplyForm(frame, L"ActFrLogin");
    // Requests a new layout pass, in which Layout gives the new child its place.
    FrameInvalidateLayout(frame);
    return child;
}

// Hands the password on to the login dialog, and does nothing when that dialog does not exist. The
// cast is there because a message parameter is not const.
void ActFrLoginSubmitPassword (FrameId frame, const wchar_t password[]) {
    if (const FrameId login = Dialog(frame, ACT_DLG_LOGIN))
        FrameSendMessage(login, ACT_DLG_MSG_LOG_IN, const_cast<wchar_t *>(password), nullptr);
}

namespace {

// The dialog closes and the way back is the log-in: the account logged
// out, or the log-in's transaction cancelled.
void LogOutFrom (Screen & s, unsigned dialog) {
    // For the steps after OnLoggedIn, where an account is logged in and has to be logged out
    // again.
    CloseDialog(s, dialog);
    GcLogout();
    ShowLogin(s);
}

// For the account code and the account choice, which come up before the login dialog has reported
// a login. What has to end is the pending transaction.
void CancelLoginFrom (Screen & s, unsigned dialog) {
    CloseDialog(s, dialog);
    GcTransCancel(GC_TRANS_LOGIN);
    ShowLogin(s);
}

void DestroyScreen (const FrameMsgHdr & hdr, Screen * s) {
    if (!s)
        return;
    // Wipes the login record so that the account's data does not linger in the freed block.
    MemZero(&s->m_login, sizeof(s->m_login));
    // The screen was built with placement new on MemAlloc memory, so it needs an explicit
    // destructor call and MemFree instead of delete. Clearing the frame's pointer afterwards makes
    // ActFrLoginProc see no screen for any later message.
    s->~Screen();
    MemFree(s);
    *hdr.param = nullptr;
}

// The server's replies: the home territory (the rating shown), the
// message of the day, the matrix card's answer.
void OnAppMessage (Screen & s, const FrameMsgAppMessage & app) {
    // The size test guards the copy of 4 bytes; a shorter message is ignored.
    if (app.code == GC_REPLY_TERRITORY && app.bytes >= 4) {
        MemCopy(&s.m_territory, app.data, 4);
        BuildRating(s);
    } else if (app.code == ACT_REPLY_MOTD)
        CreateMotd(s);
    else if (app.code == GC_REPLY_MATRIX_CARD && app.bytes >= 4) {
        uint32_t result;
        MemCopy(&result, app.data, 4);
        OnMatrixReply(s, result);
    }
}

// The validation error's choice: another address, no log-in, the steps
// go on, or the mail sent again.
void OnValidationNotify (Screen & s, const FrameNotify & n) {
    // Relies on the four ids being consecutive from CHANGE to SENT. The last else below takes
    // whatever is left in that range, so a new id placed between them would be treated as SENT.
    if (n.notifyId < ACT_VALIDATION_NOTIFY_CHANGE || n.notifyId > ACT_VALIDATION_NOTIFY_SENT)
        return;
    CloseDialog(s, ACT_DLG_VALIDATION_ERROR);
    if (n.notifyId == ACT_VALIDATION_NOTIFY_CHANGE) {
        HideLogin(s);
        ActFrLoginOpenDialog(s.m_frame, ACT_DLG_RENAME, 0, nullptr);
    } else if (n.notifyId == ACT_VALIDATION_NOTIFY_CANCEL) {
        GcLogout();
        ShowLogin(s);
    } else if (n.notifyId == ACT_VALIDATION_NOTIFY_CONTINUE)
        LicenceStep(s);
    else {
        ShowLogin(s);
        // The chain pauses on this message. Its OK comes back through OnChildNotify, which calls
        // LicenceStep.
        UiCreateMessageFrame(s.m_frame, ACT_FR_CHILD_MESSAGE, TextEncodeFormat(TEXT_MAIL_SENT, TEXT_PARAM_LITERAL_FIRST, s.m_login.accountName, 0));
    }
}

// The address changed (the log-in starts again, cleared, with a note of
// both addresses) or the change cancelled.
void OnRenameNotify (Screen & s, const FrameNotify & n) {
    if (n.notifyId == ACT_EMAIL_NOTIFY_CHANGED && n.param) {
        const auto * reply = static_cast<const GcReplyEmailChange *>(n.param);
        // Both addresses are copied first because the reply comes from the dialog that is
        // destroyed next, and the text is needed after that.
        wchar_t first[GC_ACCOUNT_CHARS], second[GC_ACCOUNT_CHARS];
        StrCopy(first, reply->first, GC_ACCOUNT_CHARS);
        StrCopy(second, reply->second, GC_ACCOUNT_CHARS);
        CloseDialog(s, ACT_DLG_RENAME);
        GcLogout();
        if (const FrameId login = Dialog(s.m_frame, ACT_DLG_LOGIN))
            FrameSendMessage(login, ACT_DLG_MSG_CLEAR, nullptr, nullptr);
        ShowLogin(s);
        UiCreateMessageFrame(s.m_frame, ACT_FR_CHILD_INFO, TextEncodeFormat(TEXT_ADDRESS_CHANGED, TEXT_PARAM_LITERAL_FIRST, first, TEXT_PARAM_LITERAL_FIRST + 1, second, 0));
    } else if (n.notifyId == ACT_EMAIL_NOTIFY_CANCELLED)
        LogOutFrom(s, ACT_DLG_RENAME);
}

void OnMatrixNotify (Screen & s, const FrameNotify & n) {
    if (n.notifyId == ACT_MATRIX_NOTIFY_ANSWER && n.param) {
        GcSendMatrixCardAnswer(static_cast<const wchar_t *>(n.param));
        // Keeps a second answer from being sent while the first is pending; OnMatrixReply enables
        // the dialog again.
        EnableIf(Dialog(s.m_frame, ACT_DLG_MATRIX_CARD), 0);
    } else if (n.notifyId == ACT_MATRIX_NOTIFY_CANCEL)
        LogOutFrom(s, ACT_DLG_MATRIX_CARD);
}

void OnEulaNotify (Screen & s, const FrameNotify & n) {
    if (n.notifyId == ACT_EULA_NOTIFY_ACCEPTED) {
        CloseDialog(s, ACT_DLG_EULA);
        GcAcceptEula((uint8_t)n.value);
        // Goes on to the next step and not back to LicenceStep: m_login still holds the old
        // accepted version, so that check would open the licence again.
        MatrixStep(s);
    } else if (n.notifyId == ACT_EULA_NOTIFY_DECLINED)
        LogOutFrom(s, ACT_DLG_EULA);
}

// Logged in: an address not yet validated asks first, else the steps
// after the log-in begin.
void OnLoggedIn (Screen & s, const ActLoginResult & login) {
    // Copied by value, since the later steps run long after this notification has returned.
    s.m_login = *login.record;
    s.m_emailStatus = login.emailStatus;
    CloseDialog(s, ACT_DLG_ACCOUNT_CODE);
    // Only statuses 2 and 3 stop for validation; every other value goes straight to the licence.
    if (s.m_emailStatus == 2 || s.m_emailStatus == 3) {
        HideLogin(s);
        // Points at the screen's own copy of the record, not at the one that came with the
        // notification.
        s.m_loginResult = { &s.m_login, s.m_emailStatus };
        ActFrLoginOpenDialog(s.m_frame, ACT_DLG_VALIDATION_ERROR, 0, &s.m_loginResult);
        return;
    }
    LicenceStep(s);
}

// The log-in dialog's: logged in, a relay for the parent, the account's
// code asked for, or an account to choose.
void OnLoginDialogNotify (Screen & s, const FrameNotify & n) {
    if (n.notifyId == ACT_DLG_NOTIFY_LOGGED_IN && n.param)
        OnLoggedIn(s, *static_cast<const ActLoginResult *>(n.param));
    else if (n.notifyId == ACT_FR_NOTIFY_RELAY)
        FrameNotifyParent(s.m_frame, ACT_FR_NOTIFY_RELAY, 0, nullptr);
    else if (n.notifyId == ACT_DLG_NOTIFY_SECOND_STEP) {
        HideLogin(s);
        // The code can be asked for again while its dialog is still open. The old one has to go
        // first, or the assertion in ActFrLoginOpenDialog fails.
        CloseDialog(s, ACT_DLG_ACCOUNT_CODE);
        s.m_codeReason = n.value;
        ActFrLoginOpenDialog(s.m_frame, ACT_DLG_ACCOUNT_CODE, 0, &s.m_codeReason);
    } else if (n.notifyId == ACT_DLG_NOTIFY_CHOOSE_ACCOUNT) {
        HideLogin(s);
        CloseDialog(s, ACT_DLG_ACCOUNT_CODE);
        CloseDialog(s, ACT_DLG_CHOOSE_ACCOUNT);
        ActFrLoginOpenDialog(s.m_frame, ACT_DLG_CHOOSE_ACCOUNT, 0, nullptr);
    }
}

void OnChooseAccountNotify (Screen & s, const FrameNotify & n) {
    if (n.notifyId == ACT_CHOOSE_NOTIFY_CHOSEN && n.param) {
        wchar_t name[GC_ACCOUNT_CHARS];
        // The name belongs to the notification of the dialog about to be destroyed, so it is
        // copied before the close.
        StrCopy(name, static_cast<const wchar_t *>(n.param), GC_ACCOUNT_CHARS);
        CloseDialog(s, ACT_DLG_CHOOSE_ACCOUNT);
        GcLoginSelectAccount(name);
        ShowLogin(s);
    } else if (n.notifyId == ACT_CHOOSE_NOTIFY_CANCEL)
        CancelLoginFrom(s, ACT_DLG_CHOOSE_ACCOUNT);
}

// The children's notifications; true when the screen is done with the
// notification, false sends it on to the default procedure.
bool OnChildNotify (Screen & s, const FrameNotify & n) {
    switch (n.childId) {
        case ACT_FR_CHILD_HIDE_UI:
            if (n.notifyId == CTL_BTN_NOTIFY_CHECKED || n.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
                PrefSetFlag(ACT_PREF_FLAG_HIDE_UI, n.notifyId == CTL_BTN_NOTIFY_CHECKED ? 1 : 0);
            return true;
        case ACT_FR_CHILD_OPTIONS:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameBroadcast(ACT_MSG_OPEN_OPTIONS, nullptr, nullptr);
            return true;
        case ACT_FR_CHILD_MESSAGE:
            // The mail was sent again: the steps go on.
            if (n.notifyId == UI_DIALOG_NOTIFY_OK && s.m_login.accountName[0])
                LicenceStep(s);
            return true;
        case ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_VALIDATION_ERROR:
            OnValidationNotify(s, n);
            return true;
        case ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_RENAME:
            OnRenameNotify(s, n);
            return true;
        case ACT_FR_CHILD_INFO:
            return true;
        case ACT_FR_CHILD_ERROR:
            // OK on a refused matrix card ends the attempt: the card closes and the account is
            // logged out, so the user starts over at the login dialog.
            if (n.notifyId == UI_DIALOG_NOTIFY_OK)
                LogOutFrom(s, ACT_DLG_MATRIX_CARD);
            return true;
        case ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_MATRIX_CARD:
            OnMatrixNotify(s, n);
            return true;
        case ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_EULA:
            OnEulaNotify(s, n);
            return true;
        case ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN:
            OnLoginDialogNotify(s, n);
            return true;
        case ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_ACCOUNT_CODE:
            if (n.notifyId == ACT_CODE_NOTIFY_CLOSED)
                CancelLoginFrom(s, ACT_DLG_ACCOUNT_CODE);
            return true;
        case ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_CHOOSE_ACCOUNT:
            OnChooseAccountNotify(s, n);
            return true;
        default:
            return false;
    }
}

} // namespace

// hdr.param is the frame's slot for its Screen. It is empty before creation and after destruction,
// which is why the handlers test s.
int32_t ActFrLoginProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Screen * s = hdr.param ? static_cast<Screen *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
            break;
        case FRAME_MSG_CREATE:
            s = new (MemAlloc(sizeof(Screen), MEM_FLAG_ZERO, __FILE__, __LINE__)) Screen{ hdr.frameId };
            *hdr.param = s;
            // Runs after the pointer is stored in the slot, so messages raised while the children
            // are being created already find the screen.
            Create(*s);
            break;
        case FRAME_MSG_DESTROY:
            DestroyScreen(hdr, s);
            break;
        case FRAME_MSG_LAYOUT:
            if (s)
                Layout(*s, static_cast<const FrameMsgLayout *>(msg)->width, static_cast<const FrameMsgLayout *>(msg)->height);
            break;
        case FRAME_MSG_SHOW:
            if (s && msg)
                ShowLogin(*s);
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            if (s)
                DrawLogo(hdr.frameId, *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_LANGUAGE:
            // The choice of logo depends on the text language, so the content has to be drawn
            // again.
            FrameInvalidate(hdr.frameId);
            break;
        case FRAME_MSG_APP_MESSAGE:
            if (s && msg)
                OnAppMessage(*s, *static_cast<const FrameMsgAppMessage *>(msg));
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (s && OnChildNotify(*s, *static_cast<const FrameNotify *>(msg)))
                return 0;
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
