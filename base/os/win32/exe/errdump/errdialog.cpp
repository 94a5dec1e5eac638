// The crash dialog: a modal dialog built in memory that offers to mail the
// report, takes the user's notes and can show the report.
#include "base/os/win32/exe/errdump/errlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Runs a modal crash dialog to its end and mails the report if the user agrees. ErrCrashDialog
// fills an ErrCrashDialogState on its stack and hands it to DialogProc, which keeps the pointer in
// the window for later messages. The first press of IDOK calls ErrMailStart, which starts a mail
// thread, a deadline and a timer; OnTimer then polls that thread until the mail is sent, has
// failed or is out of time, and Finish reports the outcome. The handlers run on the dialog's own
// thread, so the state needs no lock.
constexpr int ID_LABEL_INTRO = 1000;
constexpr int ID_LABEL_PRIVACY = 1001;
constexpr int ID_LABEL_NOTES = 1002;
constexpr int ID_REPORT = 1003;
constexpr int ID_NOTES = 1004;
constexpr int ID_INCLUDE_SENDER = 1005;
constexpr int ID_DETAILS = 1006;
constexpr UINT_PTR TIMER_ID = 1;
constexpr UINT TIMER_MS = 50;
constexpr unsigned NOTES_CHARS = 512;
// 512 UTF-16 units need at most 512 * 3 = 1536 bytes: a unit alone takes up to three bytes in
// UTF-8, and a surrogate pair takes four for its two units.
constexpr unsigned NOTES_UTF8_BYTES = 1536;

// The built-in texts by their use.
constexpr unsigned TEXT_SEND = 0;
constexpr unsigned TEXT_DONT_SEND = 1;
constexpr unsigned TEXT_INTRO = 2;
constexpr unsigned TEXT_PRIVACY = 3;
constexpr unsigned TEXT_NOTES = 4;
constexpr unsigned TEXT_INCLUDE_SENDER = 5;
constexpr unsigned TEXT_SENT = 6;
constexpr unsigned TEXT_FAILED = 7;
constexpr unsigned TEXT_COUNTDOWN = 8;
constexpr unsigned TEXT_DETAILS = 9;

// Callers read this through ErrDialogSkipped; ErrCrashDialog does not look at it and shows the
// dialog in either mode.
EErrDialogMode s_mode = ERR_DIALOG_SHOW;

// The texts and the report buffer are borrowed from the caller; the mail thread, the font and the
// module are owned and given up before ErrCrashDialog returns.
struct ErrCrashDialogState {
    // Attempts started so far, and so also the index of the next server to try.
    unsigned m_attempts;
    void * m_mailThread;
    // A GetTickCount time, which wraps after about 49.7 days, so OnTimer compares it by the sign
    // of a difference.
    DWORD m_deadline;
    // The number now on the button; -1 forces the next ShowCountdown to write it.
    int m_secondsShown;
    const char * m_kind;
    const char * m_path;
    int m_line;
    // Size in bytes of the whole buffer at m_report, not the length of its text: ErrMailSend puts
    // its record at the buffer's end.
    unsigned m_room;
    char * m_report;
    const char * m_caption;
    HFONT m_font;
    HMODULE m_gdi;
};

// The report servers, tried in turn.
struct ReportServer {
    const char * m_server;
    unsigned m_timeoutMs;
};
// With one server, the first failed or late attempt is also the last.
unsigned ReportServerCount () {
    return 1;
}
// The index is ignored, so a higher count alone would try the same server again.
ReportServer ReportServerAt (unsigned) {
    const ErrMailDeployment & d = ErrMailGetDeployment();
    return { d.server, d.timeoutMs };
}

// The dialog template, built in memory: it needs no resource.
class CTemplate {
public:
    // Windows wants the template on a DWORD boundary. With the array aligned to 4, an even m_count
    // means an aligned position, which Align relies on.
    alignas(4) WORD m_words[1024];
    unsigned m_count = 0;

