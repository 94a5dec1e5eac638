// For the input-method tests: a system and an input-method manager that
// answer from prepared data, and a hidden pop-up window whose raw queue
// the tests read back.
#pragma once

#include "base/os/win32/ime/imelocal.h"
#include "base/os/win32/osinput.h"
#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace imetest {

// The test's side of the conversation: the fake functions and the System table read their answers
// from here each time they are called, so a test may change a field between two messages. The last
// three fields run the other way and record, in order, what the code under test asked for.
struct Fake {
    bool manager = true;
    uintptr_t layout = 0x04090409;
    bool textServices = false;
    HIMC context = (HIMC)0x1234;
    bool open = true;
    DWORD conversion = 1;
    std::wstring composition, result;
    LONG cursor = 0;
    // One byte per character of the composition, while clauses holds character boundaries: for
    // "abcd", boundaries 0, 2, 4 describe two clauses of two characters.
    std::vector<uint8_t> attributes;
    std::vector<DWORD> clauses;
    std::vector<std::wstring> candidates;
    DWORD selection = 0, pageStart = 0, pageSize = 9;
    // Zero reports the true number of candidates. Another value changes only the count field; the
    // offsets and texts still follow candidates.
    DWORD countOverride = 0; // a count the list does not hold
    std::string file;
    unsigned major = 0, minor = 0;
    bool readingExport = false;
    std::wstring reading;
    INT readingError = -1;
    unsigned virtualKey = 0;
    std::set<unsigned> down;
    bool caps = false;
    std::vector<std::pair<unsigned, bool>> injected;
    std::vector<std::vector<DWORD>> notified;
    // Getting and releasing a context leave no entry here, so tests can compare the whole list
    // exactly.
    std::vector<std::string> calls;
};

// The system's callbacks take no user pointer, so their data has to be reachable from a plain
// function.
inline Fake & F () {
    static Fake s_fake;
    return s_fake;
}

