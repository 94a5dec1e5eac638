// Shared by engine/text/*.cpp and its tests: the text context, the parser
// passes, the string cache and decode requests.
#pragma once

#include "engine/text/text.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"

#include <cstdint>
#include <unordered_set>

struct TextDecodeRequest;

// Word classes.
inline bool IsValueWord (unsigned w) {
    return (w & ~WORD_BIT_MORE) >= WORD_VALUE_BASE;
}
inline bool IsParam (unsigned w) {
    return w >= WORD_VALUE_BASE + 1 && w <= WORD_VALUE_BASE + 15;
}
inline bool IsParamNumeric (unsigned w) {
    return (w >= WORD_VALUE_BASE + TEXT_PARAM_NUMBER_FIRST && w <= WORD_VALUE_BASE + TEXT_PARAM_NUMBER_LAST) ||
        (w >= WORD_VALUE_BASE + TEXT_PARAM_REF_FIRST && w <= WORD_VALUE_BASE + TEXT_PARAM_REF_LAST);
}
inline bool IsParamSegment (unsigned w) {
    return w >= WORD_VALUE_BASE + TEXT_PARAM_CODED_FIRST && w <= WORD_VALUE_BASE + TEXT_PARAM_CODED_LAST;
}
inline bool IsParamLiteral (unsigned w) {
    return w >= WORD_VALUE_BASE + TEXT_PARAM_LITERAL_FIRST && w <= WORD_VALUE_BASE + TEXT_PARAM_LITERAL_LAST;
}

// The passes over coded text. With strict set a grammar fault dumps the
// text under work to the log and is fatal; otherwise it gives null.
class CParser {
public:
    // The position after the end word of the text at data, or null.
    static const wchar_t * Validate (const wchar_t * data, const wchar_t * term, bool strict);

    // Readers: each advances *data past what it read.
    static uint32_t ReadValue (const wchar_t ** data, const wchar_t * term, bool strict);
    static uint64_t ReadValue64 (const wchar_t ** data, const wchar_t * term, bool strict);
    static const wchar_t * SkipValue (const wchar_t * data, const wchar_t * term, bool strict);
    // A literal run up to and including its TERM_INTERMEDIATE.
    static const wchar_t * SkipLiteral (const wchar_t * data, const wchar_t * term, bool strict);
    // One parameter (its code word at data), not a nested coded text.
    static const wchar_t * SkipParam (const wchar_t * data, const wchar_t * term, bool strict);
    // A string segment's id and its optional key.
    static const wchar_t * SkipId (const wchar_t * data, const wchar_t * term, bool strict);

    // The string ids of the ready segments, in text order.
    static void CollectReady (const wchar_t * data, const wchar_t * term, TArray<uint32_t> * ids);
    // The key of the segments with the id (the last one wins), 0 for none.
    static uint64_t FindKey (const wchar_t * data, const wchar_t * term, uint32_t stringId);
    // Writes data with every ready segment of stringId replaced by a
    // literal segment holding the template filled in; appends to ids the
    // segments that became ready.
    static void Substitute (const wchar_t * data, const wchar_t * term, uint32_t stringId, const wchar_t * templ, TArray<wchar_t> * dest, TArray<uint32_t> * ids);

    // Dumps the text under work (and the template under substitution) and
    // fails with expr.
    [[noreturn]] static void Fatal (const char expr[], const char path[], int line);
};

// Sets the debug fields of the thread's parser for one pass and clears
// them at its end.
class CParserScope {
public:
    CParserScope(const wchar_t * data, const wchar_t * term);
    ~CParserScope();
    CParserScope(const CParserScope &) = delete;
    CParserScope & operator= (const CParserScope &) = delete;

private:
    bool m_outer;
};

// A string record as the string files hold it.
#pragma pack(push, 1)
struct StringHeader {
    uint16_t bytes; // the whole record, this header included
    uint16_t base;
    uint8_t bits;
    uint8_t unused;
};
#pragma pack(pop)
static_assert(sizeof(StringHeader) == 6);

struct StringEntry {
    uint32_t stringId;
    uint32_t language;
    TArray<TextDecodeRequest *> m_pendingArray{ 64 };
    StringHeader * data = nullptr; // a heap copy of the record
    uint32_t lastUse = 0;
    THashLink<StringEntry> hashLink;
    TLink<StringEntry> readyLink;

    uint64_t GetKey () const { return (uint64_t)stringId | ((uint64_t)language << 32); }
};

struct StringFile {
    bool downloadRequested = false;
    unsigned elapsed = 0; // since the first poll without the data
    wchar_t * path = nullptr;
    HFile file = nullptr;
    uint32_t language = 0;
    uint32_t firstId = 0;
    uint32_t endId = 0;
    TLink<StringFile> loadingLink;
};

// A string file waits this long (polling time) before its waiters get the
// empty text; a later request starts the wait again.
constexpr unsigned TEXT_FILE_WAIT_MS = 120000;
// Strings unused longer than this are dropped.
constexpr unsigned TEXT_STRING_KEEP_MS = 60000;
constexpr unsigned TEXT_DROP_PER_UPDATE = 128;
// Missing texts are named in the log once each, up to this many ids.
constexpr unsigned TEXT_MISSING_NOTED_MAX = 2048;

