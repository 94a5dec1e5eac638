// The input-method manager back end, the choice between it and text
// services, and the public functions of the input-method layer.
#include "base/os/win32/ime/imelocal.h"

#include "base/os/win32/osinput.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Turns the input-method manager's messages into input records, and forwards to text services
// while that back end is active. ImeProcessMessage sees a raw message first, updates the mirrored
// composition or stores a snapshot block in the message; ImeRouteMessage later builds the record
// from them. ImmState holds the manager's function table, window contexts, current method and
// composition, while the shared state says which back end is active. ImeInit must run before
// ImeAttachWindow, and ImeDetachWindow undoes both. A change of keyboard layout can switch the
// back end while running.
constexpr unsigned MAX_STRING = 255;
constexpr unsigned MAX_CLAUSES = 256;
// Room for 2560 characters of two bytes, terminators included.
constexpr unsigned CANDIDATE_TEXT_BYTES = 5120;
constexpr unsigned READING_PAGE_CHARS = 9;
// Carries a reading block made from the composition string by UpdateComposition; ImeRouteMessage
// turns it into a reading record.
constexpr uint32_t MSG_IME_ROUTE = 0x8002;
constexpr uint32_t MSG_IME_CHAR = 0x8003;

// The composition the manager reports, mirrored over the edit control's
// text.
struct Composition {
    // The composition occupies start to end in text. ImeSetSelection stores these unchecked, so
    // Replace clamps them before use.
    uint32_t start = 0, end = 0, cursor = 0;
    uint32_t composing = 0, korean = 0;
    uint32_t clauseCount = 0;
    // Ends in a terminator at all times; TextLength subtracts it.
    std::vector<wchar_t> text = { L'\0' };
    // Per clause: start, end and attribute, with positions counted from the beginning of text, not
    // of the composition.
    uint32_t clauses[MAX_CLAUSES][3] = {};
};

// The current input method, for the Chinese languages.
struct Method {
    uint32_t version = 0; // major << 24 | minor << 16 | language id
    uint32_t fileVersionLow = 0;
    // Bits 16 to 28 of the layout, or a number chosen by file name in IdentifyMethod.
    uint32_t kind = 0;
    bool privateReading = false; // a known private reading layout
    // These two point into the library held by s_method and change only through loadReading;
    // IdentifyMethod carries them over.
    FImeGetReadingString getReading = nullptr;
    FImeShowReadingWindow showReading = nullptr;
};

struct ImmState {
    bool loaded = false;
    ImeManager f = {};
    uint32_t language = IME_LANG_NONE;
    uint32_t vertical = 0;
    uintptr_t lastLayout = 0;
    bool haveLayout = false;
    Method method;
    // What the window had before DetachWindowContext; given back by RestoreWindowContext.
    HIMC previousContext = nullptr;
    // The program's own context, associated with the window while input methods are enabled.
    HIMC ownContext = nullptr;
    DWORD toolbar = 0;
    // Set when the toolbar was hidden here and must be shown again on focus loss and on detach.
    bool restoreToolbar = false;
    Composition * composition = nullptr;
    bool initialized = false;
};

ImmState & S () {
    static ImmState s_state;
    return s_state;
}

//===========================================================================
// The system's calls.
HMODULE s_imm32;

