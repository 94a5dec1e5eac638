// Seeded mutations of compressed blocks: a damaged block, or one given a
// wrong size, expands to false or to some bytes, never past its output
// and never into a failed check.
#include "base/compress/cmp.h"
#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An input is the output size (4 bytes), whether the old source is given
// (1 byte), then the block.
TestBytes Entry (const TestBytes & source, const TestBytes * old) {
    TestBytes block(source.size());
    unsigned packed = 0;
    CmpCompress(block.data(), &packed, source.data(), (unsigned)source.size(), old ? old->data() : nullptr, old ? (unsigned)old->size() : 0, 0);
    block.resize(packed);
    TestBytes entry(5);
    const uint32_t size = (uint32_t)source.size();
    memcpy(entry.data(), &size, 4);
    entry[4] = old != nullptr;
    entry.insert(entry.end(), block.begin(), block.end());
    return entry;
}

TEST(CmpMutation, DamagedBlocks) {
    TestBytes text;
    for (unsigned i = 0; i < 3000; ++i)
        text.push_back((uint8_t) "the quick brown fox jumps over the lazy dog "[i % 44]);
    TestBytes runs(5000, 0);
    for (unsigned i = 0; i < runs.size(); i += 97)
        runs[i] = (uint8_t)i;
    TestBytes old = text;
    for (unsigned i = 0; i < old.size(); i += 50)
        old[i] ^= 0x20;
    const std::vector<TestBytes> corpus = { Entry(text, nullptr), Entry(runs, nullptr), Entry(text, &old) };
    constexpr unsigned GUARD = 64;
    TestMutations(30, corpus, TestMutationCount(3000), [&old] (TestBytes input) {
        if (input.size() < 5)
            return;
        uint32_t outputBytes;
        memcpy(&outputBytes, input.data(), 4);
        outputBytes %= 0x10000; // large outputs only make the run slow
        const bool withOld = input[4] & 1;
        TestBytes output(outputBytes + GUARD, 0xA5);
        (void)CmpDecompress(output.data(), outputBytes, input.data() + 5, (unsigned)input.size() - 5, withOld ? old.data() : nullptr, withOld ? (unsigned)old.size() : 0);
        for (unsigned i = outputBytes; i < output.size(); ++i)
            ASSERT_EQ(output[i], 0xA5) << "written past the output";
    });
}

} // namespace
