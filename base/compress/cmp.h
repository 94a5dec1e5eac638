// Compression: the program's own Huffman and dictionary coders.
//
// A compressed block is either stored (the source bytes unchanged, exactly
// when its size equals the uncompressed size) or coded: 32-bit little-endian
// words whose first four bits are the mode (0 plain, 1 delta against an old
// source), at least 4 bytes shorter than the data and a multiple of 4 long.
// The block records neither its uncompressed size nor a checksum: the caller
// keeps both. Both calls are reentrant and keep no state.
#pragma once

#include <cstdint>

// Packs sourceBytes bytes of sourceData into outputData, which holds
// sourceBytes bytes, and stores the compressed size in *outputBytes. When
// oldSourceData is given and the two sizes lie within a factor of two of
// each other, the block is coded as a delta against it; otherwise the old
// source is ignored. A source that does not shrink by at least 4 bytes is
// stored. The output may overlap neither source; flags must be 0.
void CmpCompress (void * outputData, unsigned * outputBytes, const void * sourceData, unsigned sourceBytes, const void * oldSourceData, unsigned oldSourceBytes, unsigned flags);

// Expands a block made by CmpCompress into outputData, which holds exactly
// outputBytes bytes; a block longer than that is corrupt. A delta block needs
// the same old source it was made against. Returns false, logging
// "CmpDecompress(): corrupt data", when the block is corrupt; the output is
// then unspecified but never written past outputBytes.
[[nodiscard]] bool CmpDecompress (void * outputData, unsigned outputBytes, const void * compressedData, unsigned compressedBytes, const void * oldSourceData, unsigned oldSourceBytes);

// Whether the block expands to outputBytes bytes without error, as
// CmpDecompress would find it, with nothing written and no output held: a
// caller that takes the size from outside data asks for that memory only
// once the data bears the size out. A delta block is checked against an old
// source of oldSourceBytes. Logs nothing.
[[nodiscard]] bool CmpCheckExpands (unsigned outputBytes, const void * compressedData, unsigned compressedBytes, unsigned oldSourceBytes);