// A missing export leaves a null pointer, so callers test an entry before they call it.
template <class T>
void Find (HMODULE module, const char name[], T * proc) {
    *proc = reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// Succeeds once the library is loaded, even if some exports are absent.
bool SysLoadManager (ImeManager * f) {
    if (!s_imm32)
        s_imm32 = LoadLibraryW(L"imm32.dll");
    if (!s_imm32)
        return false;
    Find(s_imm32, "ImmGetContext", &f->getContext);
    Find(s_imm32, "ImmReleaseContext", &f->releaseContext);
    Find(s_imm32, "ImmAssociateContext", &f->associateContext);
    Find(s_imm32, "ImmCreateContext", &f->createContext);
    Find(s_imm32, "ImmDestroyContext", &f->destroyContext);
    Find(s_imm32, "ImmGetConversionStatus", &f->getConversionStatus);
    Find(s_imm32, "ImmGetOpenStatus", &f->getOpenStatus);
    Find(s_imm32, "ImmGetCompositionStringW", &f->getCompositionString);
    Find(s_imm32, "ImmGetCandidateListW", &f->getCandidateList);
    Find(s_imm32, "ImmGetIMEFileNameA", &f->getImeFileName);
    Find(s_imm32, "ImmGetVirtualKey", &f->getVirtualKey);
    Find(s_imm32, "ImmNotifyIME", &f->notifyIme);
    Find(s_imm32, "ImmDisableTextFrameService", &f->disableTextFrameService);
    Find(s_imm32, "CtfImmRestoreToolbarWnd", &f->restoreToolbarWnd);
    Find(s_imm32, "CtfImmHideToolbarWnd", &f->hideToolbarWnd);
    return true;
}

void SysFreeManager () {
    if (s_imm32)
        FreeLibrary(s_imm32);
    s_imm32 = nullptr;
}

HMODULE s_method;

// Unloads the previous method's library, which makes the old function pointers stale, so both are
// cleared before the new lookup. An empty file name just unloads.
void SysLoadReading (const char file[], FImeGetReadingString * get, FImeShowReadingWindow * show) {
    if (s_method)
        FreeLibrary(s_method);
    s_method = file[0] ? LoadLibraryA(file) : nullptr;
    *get = nullptr;
    *show = nullptr;
    if (s_method) {
        Find(s_method, "GetReadingString", get);
        Find(s_method, "ShowReadingWindow", show);
    }
}

bool SysFileVersion (const char file[], unsigned * major, unsigned * minor) {
    DWORD handle = 0;
    DWORD bytes = GetFileVersionInfoSizeA(file, &handle);
    // A size of 0 means no version resource; more than 8192 bytes is refused rather than
    // allocated.
    if (!bytes || bytes > 8192)
        return false;
    std::vector<uint8_t> info(bytes);
    VS_FIXEDFILEINFO * fixed = nullptr;
    UINT fixedBytes = 0;
    if (!GetFileVersionInfoA(file, 0, bytes, info.data()) || !VerQueryValueA(info.data(), "\\", (void **)&fixed, &fixedBytes) || fixedBytes < sizeof(*fixed))
        return false;
    *major = HIWORD(fixed->dwFileVersionMS);
    *minor = LOWORD(fixed->dwFileVersionMS);
    return true;
}

HKL SysKeyboardLayout () {
    return GetKeyboardLayout(0);
}

bool SysKeyDown (unsigned vKey) {
    // The high bit of the key state means "down" and makes the short negative.
    return GetKeyState((int)vKey) < 0;
}

bool SysCapsLock () {
    // The low bit is the toggle state, not whether the key is held.
    return (GetKeyState(VK_CAPITAL) & 1) != 0;
}

void SysInjectKey (unsigned vKey, bool up) {
    keybd_event((BYTE)vKey, 0, up ? KEYEVENTF_KEYUP : 0, 0);
}

bool SysTextServicesSupported () {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    using FRtlGetVersion = LONG(WINAPI *)(OSVERSIONINFOW *);
    // RtlGetVersion is looked up by name and reports the system's version regardless of the
    // program's manifest.
    FRtlGetVersion query = nullptr;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll"))
        Find(ntdll, "RtlGetVersion", &query);
    return query && query(&info) == 0 && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 6;
}

// Initialized by position, so the order must follow the members of ImeSystem.
constexpr ImeSystem s_system = {
    SysLoadManager,
    SysFreeManager,
    SysLoadReading,
    SysFileVersion,
    SysKeyboardLayout,
    SysKeyDown,
    SysCapsLock,
    SysInjectKey,
    SysTextServicesSupported,
};
// The system calls go through this pointer so that IImeSetSystem can substitute them.
const ImeSystem * s_sys = &s_system;

//===========================================================================
// Layouts, languages and methods.
uint32_t LayoutKind (uintptr_t layout) {
    // Drops the language id and the top three bits: 0xE0090404 gives 9, 0xE00E0804 gives 14.
    return (uint32_t)(layout >> 16) & 0x1FFF;
}

bool StartsWith (const char name[], const char prefix[], size_t chars) {
    return _strnicmp(name, prefix, chars) == 0;
}

// Identifies the Chinese input method of a layout.
void IdentifyMethod (uintptr_t layout) {
    ImmState & s = S();
    Method & m = s.method;
    // The reset below would lose the reading functions that LoadReading has just stored, so they
    // are put back afterwards.
    FImeGetReadingString get = m.getReading;
    FImeShowReadingWindow show = m.showReading;
    m = Method();
    m.getReading = get;
    m.showReading = show;
    unsigned langId = layout & 0xFFFF;
    // Other languages keep the empty method: kind 0, version 0 and no private reading.
    if (langId != 0x0404 && langId != 0x0804)
        return;
    char file[MAX_PATH] = "";
    if (s.f.getImeFileName)
        s.f.getImeFileName((HKL)layout, file, sizeof(file) - 1);
    m.kind = LayoutKind(layout);
    // Kinds up to 5 are taken as they are; higher ones may be replaced by the table's number when
    // the file name matches.
    if (m.kind > 5) {
        static const struct {
            const char * name;
            uint32_t kind;
        } s_kinds[] = { { "winabc.ime", 16 }, { "chenhu4.ime", 32 }, { "pyjj4.ime", 33 }, { "unispim.ime", 34 }, { "unispim5.ime", 34 } };
        for (const auto & k : s_kinds)
            if (StartsWith(file, k.name, 5)) {
                m.kind = k.kind;
                break;
            }
    }
    unsigned major = 0, minor = 0;
    if (file[0] && s_sys->fileVersion(file, &major, &minor)) {
        // Version 5.1 with language 0x0804 becomes 0x05010804; the checks elsewhere shift out the
        // language and compare 0x0501. Without a readable file version it stays 0.
        m.version = major << 24 | (minor & 0xFF) << 16 | langId;
        m.fileVersionLow = minor;
    }
    // A method that exports its own reading function needs no check against the known files and
    // versions.
    if (m.getReading) {
        m.privateReading = true;
        return;
    }
    static const char * const s_files[] = { "TINTLGNT.IME", "CINTLGNT.IME", "MSTCIPHA.IME", "PINTLGNT.IME", "MSSCIPYA.IME", "IMSC40W.IME" };
    bool known = false;
    for (const char * name : s_files)
        known = known || _stricmp(file, name) == 0;
    if (!known)
        return;
    static const uint32_t s_cht[] = { 0x0402, 0x0403, 0x0404, 0x0500, 0x0501, 0x0502, 0x0600 };
    static const uint32_t s_chs[] = { 0x0401, 0x0402, 0x0503, 0x0600 };
    // Major and minor version in one number, to be looked up in the list for the language.
    uint32_t v = m.version >> 16;
    if (langId == 0x0404)
        m.privateReading = std::find(std::begin(s_cht), std::end(s_cht), v) != std::end(s_cht);
    else
        m.privateReading = std::find(std::begin(s_chs), std::end(s_chs), v) != std::end(s_chs);
}

// Takes the file name through the manager's table, so LoadManager must come first. Without a name
// no library is loaded and both reading functions become null.
void LoadReading (uintptr_t layout) {
    ImmState & s = S();
    char file[MAX_PATH] = "";
    if (s.f.getImeFileName)
        s.f.getImeFileName((HKL)layout, file, sizeof(file) - 1);
    s_sys->loadReading(file, &s.method.getReading, &s.method.showReading);
}

void NoteLayout (uintptr_t layout) {
    ImmState & s = S();
    // Repeated calls with one layout cost nothing. ImeRouteMessage clears haveLayout to force a
    // new identification after the reading functions were reloaded.
    if (s.haveLayout && layout == s.lastLayout)
        return;
    s.haveLayout = true;
    s.lastLayout = layout;
    s.language = ImeLanguageOfLayout(layout);
    s.vertical = s.language == IME_LANG_CHT || s.language == IME_LANG_CHS || s.language == IME_LANG_JPN;
    IImeShared().languageFlag = s.language == IME_LANG_CHT && LayoutKind(layout) == 6 ? 0 : 1;
    IdentifyMethod(layout);
}

uint32_t ChtIndicator (uintptr_t layout) {
    ASSERT(S().language == IME_LANG_CHT && "s_imeCurLang == IME_LANG_CHT");
    uint32_t kind = LayoutKind(layout);
    // Kinds 1 to 9 are their own indicator, 31 and 32 become 10 and 11, and the rest give 0.
    if (kind >= 1 && kind <= 9)
        return kind;
    return kind == 31 ? 10 : kind == 32 ? 11
                                        : 0;
}

uint32_t ChsIndicator () {
    ASSERT(S().language == IME_LANG_CHS && "s_imeCurLang == IME_LANG_CHS");
    // Uses the method's kind, which may come from the file name, not the raw layout bits:
    // "unispim.ime" has kind 34 and so indicator 8.
    uint32_t kind = S().method.kind;
    if (kind >= 1 && kind <= 5)
        return kind;
    switch (kind) {
        case 14:
            return 6;
        case 16:
            return 4;
        case 33:
            return 7;
        case 34:
            return 8;
        default:
            return 0;
    }
}

// The manager's context of the attached window, released by the caller.
struct Context {
    // Kept from construction, so the context is released for the window it was taken from even if
    // the shared window changes meanwhile.
    HWND window;
    HIMC himc;
    Context()
        : window(IImeShared().window), himc(nullptr) {
        // Without a loaded manager or a window himc stays null, and users of the context must
        // expect that.
        if (S().f.getContext && window)
            himc = S().f.getContext(window);
    }
    ~Context() {
        if (himc && S().f.releaseContext)
            S().f.releaseContext(window, himc);
    }
};

void StatusRecord (uintptr_t layout, OsInputMsg * input) {
    ImmState & s = S();
    // Must come first: the language decides below how the status is read and which indicator
    // function may be called.
    NoteLayout(layout);
    Context ctx;
    DWORD conversion = 0, sentence = 0;
    bool open = ctx.himc && s.f.getOpenStatus && s.f.getOpenStatus(ctx.himc);
    if (ctx.himc && s.f.getConversionStatus)
        s.f.getConversionStatus(ctx.himc, &conversion, &sentence);
    bool native = open;
    // For Korean and Chinese an open method counts only with bit 0 of the conversion mode set;
    // Japanese needs just the open status.
    if (s.language == IME_LANG_KOR || s.language == IME_LANG_CHT || s.language == IME_LANG_CHS)
        native = native && (conversion & 1);
    // 0 when not native, otherwise 1 with the method's indicator from bit 16 up: traditional
    // Chinese kind 9 gives 0x90001.
    uint32_t code = 0;
    if (native) {
        code = 1;
        if (s.language == IME_LANG_CHT)
            code |= ChtIndicator(layout) << 16;
        else if (s.language == IME_LANG_CHS)
            code |= ChsIndicator() << 16;
    }
    *input = { OSINPUT_IME_STATUS, 0, 0, code, s.language, 0 };
}

//===========================================================================
// Loading the manager and switching back ends.
void LoadManager () {
    ImmState & s = S();
    if (s.loaded)
        return;
    s.f = {};
    if (!s_sys->loadManager(&s.f))
        return;
    s.loaded = true;
    // The argument -1 covers all threads of the process; it is done only when text services did
    // not start.
    if (!IImeShared().tsfAvailable && s.f.disableTextFrameService)
        s.f.disableTextFrameService((DWORD)-1);
    if (s.f.hideToolbarWnd && s.f.restoreToolbarWnd) {
        s.toolbar = s.f.hideToolbarWnd();
        s.restoreToolbar = (s.toolbar & 1) != 0;
        // Bit 0 of the returned state decides whether the toolbar stays hidden. If it is clear,
        // the hiding is undone at once and nothing is left to restore.
        if (!s.restoreToolbar)
            s.f.restoreToolbarWnd(s.toolbar);
    }
}

void FreeManager () {
    ImmState & s = S();
    if (!s.loaded)
        return;
    s.loaded = false;
    // The table is emptied before the library goes, so the null tests at the call sites prevent
    // calls into unloaded code.
    s.f = {};
    s_sys->freeManager();
}

void RestoreToolbar () {
    ImmState & s = S();
    if (s.restoreToolbar && s.f.restoreToolbarWnd)
        s.f.restoreToolbarWnd(s.toolbar);
}

// Takes the window's own context away and makes the program's.
void DetachWindowContext () {
    ImmState & s = S();
    HWND window = IImeShared().window;
    if (!window)
        return;
    // Associating null returns the context that was in use, which is kept for
    // RestoreWindowContext.
    if (s.f.associateContext)
        s.previousContext = s.f.associateContext(window, nullptr);
    if (s.f.createContext && !s.ownContext)
        s.ownContext = s.f.createContext();
}

void RestoreWindowContext () {
    ImmState & s = S();
    HWND window = IImeShared().window;
    // Once given back (a second detach, as the window is destroyed after
    // its close), the window is left alone.
    if (window && s.f.associateContext && (s.ownContext || s.previousContext))
        s.f.associateContext(window, s.previousContext);
    s.previousContext = nullptr;
    // Destroyed after the window has been given its previous context, so the window does not refer
    // to a dead one.
    if (s.ownContext && s.f.destroyContext)
        s.f.destroyContext(s.ownContext);
    s.ownContext = nullptr;
}

void ApplyEnabled () {
    ImmState & s = S();
    ImeShared & sh = IImeShared();
    if (sh.tsfActive) {
        IImeTsfEnable(sh.enabled);
        return;
    }
    // Enabling gives the window the program's context and disabling gives it none; the previous
    // context is not touched here.
    if (sh.window && s.f.associateContext)
        s.f.associateContext(sh.window, sh.enabled ? s.ownContext : nullptr);
}

void Notify (DWORD action, DWORD index, DWORD value) {
    ImmState & s = S();
    // Requests go to the program's own context, whatever the window has at the moment; without one
    // they are dropped.
    if (s.ownContext && s.f.notifyIme)
        s.f.notifyIme(s.ownContext, action, index, value);
}

//===========================================================================
// Composition.
Composition & Comp () {
    ImmState & s = S();
    // Created on first use, because ImeDetachWindow deletes it and later calls may still need one.
    if (!s.composition)
        s.composition = new Composition;
    return *s.composition;
}

uint32_t TextLength (const Composition & c) {
    return (uint32_t)c.text.size() - 1;
}

// Reads one of the composition's strings, at most MAX_STRING characters.
std::wstring ReadString (HIMC himc, DWORD index) {
    ImmState & s = S();
    if (!himc || !s.f.getCompositionString)
        return {};
    // Zeroed, and one character is held back from the manager, so the buffer is terminated in any
    // case.
    wchar_t buffer[MAX_STRING + 1] = {};
    LONG bytes = s.f.getCompositionString(himc, index, buffer, sizeof(buffer) - sizeof(wchar_t));
    // Negative values are error codes and 0 is an empty string.
    if (bytes <= 0)
        return {};
    size_t chars = std::min<size_t>((size_t)bytes / sizeof(wchar_t), MAX_STRING);
    return std::wstring(buffer, wcsnlen(buffer, chars));
}

// Reads an array of the composition (attributes, clause boundaries).
std::vector<uint8_t> ReadBytes (HIMC himc, DWORD index) {
    ImmState & s = S();
    if (!himc || !s.f.getCompositionString)
        return {};
    LONG bytes = s.f.getCompositionString(himc, index, nullptr, 0);
    if (bytes <= 0)
        return {};
    std::vector<uint8_t> data((size_t)bytes);
    LONG got = s.f.getCompositionString(himc, index, data.data(), (DWORD)bytes);
    // The second call may yield less than the first announced, or fail, so the data is cut to what
    // really arrived.
    data.resize(got > 0 ? std::min<size_t>((size_t)got, data.size()) : 0);
    return data;
}

void Replace (Composition & c, const std::wstring & with) {
    uint32_t length = TextLength(c);
    // With 5 characters, start 9 and end 2, both become 5 and the new text is appended. The
    // terminator lies beyond the range and survives.
    c.start = std::min(c.start, length);
    c.end = std::min(std::max(c.end, c.start), length);
    c.text.erase(c.text.begin() + c.start, c.text.begin() + c.end);
    c.text.insert(c.text.begin() + c.start, with.begin(), with.end());
}

// A reading block {horizontal, count, marked, 4 count} + {character, 0}.
void * ReadingBlock (bool horizontal, const wchar_t chars[], uint32_t count, int32_t marked) {
    // Each character takes a four-byte cell whose upper half stays zero from the allocation. Three
    // characters make 28 bytes, and the header ends in 12, the size of the cells.
    uint8_t * block = (uint8_t *)ALLOCZERO(16 + 4 * count);
    uint32_t header[4] = { horizontal ? 1u : 0u, count, (uint32_t)marked, 4 * count };
    std::memcpy(block, header, sizeof(header));
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(block + 16 + 4 * i, &chars[i], sizeof(wchar_t));
    return block;
}

void UpdateComposition (HWND window, LPARAM flags) {
    ImmState & s = S();
    Composition & c = Comp();
    Context ctx;
    // Handled before the composition string, since one message can carry both. The result replaces
    // the composition and the range closes behind it: "XY" at 1 in "ab" gives "aXYb" with start
    // and end 3, where the next composition goes.
    if (flags & GCS_RESULTSTR) {
        std::wstring result = ReadString(ctx.himc, GCS_RESULTSTR);
        Replace(c, result);
        c.start += (uint32_t)result.size();
        c.end = c.start;
        c.cursor = c.start;
        c.composing = 0;
        c.clauseCount = 0;
    }
    if (!(flags & GCS_COMPSTR))
        return;
    // Here the composition string is shown as a reading: it goes out as a block of its own, with
    // no marked character, and the mirrored text is left alone.
    if (s.language == IME_LANG_CHT && !s.method.privateReading) {
        std::wstring reading = ReadString(ctx.himc, GCS_COMPSTR);
        OsRawMsg raw = { window, MSG_IME_ROUTE, 0, 0, (uintptr_t)ReadingBlock(true, reading.c_str(), (uint32_t)reading.size(), -1) };
        OsInputPostRaw(raw);
        return;
    }
    std::wstring comp = ReadString(ctx.himc, GCS_COMPSTR);
    // The cursor position comes back as the return value, so no buffer is passed. It may be
    // negative on error and is clamped below.
    LONG cursor = ctx.himc && s.f.getCompositionString ? s.f.getCompositionString(ctx.himc, GCS_CURSORPOS, nullptr, 0) : 0;
    uint32_t length = (uint32_t)comp.size();
    Replace(c, comp);
    // Replace leaves end where the old text ended; it must span the new string so that the next
    // update replaces exactly that.
    c.end = c.start + length;
    c.cursor = c.start + std::min((uint32_t)std::max<LONG>(cursor, 0), length);
    c.korean = s.language == IME_LANG_KOR;
    c.composing = 1;
    c.clauseCount = 0;
    // Clauses are kept for Japanese alone; the other languages report none.
    if (s.language != IME_LANG_JPN)
        return;
    std::vector<uint8_t> attributes = ReadBytes(ctx.himc, GCS_COMPATTR);
    std::vector<uint8_t> boundaryBytes = ReadBytes(ctx.himc, GCS_COMPCLAUSE);
    // The manager's arrays are outside data: boundaries beyond the text,
    // going backwards, or more clauses than there is room for are clamped.
    size_t boundaries = boundaryBytes.size() / sizeof(DWORD);
    uint32_t previous = 0;
    // Neighbouring boundaries form a clause: 0, 2, 5 with the composition at 3 give 3 to 5 and 5
    // to 8. A backward step such as 0, 4, 2 gives an empty second clause at 4.
    for (size_t i = 0; i + 1 < boundaries && c.clauseCount < MAX_CLAUSES; ++i) {
        DWORD first, second;
        std::memcpy(&first, &boundaryBytes[i * sizeof(DWORD)], sizeof(DWORD));
        std::memcpy(&second, &boundaryBytes[(i + 1) * sizeof(DWORD)], sizeof(DWORD));
        first = std::max<DWORD>(std::min<DWORD>(first, length), previous);
        second = std::max<DWORD>(std::min<DWORD>(second, length), first);
        previous = second;
        // A clause takes the attribute of its first character; 6 stands in where there is none or
        // the value is above 5.
        uint32_t attribute = first < attributes.size() ? attributes[first] : 6;
        uint32_t * clause = c.clauses[c.clauseCount++];
        clause[0] = c.start + first;
        clause[1] = c.start + second;
        clause[2] = attribute <= 5 ? attribute : 6;
    }
}

void ResetComposition () {
    Composition & c = Comp();
    // The text stays as it is; just the range collapses to its end, so the next composition is
    // inserted there.
    c.start = c.end;
    c.cursor = c.composing = c.korean = c.clauseCount = 0;
}

void CompositionRecord (OsInputMsg * input) {
    Composition & c = Comp();
    uint32_t textBytes = (uint32_t)(c.text.size() * sizeof(wchar_t));
    uint32_t clauseBytes = c.clauseCount * 12;
    // Layout: 32 bytes of header, the text with its terminator, then 12 bytes per clause. Four
    // characters and two clauses make 32 + 10 + 24 = 66 bytes; the clauses then start at 42, so a
    // reader can't count on alignment.
    uint8_t * block = (uint8_t *)ALLOC(32 + textBytes + clauseBytes);
    uint32_t header[8] = { c.start, c.end, c.cursor, c.composing, c.korean, c.clauseCount, textBytes, clauseBytes };
    std::memcpy(block, header, sizeof(header));
    std::memcpy(block + 32, c.text.data(), textBytes);
    std::memcpy(block + 32 + textBytes, c.clauses, clauseBytes);
    *input = { OSINPUT_IME_COMPOSITION, 0, 0, 0, 0, (uintptr_t)block };
}

//===========================================================================
// Candidates and readings.
struct Candidates {
    // The raw CANDIDATELIST as received; string offsets in it count from its beginning.
    std::vector<uint8_t> data;
    // Count is limited to offsets that can exist; the other three are the manager's values and are
    // clamped where they are used.
    DWORD count = 0, selection = 0, pageStart = 0, pageSize = 0;

    // The candidate at an index, empty when its offset is outside the list.
    std::wstring At (DWORD index) const {
        size_t offsetAt = offsetof(CANDIDATELIST, dwOffset) + index * sizeof(DWORD);
        if (offsetAt + sizeof(DWORD) > data.size())
            return {};
        DWORD offset;
        std::memcpy(&offset, data.data() + offsetAt, sizeof(offset));
        if (offset >= data.size())
            return {};
        size_t chars = (data.size() - offset) / sizeof(wchar_t);
        // Copies everything up to the end of the data, so the search for the terminator stays
        // inside memory owned here even if the string has none.
        std::wstring text(chars, L'\0');
        std::memcpy(text.data(), data.data() + offset, chars * sizeof(wchar_t));
        text.resize(wcsnlen(text.c_str(), std::min<size_t>(chars, MAX_STRING)));
        return text;
    }
};

bool ReadCandidates (HIMC himc, Candidates * out) {
    ImmState & s = S();
    if (!himc || !s.f.getCandidateList)
        return false;
    DWORD bytes = s.f.getCandidateList(himc, 0, nullptr, 0);
    // Less than the fixed part before the offsets can't be read as a list.
    if (bytes < offsetof(CANDIDATELIST, dwOffset))
        return false;
    out->data.assign(bytes, 0);
    DWORD got = s.f.getCandidateList(himc, 0, (CANDIDATELIST *)out->data.data(), bytes);
    if (got < offsetof(CANDIDATELIST, dwOffset))
        return false;
    out->data.resize(std::min(got, bytes));
    const CANDIDATELIST * list = (const CANDIDATELIST *)out->data.data();
    // The count is the manager's word: no more offsets than stand before
    // the first string.
    const size_t header = offsetof(CANDIDATELIST, dwOffset);
    size_t room = (out->data.size() - header) / sizeof(DWORD);
    if (room && list->dwCount) {
        DWORD first;
        std::memcpy(&first, out->data.data() + header, sizeof(first));
        // The strings begin where the offsets end: a first offset of 36 leaves (36 - 24) / 4 = 3
        // entries. A first offset outside the data is ignored, and the data size alone sets the
        // limit.
        if (first >= header && first <= out->data.size())
            room = std::min<size_t>(room, (first - header) / sizeof(DWORD));
    }
    out->count = (DWORD)std::min<size_t>(list->dwCount, room);
    out->selection = list->dwSelection;
    out->pageStart = list->dwPageStart;
    out->pageSize = list->dwPageSize;
    return true;
}

// Takes the candidate snapshot into a block of the candidate event's
// layout; null when there is no list.
void * CandidateSnapshot () {
    ImmState & s = S();
    Context ctx;
    Candidates list;
    if (!ReadCandidates(ctx.himc, &list))
        return nullptr;
    bool chinese = s.language == IME_LANG_CHS || s.language == IME_LANG_CHT;
    uint32_t pageStart = 0, pageSize = 0;
    if (s.language == IME_LANG_CHS && (s.method.privateReading || s.method.kind == 4)) {
        // Pages hold runs of candidates of at most 9 characters in all.
        uint32_t first = 0, chars = 0;
        for (uint32_t i = 0; i < list.count; ++i) {
            uint32_t length = (uint32_t)list.At(i).size();
            // The test against first lets a candidate longer than 9 characters have a page to
            // itself.
            if (i > first && chars + length > READING_PAGE_CHARS) {
                // The page before this candidate holds the selection, so the search ends. For
                // lengths 4, 3, 3, 2 and selection 1, the page is 0 to 1; for selection 2 a new
                // page starts at 2 and takes in 3.
                if (list.selection < i)
                    break;
                first = i;
                chars = 0;
            }
            chars += length;
            pageStart = first;
            pageSize = i + 1 - first;
        }
    } else {
        pageSize = std::min<uint32_t>(list.pageSize, 10);
        pageStart = list.pageStart;
        // Japanese pages are aligned to multiples of the page size: selection 13 with 9 per page
        // starts at 9.
        if (s.language == IME_LANG_JPN && pageSize && list.selection != list.pageStart)
            pageStart = list.selection - list.selection % pageSize;
    }
    // Keeps the subtraction below from wrapping when the manager's page start lies beyond the
    // list.
    pageStart = std::min<uint32_t>(pageStart, list.count);
    uint32_t copied = std::min<uint32_t>(pageSize, list.count - pageStart);
    uint8_t * block = (uint8_t *)ALLOCZERO(32 + CANDIDATE_TEXT_BYTES);
    wchar_t * text = (wchar_t *)(block + 32);
    uint32_t room = CANDIDATE_TEXT_BYTES / sizeof(wchar_t), used = 0, taken = 0;
    for (uint32_t i = 0; i < copied; ++i) {
        std::wstring candidate = list.At(pageStart + i);
        // Blanks and control characters are removed, so the text copied can be shorter than the
        // manager's.
        candidate.erase(std::remove_if(candidate.begin(), candidate.end(), [] (wchar_t ch) { return ch <= 32; }), candidate.end());
        // Stops at the first candidate that no longer fits with its terminator; the header then
        // reports fewer taken than the page size.
        if (used + candidate.size() + 1 > room)
            break;
        std::memcpy(text + used, candidate.c_str(), (candidate.size() + 1) * sizeof(wchar_t));
        used += (uint32_t)candidate.size() + 1;
        ++taken;
    }
    uint32_t selection = list.selection;
    // No selection is reported for Korean, nor for Chinese methods without a private reading.
    if (s.language == IME_LANG_KOR || (chinese && !s.method.privateReading))
        selection = (uint32_t)-1;
    uint32_t header[8] = { s.vertical, list.count, IImeShared().languageFlag, selection, pageStart, pageSize, taken, used * (uint32_t)sizeof(wchar_t) };
    std::memcpy(block, header, sizeof(header));
    return block;
}

// The traditional Chinese method's keyboard mapping setting, whose first
// character chooses a layout that reads horizontally.
bool ChtMappingHorizontal () {
    ImmState & s = S();
    if (s.language != IME_LANG_CHT)
        return false;
    char file[MAX_PATH] = "";
    if (s.f.getImeFileName)
        s.f.getImeFileName((HKL)s.lastLayout, file, sizeof(file) - 1);
    // _stricmp returns 0 on a match, so this leaves when the file is neither of the two.
    if (_stricmp(file, "TINTLGNT.IME") && _stricmp(file, "MSTCIPHA.IME"))
        return false;
    uint32_t version = s.method.version >> 16;
    // Versions below 5.1 use the first registry key and a narrower range of values; 5.1 and 5.2
    // use the other, and later ones are not looked up.
    bool old = version < 0x0501;
    if (!old && version > 0x0502)
        return false;
    std::wstring key = L"software\\microsoft\\windows\\currentversion\\";
    key += old ? L"TINTLGNT" : L"MSTCIPH";
    HKEY hkey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS)
        return false;
    BYTE data[64] = {};
    DWORD type = 0, bytes = sizeof(data);
    LONG result = RegQueryValueExW(hkey, L"keyboard mapping", nullptr, &type, data, &bytes);
    RegCloseKey(hkey);
    if (result != ERROR_SUCCESS || !bytes)
        return false;
    unsigned first = data[0];
    // The value is read as wide characters, so a string's first character spans two bytes, low
    // byte first: 0x22, 0x00 gives 0x22. Other types use the first byte alone.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && bytes >= 2)
        first = data[0] | data[1] << 8;
    return old ? first == 0x22 || first == 0x23 : first >= 0x22 && first <= 0x24;
}

