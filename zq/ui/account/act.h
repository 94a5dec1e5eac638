// The login screen, its login dialog and the account login control.
#pragma once

#include "base/services/profile.h"
#include "engine/frame/frame.h"
#include "zq/net/cli/gclogin.h"

#include <cstdint>
#include <string>
#include <vector>

// The login request the control fills (message ACT_CTL_MSG_FILL_REQUEST):
// the account name with its suffix, the password (at most
// ACT_PASSWORD_CHARS), zeros, the security name. Whoever fills one zeroes
// it after use.
constexpr unsigned ACT_PASSWORD_CHARS = 100;
struct ActLoginRequest {
    wchar_t account[GC_ACCOUNT_CHARS];
    wchar_t password[GC_PASSWORD_CHARS];
    wchar_t zero[GC_PASSWORD_CHARS];
    wchar_t security[GC_CHARACTER_CHARS];
};
static_assert(offsetof(ActLoginRequest, security) == 2 * 266);

// The account login control: create parameter an optional
// ActLoginInitial. Style bits: ACT_CTL_STYLE_ACCOUNT_READ_ONLY,
// ACT_CTL_STYLE_SECURITY_READ_ONLY, ACT_CTL_STYLE_NO_REMEMBER.
struct ActLoginInitial {
    const wchar_t * account;
    const wchar_t * security;
};
constexpr uint32_t ACT_CTL_STYLE_ACCOUNT_READ_ONLY = 0x1000;
constexpr uint32_t ACT_CTL_STYLE_SECURITY_READ_ONLY = 0x2000;
constexpr uint32_t ACT_CTL_STYLE_NO_REMEMBER = 0x4000;

constexpr int32_t ACT_CTL_CHILD_ACCOUNT = 1;
constexpr int32_t ACT_CTL_CHILD_REMEMBER = 2;
constexpr int32_t ACT_CTL_CHILD_PASSWORD = 4;
constexpr int32_t ACT_CTL_CHILD_SECURITY = 7;

// The account edit box (base UiCtlEditProc): the typed name, and right
// behind it the account-name suffix of the login territory, its child.
int32_t ActAccountEditProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t ACT_ACCOUNT_EDIT_CHILD_SUFFIX = 0;
// Flags the account edit box declares for its edit-box base entry. No class
// of the control library reads them yet: they travel in the base's header.
constexpr uint32_t ACT_ACCOUNT_EDIT_CLASS_FLAGS = 0x400000;
// The typed name and the shown suffix, both cut to the count.
constexpr uint32_t ACT_ACCOUNT_EDIT_MSG_GET_FULL_TEXT = 82; // msg: count as a word; result: wchar_t buffer
constexpr uint32_t ACT_ACCOUNT_EDIT_MSG_SET_TERRITORY = 83; // msg: index below LOGIN_TERRITORIES

constexpr uint32_t ACT_CTL_MSG_FILL_REQUEST = 1070; // msg: ActLoginRequest *
constexpr uint32_t ACT_CTL_MSG_CLEAR = 1071;
constexpr uint32_t ACT_CTL_MSG_CLEAR_PASSWORD = 1072;
constexpr uint32_t ACT_CTL_MSG_CAN_LOG_IN = 1073; // result: uint32_t
constexpr uint32_t ACT_CTL_MSG_FOCUS_ACCOUNT = 1074;
constexpr uint32_t ACT_CTL_MSG_FOCUS_FIELD = 1075;
constexpr uint32_t ACT_CTL_MSG_SET_TERRITORY = 1076; // msg: index as a word, below LOGIN_TERRITORIES
constexpr uint32_t ACT_CTL_NOTIFY_CHANGED = 6; // value: the can-log-in answer

constexpr unsigned LOGIN_TERRITORIES = 3;
// Suffix keys; ACT_SUFFIX_NONE shows none.
constexpr uint32_t ACT_SUFFIX_NONE = 7;
constexpr uint32_t ACT_PREF_FLAG_REMEMBER = 45;
// What Enter in a field of the login dialog says when a login cannot
// start yet: the account name or the password is missing.
constexpr uint32_t ACT_TEXT_NEED_ACCOUNT = 1249;
constexpr uint32_t ACT_TEXT_NEED_PASSWORD = 1250;

