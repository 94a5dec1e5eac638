// The text context, its temporary buffers, the encoders and the settings.
#include "engine/text/textlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"

#include <cstdarg>

namespace {

constexpr unsigned TEXT_FREE_BUFFERS_KEPT = 16;

void * TextContextCreate () {
    return new TextContext;
}

void TextContextDestroy (void * value) {
    delete static_cast<TextContext *>(value);
}

const unsigned s_createSlot = PropRegisterCreate(PROP_SLOT_TEXT, TextContextCreate);
const unsigned s_destroySlot = PropRegisterDestroy(PROP_SLOT_TEXT, TextContextDestroy);

// Moves a buffer from the free list, or a new one, to the used list, where it stays until
// TextRecycleBuffers. The words handed out are good until that call and no longer.
TArray<wchar_t> * GetTempBuffer () {
    TextContext * context = TextGetContext();
    TextBuffer * buffer = context->freeList.Head();
    if (buffer) {
        ASSERT(context->m_freeCount);
        --context->m_freeCount;
    } else {
        buffer = new TextBuffer;
    }
    // Both lists are threaded through the same link member, so a buffer sits in one of them at a
    // time; linking it here takes it off the free list.
    context->usedList.ListLinkTail(buffer);
    ++context->usedCount;
    // A reused buffer still holds its last text, and BeginSegment would take that as a text to
    // continue.
    buffer->words.ArraySetCount(0);
    return &buffer->words;
}

// The end pointer lies one past the final zero, so Validate has to consume the terminator too
// before the two pointers are equal. Null and empty text are refused.
void AssertCoded (const wchar_t coded[]) {
    ASSERT(coded);
    ASSERT(coded[0]);
    CParserScope scope(coded, coded + StrLen(coded) + 1);
    ASSERT(CParser::Validate(coded, coded + StrLen(coded) + 1, true) == coded + StrLen(coded) + 1);
}

// What AssertCoded checks, as an answer.
bool IsWholeCoded (const wchar_t coded[]) {
    if (!coded || !coded[0])
        return false;
    const wchar_t * term = coded + StrLen(coded) + 1;
    return CParser::Validate(coded, term, false) == term;
}

void AssertBuffer (const TArray<wchar_t> * buffer) {
    if (!buffer->Count())
        return;
    CParserScope scope(buffer->Ptr(), buffer->Term());
    ASSERT(!buffer->Count() || (CParser::Validate(buffer->Ptr(), buffer->Term(), true) == buffer->Term()));
}

void AssertConcatExisting (const wchar_t existing[]) {
    ASSERT(existing);
    if (!existing[0])
        return;
    const wchar_t * existingTerm = existing + StrLen(existing) + 1;
    CParserScope scope(existing, existingTerm);
    ASSERT(!existing[0] || (CParser::Validate(existing, existingTerm, true) == existingTerm));
}

// Step 1 of every encoder: a text already in the buffer is continued.
void BeginSegment (TArray<wchar_t> * buffer) {
    if (!buffer->Count())
        return;
    // The final word becomes the separator before the next segment: the text 261 0 turns into 261
    // 2 and goes on with the next id. From here until Finish the buffer has no terminator.
    ASSERT(*buffer->Top() == TERM_FINAL);
    *buffer->Top() = CONCAT_CODED;
}

// A plain string as a literal parameter: brackets and backslashes are
// escaped, and the control characters that coded text reserves for its own
// structure (1 to 9) become spaces, so that text from a server or another
// player always encodes to a valid text.
void EncodeLiteral (TArray<wchar_t> * buffer, const wchar_t string[]) {
    // The string a[b is stored as a, backslash, [, b and the end word, so that its bracket is not
    // read as markup later.
    for (; *string; ++string) {
        wchar_t ch = *string;
        if (ch < STRING_CHAR_FIRST)
            ch = L' ';
        else if (ch == L'[' || ch == L'\\' || ch == L']')
            buffer->ArrayAdd(L'\\');
        buffer->ArrayAdd(ch);
    }
    buffer->ArrayAdd(TERM_INTERMEDIATE);
}

// Reads pairs of a code and its argument until a code of 0. The code alone decides what va_arg
// takes: a wide string for the literal and coded ranges, a 32-bit value otherwise. A caller that
// leaves out the closing 0 makes this read arguments that were not passed.
void EncodeParams (TArray<wchar_t> * buffer, va_list args) {
    for (;;) {
        const unsigned code = va_arg(args, unsigned);
        if (!code)
            break;
        buffer->ArrayAdd((wchar_t)(WORD_VALUE_BASE + code));
        if (code >= TEXT_PARAM_LITERAL_FIRST && code <= TEXT_PARAM_LITERAL_LAST) {
            const wchar_t * string = va_arg(args, const wchar_t *);
            ASSERT(string);
            EncodeLiteral(buffer, string);
        } else if (code >= TEXT_PARAM_CODED_FIRST && code <= TEXT_PARAM_CODED_LAST) {
            const wchar_t * coded = va_arg(args, const wchar_t *);
            if (!IsWholeCoded(coded)) {
                // Nested text comes from servers and scripts too: a broken
                // one stands as an empty plain parameter of the same slot.
                LogMsg(2, "Text: nested parameter %u is not coded text; encoded as empty.", code);
                *buffer->Top() = (wchar_t)(WORD_VALUE_BASE + TEXT_PARAM_LITERAL_FIRST + (code - TEXT_PARAM_CODED_FIRST));
                // The end word alone makes an empty literal. The code word before it keeps its
                // offset in the range, so the second nested slot becomes the second literal slot.
                buffer->ArrayAdd(TERM_INTERMEDIATE);
                continue;
            }
            // The final zero stays behind and an end word takes its place, since a zero would end
            // the outer text as well. String 6 nested under code 10 is stored as 266, 262, 1.
            buffer->ArrayAppend(coded, StrLen(coded));
            buffer->ArrayAdd(TERM_INTERMEDIATE);
        } else {
            TextWriteValue(buffer, va_arg(args, uint32_t));
        }
    }
}

void EncodeId (TArray<wchar_t> * buffer, uint32_t stringId) {
    TextContext * context = TextGetContext();
    // One bit stands for one string id: id 70 is bit 6 of word 2. The comparison with strCount
    // comes first and keeps the read inside the bit array.
    if (context->securityBits && stringId < context->strCount && (context->securityBits[stringId / 32] & (1u << (stringId % 32)))) {
        LogMsg(2, "Text: Encoding encrypted string (%u). Check this string's security field.", stringId);
        // This function writes no key after the id, and an enciphered string cannot be read
        // without its key, so string 0 is encoded instead.
        stringId = 0;
    }
    TextWriteValue(buffer, stringId);
}

// Closes the text and hands out the buffer's own storage, so the result lasts until the buffer is
// next changed or freed.
const wchar_t * Finish (TArray<wchar_t> * buffer) {
    ASSERT(buffer->Count());
    ASSERT(*buffer->Top() != TERM_FINAL);
    ASSERT(*buffer->Top() != CONCAT_CODED);
    ASSERT(*buffer->Top() != CONCAT_LITERAL);
    buffer->ArrayAdd(TERM_FINAL);
    CParserScope scope(buffer->Ptr(), buffer->Term());
    ASSERT(CParser::Validate(buffer->Ptr(), buffer->Term(), true) == buffer->Term());
    return buffer->Ptr();
}

const wchar_t * EncodeV (TArray<wchar_t> * buffer, uint32_t stringId, va_list args) {
    BeginSegment(buffer);
    EncodeId(buffer, stringId);
    EncodeParams(buffer, args);
    return Finish(buffer);
}

const wchar_t * EncodeL (TArray<wchar_t> * buffer, uint32_t stringId, ...) {
    va_list args;
    va_start(args, stringId);
    const wchar_t * result = EncodeV(buffer, stringId, args);
    va_end(args);
    return result;
}

// The coded text must lie outside the buffer: BeginSegment overwrites the final zero there, and
// StrLen needs that zero just after.
const wchar_t * AppendCoded (TArray<wchar_t> * buffer, const wchar_t coded[]) {
    AssertCoded(coded);
    BeginSegment(buffer);
    buffer->ArrayAppend(coded, StrLen(coded));
    return Finish(buffer);
}

TArray<wchar_t> * ConcatBuffer (const wchar_t existing[]) {
    AssertConcatExisting(existing);
    TArray<wchar_t> * buffer = GetTempBuffer();
    // The final zero is copied too, because BeginSegment expects it as the last word.
    buffer->ArrayAssign(existing, StrLen(existing) + 1);
    return buffer;
}

// One pass of TextEncodePlain over a text (nested ones recursively), up
// to and including its end word.
const wchar_t * ResolveRefs (const wchar_t * data, const wchar_t * term, unsigned firstCode, unsigned lastCode, FTextResolveProc resolver, TArray<wchar_t> * dest) {
    for (;;) {
        const unsigned w = (uint16_t)*data;
        if (w == TERM_FINAL || w == TERM_INTERMEDIATE) {
            // The end word is copied as well, so a nested call closes its own parameter in dest
            // and the caller resumes just behind it.
            dest->ArrayAdd((wchar_t)w);
            return data + 1;
        }
        if (w == CONCAT_LITERAL) {
            const wchar_t * end = CParser::SkipLiteral(data + 1, term, true);
            dest->ArrayAppend(data, (unsigned)(end - data));
            data = end;
            continue;
        }
        const wchar_t * idStart = data;
        if (w == CONCAT_CODED)
            ++data;
        data = CParser::SkipId(data, term, true);
        dest->ArrayAppend(idStart, (unsigned)(data - idStart));
        // Words up to CONCAT_LITERAL end the segment or the text; at this place a word above it is
        // a parameter code.
        while ((uint16_t)*data > CONCAT_LITERAL) {
            const unsigned c = (uint16_t)*data;
            const unsigned code = c - WORD_VALUE_BASE;
            if (IsParamSegment(c)) {
                dest->ArrayAdd((wchar_t)c);
                data = ResolveRefs(data + 1, term, firstCode, lastCode, resolver, dest);
            } else if (code >= firstCode && code <= lastCode && IsParamNumeric(c)) {
                const wchar_t * p = data + 1;
                const uint32_t value = CParser::ReadValue(&p, term, true);
                data = p;
                const wchar_t * coded = resolver ? resolver(value) : nullptr;
                if (coded) {
                    // The offset from firstCode picks the slot: with firstCode 2, a reference
                    // under code 3 becomes the second nested parameter. A failed lookup takes the
                    // literal slot of the same offset, as an empty string.
                    dest->ArrayAdd((wchar_t)(WORD_VALUE_BASE + TEXT_PARAM_CODED_FIRST + (code - firstCode)));
                    // The resolved text goes in unchecked and references inside it are not
                    // followed; TextEncodePlain validates the whole result afterwards.
                    dest->ArrayAppend(coded, StrLen(coded));
                } else {
                    dest->ArrayAdd((wchar_t)(WORD_VALUE_BASE + TEXT_PARAM_LITERAL_FIRST + (code - firstCode)));
                }
                dest->ArrayAdd(TERM_INTERMEDIATE);
            } else {
                const wchar_t * end = CParser::SkipParam(data, term, true);
                dest->ArrayAppend(data, (unsigned)(end - data));
                data = end;
            }
        }
    }
}

} // namespace