// The reading of the input method's own reading function; null without one.
void * ReadingSnapshot () {
    ImmState & s = S();
    if (!s.method.getReading)
        return nullptr;
    Context ctx;
    UINT maxLength = 0;
    INT error = -1;
    BOOL vertical = FALSE;
    // Asked with no buffer first, to learn the length. The second call's answer is limited to the
    // space allocated, in case the reading grew.
    UINT length = s.method.getReading(ctx.himc, 0, nullptr, &error, &vertical, &maxLength);
    length = std::min<UINT>(length, MAX_STRING);
    std::vector<wchar_t> chars(length + 1, L'\0');
    if (length)
        length = std::min<UINT>(s.method.getReading(ctx.himc, length, chars.data(), &error, &vertical, &maxLength), length);
    // The error position marks a character only if it lies inside the reading; otherwise -1 says
    // that none is marked.
    int32_t marked = error >= 0 && (UINT)error < length ? error : -1;
    uintptr_t layout = s.lastLayout;
    // The registry lookup stands last, so it is skipped when an earlier condition already decides
    // for horizontal.
    bool horizontal = layout == 0xE0040804 || layout == 0xE0090404 || layout == 0xE00E0804 || !s.method.privateReading || ChtMappingHorizontal();
    return ReadingBlock(horizontal, chars.data(), length, marked);
}