int32_t ActCtlLoginProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The suffix key of a login territory index (3 none), text language and
// account territory (-1 none).
uint32_t ActLoginSuffixKey (unsigned territoryIndex, unsigned language, int accountTerritory);
// The suffix text of a key ("" for ACT_SUFFIX_NONE).
const wchar_t * ActLoginSuffixText (uint32_t key);
// Whether a login may start with these texts.
bool ActLoginCanLogIn (const wchar_t account[], const wchar_t fullAccount[], const wchar_t password[]);

// The login page control ("Login" of the login dialog): a paged control
// whose one page is the account login control. It passes the control's
// messages on to the current page and raises the page's notifications as
// its own; choosing a page clears that page's password and notifies
// ACT_CTL_NOTIFY_CHANGED with its can-log-in answer. The create parameter
// is the page's; the page takes the style bits ACT_PAGES_PAGE_STYLES.
constexpr int32_t ACT_PAGES_CHILD_PAGES = 0;
constexpr int32_t ACT_PAGES_PAGE_LOGIN = 0;
constexpr uint32_t ACT_PAGES_STYLE = 0x22300;
constexpr uint32_t ACT_PAGES_PAGE_STYLES = 0x17000;
int32_t ActLoginPagesProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The current page of a login page control, 0 without one.
FrameId ActLoginPagesGetPage (FrameId pages);

// The login territories of the drop list: the territory a row stands for
// (ACT_TERRITORY_ANY for row 0); its data is the row's index, the login
// territory index of the account login control.
constexpr int ACT_TERRITORY_ANY = 7;
constexpr int ACT_TERRITORY_ROW_1 = 5;
constexpr int ACT_TERRITORY_ROW_2 = 6;
constexpr unsigned ACT_LANGUAGE_CHINESE_SIMPLIFIED = 7;
// The row chosen for a text language and account territory (-1 none).
unsigned ActLoginTerritoryRow (unsigned language, int accountTerritory);
// Whether the drop list is shown for an installation territory (-1 none)
// and text language.
bool ActLoginShowsTerritories (int installTerritory, unsigned language);

// The login dialog.
constexpr int32_t ACT_DLG_CHILD_LOGIN = 1;
constexpr int32_t ACT_DLG_CHILD_BTN_LOGIN = 2;
constexpr int32_t ACT_DLG_CHILD_DRP_TERRITORY = 4;
constexpr int32_t ACT_DLG_CHILD_TXT_TERRITORY = 5;
constexpr int32_t ACT_DLG_CHILD_BTN_FORGOT = 6;
constexpr int32_t ACT_DLG_CHILD_URL_SUPPORT = 8;
constexpr int32_t ACT_DLG_CHILD_BTN_NET_DIAG = 9;
constexpr int32_t ACT_DLG_CHILD_ERROR = 10;
constexpr int32_t ACT_DLG_CHILD_WAIT = 11;
constexpr int32_t ACT_DLG_CHILD_MESSAGE = 12;
constexpr uint32_t ACT_DLG_MSG_LOG_IN = 70; // msg: the password
constexpr uint32_t ACT_DLG_MSG_CLEAR = 71;
constexpr uint32_t ACT_DLG_MSG_CLEAR_PASSWORD = 72;
constexpr uint32_t ACT_DLG_MSG_FILL_REQUEST = 73;
constexpr uint32_t ACT_DLG_NOTIFY_LOGGED_IN = 6; // param: ActLoginResult *
constexpr uint32_t ACT_DLG_NOTIFY_CHOOSE_ACCOUNT = 9;
constexpr uint32_t ACT_DLG_NOTIFY_SECOND_STEP = 10; // value: the event's word
// The code shown for GC_RESULT_LOGIN_ELSEWHERE.
constexpr uint32_t ACT_LOGIN_ELSEWHERE_SHOWN = 247;
struct ActLoginResult {
    const GcLoginRecord * record;
    uint32_t emailStatus;
};
int32_t ActDlgLoginProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The account login control of a login dialog, 0 without one.
FrameId ActDlgLoginGetControl (FrameId dialog);