TextContext::TextContext() {
    usedList.ListInit(LinkOffsetOf(&TextBuffer::link));
    freeList.ListInit(LinkOffsetOf(&TextBuffer::link));
    activeRequests.ListInit(LinkOffsetOf(&TextDecodeRequest::link));
    freeRequests.ListInit(LinkOffsetOf(&TextDecodeRequest::link));
}

TextContext::~TextContext() {
    // Deleting the head also takes it off the list, which is what moves this loop and the three
    // below forward.
    while (TextBuffer * buffer = usedList.Head())
        delete buffer;
    while (TextBuffer * buffer = freeList.Head())
        delete buffer;
    while (TextDecodeRequest * request = activeRequests.Head())
        delete request;
    while (TextDecodeRequest * request = freeRequests.Head())
        delete request;
}

TextContext * TextGetContext () {
    TextContext * context = static_cast<TextContext *>(PropGet(PROP_SLOT_TEXT));
    if (!context) {
        // The default context runs no creators.
        context = static_cast<TextContext *>(TextContextCreate());
        PropSet(PROP_SLOT_TEXT, context);
    }
    return context;
}

const wchar_t * TextEncode (uint32_t stringId) {
    return EncodeL(GetTempBuffer(), stringId, 0u);
}

const wchar_t * TextEncodeFormat (uint32_t stringId, ...) {
    va_list args;
    va_start(args, stringId);
    const wchar_t * result = EncodeV(GetTempBuffer(), stringId, args);
    va_end(args);
    return result;
}