bool KnownPrivateNotification (LPARAM code) {
    // The accepted codes depend on the method's version: code 27 counts for 5.2 but not for 4.2.
    // An unknown version is 0 and accepts none.
    uint32_t v = S().method.version >> 16;
    if (v >= 0x0401 && v <= 0x0404)
        return code == 1 || code == 2;
    if (v >= 0x0500 && v <= 0x0600)
        return code == 16 || code == 17 || (code >= 26 && code <= 28);
    return false;
}

// The character filter of simplified Chinese: whether to post the
// character as an input-method character.
bool PostsChar (wchar_t ch) {
    ImmState & s = S();
    const Method & m = s.method;
    if (s.lastLayout < 0x20000000 || m.privateReading || m.kind == 33 || m.kind == 34 || s_sys->keyDown(VK_SHIFT))
        return false;
    // Adding 64 to a character from * to / gives the virtual key of the numeric pad's operator, so
    // these are held back while typed there.
    if ((m.kind == 4 || m.kind == 5) && ch >= L'*' && ch <= L'/' && s_sys->keyDown(ch + 64))
        return false;
    // Likewise for digits: '0' plus 48 is VK_NUMPAD0.
    if (m.kind == 5 && ch >= L'0' && ch <= L'9' && s_sys->keyDown(ch + 48))
        return false;
    // With Caps Lock on, this kind posts the character without asking for the method's open
    // status.
    if (m.kind == 4 && s_sys->capsLock())
        return true;
    Context ctx;
    DWORD conversion = 0, sentence = 0;
    if (!ctx.himc || !s.f.getOpenStatus || !s.f.getOpenStatus(ctx.himc))
        return false;
    if (s.f.getConversionStatus)
        s.f.getConversionStatus(ctx.himc, &conversion, &sentence);
    // If the manager can't report the conversion mode, it stays 0 and the character is posted.
    return conversion != 0x500;
}