inline HIMC WINAPI GetContext (HWND) {
    return F().context;
}
inline BOOL WINAPI ReleaseContext (HWND, HIMC) {
    return TRUE;
}
// Any non-null handle is logged as "associate own", including the 0x99 returned here as the
// previous context if it is handed back.
inline HIMC WINAPI AssociateContext (HWND, HIMC himc) {
    F().calls.push_back(himc ? "associate own" : "associate none");
    return (HIMC)0x99;
}
inline HIMC WINAPI CreateContext () {
    F().calls.push_back("create");
    return (HIMC)0x77;
}
inline BOOL WINAPI DestroyContext (HIMC) {
    F().calls.push_back("destroy");
    return TRUE;
}
inline BOOL WINAPI GetConversionStatus (HIMC, DWORD * conversion, DWORD * sentence) {
    *conversion = F().conversion;
    *sentence = 0;
    return TRUE;
}
inline BOOL WINAPI GetOpenStatus (HIMC) {
    return F().open;
}
// With no buffer or no room the answer is the size needed, otherwise the bytes copied: 4 bytes
// into a room of 2 copies 2 and returns 2.
inline LONG Copy (const void * from, size_t bytes, void * to, DWORD room) {
    if (!to || !room)
        return (LONG)bytes;
    size_t n = std::min<size_t>(bytes, room);
    std::memcpy(to, from, n);
    return (LONG)n;
}
// Sizes are in bytes and without a terminator, so "XY" gives 4. The cursor position is the return
// value itself and leaves the buffer untouched.
inline LONG WINAPI GetCompositionString (HIMC, DWORD index, void * to, DWORD room) {
    Fake & f = F();
    switch (index) {
        case GCS_COMPSTR:
            return Copy(f.composition.data(), f.composition.size() * 2, to, room);
        case GCS_RESULTSTR:
            return Copy(f.result.data(), f.result.size() * 2, to, room);
        case GCS_CURSORPOS:
            return f.cursor;
        case GCS_COMPATTR:
            return Copy(f.attributes.data(), f.attributes.size(), to, room);
        case GCS_COMPCLAUSE:
            return Copy(f.clauses.data(), f.clauses.size() * 4, to, room);
        default:
            return 0;
    }
}
// A candidate list laid out as the manager lays it out.
inline DWORD WINAPI GetCandidateList (HIMC, DWORD, CANDIDATELIST * to, DWORD room) {
    Fake & f = F();
    size_t count = f.candidates.size();
    // CANDIDATELIST declares a single offset, so the header is sized by hand: 24 fixed bytes plus
    // 4 per candidate. Two candidates make 32 bytes, and the texts "a" and "b" then start at 32
    // and 36.
    size_t header = offsetof(CANDIDATELIST, dwOffset) + count * sizeof(DWORD);
    std::vector<uint8_t> data(header);
    for (size_t i = 0; i < count; ++i) {
        DWORD offset = (DWORD)data.size();
        // The offset must be taken before the text is appended. The address is worked out anew
        // each round because the insertion below may move the buffer.
        std::memcpy(&data[offsetof(CANDIDATELIST, dwOffset) + i * 4], &offset, 4);
        const wchar_t * text = f.candidates[i].c_str();
        data.insert(data.end(), (const uint8_t *)text, (const uint8_t *)(text + f.candidates[i].size() + 1));
    }
    CANDIDATELIST list = { (DWORD)data.size(), 0, f.countOverride ? f.countOverride : (DWORD)count, f.selection, f.pageStart, f.pageSize, { 0 } };
    // Copies only the fixed part: the whole structure would overwrite the first offset, and with
    // no candidates it would run past the buffer.
    std::memcpy(data.data(), &list, offsetof(CANDIDATELIST, dwOffset));
    return (DWORD)Copy(data.data(), data.size(), to, room);
}
inline UINT WINAPI GetImeFileName (HKL, char * to, UINT room) {
    strncpy(to, F().file.c_str(), room);
    return (UINT)F().file.size();
}
inline UINT WINAPI GetVirtualKey (HWND) {
    return F().virtualKey;
}
inline BOOL WINAPI NotifyIme (HIMC, DWORD action, DWORD index, DWORD value) {
    F().notified.push_back({ action, index, value });
    return TRUE;
}
// Room counts characters, not bytes. The full length is returned whether or not a buffer is given,
// and no terminator is written: "xyz" returns 3 and copies at most 6 bytes.
inline UINT WINAPI GetReadingString (HIMC, UINT room, wchar_t * to, INT * error, BOOL * vertical, UINT * max) {
    Fake & f = F();
    *error = f.readingError;
    *vertical = FALSE;
    *max = 64;
    if (to)
        std::memcpy(to, f.reading.data(), std::min<size_t>(room, f.reading.size()) * 2);
    return (UINT)f.reading.size();
}
inline BOOL WINAPI ShowReadingWindow (HIMC, BOOL show) {
    F().calls.push_back(show ? "show reading" : "hide reading");
    return TRUE;
}

// The entries are matched to ImeSystem by position, so they must keep its order. The lambdas
// capture nothing, as they have to convert to plain function pointers.
inline const ImeSystem & System () {
    static const ImeSystem s_system = {
        [] (ImeManager * m) {
            // Here false plays the part of a system without imm32.dll. When there is a manager,
            // its last three functions stay null, which ImeManager allows.
            if (!F().manager)
                return false;
            *m = { GetContext, ReleaseContext, AssociateContext, CreateContext, DestroyContext, GetConversionStatus, GetOpenStatus, GetCompositionString,
                GetCandidateList, GetImeFileName, GetVirtualKey, NotifyIme, nullptr, nullptr, nullptr };
            return true;
        },
        [] {},
        [] (const char[], FImeGetReadingString * get, FImeShowReadingWindow * show) {
            *get = F().readingExport ? GetReadingString : nullptr;
            *show = ShowReadingWindow;
        },
        [] (const char[], unsigned * major, unsigned * minor) {
            *major = F().major;
            *minor = F().minor;
            // A major version of 0 means that the file has no usable version.
            return F().major != 0;
        },
        [] { return (HKL)F().layout; },
        [] (unsigned vKey) { return F().down.count(vKey) != 0; },
        [] { return F().caps; },
        [] (unsigned vKey, bool up) { F().injected.push_back({ vKey, up }); },
        [] { return F().textServices; },
    };
    return s_system;
}

