// Shared between the input-method manager and text services back ends,
// and the seams through which tests stand in for the system.
#pragma once

#include "base/os/win32/ime/ime.h"
#include <windows.h>

#include <imm.h>

// The input-method manager's functions, looked up by name; any may be
// missing.
struct ImeManager {
    HIMC(WINAPI * getContext)
    (HWND);
    BOOL(WINAPI * releaseContext)
    (HWND, HIMC);
    HIMC(WINAPI * associateContext)
    (HWND, HIMC);
    HIMC(WINAPI * createContext)
    ();
    BOOL(WINAPI * destroyContext)
    (HIMC);
    BOOL(WINAPI * getConversionStatus)
    (HIMC, DWORD *, DWORD *);
    BOOL(WINAPI * getOpenStatus)
    (HIMC);
    LONG(WINAPI * getCompositionString)
    (HIMC, DWORD, void *, DWORD);
    DWORD(WINAPI * getCandidateList)
    (HIMC, DWORD, CANDIDATELIST *, DWORD);
    UINT(WINAPI * getImeFileName)
    (HKL, char *, UINT);
    UINT(WINAPI * getVirtualKey)
    (HWND);
    BOOL(WINAPI * notifyIme)
    (HIMC, DWORD, DWORD, DWORD);
    BOOL(WINAPI * disableTextFrameService)
    (DWORD);
    void(WINAPI * restoreToolbarWnd)(DWORD);
    DWORD(WINAPI * hideToolbarWnd)
    ();
};

// An input method's own reading functions.
using FImeGetReadingString = UINT(WINAPI *)(HIMC, UINT, wchar_t *, INT *, BOOL *, UINT *);
using FImeShowReadingWindow = BOOL(WINAPI *)(HIMC, BOOL);

// The system calls of the input-method layer.
struct ImeSystem {
    bool (*loadManager)(ImeManager * manager); // false: imm32.dll is not there
    void (*freeManager)();
    // The reading functions exported by an input method's file.
    void (*loadReading)(const char file[], FImeGetReadingString * get, FImeShowReadingWindow * show);
    // The version resource's file version (major, minor) when the resource
    // is at most 8192 bytes.
    bool (*fileVersion)(const char file[], unsigned * major, unsigned * minor);
    HKL(*keyboardLayout)
    ();
    bool (*keyDown)(unsigned vKey); // the message queue's key state
    bool (*capsLock)();
    void (*injectKey)(unsigned vKey, bool up);
    bool (*textServicesSupported)(); // Windows NT 6.0 or later
};
void IImeSetSystem (const ImeSystem * system); // null restores the system's
const ImeSystem & IImeSys ();

// State the back ends share.
struct ImeShared {
    bool tsfAvailable = false;
    bool tsfActive = false;
    bool candidateOpen = false;
    uint32_t languageFlag = 1;
    bool enabled = false;
    HWND window = nullptr;
};
ImeShared & IImeShared ();

// The language of a language id (the low word of a layout handle).
uint32_t IImeLanguageOfLangId (unsigned langId);

// The program's messages of text services' records.
constexpr uint32_t MSG_TSF_COMPOSITION = 0x8005;
constexpr uint32_t MSG_TSF_CANDIDATES_OPENED = 0x8006;
constexpr uint32_t MSG_TSF_CANDIDATES_CHANGED = 0x8007;
constexpr uint32_t MSG_TSF_CANDIDATES_CLOSED = 0x8008;
constexpr uint32_t MSG_TSF_READING = 0x8009;
constexpr uint32_t MSG_TSF_READING_CLOSED = 0x800A;

// Posts a complete input record (message 0x8004) or a data block of one of
// the program's input-method messages to the window's raw queue.
void IImePostRecord (const OsInputMsg & record);
void IImePostBlock (uint32_t message, void * block);

// The text services back end.
bool IImeTsfStart (); // false: text services are not available
void IImeTsfStop ();
void IImeTsfAttach (HWND window);
void IImeTsfEnable (bool enable);
void IImeTsfFocus ();
void IImeTsfSelectCandidate (uint32_t index);
void IImeTsfCloseCandidates ();
void IImeTsfEndComposition ();
void IImeTsfSetText (const wchar_t text[], unsigned count);
void IImeTsfSetSelection (unsigned activeEnd, unsigned first, unsigned second);
void IImeTsfSetTextExtent (const RECT & rect);
bool IImeTsfPeekMessage (MSG * msg);
int IImeTsfGetMessage (MSG * msg, bool * swallow);

// Tests: forgets all state.
void IImeResetForTest ();
void IImeTsfResetForTest ();