// Keys the input method processed that the program still handles itself.
struct PassThrough {
    bool ctrl, shift;
    unsigned vKey;
};
// Ctrl and Shift must match exactly: the first entry is Ctrl+Backspace and does not cover
// Ctrl+Shift+Backspace.
constexpr PassThrough s_passThrough[] = {
    { 1, 0, 8 },
    { 1, 0, 56 },
    { 1, 0, 89 },
    { 1, 0, 32 },
    { 1, 0, 46 },
    { 0, 0, 93 },
    { 0, 0, 113 },
    { 0, 0, 114 },
    { 0, 0, 115 },
    { 0, 0, 116 },
    { 0, 1, 117 },
    { 1, 0, 118 },
    { 0, 1, 118 },
    { 0, 1, 119 },
    { 1, 0, 120 },
    { 1, 0, 121 },
    { 1, 1, 121 },
    { 1, 0, 122 },
    { 1, 0, 123 },
};

void InstallHooks () {
    // Static, because the pointer handed over is used after this function returns. The two key
    // functions read s_sys at each call and so follow a substituted system.
    static const OsInputImeHooks s_hooks = {
        ImeProcessMessage,
        ImeRouteMessage,
        ImeGetMessage,
        ImePeekMessage,
        ImeOnFocusLost,
        ImeOnFocusGained,
        [] (unsigned key) { s_sys->injectKey(key, false); },
        [] (unsigned key) { s_sys->injectKey(key, true); },
        [] (uintptr_t) -> uintptr_t { return 0; },
        [] (uintptr_t, uintptr_t) -> uintptr_t { return 0; },
        [] (uintptr_t, uintptr_t, uintptr_t) -> uintptr_t { return 0; },
    };
    OsInputSetImeHooks(&s_hooks);
}