class CStringCache {
public:
    FTextDownloadProc m_downloadFunc = nullptr;
    TList<StringEntry> m_readyList;
    THash<StringEntry> m_entries;
    TArray<StringFile *> m_fileArray[LANGUAGES];
    TList<StringFile> m_loadingList;
    unsigned m_stringsPerFile = 0;
    uint32_t m_clock = 0;

    CStringCache();
    ~CStringCache();
    CStringCache(const CStringCache &) = delete;
    CStringCache & operator= (const CStringCache &) = delete;

    void SetLanguageFiles (unsigned language, unsigned fileCount, const wchar_t * const paths[]);
    bool HasFiles (unsigned language) const { return language < LANGUAGES && m_fileArray[language].Count() && !m_unavailable[language]; }
    bool HasAnyFiles () const;
    void Request (unsigned language, uint32_t stringId, TextDecodeRequest * request);
    void Update (unsigned elapsedMs);
    // The string file of that archive id cannot be had: see
    // TextSetFileUnavailable.
    void FileUnavailable (FileId fileId, unsigned currentLanguage);
    unsigned EntryCount () const;
    StringEntry * Find (unsigned language, uint32_t stringId) const;

private:
    StringEntry * FindOrCreate (unsigned language, uint32_t stringId);
    void Touch (StringEntry * entry);
    void DestroyEntry (StringEntry * entry);
    void Serve (StringEntry * entry);
    void NoteMissing (const StringEntry * entry);
    void Poll (StringFile * file, unsigned elapsedMs);
    bool ReadFile (StringFile * file, bool whole);
    void Store (unsigned language, uint32_t stringId, const StringHeader * record);
    void ServeRange (StringFile * file);
    // Stops loading the file: it is closed and its waiters are served with
    // what the cache holds.
    void EndLoading (StringFile * file);

    // Languages one of whose string files cannot be had: they count as
    // languages without strings.
    bool m_unavailable[LANGUAGES] = {};
    // The ids whose missing text was logged, (language << 32) | id; at
    // most TEXT_MISSING_NOTED_MAX, then one line says no more are named.
    std::unordered_set<uint64_t> m_missingNoted;
};

// The record that stands for a string that cannot be had.
extern const StringHeader TEXT_EMPTY_RECORD;

// Unpacks a record (deciphered with key when it is not 0) into the
// thread's template buffer, always terminated.
const wchar_t * TextUnpackRecord (const StringHeader * record, uint64_t key);

struct TextDecodeRequest {
    FTextResultProc resultFunc = nullptr;
    uintptr_t param = 0;
    unsigned current = 0;
    TArray<wchar_t> buffers[2]{ TArray<wchar_t>(128), TArray<wchar_t>(128) };
    uint32_t language = 0;
    unsigned m_pendingCount = 0;
    uint32_t gender = 0;
    TLink<TextDecodeRequest> link;

    // The cache delivers a string.
    void StringArrived (uint32_t stringId, const StringHeader * record);
    void Release ();
};

struct TextBuffer {
    TArray<wchar_t> words{ 128 };
    TLink<TextBuffer> link;
};

// Grammar fix-up spans.
constexpr unsigned SPAN_TYPE_FIXUP = 0;
constexpr unsigned SPAN_TYPE_MARKUP = 1;
constexpr unsigned SPAN_TYPE_WORD = 2;
constexpr unsigned SPAN_TYPE_OTHER = 3;

struct TextFixupData;
struct TextSpan {
    const wchar_t * start;
    const wchar_t * end; // the last character
    unsigned type;
    const TextFixupData * fixup;
};

struct TextContext {
    unsigned usedCount = 0;
    TList<TextBuffer> usedList;
    unsigned m_freeCount = 0;
    TList<TextBuffer> freeList;
    const wchar_t * parserDebugDataStart = nullptr;
    const wchar_t * parserDebugDataTerm = nullptr;
    uint32_t parserDebugStringId = 0;
    const wchar_t * parserDebugTemplate = nullptr;
    CStringCache cache;
    TArray<uint8_t> rawBuffer{ 256 };
    TArray<uint32_t> decodeIdArray{ 64 };
    TArray<wchar_t> templateBuffer{ 128 };
    TList<TextDecodeRequest> activeRequests;
    TList<TextDecodeRequest> freeRequests;
    TArray<TextSpan> m_spanArray{ 16 };
    uint32_t gender = 0;
    uint32_t language = 0;
    uint32_t strCount = 0;
    const uint32_t * securityBits = nullptr;

    TextContext();
    ~TextContext();
};

// The calling thread's text context, created on first use.
TextContext * TextGetContext ();

// Applies the grammar fix-ups to a text of literal segments, writing its
// characters and a final 0 into dest.
void TextApplyFixups (TArray<wchar_t> * dest, const wchar_t * source, unsigned language, unsigned gender);

// Logs the words as four hexadecimal digits and a blank each, eight to a
// line, at severity 2.
void TextLogWords (const wchar_t * data, unsigned count);

// Appends a value in the coded form.
void TextWriteValue (TArray<wchar_t> * dest, uint64_t value);

// For tests: how many decode requests are active and free.
unsigned ITextActiveRequests ();
unsigned ITextFreeRequests ();
unsigned ITextFreeBuffers ();