    void Word (WORD w) { m_words[m_count++] = w; }
    void Dword (DWORD d) {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    // The test comes after the copy, so the closing zero is written too; an empty text gives one
    // zero word.
    void Text (const wchar_t text[]) {
        do
            Word(*text);
        while (*text++);
    }
    void Align () {
        if (m_count & 1)
            Word(0);
    }
    // Writes one control, 16 words without padding. Windows expects each control to start on a
    // DWORD boundary, hence the Align first.
    void Item (DWORD style, short x, short y, short cx, short cy, DWORD id, WORD atom) {
        Align();
        Dword(0); // help id
        Dword(0); // extended style
        Dword(WS_CHILD | WS_VISIBLE | style);
        Word((WORD)x);
        Word((WORD)y);
        Word((WORD)cx);
        Word((WORD)cy);
        Dword(id);
        // 0xFFFF says that a predefined class atom follows instead of a class name.
        Word(0xFFFF);
        Word(atom);
        Word(0); // no title
        Word(0); // no creation data
    }
};

constexpr WORD ATOM_BUTTON = 0x0080;
constexpr WORD ATOM_EDIT = 0x0081;
constexpr WORD ATOM_STATIC = 0x0082;

// Windows reads the fields by position, so their order is fixed. The header takes 19 words and the
// font name 13 with its zero, so the controls start at word 32; nine of 16 words each end the
// template at 176 of the 1024.
void BuildTemplate (CTemplate * t) {
    t->Word(1); // version
    t->Word(0xFFFF); // extended template
    t->Dword(0); // help id
    t->Dword(WS_EX_TOPMOST);
    // DS_SETFONT makes Windows expect the size, weight, style and font name further down; without
    // it they would be read as control data.
    t->Dword(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_SETFOREGROUND | DS_MODALFRAME | DS_SETFONT);
    // Must equal the number of Item calls below.
    t->Word(9); // controls
    t->Word(0);
    t->Word(0);
    t->Word(420);
    // A height of 122 units takes in the notes, which end at 84 + 33 = 117, and leaves nearly all
    // of the report, from 121 to 247, outside until ShowDetails makes room.
    t->Word(122);
    t->Word(0); // no menu
    t->Word(0); // the dialog class
    t->Word(0); // empty title
    t->Word(8); // points
    t->Word(FW_NORMAL);
    t->Word(MAKEWORD(FALSE, DEFAULT_CHARSET));
    t->Text(L"MS Shell Dlg");
    t->Item(SS_LEFT, 10, 3, 399, 24, ID_LABEL_INTRO, ATOM_STATIC);
    t->Item(SS_LEFT, 10, 30, 399, 16, ID_LABEL_PRIVACY, ATOM_STATIC);
    t->Item(BS_PUSHBUTTON | WS_TABSTOP, 10, 49, 66, 14, ID_DETAILS, ATOM_BUTTON);
    t->Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 212, 49, 120, 14, IDOK, ATOM_BUTTON);
    t->Item(BS_PUSHBUTTON | WS_TABSTOP, 339, 49, 70, 14, IDCANCEL, ATOM_BUTTON);
    t->Item(BS_AUTOCHECKBOX | WS_TABSTOP, 212, 64, 185, 10, ID_INCLUDE_SENDER, ATOM_BUTTON);
    t->Item(SS_LEFT, 10, 73, 399, 8, ID_LABEL_NOTES, ATOM_STATIC);
    t->Item(ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 10, 84, 399, 33, ID_NOTES, ATOM_EDIT);
    t->Item(ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 10, 121, 399, 126, ID_REPORT, ATOM_EDIT);
}

CTemplate s_template;

// Puts the whole seconds left on the IDOK button. The early return avoids rewriting an unchanged
// text: 4990 ms and then 4940 ms left both give 4, so the second call does nothing.
void ShowCountdown (HWND dialog, ErrCrashDialogState * state) {
    int seconds = (int)((state->m_deadline - GetTickCount()) / 1000);
    if (seconds == state->m_secondsShown)
        return;
    state->m_secondsShown = seconds;
    char text[128];
    _snprintf(text, sizeof(text), ErrGetBuiltInText(TEXT_COUNTDOWN), (unsigned)seconds);
    // _snprintf writes no closing zero when the text fills the buffer.
    text[sizeof(text) - 1] = 0;
    SetDlgItemTextA(dialog, IDOK, text);
}

void CloseDialog (HWND dialog, ErrCrashDialogState * state) {
    KillTimer(dialog, TIMER_ID);
    ErrMailAbort(state->m_mailThread);
    // Cleared because ErrCrashDialog aborts once more after the dialog and must not pass a closed
    // handle.
    state->m_mailThread = nullptr;
    EndDialog(dialog, 0);
}