void PressKey (unsigned vKey) {
    s_sys->injectKey(vKey, false);
    s_sys->injectKey(vKey, true);
}

} // namespace

//===========================================================================
void IImeSetSystem (const ImeSystem * system) {
    // Null brings back the real system. The pointer is kept, so the object must outlive its use.
    s_sys = system ? system : &s_system;
}

const ImeSystem & IImeSys () {
    return *s_sys;
}

ImeShared & IImeShared () {
    static ImeShared s_shared;
    return s_shared;
}

uint32_t IImeLanguageOfLangId (unsigned langId) {
    // The low 10 bits are the primary language and the next 6 the sublanguage: 0x0804 splits into
    // 4 and 2, simplified Chinese, and 0x0404 into 4 and 1, traditional.
    unsigned primary = langId & 0x3FF;
    unsigned sub = (langId >> 10) & 0x3F;
    switch (primary) {
        case 0x04:
            return sub == 1 ? IME_LANG_CHT : sub == 2 ? IME_LANG_CHS
                                                      : IME_LANG_NONE;
        case 0x11:
            return IME_LANG_JPN;
        case 0x12:
            return IME_LANG_KOR;
        default:
            return IME_LANG_NONE;
    }
}

uint32_t ImeLanguageOfLayout (uintptr_t layout) {
    return IImeLanguageOfLangId(layout & 0xFFFF);
}

void IImePostRecord (const OsInputMsg & record) {
    // The message is handled later, when the caller's record may be gone, so a heap copy travels
    // in its data.
    OsInputMsg * copy = (OsInputMsg *)ALLOC(sizeof(OsInputMsg));
    *copy = record;
    OsRawMsg raw = { IImeShared().window, OSINPUT_MSG_IME_RECORD, 0, 0, (uintptr_t)copy };
    OsInputPostRaw(raw);
}

