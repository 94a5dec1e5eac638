// The compression interface: chooses the mode, runs the dictionary coder
// and falls back to the stored form.
#include "base/compress/cmp.h"

#include "base/compress/cmplocal.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

using unsigned_ptr = uintptr_t;

namespace {

// The mode is the first 4 bits of a coded block, so changing either value makes blocks already
// written undecodable.
constexpr unsigned MODE_PLAIN = 0;
constexpr unsigned MODE_DELTA = 1;

} // namespace

// outputData needs room for sourceBytes bytes, since the result is never longer than the source. A
// result of exactly sourceBytes means the stored form, which carries no mode.
void CmpCompress (void * outputData, unsigned * outputBytes, const void * sourceData, unsigned sourceBytes, const void * oldSourceData, unsigned oldSourceBytes, unsigned flags) {
    ASSERT(outputBytes);
    // The stored form copies the source after the coder has already written to the output, so an
    // overlap would destroy the bytes it needs.
    ASSERT(((unsigned_ptr)outputData + sourceBytes <= (unsigned_ptr)sourceData) || ((unsigned_ptr)sourceData + sourceBytes <= (unsigned_ptr)outputData));
    if (oldSourceData)
        ASSERT(((unsigned_ptr)outputData + sourceBytes <= (unsigned_ptr)oldSourceData) || ((unsigned_ptr)oldSourceData + oldSourceBytes <= (unsigned_ptr)outputData));
    ASSERT(!flags);

    // The old source is used only when the two sizes are within a factor of two: a source of 1000
    // bytes accepts an old one of 500 to 2000. The products are 64-bit so that large sizes don't
    // wrap.
    const bool delta = oldSourceData && (uint64_t)oldSourceBytes * 2 >= sourceBytes && (uint64_t)sourceBytes * 2 >= oldSourceBytes;
    CmpBitWriter writer;
    CmpBitWriterInit(&writer, outputData, sourceBytes);
    CmpBitWrite(&writer, delta ? MODE_DELTA : MODE_PLAIN, 4);
    const uint8_t * source = static_cast<const uint8_t *>(sourceData);
    if (delta)
        CmpDictCompressDelta(&writer, source, sourceBytes, static_cast<const uint8_t *>(oldSourceData), oldSourceBytes);
    else
        CmpDictCompressPlain(&writer, source, sourceBytes);
    CmpBitFlush(&writer);
    *outputBytes = CmpBitWriterBytes(&writer, outputData);
    ASSERT(*outputBytes <= sourceBytes);
    // Coding must save at least 4 bytes: for a source of 100 bytes, 96 coded bytes are kept and 97
    // are replaced by the stored form. A kept block is therefore shorter than its source, which
    // lets CmpDecompress tell the forms apart by size alone.
    if ((uint64_t)*outputBytes + 4 > sourceBytes) {
        if (sourceBytes)
            MemCopy(outputData, sourceData, sourceBytes);
        *outputBytes = sourceBytes;
    }
}

// outputBytes must be the exact original size, not a capacity, because equality with
// compressedBytes selects the stored form. After a failure the output may be partly written.
bool CmpDecompress (void * outputData, unsigned outputBytes, const void * compressedData, unsigned compressedBytes, const void * oldSourceData, unsigned oldSourceBytes) {
    // With a size of 0, references into a null old source fail the decoder's range check before
    // any read.
    ASSERT(oldSourceData || !oldSourceBytes);
    ASSERT(((unsigned_ptr)outputData + outputBytes <= (unsigned_ptr)compressedData) || ((unsigned_ptr)compressedData + compressedBytes <= (unsigned_ptr)outputData));
    if (oldSourceData)
        ASSERT(((unsigned_ptr)outputData + outputBytes <= (unsigned_ptr)oldSourceData) || ((unsigned_ptr)oldSourceData + oldSourceBytes <= (unsigned_ptr)outputData));

    // The sizes come with the data: a block longer than its content is
    // corrupt, not a misuse.
    if (compressedBytes > outputBytes) {
        LogMsg(2, "CmpDecompress(): corrupt data");
        return false;
    }
    if (compressedBytes == outputBytes) {
        if (outputBytes)
            MemCopy(outputData, compressedData, outputBytes);
        return true;
    }

    // A coded block holds at least one whole word; a shorter one is not
    // something the compressor makes.
    bool ok = compressedBytes >= 4;
    if (ok) {
        CmpBitReader reader;
        CmpBitReaderInit(&reader, compressedData, compressedBytes);
        uint8_t * output = static_cast<uint8_t *>(outputData);
        switch (CmpBitRead(&reader, 4)) {
            case MODE_PLAIN:
                ok = CmpDictDecompressPlain(output, outputBytes, &reader);
                break;
            case MODE_DELTA:
                ok = CmpDictDecompressDelta(output, outputBytes, &reader, static_cast<const uint8_t *>(oldSourceData), oldSourceBytes);
                break;
            default:
                ok = false;
                break;
        }
    }
    if (!ok)
        LogMsg(2, "CmpDecompress(): corrupt data");
    return ok;
}

// Dry run of CmpDecompress: with a null output the careful decoder checks codes and ranges but
// writes nothing.
bool CmpCheckExpands (unsigned outputBytes, const void * compressedData, unsigned compressedBytes, unsigned oldSourceBytes) {
    if (compressedBytes > outputBytes)
        return false;
    if (compressedBytes == outputBytes)
        return true;
    if (compressedBytes < 4)
        return false;
    CmpBitReader reader;
    CmpBitReaderInit(&reader, compressedData, compressedBytes);
    switch (CmpBitRead(&reader, 4)) {
        case MODE_PLAIN:
            return CmpDictDecompressCareful(nullptr, outputBytes, &reader, nullptr, 0, false);
        case MODE_DELTA:
            // The old source's size is enough here, as its bytes are read only when there is an
            // output.
            return CmpDictDecompressCareful(nullptr, outputBytes, &reader, nullptr, oldSourceBytes, true);
        default:
            return false;
    }
}