const wchar_t * TextEncodeTo (TArray<wchar_t> * buffer, uint32_t stringId) {
    ASSERT(buffer);
    buffer->ArraySetCount(0);
    return EncodeL(buffer, stringId, 0u);
}

const wchar_t * TextEncodeFormatTo (TArray<wchar_t> * buffer, uint32_t stringId, ...) {
    ASSERT(buffer);
    // The arguments are read after this, so a nested text passed in must not live in the same
    // buffer.
    buffer->ArraySetCount(0);
    va_list args;
    va_start(args, stringId);
    const wchar_t * result = EncodeV(buffer, stringId, args);
    va_end(args);
    return result;
}

// Builds a new text from the id of coded and the parameters passed in; old parameters and further
// segments of coded are left out. The id words are copied as they stand, so a key behind the id
// survives.
const wchar_t * TextEncodeCodedFormat (const wchar_t coded[], ...) {
    AssertCoded(coded);
    TArray<wchar_t> * buffer = GetTempBuffer();
    const wchar_t * p = coded;
    if (*p == CONCAT_CODED)
        ++p;
    // A value runs on while WORD_BIT_MORE is set; the first word without it is the last one and is
    // copied too.
    do {
        ASSERT(((uint16_t)*p & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
        buffer->ArrayAdd(*p);
    } while ((uint16_t)*p++ & WORD_BIT_MORE);
    // Parameter codes are written without WORD_BIT_MORE, so a word that has it right after the id
    // begins a key.
    if ((uint16_t)*p & WORD_BIT_MORE) {
        do {
            ASSERT(((uint16_t)*p & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
            buffer->ArrayAdd(*p);
        } while ((uint16_t)*p++ & WORD_BIT_MORE);
    }
    va_list args;
    va_start(args, coded);
    EncodeParams(buffer, args);
    va_end(args);
    return Finish(buffer);
}

const wchar_t * TextEncodePlain (const wchar_t coded[], unsigned firstCode, unsigned lastCode, FTextResolveProc resolver) {
    AssertCoded(coded);
    TArray<wchar_t> * buffer = GetTempBuffer();
    const wchar_t * term = coded + StrLen(coded) + 1;
    {
        CParserScope scope(coded, term);
        ResolveRefs(coded, term, firstCode, lastCode, resolver, buffer);
    }
    // Since the resolver's texts were inserted unchecked, a bad result is possible here; it is
    // replaced by a bare reference to string 0 and does not trip an assertion.
    if (CParser::Validate(buffer->Ptr(), buffer->Term(), false) != buffer->Term()) {
        buffer->ArraySetCount(0);
        TextWriteValue(buffer, 0);
        buffer->ArrayAdd(TERM_FINAL);
    }
    return buffer->Ptr();
}

const wchar_t * TextAppend (TArray<wchar_t> * buffer, uint32_t stringId) {
    ASSERT(buffer);
    AssertBuffer(buffer);
    return EncodeL(buffer, stringId, 0u);
}

const wchar_t * TextAppendFormat (TArray<wchar_t> * buffer, uint32_t stringId, ...) {
    ASSERT(buffer);
    AssertBuffer(buffer);
    va_list args;
    va_start(args, stringId);
    const wchar_t * result = EncodeV(buffer, stringId, args);
    va_end(args);
    return result;
}

const wchar_t * TextAppendCoded (TArray<wchar_t> * buffer, const wchar_t coded[]) {
    ASSERT(buffer);
    AssertBuffer(buffer);
    return AppendCoded(buffer, coded);
}

const wchar_t * TextConcatCoded (const wchar_t existing[], const wchar_t coded[]) {
    return AppendCoded(ConcatBuffer(existing), coded);
}

const wchar_t * TextConcat (const wchar_t existing[], uint32_t stringId) {
    return EncodeL(ConcatBuffer(existing), stringId, 0u);
}

const wchar_t * TextConcatFormat (const wchar_t existing[], uint32_t stringId, ...) {
    TArray<wchar_t> * buffer = ConcatBuffer(existing);
    va_list args;
    va_start(args, stringId);
    const wchar_t * result = EncodeV(buffer, stringId, args);
    va_end(args);
    return result;
}

// Call this when no text from a temporary buffer is in use any more: the buffers behind such texts
// are reused or deleted from here on. With 20 buffers free after the first loop, the second
// deletes 4.
void TextRecycleBuffers () {
    TextContext * context = TextGetContext();
    while (TextBuffer * buffer = context->usedList.Head()) {
        context->freeList.ListLinkTail(buffer);
        --context->usedCount;
        ++context->m_freeCount;
    }
    while (context->m_freeCount > TEXT_FREE_BUFFERS_KEPT) {
        delete context->freeList.ListTail();
        --context->m_freeCount;
    }
}

unsigned ITextFreeBuffers () {
    return TextGetContext()->m_freeCount;
}

// The count maps ids to files: with 8 strings per file, ids 0 to 7 are in the first file and 8 to
// 15 in the second.
void TextSetDownloadFunc (FTextDownloadProc downloadFunc, unsigned stringsPerFile) {
    CStringCache & cache = TextGetContext()->cache;
    cache.m_downloadFunc = downloadFunc;
    cache.m_stringsPerFile = stringsPerFile;
}

void TextSetLanguageFiles (unsigned language, unsigned fileCount, const wchar_t * const paths[]) {
    TextGetContext()->cache.SetLanguageFiles(language, fileCount, paths);
}

// The bit array is kept by pointer, so it must outlive its use by the context and hold a bit for
// each id below count. Once a count is set, a later call must repeat it.
void TextSetStringCount (unsigned count, const uint32_t securityBits[]) {
    TextContext * context = TextGetContext();
    ASSERT(!context->strCount || (context->strCount == count));
    context->strCount = count;
    context->securityBits = securityBits;
}

void TextSetFileUnavailable (FileId fileId) {
    TextContext * context = TextGetContext();
    context->cache.FileUnavailable(fileId, context->language);
}

bool TextSetLanguage (unsigned language) {
    TextContext * context = TextGetContext();
    // While no language has files, an index below LANGUAGES is accepted, and TextDecode falls back
    // to English if that is where files turn up. The range check comes before the index reaches
    // the cache.
    if (language >= LANGUAGES || (context->cache.HasAnyFiles() && !context->cache.HasFiles(language))) {
        LogMsg(2, "Text: language %u has no string files", language);
        return false;
    }
    context->language = language;
    return true;
}

unsigned TextGetLanguage () {
    return TextGetContext()->language;
}

// Decodes already running keep the gender that was copied at their start.
void TextSetGender (unsigned gender) {
    TextGetContext()->gender = gender;
}

// Waiting decodes go on from here, so their result functions can run inside this call.
void TextUpdate (unsigned elapsedMs) {
    TextGetContext()->cache.Update(elapsedMs);
}