// A test prepares F(), calls Start, sends messages with Post and takes the resulting records in
// order with Next. Records hold raw blocks, which Word and Texts decode.
class ImeTest : public testing::Test {
protected:
    HWND m_window = nullptr;

    void SetUp () override {
        // Clears what the previous test prepared and recorded, before anything can call the fakes.
        F() = Fake();
        IImeResetForTest();
        IImeSetSystem(&System());
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZqImeTest";
        // The class stays registered between tests, so later calls fail and the first registration
        // serves; the result is therefore not checked.
        RegisterClassW(&wc);
        m_window = CreateWindowW(L"ZqImeTest", L"ime", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(m_window, nullptr);
        Drain();
    }
    void TearDown () override {
        Drain();
        // Detaching comes before the system is restored, so that its context calls still reach the
        // fakes and not the real manager.
        ImeDetachWindow(m_window);
        IImeResetForTest();
        IImeSetSystem(nullptr);
        OsInputSetImeHooks(nullptr);
        // The window may be missing if SetUp failed to create it.
        if (IsWindow(m_window))
            DestroyWindow(m_window);
    }
    // Kept apart from SetUp so that a test can change F() first, for instance to take the manager
    // away before ImeInit runs.
    void Start () {
        ImeInit();
        ImeAttachWindow(m_window);
    }
    // Frees the blocks of the records left unread.
    static void Drain () {
        OsInputMsg msg;
        while (OsInputNextMessage(&msg))
            if (msg.data)
                MemFree((void *)msg.data);
    }
    // Posts a window message as the window procedure does and reads back
    // the records it makes; returns the filter's answer.
    unsigned Post (UINT message, WPARAM wParam, LPARAM lParam) {
        return (unsigned)OsInputPostMessage(m_window, message, wParam, lParam);
    }
    // The next record; its block is kept in m_blocks and freed at the end.
    OsInputMsg Next () {
        OsInputMsg msg = {};
        EXPECT_TRUE(OsInputNextMessage(&msg));
        // The block outlives the returned record, so a test can go on reading it after further
        // calls of Next, or pass Next() straight to Word.
        if (msg.data)
            m_blocks.emplace_back((uint8_t *)msg.data);
        return msg;
    }
    // The index counts 4-byte words from the start of the block and is not checked: the record
    // must have data that reaches that far.
    static uint32_t Word (const OsInputMsg & msg, unsigned index) {
        uint32_t w;
        std::memcpy(&w, (const uint8_t *)msg.data + 4 * index, 4);
        return w;
    }
    // The zero-terminated texts after a 32-byte header.
    static std::vector<std::wstring> Texts (const OsInputMsg & msg, unsigned count) {
        std::vector<std::wstring> texts;
        const wchar_t * p = (const wchar_t *)((const uint8_t *)msg.data + 32);
        // Each step passes the text and its terminator, so "c9" advances 3 characters. The count
        // must not exceed the texts in the block.
        for (unsigned i = 0; i < count; ++i, p += wcslen(p) + 1)
            texts.emplace_back(p);
        return texts;
    }

    // The blocks are released with MemFree, as in Drain, so the default delete would not match.
    struct Freer {
        void operator() (uint8_t * p) const { MemFree(p); }
    };
    std::vector<std::unique_ptr<uint8_t, Freer>> m_blocks;
};

} // namespace imetest