// The login screen. It notifies its parent ACT_FR_NOTIFY_LOGGED_IN when
// the account is logged in and every step after it is done, with the
// address of a word holding the address of the stored login record.
constexpr int32_t ACT_FR_CHILD_BOTTOM_BAR = 0;
constexpr int32_t ACT_FR_CHILD_HIDE_UI = 1;
constexpr int32_t ACT_FR_CHILD_OPTIONS = 5;
constexpr int32_t ACT_FR_CHILD_MESSAGE = 6;
constexpr int32_t ACT_FR_CHILD_ERROR = 7;
// The note after an address change (child 0 is the bottom bar's).
constexpr int32_t ACT_FR_CHILD_INFO = 8;
constexpr int32_t ACT_FR_CHILD_DIALOGS = 10; // + the dialog index
// The game-rating notice, shown for the Korean region only (the account's
// territory, or the keyboard's region until the server names one): the
// rating picture, the reasons beside it in a border, and a line of text.
constexpr int32_t ACT_FR_CHILD_RATING = 2; // user data: the region it was built for
constexpr int32_t ACT_FR_CHILD_RATING_REASON = 3;
constexpr int32_t ACT_FR_CHILD_RATING_TEXT = 9;
constexpr int ACT_RATING_REGION_KOREA = 1;
constexpr uint32_t ACT_ART_RATING = 106033; // 256 x 128: the reasons, then cells of 85
constexpr uint32_t ACT_ART_RATING_BORDER = 106035; // 64 x 64, cut in thirds
constexpr uint32_t ACT_TEXT_RATING = 73187;
// The reasons' picture: its border is drawn around the picture's
// rectangle grown by 3 left, 5 up, 3 right and 12 down.
int32_t ActRatingBorderProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr unsigned ACT_DLG_EULA = 0;
constexpr unsigned ACT_DLG_LOGIN = 1;
constexpr unsigned ACT_DLG_MATRIX_CARD = 2;
constexpr unsigned ACT_DLG_RENAME = 3;
constexpr unsigned ACT_DLG_VALIDATION_ERROR = 4;
constexpr unsigned ACT_DLG_CHOOSE_ACCOUNT = 5;
constexpr unsigned ACT_DLG_ACCOUNT_CODE = 6;
constexpr unsigned ACT_DIALOGS = 7;
constexpr uint32_t ACT_FR_NOTIFY_LOGGED_IN = 6;
constexpr uint32_t ACT_FR_NOTIFY_RELAY = 8;
constexpr uint32_t ACT_MSG_OPEN_OPTIONS = 0x1000016D;
constexpr uint32_t ACT_PREF_FLAG_HIDE_UI = 20;
int32_t ActFrLoginProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The product logo of the login screen for the text language and the
// user's default language: its art file, size and vertical offset.
struct ActLoginLogo {
    uint32_t fileId;
    float width, height, offset;
};
ActLoginLogo ActFrLoginLogo (unsigned textLanguage, unsigned defaultLanguage);
// Logs in with the login dialog's typed account and this password.
void ActFrLoginSubmitPassword (FrameId loginScreen, const wchar_t password[]);
// Opens a dialog of the table (its child must not exist yet).
FrameId ActFrLoginOpenDialog (FrameId loginScreen, unsigned dialog, uint32_t style, void * param);
// Whether the licence step opens the licence of the home territory: one
// within the licence table, whose version is neither 0 nor the accepted
// one. Territories outside the table are skipped (logged unless -1).
bool ActLoginNeedsLicence (int homeTerritory, uint8_t acceptedVersion);