// Starts the next attempt; false when every server was tried.
bool ErrMailStart (HWND dialog, ErrCrashDialogState * state) {
    if (state->m_attempts >= ReportServerCount())
        return false;
    // The previous mail has to stop before the next starts, since both use the same report buffer.
    ErrMailAbort(state->m_mailThread);
    state->m_mailThread = nullptr;
    ReportServer server = ReportServerAt(state->m_attempts++);
    // One timer serves all attempts, so only the first sets it.
    if (state->m_attempts == 1)
        SetTimer(dialog, TIMER_ID, TIMER_MS, nullptr);

    ShowWindow(GetDlgItem(dialog, ID_INCLUDE_SENDER), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
    bool includeSender = IsDlgButtonChecked(dialog, ID_INCLUDE_SENDER) == BST_CHECKED;
    EnableWindow(GetDlgItem(dialog, ID_INCLUDE_SENDER), FALSE);

    // The notes are read as wide text, so that no character is lost to
    // the ANSI code page.
    wchar_t wide[NOTES_CHARS + 1];
    if (!GetDlgItemTextW(dialog, ID_NOTES, wide, NOTES_CHARS + 1))
        wide[0] = 0;
    wide[NOTES_CHARS] = 0;
    char notes[NOTES_UTF8_BYTES + 1];
    StrToUtf8(notes, wide, sizeof(notes));
    EnableWindow(GetDlgItem(dialog, ID_NOTES), FALSE);

    state->m_mailThread = ErrMailSend(state->m_caption, server.m_server, state->m_kind, state->m_path, state->m_line, notes, state->m_room, state->m_report, includeSender);
    state->m_deadline = GetTickCount() + server.m_timeoutMs;
    state->m_secondsShown = -1;
    ShowCountdown(dialog, state);
    return true;
}

// The timer goes first: MessageBoxA runs a message loop of its own, and a tick delivered there
// would enter OnTimer again while the box is open.
void Finish (HWND dialog, ErrCrashDialogState * state, unsigned text) {
    KillTimer(dialog, TIMER_ID);
    ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
    MessageBoxA(dialog, ErrGetBuiltInText(text), state->m_caption, MB_OK | MB_TASKMODAL);
    CloseDialog(dialog, state);
}

void OnTimer (HWND dialog, ErrCrashDialogState * state) {
    ShowCountdown(dialog, state);
    uint32_t code;
    bool finished = ErrMailPoll(state->m_mailThread, &code);
    // Success is tested before the deadline, so a mail that was sent counts even if it finished
    // late.
    if (finished && code == 0) {
        Finish(dialog, state, TEXT_SENT);
        return;
    }
    // The signed difference holds across the wrap: with the deadline at 0x10 and the time at
    // 0xFFFFFFF0 it is -32, so the deadline is still ahead.
    if (finished || (int)(GetTickCount() - state->m_deadline) >= 0) {
        if (!ErrMailStart(dialog, state))
            Finish(dialog, state, TEXT_FAILED);
    }
}

// Grows the dialog by the part of the report below the notes, half at the
// top and half at the bottom, and shows the report.
void ShowDetails (HWND dialog) {
    RECT report, notes, window;
    GetWindowRect(GetDlgItem(dialog, ID_REPORT), &report);
    GetWindowRect(GetDlgItem(dialog, ID_NOTES), &notes);
    GetWindowRect(dialog, &window);
    // With the notes ending at 500 and the report at 760, grow is 260: the top edge moves up by
    // 130 and the bottom edge down by 130.
    int grow = report.bottom - notes.bottom;
    SetWindowPos(dialog, nullptr, window.left, window.top - grow / 2, window.right - window.left, window.bottom - window.top + grow, SWP_NOZORDER);
    // A second press would grow the dialog by the same amount again.
    ShowWindow(GetDlgItem(dialog, ID_DETAILS), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, ID_REPORT), SW_SHOW);
}