// Passes the block on by pointer without copying, so the caller must not free or reuse it.
void IImePostBlock (uint32_t message, void * block) {
    OsRawMsg raw = { IImeShared().window, message, 0, 0, (uintptr_t)block };
    OsInputPostRaw(raw);
}

void IImeResetForTest () {
    ImmState & s = S();
    // Deleted before the state is overwritten, which would lose the pointer.
    delete s.composition;
    s = ImmState();
    IImeShared() = ImeShared();
}

//===========================================================================
void ImeInit () {
    // A window that was never made leaves the last start in place.
    if (S().initialized)
        ImeDetachWindow(IImeShared().window);
    S().initialized = true;
    ImeShared & sh = IImeShared();
    uintptr_t layout = (uintptr_t)s_sys->keyboardLayout();
    // Text services can be available without being active: for layouts from 0x20000000 up the
    // manager serves first, and ImeRouteMessage may switch over later.
    if (s_sys->textServicesSupported() && IImeTsfStart()) {
        sh.tsfAvailable = true;
        sh.tsfActive = layout < 0x20000000;
    }
    if (!sh.tsfActive) {
        // The manager must be loaded before the reading functions, whose file name it supplies.
        // With text services active both wait until a layout change needs them.
        LoadManager();
        LoadReading(layout);
    }
    Comp();
    InstallHooks();
}

void ImeAttachWindow (HWND window) {
    ImeShared & sh = IImeShared();
    // Set before the calls below, since DetachWindowContext takes the window from the shared
    // state.
    sh.window = window;
    if (sh.tsfAvailable)
        IImeTsfAttach(window);
    if (!sh.tsfActive)
        DetachWindowContext();
}

void ImeDetachWindow (HWND window) {
    ImmState & s = S();
    ImeShared & sh = IImeShared();
    sh.window = window;
    // The contexts and, further down, the toolbar are restored through the manager's table, so
    // FreeManager has to come after both.
    RestoreWindowContext();
    if (sh.tsfAvailable)
        IImeTsfStop();
    sh.tsfAvailable = sh.tsfActive = false;
    delete s.composition;
    s.composition = nullptr;
    RestoreToolbar();
    s.restoreToolbar = false;
    FreeManager();
    sh.window = nullptr;
    s.initialized = false;
    OsInputSetImeHooks(nullptr);
}

// The window argument is ignored; the attached window is used.
void ImeEnable (HWND) {
    IImeShared().enabled = true;
    ApplyEnabled();
}

void ImeDisable (HWND) {
    IImeShared().enabled = false;
    ApplyEnabled();
}

void ImeSelectCandidate (HWND, uint32_t list, uint32_t index) {
    if (IImeShared().tsfActive)
        IImeTsfSelectCandidate(index);
    else
        Notify(NI_SELECTCANDIDATESTR, list, index);
}

void ImeSelectCandidatePage (HWND, uint32_t list, uint32_t index) {
    if (IImeShared().tsfActive)
        return;
    // Selects the candidate first and then makes the same index the start of the page.
    Notify(NI_SELECTCANDIDATESTR, list, index);
    Notify(NI_SETCANDIDATE_PAGESTART, list, index);
}

void ImeCloseCandidateList (HWND, uint32_t list) {
    if (IImeShared().tsfActive)
        IImeTsfCloseCandidates();
    else
        Notify(NI_CLOSECANDIDATE, list, 0);
}

void ImeCancelComposition (HWND) {
    if (IImeShared().tsfActive)
        IImeTsfEndComposition();
    else
        Notify(NI_COMPOSITIONSTR, CPS_CANCEL, 0);
}