// The licence dialog; its create parameter is the territory (below
// CONST_EULA_TERRITORIES). It notifies ACT_EULA_NOTIFY_ACCEPTED with the
// licence version, or ACT_EULA_NOTIFY_DECLINED.
constexpr int32_t ACT_EULA_CHILD_TITLE = 0;
constexpr int32_t ACT_EULA_CHILD_TEXT = 1;
constexpr int32_t ACT_EULA_CHILD_ACCEPT = 2;
constexpr int32_t ACT_EULA_CHILD_DECLINE = 3;
constexpr uint32_t ACT_EULA_NOTIFY_ACCEPTED = 6;
constexpr uint32_t ACT_EULA_NOTIFY_DECLINED = 7;
int32_t ActDlgEulaProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The matrix card dialog; its create parameter is the login record's
// three challenge positions (each below GC_MATRIX_CELLS). It notifies
// ACT_MATRIX_NOTIFY_CANCEL, or ACT_MATRIX_NOTIFY_ANSWER with the answer
// text (at most ACT_MATRIX_ANSWER_CHARS) as its parameter.
constexpr unsigned ACT_MATRIX_ROWS = 10;
constexpr unsigned ACT_MATRIX_COLUMNS = 10;
constexpr unsigned ACT_MATRIX_ANSWER_CHARS = 31;
constexpr unsigned ACT_MATRIX_EDIT_CHARS = 32;
constexpr int32_t ACT_MATRIX_CHILD_TITLE = 0;
constexpr int32_t ACT_MATRIX_CHILD_CANCEL = 1;
constexpr int32_t ACT_MATRIX_CHILD_OK = 2;
constexpr int32_t ACT_MATRIX_CHILD_ANSWER = 3;
constexpr int32_t ACT_MATRIX_CHILD_PROMPT = 4;
constexpr int32_t ACT_MATRIX_CHILD_GRID = 5;
constexpr int32_t ACT_MATRIX_CHILD_KEYPAD = 6;
constexpr int32_t ACT_MATRIX_KEY_CLEAR = 10;
constexpr uint32_t ACT_MATRIX_NOTIFY_CANCEL = 6;
constexpr uint32_t ACT_MATRIX_NOTIFY_ANSWER = 7;
constexpr uint32_t ACT_MATRIX_KEYPAD_NOTIFY_DIGIT = 6;
constexpr uint32_t ACT_MATRIX_KEYPAD_NOTIFY_CLEAR = 7;
// Cells: 70 makes one a label, 71 a challenge mark (msg: the character);
// 72 answers its type (result) and character (msg: out).
constexpr uint32_t ACT_MATRIX_CELL_MSG_LABEL = 70;
constexpr uint32_t ACT_MATRIX_CELL_MSG_MARK = 71;
constexpr uint32_t ACT_MATRIX_CELL_MSG_QUERY = 72;
constexpr uint32_t ACT_MATRIX_CELL_PLAIN = 0;
constexpr uint32_t ACT_MATRIX_CELL_LABEL = 1;
constexpr uint32_t ACT_MATRIX_CELL_CHALLENGE = 2;
constexpr uint32_t ACT_MATRIX_CELL_TYPES = 3;
int32_t ActDlgMatrixCardProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The cell code of a challenge position: row p / 9 + 1, column p % 9 + 1.
int32_t ActMatrixCellCode (uint32_t position);
// Where a keypad key of slot 0..9 goes: column slot % 3, row slot / 3 + 1
// counted up from the bottom, d apart.
MathVec2 ActMatrixKeySlot (unsigned slot, float d, float height);
// A cell of the dialog's card: its type, and its character in *ch.
uint32_t ActMatrixCellType (FrameId dialog, int32_t code, wchar_t * ch);

