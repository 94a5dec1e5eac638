// Decoding: coded text resolved from the inside out into characters.
#include "engine/text/textlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <algorithm>

namespace {

void ValidateStrict (const TArray<wchar_t> & buffer) {
    CParserScope scope(buffer.Ptr(), buffer.Term());
    ASSERT(CParser::Validate(buffer.Ptr(), buffer.Term(), true) == buffer.Term());
}

void RequestCollected (TextDecodeRequest * request) {
    TextContext * context = TextGetContext();
    // The array is emptied before the requests: none of them delivers at
    // once, but the ids are copied out all the same (a text's few on the
    // stack).
    constexpr unsigned ON_STACK = 16;
    uint32_t onStack[ON_STACK];
    TArray<uint32_t> more;
    const unsigned count = context->decodeIdArray.Count();
    uint32_t * ids = onStack;
    if (count > ON_STACK) {
        more.ArraySetCount(count);
        ids = more.Ptr();
    }
    std::copy(context->decodeIdArray.Ptr(), context->decodeIdArray.Ptr() + count, ids);
    // TextDecode and StringArrived assert that this array is empty when they start to collect, so
    // it may not keep ids from one round to the next.
    context->decodeIdArray.ArraySetCount(0);
    for (unsigned i = 0; i < count; ++i) {
        // Counted before the request goes out; StringArrived gives the count back through Release.
        ++request->m_pendingCount;
        context->cache.Request(request->language, ids[i], request);
    }
}

// A decoded text must hold no control character but the line feed.
bool HasControls (const TArray<wchar_t> & text) {
    // The last element is the final zero, which is no control character of the text, so the loop
    // stops before it.
    for (unsigned i = 0; i + 1 < text.Count(); ++i) {
        const unsigned ch = (uint16_t)text[i];
        if (ch < 10 || (ch > 10 && ch < 32))
            return true;
    }
    return false;
}

void LogInvalid (const TArray<wchar_t> & text) {
    LogMsg(2, "Invalid string:");
    TextLogWords(text.Ptr(), text.Count() - 1);
}

} // namespace