void OnInit (HWND dialog, ErrCrashDialogState * state) {
    SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)state);
    SetWindowTextA(dialog, state->m_caption);
    state->m_gdi = LoadLibraryW(L"gdi32.dll");
    if (state->m_gdi) {
        using FCreateFontW = HFONT(WINAPI *)(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCWSTR);
        FCreateFontW create = (FCreateFontW)(void *)GetProcAddress(state->m_gdi, "CreateFontW");
        // The control does not take over the font, which must outlive it, so ErrCrashDialog
        // deletes it after the dialog. If it cannot be made, the report keeps the dialog's font.
        if (create)
            state->m_font = create(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
        if (state->m_font)
            SendDlgItemMessageW(dialog, ID_REPORT, WM_SETFONT, (WPARAM)state->m_font, FALSE);
    }
    SetDlgItemTextA(dialog, ID_REPORT, state->m_report);
    // Keeps typed notes within what ErrMailStart reads; a line break counts as two characters.
    SendDlgItemMessageW(dialog, ID_NOTES, EM_LIMITTEXT, NOTES_CHARS, 0);
    const struct {
        int id;
        unsigned text;
    } texts[] = {
        { IDOK, TEXT_SEND },
        { IDCANCEL, TEXT_DONT_SEND },
        { ID_LABEL_INTRO, TEXT_INTRO },
        { ID_LABEL_PRIVACY, TEXT_PRIVACY },
        { ID_LABEL_NOTES, TEXT_NOTES },
        { ID_INCLUDE_SENDER, TEXT_INCLUDE_SENDER },
        { ID_DETAILS, TEXT_DETAILS },
    };
    for (const auto & t : texts)
        SetDlgItemTextA(dialog, t.id, ErrGetBuiltInText(t.text));
    // Item makes every control visible, so the report is hidden here.
    ShowWindow(GetDlgItem(dialog, ID_REPORT), SW_HIDE);
    CheckDlgButton(dialog, ID_INCLUDE_SENDER, BST_CHECKED);
    SetFocus(GetDlgItem(dialog, ID_NOTES));
}

INT_PTR CALLBACK DialogProc (HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    ErrCrashDialogState * state = (ErrCrashDialogState *)GetWindowLongPtrW(dialog, DWLP_USER);
    switch (message) {
        case WM_INITDIALOG:
            OnInit(dialog, (ErrCrashDialogState *)lParam);
            // FALSE keeps the focus that OnInit gave to the notes; TRUE would let Windows set its
            // default.
            return FALSE;
        case WM_TIMER:
            if (state && wParam == TIMER_ID)
                OnTimer(dialog, state);
            return TRUE;
        case WM_CLOSE:
            CloseDialog(dialog, state);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    // The button has two jobs: with no mail thread it sends, and while one is held
                    // it cancels and closes.
                    if (!state->m_mailThread)
                        ErrMailStart(dialog, state);
                    else
                        CloseDialog(dialog, state);
                    return TRUE;
                case IDCANCEL:
                    CloseDialog(dialog, state);
                    return TRUE;
                case ID_DETAILS:
                    ShowDetails(dialog);
                    return TRUE;
            }
            break;
    }
    return FALSE;
}

} // namespace

void ErrSetDialogMode (EErrDialogMode mode) {
    s_mode = mode;
}

bool ErrDialogSkipped () {
    return s_mode == ERR_DIALOG_SKIP;
}

// Blocks until the dialog closes, so the borrowed texts need to last only for the call. Sending
// changes the report buffer.
void ErrCrashDialog (const char caption[], const char kind[], const char path[], int line, unsigned room, char report[]) {
    ErrCrashDialogState state;
    memset(&state, 0, sizeof(state));
    state.m_kind = kind;
    state.m_path = path;
    state.m_line = line;
    state.m_room = room;
    state.m_report = report;
    state.m_caption = caption;

    // The program's device window owns the dialog when it is this
    // process's; a top-most one steps out of the way.
    HWND owner = FindWindowW(L"Halvorik_Dx_Window_Class", nullptr);
    DWORD pid = 0;
    if (owner)
        GetWindowThreadProcessId(owner, &pid);
    // With no window found pid stays 0, which is not this process, so owner is null either way.
    if (pid != GetCurrentProcessId())
        owner = nullptr;
    if (owner && (GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
        ShowWindow(owner, SW_HIDE);
        if (HWND next = GetWindow(owner, GW_HWNDNEXT))
            SetForegroundWindow(next);
    }
    // ShowCursor keeps a count: a program that hid the pointer once stands at -1, and this brings
    // it to 0, where it shows.
    ShowCursor(TRUE);

    if (!s_template.m_count)
        BuildTemplate(&s_template);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), (LPCDLGTEMPLATEW)s_template.m_words, owner, DialogProc, (LPARAM)&state);

    // CloseDialog leaves null here; the call covers a dialog that ended in another way.
    ErrMailAbort(state.m_mailThread);
    if (state.m_font) {
        using FDeleteObject = BOOL(WINAPI *)(HGDIOBJ);
        FDeleteObject del = (FDeleteObject)(void *)GetProcAddress(state.m_gdi, "DeleteObject");
        if (del)
            del(state.m_font);
    }
    // The module goes last, since DeleteObject was looked up in it.
    if (state.m_gdi)
        FreeLibrary(state.m_gdi);
}