void ImeCompleteComposition (HWND) {
    if (IImeShared().tsfActive)
        IImeTsfEndComposition();
    else
        Notify(NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
}

void ImeSetFullScreen (bool) {}

void ImeSetText (const wchar_t text[], unsigned count) {
    if (IImeShared().tsfActive) {
        IImeTsfSetText(text, count);
        return;
    }
    Composition & c = Comp();
    // Takes the text up to count or the first terminator, whichever comes first. The composition
    // range is not adjusted here; Replace clamps it later.
    c.text.assign(text, text + wcsnlen(text, count));
    c.text.push_back(L'\0');
}

void ImeSetSelection (unsigned cursor, unsigned first, unsigned second) {
    if (IImeShared().tsfActive) {
        IImeTsfSetSelection(cursor, first, second);
        return;
    }
    Composition & c = Comp();
    c.cursor = cursor;
    c.start = first;
    c.end = second;
}

void ImeSetTextExtent (int left, int top, int right, int bottom) {
    // Goes to text services even when they are not active.
    IImeTsfSetTextExtent({ left, top, right, bottom });
}

void ImeNextPage () {
    PressKey(VK_NEXT);
}

void ImePreviousPage () {
    PressKey(VK_PRIOR);
}

// Reads the manager's state while the message is fresh and leaves snapshots in raw->data, because
// ImeRouteMessage works from that data.
unsigned ImeProcessMessage (OsRawMsg * raw) {
    ImmState & s = S();
    ImeShared & sh = IImeShared();
    if (sh.tsfActive)
        return 0;
    switch (raw->message) {
        case WM_CHAR:
            if (s.language == IME_LANG_CHS && PostsChar((wchar_t)raw->wParam)) {
                // Posted in addition to the WM_CHAR itself, which still returns 0.
                OsRawMsg post = { raw->window, MSG_IME_CHAR, raw->wParam, raw->lParam, 0 };
                OsInputPostRaw(post);
            }
            return 0;
        case WM_IME_COMPOSITION:
            UpdateComposition(raw->window, raw->lParam);
            return 1;
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_ENDCOMPOSITION:
        case WM_INPUTLANGCHANGE:
            return 1;
        case WM_IME_NOTIFY:
            switch (raw->wParam) {
                case IMN_CLOSESTATUSWINDOW:
                case IMN_OPENSTATUSWINDOW:
                case IMN_SETCONVERSIONMODE:
                case IMN_SETOPENSTATUS:
                    return 0;
                case IMN_CHANGECANDIDATE:
                case IMN_OPENCANDIDATE:
                    // Bit 0 stands for the first candidate list, the one ReadCandidates asks for;
                    // changes to other lists make no record data.
                    if (!(raw->lParam & 1))
                        return 1;
                    sh.candidateOpen = true;
                    raw->data = (uintptr_t)CandidateSnapshot();
                    return raw->data ? 1 : 0;
                case IMN_CLOSECANDIDATE:
                    if (!(raw->lParam & 1))
                        return 1;
                    sh.candidateOpen = false;
                    return s.language == IME_LANG_CHS && s.method.kind == 16 ? 0 : 1;
                case IMN_PRIVATE:
                    if (!s.method.privateReading)
                        return 0;
                    // No reading is taken while candidates are open. The return value depends on
                    // the notification code alone, not on whether a reading was stored.
                    if (!sh.candidateOpen)
                        raw->data = (uintptr_t)ReadingSnapshot();
                    return KnownPrivateNotification(raw->lParam) ? 1 : 0;
                default:
                    return 1;
            }
        case WM_IME_SETCONTEXT:
            return raw->window && (GetWindowLongW(raw->window, GWL_STYLE) & WS_POPUP) ? 1 : 0;
        default:
            return 0;
    }
}

// Returns true when input has been filled in. Blocks in raw.data are handed on by pointer, not
// copied.
bool ImeRouteMessage (const OsRawMsg & raw, OsInputMsg * input) {
    ASSERT(input && "osMsg");
    ImmState & s = S();
    ImeShared & sh = IImeShared();
    if (raw.message == WM_INPUTLANGCHANGE) {
        uintptr_t layout = (uintptr_t)raw.lParam;
        // Layout 0x04090409 goes to text services if they are available, 0xE0090404 to the
        // manager.
        if (sh.tsfAvailable && layout < 0xE0000000) {
            if (!sh.tsfActive) {
                // Needs the manager's functions, so it precedes FreeManager.
                RestoreWindowContext();
                FreeManager();
                sh.tsfActive = true;
                IImeTsfEnable(sh.enabled);
            }
            return false;
        }
        if (sh.tsfActive) {
            // Cleared first, because ApplyEnabled branches on it. LoadManager then supplies the
            // functions, and DetachWindowContext creates the context that ApplyEnabled associates.
            sh.tsfActive = false;
            LoadManager();
            DetachWindowContext();
            ApplyEnabled();
        }
        // Comes before NoteLayout, since identifying the method depends on whether a reading
        // function was found; clearing haveLayout forces that even for an unchanged layout.
        LoadReading(layout);
        s.haveLayout = false;
        NoteLayout(layout);
        if (s.method.showReading) {
            Context ctx;
            // FALSE asks the method to hide its own reading window.
            s.method.showReading(ctx.himc, FALSE);
        }
        StatusRecord(layout, input);
        return true;
    }
    // Text services' messages, with their data blocks.
    switch (raw.message) {
        case MSG_TSF_COMPOSITION:
        case MSG_TSF_CANDIDATES_OPENED:
        case MSG_TSF_CANDIDATES_CHANGED:
        case MSG_TSF_READING: {
            if (!raw.data)
                return false;
            uint32_t kind = raw.message == MSG_TSF_COMPOSITION ? OSINPUT_IME_COMPOSITION
                : raw.message == MSG_TSF_CANDIDATES_OPENED     ? OSINPUT_IME_CANDIDATE_OPEN
                : raw.message == MSG_TSF_CANDIDATES_CHANGED    ? OSINPUT_IME_CANDIDATE_CHANGE
                                                               : OSINPUT_IME_READING;
            *input = { kind, 0, 0, 0, 0, raw.data };
            return true;
        }
        case MSG_TSF_CANDIDATES_CLOSED:
            *input = { OSINPUT_IME_CANDIDATE_CLOSE, 0, 0, 0, 0, 0 };
            return true;
        case MSG_TSF_READING_CLOSED:
            *input = { OSINPUT_IME_READING_CLOSE, 0, 0, 0, 0, 0 };
            return true;
    }
    if (sh.tsfActive)
        return false;
    switch (raw.message) {
        case WM_IME_ENDCOMPOSITION:
            // Before the record is built, so that it reports no composition and no clauses.
            ResetComposition();
            CompositionRecord(input);
            return true;
        case WM_IME_COMPOSITION:
            // Built from the state that UpdateComposition left when ImeProcessMessage saw the
            // message.
            CompositionRecord(input);
            return true;
        case WM_IME_NOTIFY:
            switch (raw.wParam) {
                case IMN_CHANGECANDIDATE:
                case IMN_OPENCANDIDATE:
                    // Without a snapshot there was no list to read, and no record is made.
                    if (!raw.data)
                        return false;
                    *input = { raw.wParam == IMN_CHANGECANDIDATE ? OSINPUT_IME_CANDIDATE_CHANGE : OSINPUT_IME_CANDIDATE_OPEN, 0, 0, 0, 0, raw.data };
                    return true;
                case IMN_CLOSECANDIDATE:
                    *input = { OSINPUT_IME_CANDIDATE_CLOSE, 0, 0, 0, 0, 0 };
                    return true;
                case IMN_SETCONVERSIONMODE:
                case IMN_SETOPENSTATUS:
                    StatusRecord((uintptr_t)s_sys->keyboardLayout(), input);
                    return true;
                case IMN_PRIVATE:
                    if (!raw.data)
                        return false;
                    *input = { OSINPUT_IME_READING, 0, 0, 0, 0, raw.data };
                    return true;
                default:
                    return false;
            }
        case WM_IME_SETCONTEXT:
            // A wParam of 0 means the window is losing its input context, so there is no status to
            // report.
            if (!raw.wParam)
                return false;
            StatusRecord((uintptr_t)s_sys->keyboardLayout(), input);
            return true;
        case MSG_IME_ROUTE:
            if (!raw.data)
                return false;
            *input = { OSINPUT_IME_READING, 0, 0, 0, 0, raw.data };
            return true;
        default:
            return false;
    }
}

int ImeGetMessage (void * message, bool * swallow) {
    MSG * msg = (MSG *)message;
    *swallow = false;
    if (IImeShared().tsfActive)
        return IImeTsfGetMessage(msg, swallow);
    int result = GetMessageW(msg, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 on error; neither is examined as a key.
    // VK_PROCESSKEY stands for a key the input method took.
    if (result > 0 && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->wParam == VK_PROCESSKEY) {
        ImmState & s = S();
        // Recovers the key behind VK_PROCESSKEY. Without the function it is 0, which matches no
        // table entry.
        unsigned vKey = s.f.getVirtualKey ? s.f.getVirtualKey(msg->hwnd) : 0;
        bool ctrl = s_sys->keyDown(VK_CONTROL), shift = s_sys->keyDown(VK_SHIFT);
        for (const PassThrough & p : s_passThrough)
            if (p.vKey == vKey && p.ctrl == ctrl && p.shift == shift)
                *swallow = true;
    }
    return result;
}

bool ImePeekMessage (void * message) {
    MSG * msg = (MSG *)message;
    if (IImeShared().tsfActive)
        return IImeTsfPeekMessage(msg);
    // The message stays in the queue for ImeGetMessage to take.
    return PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

void ImeOnFocusLost () {
    if (!IImeShared().tsfActive)
        RestoreToolbar();
}

void ImeOnFocusGained () {
    ImmState & s = S();
    if (IImeShared().tsfActive) {
        IImeTsfFocus();
        return;
    }
    // Hides the toolbar again only if it was hidden at loading, and keeps the newly returned state
    // for the next RestoreToolbar.
    if (s.restoreToolbar && s.f.hideToolbarWnd)
        s.toolbar = s.f.hideToolbarWnd();
}