// The e-mail validation dialog; its create parameter is the login's
// ActLoginResult (e-mail status 2 or 3). It notifies 6 to change the
// address, 7 cancelled, 8 to go on, 9 when the mail was sent again.
constexpr int32_t ACT_VALIDATION_CHILD_TITLE = 0;
constexpr int32_t ACT_VALIDATION_CHILD_CHANGE = 1;
constexpr int32_t ACT_VALIDATION_CHILD_RESEND = 2;
constexpr int32_t ACT_VALIDATION_CHILD_CONTINUE = 3;
constexpr int32_t ACT_VALIDATION_CHILD_CANCEL = 4;
constexpr int32_t ACT_VALIDATION_CHILD_ERROR = 5;
constexpr int32_t ACT_VALIDATION_CHILD_WAIT = 6;
constexpr uint32_t ACT_VALIDATION_NOTIFY_CHANGE = 6;
constexpr uint32_t ACT_VALIDATION_NOTIFY_CANCEL = 7;
constexpr uint32_t ACT_VALIDATION_NOTIFY_CONTINUE = 8;
constexpr uint32_t ACT_VALIDATION_NOTIFY_SENT = 9;
int32_t ActDlgValidationProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The address change dialog. It notifies ACT_EMAIL_NOTIFY_CHANGED with the
// GcReplyEmailChange, or ACT_EMAIL_NOTIFY_CANCELLED.
constexpr int32_t ACT_EMAIL_CHILD_TITLE = 0;
constexpr int32_t ACT_EMAIL_CHILD_EMAIL1 = 1;
constexpr int32_t ACT_EMAIL_CHILD_EMAIL2 = 2;
constexpr int32_t ACT_EMAIL_CHILD_PASSWORD = 3;
constexpr int32_t ACT_EMAIL_CHILD_LABEL1 = 4;
constexpr int32_t ACT_EMAIL_CHILD_LABEL2 = 5;
constexpr int32_t ACT_EMAIL_CHILD_LABEL_PASSWORD = 6;
constexpr int32_t ACT_EMAIL_CHILD_SUBMIT = 7;
constexpr int32_t ACT_EMAIL_CHILD_CANCEL = 8;
constexpr int32_t ACT_EMAIL_CHILD_WAIT = 9;
constexpr int32_t ACT_EMAIL_CHILD_MESSAGE = 10;
constexpr uint32_t ACT_EMAIL_NOTIFY_CHANGED = 6;
constexpr uint32_t ACT_EMAIL_NOTIFY_CANCELLED = 7;
int32_t ActCtlChangeEmailProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The choose account dialog: the game accounts of GcGetGameAccountList in
// name order, the first selected. OK chooses the selected one unless it is
// the character context's current account (CharCliGetAccountNameData) or
// one was chosen already: it notifies ACT_CHOOSE_NOTIFY_CHOSEN with the
// name as its parameter; cancel notifies ACT_CHOOSE_NOTIFY_CANCEL. A double
// click on a row presses OK.
constexpr int32_t ACT_CHOOSE_CHILD_TEXT = 0;
constexpr int32_t ACT_CHOOSE_CHILD_LIST = 1; // a view whose page lists the rows
constexpr int32_t ACT_CHOOSE_CHILD_CANCEL = 2;
constexpr int32_t ACT_CHOOSE_CHILD_OK = 3;
constexpr uint32_t ACT_CHOOSE_NOTIFY_CHOSEN = 6;
constexpr uint32_t ACT_CHOOSE_NOTIFY_CANCEL = 7;
// A row: child 1 the name; message 72 copies the name into a std::wstring;
// a click notifies 7, a double click 8.
constexpr int32_t ACT_CHOOSE_ROW_CHILD_NAME = 1;
constexpr uint32_t ACT_CHOOSE_ROW_MSG_GET_NAME = 72;
constexpr uint32_t ACT_CHOOSE_ROW_NOTIFY_CLICK = 7;
constexpr uint32_t ACT_CHOOSE_ROW_NOTIFY_DOUBLE_CLICK = 8;
int32_t ActDlgChooseAccountProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The account code dialog (the second step); its create parameter is the
// address of the request's reason (4 asks again). OK sends the code (at
// most ACT_CODE_CHARS typed) and the check box's state once; it notifies
// ACT_CODE_NOTIFY_CLOSED after cancel and when the login's reply comes
// (cancel disabled unless the result is 42, 49, 241 or 244).
constexpr unsigned ACT_CODE_CHARS = 8;
constexpr int32_t ACT_CODE_CHILD_TEXT = 0;
constexpr int32_t ACT_CODE_CHILD_PAGE = 1;
constexpr int32_t ACT_CODE_CHILD_LABEL = 2;
constexpr int32_t ACT_CODE_CHILD_CODE = 3;
constexpr int32_t ACT_CODE_CHILD_REMEMBER = 4;
constexpr int32_t ACT_CODE_CHILD_OK = 5;
constexpr int32_t ACT_CODE_CHILD_CANCEL = 6;
constexpr uint32_t ACT_CODE_NOTIFY_CLOSED = 6;
int32_t ActDlgAccountCodeProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The re-authentication dialog: the current account (read only) and the
// password again, logged in with the same account. It notifies
// ACT_AUTH_NOTIFY_LOGGED_IN after the login, ACT_AUTH_NOTIFY_CANCELLED on
// cancel.
constexpr int32_t ACT_AUTH_CHILD_TITLE = 0;
constexpr int32_t ACT_AUTH_CHILD_LOGIN = 1;
constexpr int32_t ACT_AUTH_CHILD_BTN_LOGIN = 2;
constexpr int32_t ACT_AUTH_CHILD_BTN_CANCEL = 3;
constexpr int32_t ACT_AUTH_CHILD_WAIT = 4;
constexpr int32_t ACT_AUTH_CHILD_ERROR_FIELD = 5; // result ACT_AUTH_RESULT_FIELD
constexpr int32_t ACT_AUTH_CHILD_ERROR_ACCOUNT = 6; // logged in elsewhere
constexpr int32_t ACT_AUTH_CHILD_ERROR_OTHER = 7;
constexpr uint32_t ACT_AUTH_RESULT_FIELD = 11;
constexpr uint32_t ACT_AUTH_NOTIFY_LOGGED_IN = 6;
constexpr uint32_t ACT_AUTH_NOTIFY_CANCELLED = 7;
int32_t ActDlgAuthProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The message of the day: announcements from data file 10 (a profile whose
// sections but "ChatFilter" hold "exact", "partial", "header" and "text"),
// the yearly event windows and the two weekly rotations.
constexpr uint32_t ACT_MOTD_DATA_FILE = 10;
// A text id that shows the item's own string.
constexpr uint32_t ACT_MOTD_TEXT_LITERAL = 100298;
// The most announcements the file gives; its further sections are left
// out, logged.
constexpr unsigned ACT_MOTD_FILE_ITEMS_MAX = 64;
constexpr uint32_t ACT_MOTD_LOC_FIRST = 0x10000;
struct ActMotdItem {
    std::wstring header;
    std::wstring body;
    uint32_t headerText;
    uint32_t bodyText;
};
// The player's mask: the territory's Loc bit (territories 0..6; others
// give none, logged unless -1, which counts as 0) and the language's bit.
uint32_t ActMotdMask (int territory, unsigned language);
// The mask of a value's flag tokens (blanks and tabs between them, any
// case); false, logged, for a token the table lacks.
bool ActMotdParseFlags (const wchar_t text[], uint32_t * mask);
// The announcements for the mask at the file time (UTC) and the two
// rotation values, in order: the profile's (null: none), the windows
// whose start lies before and whose end lies after that time, then the
// rotations' entries.
void ActMotdCollect (HProfile profile, uint32_t mask, uint64_t fileTime, uint32_t rotationA, uint32_t rotationB, std::vector<ActMotdItem> * items);
// The message-of-the-day panel ("Motd"), child ACT_FR_CHILD_MOTD of the
// login screen: child 0 the title, 1 the list of announcements.
constexpr int32_t ACT_FR_CHILD_MOTD = 4;
constexpr int32_t ACT_MOTD_CHILD_TITLE = 0;
constexpr int32_t ACT_MOTD_CHILD_LIST = 1;
constexpr uint32_t ACT_REPLY_MOTD = 51;
int32_t ActMotdProc (const FrameMsgHdr & hdr, void * msg, void * result);
// An announcement of the panel: child 0 the expand button, 1 the header,
// 2 the body (shown while expanded). A click on the button or the header
// toggles it; a link in the body opens its target (an http or https
// address; others are logged). It notifies ACT_MOTD_ITEM_NOTIFY_RESIZED
// when it toggles.
constexpr int32_t ACT_MOTD_ITEM_CHILD_EXPAND = 0;
constexpr int32_t ACT_MOTD_ITEM_CHILD_HEADER = 1;
constexpr int32_t ACT_MOTD_ITEM_CHILD_BODY = 2;
constexpr uint32_t ACT_MOTD_ITEM_NOTIFY_RESIZED = 6;
struct ActMotdItemCreate {
    const ActMotdItem * item;
    bool expanded;
};
int32_t ActMotdItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The panel's announcements as listed (for tests): their count, and the
// header text id of one.
unsigned ActMotdCount (FrameId panel);

// The account edit wizard, the Game frame's child for managing the
// account. With style ACT_EDIT_STYLE_PASSWORD_RESET it shows the
// password-reset page, else the page of the account's kind, whose choices
// arm Next, which opens the support web page. Escape notifies the parent
// ACT_EDIT_NOTIFY_CLOSE.
constexpr uint32_t ACT_EDIT_STYLE_PASSWORD_RESET = 0x2000;
constexpr unsigned ACT_EDIT_STATE_PASSWORD_RESET = 13;
constexpr unsigned ACT_EDIT_STATE_TYPE_DEFAULT = 15;
constexpr unsigned ACT_EDIT_STATE_TITLE_ONLY = 16;
constexpr unsigned ACT_EDIT_STATE_TYPE_COIN_B = 18;
constexpr unsigned ACT_EDIT_STATE_TYPE_COIN_A = 19;
constexpr unsigned ACT_EDIT_STATE_TYPE_KORVEL = 21;
constexpr int32_t ACT_EDIT_CHILD_BOTTOM_BAR = 3;
constexpr int32_t ACT_EDIT_CHILD_NEXT = 10;
constexpr int32_t ACT_EDIT_CHILD_BACK = 11; // leaves the wizard, as Escape does
constexpr int32_t ACT_EDIT_CHILD_RESET = 12;
constexpr int32_t ACT_EDIT_CHILD_TITLE = 13;
constexpr int32_t ACT_EDIT_CHILD_PASSWORD_RESET = 16;
constexpr int32_t ACT_EDIT_CHILD_TYPE_TEXT = 17;
constexpr int32_t ACT_EDIT_CHILD_ACCOUNT_NAME = 18;
constexpr int32_t ACT_EDIT_CHILD_PASSWORD = 20;
constexpr int32_t ACT_EDIT_CHILD_ADDRESS = 21;
constexpr int32_t ACT_EDIT_CHILD_KORVEL = 23;
constexpr uint32_t ACT_EDIT_NOTIFY_CLOSE = 6;
constexpr uint32_t ACT_EDIT_NOTIFY_GET_STATE = 71; // out: uint32_t, from the web page
int32_t ActEditProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The state the wizard opens on.
unsigned ActEditEntryState (bool passwordReset, uint32_t accountKind);
// The next state a choice (its button's child id) arms in a state.
unsigned ActEditChoiceState (unsigned state, int32_t child);
// Whether Next to that state opens the support web page.
bool ActEditLeadsToWeb (unsigned next);
// The banner class of the wizard's texts, its class flags the banner's
// word: bit 0 picks the art, bit 2 or else bit 3 its colour variant 1 or
// 2 (else 0). It draws the art, its hue and saturation adjusted, up to 380
// above the frame's bottom and 8 short of its right edge, on layer 1.
constexpr uint32_t ACT_EDIT_BANNER_TYPE_TEXT = 8;
constexpr uint32_t ACT_EDIT_BANNER_WEB_TITLE = 9;
struct ActEditBannerArt {
    uint32_t fileId;
    float hue;
    float saturation;
};
ActEditBannerArt ActEditBanner (uint32_t word);
int32_t ActEditBannerProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The skill text choice: after a login while ACT_PREF_FLAG_OFFER_SKILL_TEXT
// is set, the Game frame shows it as its child UI_GAME_CHILD_SKILL_TEXT.
// Choosing stores the choice in ACT_PREF_FLAG_CONCISE_SKILL_TEXT, clears
// the offer, notifies the parent (concise or full) and destroys the
// dialog; closing without a choice leaves the offer for the next login.
constexpr unsigned ACT_PREF_FLAG_OFFER_SKILL_TEXT = 37;
constexpr unsigned ACT_PREF_FLAG_CONCISE_SKILL_TEXT = 50;
constexpr uint32_t ACT_SKILL_TEXT_NOTIFY_CONCISE = 6;
constexpr uint32_t ACT_SKILL_TEXT_NOTIFY_FULL = 7;
constexpr int32_t ACT_SKILL_TEXT_CHILD_CONCISE = 0;
constexpr int32_t ACT_SKILL_TEXT_CHILD_FULL = 1;
int32_t ActDlgConciseSkillTextOfferProc (const FrameMsgHdr & hdr, void * msg, void * result);
