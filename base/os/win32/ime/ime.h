// Input methods: composition, candidate lists, reading strings and status
// of the system's input methods, turned into input records of the window
// input layer. The input-method manager (imm32.dll, loaded by name) and
// the Text Services Framework are the two back ends; ImeInit picks one
// and installs the window input layer's input-method hooks.
#pragma once

#include <cstdint>

struct HWND__;
struct OsRawMsg;
struct OsInputMsg;

// Input languages.
constexpr uint32_t IME_LANG_NONE = 0;
constexpr uint32_t IME_LANG_KOR = 1;
constexpr uint32_t IME_LANG_CHT = 2;
constexpr uint32_t IME_LANG_CHS = 3;
constexpr uint32_t IME_LANG_JPN = 4;

// The device window's side.
void ImeInit ();
void ImeAttachWindow (HWND__ * window);
void ImeDetachWindow (HWND__ * window); // when the window is destroyed
void ImeEnable (HWND__ * window); // while an edit control has the focus
void ImeDisable (HWND__ * window);
void ImeSelectCandidate (HWND__ * window, uint32_t list, uint32_t index);
void ImeSelectCandidatePage (HWND__ * window, uint32_t list, uint32_t index);
void ImeCloseCandidateList (HWND__ * window, uint32_t list);
void ImeCancelComposition (HWND__ * window);
void ImeCompleteComposition (HWND__ * window);
// The window's mode; the input method's own windows are hidden through
// the pop-up style check of the set-context message either way.
void ImeSetFullScreen (bool fullScreen);

// The edit control's side.
void ImeSetText (const wchar_t text[], unsigned count);
void ImeSetSelection (unsigned cursor, unsigned first, unsigned second);
void ImeSetTextExtent (int left, int top, int right, int bottom); // client coordinates
// Turns the candidate page: Page Down or Page Up pressed and released.
void ImeNextPage ();
void ImePreviousPage ();

// The window input layer's side (installed as its hooks by ImeInit).
unsigned ImeProcessMessage (OsRawMsg * raw);
bool ImeRouteMessage (const OsRawMsg & raw, OsInputMsg * input);
int ImeGetMessage (void * msg, bool * swallow); // msg is a MSG
bool ImePeekMessage (void * msg);
void ImeOnFocusLost ();
void ImeOnFocusGained ();

// The language of a keyboard layout handle.
uint32_t ImeLanguageOfLayout (uintptr_t layout);