// Starts with the strings that wait for no nested text; each arrival substitutes one string and
// requests those it made ready, until the count of pending strings reaches zero. With the strings
// cached, the result function runs before this returns, and the returned request is then already
// on the free list.
TextDecodeRequest * TextDecode (const wchar_t coded[], FTextResultProc resultFunc, uintptr_t param) {
    const wchar_t * codedString = coded;
    ASSERT(codedString);
    ASSERT(resultFunc);
    ASSERT((codedString[0] & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
    const wchar_t * codedStringTerm = codedString + StrLen(codedString) + 1;
    {
        CParserScope scope(codedString, codedStringTerm);
        ASSERT(CParser::Validate(codedString, codedStringTerm, true) == codedStringTerm);
    }

    TextContext * context = TextGetContext();
    TextDecodeRequest * request = context->freeRequests.Head();
    if (!request)
        request = new TextDecodeRequest;
    context->activeRequests.ListLinkTail(request);
    request->resultFunc = resultFunc;
    request->param = param;

    ASSERT(!request->m_pendingCount);
    // The text so far is in buffers[current]; a step reads it, writes the other buffer and swaps
    // their roles.
    request->current = 0;
    request->buffers[0].ArrayAssign(codedString, (unsigned)(codedStringTerm - codedString));
    // A language without string files reads English when it has them.
    request->language = context->language;
    if (!context->cache.HasFiles(request->language) && context->cache.HasFiles(LANGUAGE_ENGLISH))
        request->language = LANGUAGE_ENGLISH;
    // Language and gender are copied, so a change of settings during a download does not mix two
    // languages in one text.
    request->gender = context->gender;
    ValidateStrict(request->buffers[0]);
    // This count belongs to TextDecode itself and is given back by the Release at the end. Without
    // it the last cached string would finish the request inside Update, and that Release would
    // find a count of zero.
    request->m_pendingCount = 1;

    ASSERT(!context->decodeIdArray.Count());
    {
        CParserScope scope(request->buffers[0].Ptr(), request->buffers[0].Term());
        CParser::CollectReady(request->buffers[0].Ptr(), request->buffers[0].Term(), &context->decodeIdArray);
    }
    ASSERT(context->decodeIdArray.Count());
    RequestCollected(request);
    context->cache.Update(0);
    request->Release();
    return request;
}

void TextDecodeRequest::StringArrived(uint32_t stringId, const StringHeader * record) {
    TextContext * context = TextGetContext();
    TArray<wchar_t> & source = buffers[current];
    current ^= 1;
    TArray<wchar_t> & dest = buffers[current];
    dest.ArraySetCount(0);
    ValidateStrict(source);

    uint64_t key;
    {
        CParserScope scope(source.Ptr(), source.Term());
        // The key travels in the coded text behind the id, so it is looked up before the
        // substitution removes that segment.
        key = CParser::FindKey(source.Ptr(), source.Term(), stringId);
    }
    const wchar_t * templ = TextUnpackRecord(record, key);

    ASSERT(!context->decodeIdArray.Count());
    {
        CParserScope scope(source.Ptr(), source.Term());
        context->parserDebugStringId = stringId;
        context->parserDebugTemplate = templ;
        // Replaces the ready segments of this string and collects the ids that become ready by it.
        // In a text 5 that nests 6, the arrival of 6 makes 5 ready.
        CParser::Substitute(source.Ptr(), source.Term(), stringId, templ, &dest, &context->decodeIdArray);
    }
    ValidateStrict(dest);
    // The new ids must be counted before this string's own count is dropped; the other way round
    // the count could reach zero with strings still to come.
    RequestCollected(this);
    Release();
}

// Drops one count; the last one applies the fixups and delivers the text. The pointer passed to
// the result function is good during that call, since the next decode may reuse the buffers.
void TextDecodeRequest::Release() {
    ASSERT(m_pendingCount);
    if (--m_pendingCount)
        return;

    TextContext * context = TextGetContext();
    TArray<wchar_t> & source = buffers[current];
    current ^= 1;
    TArray<wchar_t> * dest = &buffers[current];
    dest->ArraySetCount(0);
    TextApplyFixups(dest, source.Ptr(), language, gender);
    ASSERT(dest->Count());
    ASSERT(!*dest->Top());

    if (HasControls(*dest)) {
        LogInvalid(*dest);
        dest->ArraySetCount(1);
        (*dest)[0] = 0;
    }

    // Out of the active list before the call, so that a cancel from the
    // result function cannot release the request twice; onto the free list
    // after it, so that a decode started from there cannot reuse the text.
    context->activeRequests.ListUnlinkNode(this);
    FTextResultProc func = resultFunc;
    resultFunc = nullptr;
    if (func)
        func(param, dest->Ptr());
    param = 0;
    context->freeRequests.ListLinkTail(this);
}

// Clears the result function of the matching requests and leaves them active: their strings still
// arrive, and Release then finishes them without a call.
void TextDecodeCancel (FTextResultProc resultFunc, uintptr_t param) {
    TextContext * context = TextGetContext();
    for (TextDecodeRequest * request = context->activeRequests.Head(); request; request = context->activeRequests.ListNext(request)) {
        if (request->resultFunc == resultFunc && request->param == param) {
            request->resultFunc = nullptr;
            request->param = 0;
        }
    }
}

unsigned ITextActiveRequests () {
    TextContext * context = TextGetContext();
    unsigned count = 0;
    for (TextDecodeRequest * request = context->activeRequests.Head(); request; request = context->activeRequests.ListNext(request))
        ++count;
    return count;
}

unsigned ITextFreeRequests () {
    TextContext * context = TextGetContext();
    unsigned count = 0;
    for (TextDecodeRequest * request = context->freeRequests.Head(); request; request = context->freeRequests.ListNext(request))
        ++count;
    return count;
}
