/*
 * Checks the expansion of packed skeleton chunks by building them from a Skeleton fixture, running
 * IMdlDecompSkeleton through Expand and reading the output back at hand-computed offsets. The main
 * test walks one cursor through the output section by section, so a wrong stride early on shifts
 * the later reads. The other tests compare two packings of the same data, damage the fixture or
 * cut the packed bytes to see them refused, and feed mutated chunks whose accepted output must
 * pass IMdlSkeletonMeasure.
 */
#include "engine/model/mdldecomp.h"

#include "base/rtl/log.h"
#include "base/rtl/testmutate.h"
#include "engine/model/mdlcodec.h"
#include "engine/model/mdltestcodec.h"
#include "engine/model/writer/mdlwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace mdltest;

// Copies the bytes instead of casting the pointer, because the output is packed: the sequence
// rows, for instance, put 32-bit words at offsets 1, 9 and 15 of a 23-byte row.
template <class T>
T Get (const uint8_t * p) {
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

struct Result {
    bool ok;
    std::vector<uint8_t> out;
    uint32_t classFlags;
    std::vector<uint8_t> cylinders;
};

// Packs the fixture and copies both output arrays into vectors, so that results outlive the
// TArrays and can be compared whole. The value-initialised Result gives classFlags 0 if the call
// does not set it.
Result Expand (const Skeleton & s) {
    std::vector<uint8_t> packed = s.Pack();
    TArray<uint8_t> out, cylinders;
    Result r{};
    r.ok = IMdlDecompSkeleton(packed.data(), (unsigned)packed.size(), L"skel.mdl", nullptr, &out, &r.classFlags, &cylinders);
    r.out.assign(out.Ptr(), out.Ptr() + out.Count());
    r.cylinders.assign(cylinders.Ptr(), cylinders.Ptr() + cylinders.Count());
    return r;
}

// A chunk of four bytes succeeds yet produces nothing, so success alone does not mean there is
// output. The cut loop further down starts at 5 and the mutation test also asks for out.Count()
// for this reason.
TEST(MdlDecompSkeleton, ShortChunksWriteNothing) {
    TArray<uint8_t> out, cylinders;
    uint32_t classFlags = 1;
    const uint8_t four[4] = { 38, 0, 0, 0 };
    EXPECT_TRUE(IMdlDecompSkeleton(four, 4, L"x", nullptr, &out, &classFlags, &cylinders));
    EXPECT_EQ(out.Count(), 0u);
}

TEST(MdlDecompSkeleton, SectionsInProcessedOrder) {
    Skeleton s;
    // The queue is created before the expansion so that it receives the message about the dropped
    // sound event. Reading a second line must fail, which proves that nothing else was logged.
    LogQueue * log = LogQueueCreate(0);
    Result r = Expand(s);
    int severity;
    const wchar_t * line = LogQueueNext(log, &severity);
    ASSERT_TRUE(line);
    EXPECT_STREQ(line, L"Model (skel.mdl): Sound effect missing sequence 20:1");
    EXPECT_FALSE(LogQueueNext(log, &severity));
    LogQueueDestroy(log);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.classFlags, 0xc1a55u);
    ASSERT_EQ(r.cylinders.size(), 16u);
    const uint8_t * h = r.out.data();
    EXPECT_EQ(Get<uint32_t>(h + 44), 2u);
    EXPECT_EQ(Get<int32_t>(h + 48), -1);
    EXPECT_EQ(Get<uint32_t>(h + 52), 1u);
    EXPECT_EQ(Get<uint32_t>(h + 56), 1u);
    EXPECT_EQ(Get<uint16_t>(h + 60), 3u);
    EXPECT_EQ(Get<uint16_t>(h + 62), 2u);
    // Three sound events resolve to rows and one is ambient; id 20 has no
    // second row, so its occurrence 1 is dropped.
    EXPECT_EQ(Get<uint32_t>(h + 64), 4u);
    EXPECT_EQ(Get<uint32_t>(h + 68), 1u);
    EXPECT_EQ(Get<uint32_t>(h + 72), 1u);
    EXPECT_EQ(Get<uint32_t>(h + 76), 5u);
    EXPECT_EQ(Get<uint16_t>(h + 80), 1u);
    EXPECT_EQ(h[84], 1u);

    // The variable part starts after the 88-byte header and 16 further bytes. From here on, at is
    // moved by the size of a section once its values are checked.
    const uint8_t * at = h + 88 + 16;
    // Attachments.
    EXPECT_EQ(Get<uint32_t>(at), 100u);
    at += 24;
    // Bone headers, then key blocks.
    EXPECT_EQ(Get<float>(at), 1.0f);
    EXPECT_EQ(Get<uint32_t>(at + 12), 0x100u);
    // Two bone headers of 16 bytes are passed; the key blocks follow them together instead of
    // alternating with the headers.
    at += 32;
    EXPECT_EQ(Get<uint16_t>(at), 1u);
    EXPECT_EQ(Get<uint16_t>(at + 2), 3u);
    EXPECT_EQ(Get<uint32_t>(at + 6), 500u);
    EXPECT_EQ(Get<float>(at + 10), 9.0f);
    // The first bone's block has 6 bytes of counts, one 16-byte position key (time and three
    // floats), then its three rotation keys with the times stored apart from the quaternions. The
    // block therefore takes 6 + 16 + 20 * 3 = 82 bytes.
    const uint8_t * rotTimes = at + 6 + 16;
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(Get<uint32_t>(rotTimes + 4 * k), s.boneTimes[k]);
    const uint8_t * quats = rotTimes + 12;
    for (unsigned k = 0; k < 3; ++k) {
        MdlQuat q = MdlRotationFromWords(&s.rotationWords[3 * k]);
        MdlQuat got = Get<MdlQuat>(quats + 16 * k);
        // A quaternion and its negative describe the same rotation, so the absolute dot product is
        // compared with 1 instead of comparing components.
        float dot = q.x * got.x + q.y * got.y + q.z * got.z + q.w * got.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << k;
    }
    at += 6 + 16 + 20 * 3;
    at += 6; // the second bone's empty block
    // Visibility track.
    EXPECT_EQ(Get<uint32_t>(at), 3u);
    EXPECT_EQ(Get<uint32_t>(at + 12), 40u);
    at += 16;
    // Model events: times then kinds.
    EXPECT_EQ(Get<uint32_t>(at + 8), 30u);
    EXPECT_EQ(at[14], 3u);
    at += 15;
    // Sequence rows widened, value and loop offset swapped.
    for (const Sequence & q : s.sequences) {
        EXPECT_EQ(at[0], 0u);
        EXPECT_EQ(Get<uint32_t>(at + 1), q.id);
        EXPECT_EQ(Get<uint32_t>(at + 9), q.end);
        EXPECT_EQ(at[14], q.last);
        EXPECT_EQ(Get<uint32_t>(at + 15), q.loop);
        EXPECT_EQ(Get<float>(at + 19), q.value);
        at += 23;
    }
    // Sound events ordered by sequence index, then time; the ambient one
    // last with time 0.
    const uint32_t indices[4] = { Get<uint32_t>(at), Get<uint32_t>(at + 4), Get<uint32_t>(at + 8), Get<uint32_t>(at + 12) };
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 1u);
    EXPECT_EQ(indices[2], 2u);
    EXPECT_EQ(indices[3], MDL_AMBIENT_SOUND_INDEX);
    // The bodies follow the four 4-byte indices and take 18 bytes apiece, so bodies + 18 is the
    // second event and bodies + 54 the fourth, the ambient one.
    const uint8_t * bodies = at + 16;
    EXPECT_EQ(Get<int32_t>(bodies), 1);
    EXPECT_EQ(Get<uint32_t>(bodies + 4), 3u);
    EXPECT_EQ(Get<int32_t>(bodies + 18), 5);
    EXPECT_EQ(Get<int32_t>(bodies + 54), 0);
    EXPECT_EQ(Get<uint32_t>(bodies + 54 + 4), 4u);
    EXPECT_EQ(Get<int16_t>(bodies + 54 + 16), 3);
    at = bodies + 4 * 18 + 12;
    // Texture animation header and block.
    EXPECT_EQ(Get<uint32_t>(at + 16), 0x7eu);
    EXPECT_EQ(Get<uint16_t>(at + 20), 1u);
    EXPECT_EQ(Get<uint32_t>(at + 24), 250u);
    at += 20 + 4 + 16;
    // Colour, scalar tracks, then the spawn events.
    EXPECT_EQ(Get<uint32_t>(at), 0xc0u);
    at += 8 + 16;
    EXPECT_EQ(Get<uint32_t>(at), 0x5cu);
    at += 16;
    // Two spawn times (8 bytes) come before two pairs of words (16 bytes), so at + 4 is the second
    // time and at + 8 + 12 the last word of the second pair.
    EXPECT_EQ(Get<uint32_t>(at + 4), 200u);
    EXPECT_EQ(Get<uint32_t>(at + 8 + 12), 5u);
    // The cursor must land exactly on the end of the output, which catches both a missing section
    // and stray bytes after the last one.
    EXPECT_EQ((size_t)(at + 8 + 16 - h), r.out.size());
}

TEST(MdlDecompSkeleton, WideSoundRowsMatch) {
    Skeleton s;
    Result narrow = Expand(s);
    s.wideSounds = true;
    Result wide = Expand(s);
    ASSERT_TRUE(wide.ok);
    EXPECT_EQ(wide.out, narrow.out);
}

TEST(MdlDecompSkeleton, MalformedChunksAreRefused) {
    struct Case {
        const char * name;
        std::function<void(Skeleton *)> change;
    };
    // A case spoils a single rule of an otherwise valid fixture, either through its fields before
    // packing or through the damage hook on the written bytes. A refusal must leave both output
    // arrays empty.
    const Case cases[] = {
        { "no sequence", [] (Skeleton * s) { s->sequences.clear(); } },
        { "sequence id 0", [] (Skeleton * s) { s->sequences[0].id = 0; } },
        { "rows out of order", [] (Skeleton * s) { s->sequences[2].id = 5; } },
        { "an event range past the table", [] (Skeleton * s) { s->sequences[2].last = 4; } },
        { "an event range backwards", [] (Skeleton * s) { s->sequences[1].first = 3; s->sequences[1].last = 2; } },
        { "decreasing key times", [] (Skeleton * s) { s->boneTimes = { 0, 1000, 500 }; } },
        { "a byte past the sections", [] (Skeleton * s) { s->damage = [] (Writer * w) { w->U8(0); }; } },
        { "a cut last section", [] (Skeleton * s) { s->damage = [] (Writer * w) { w->b.pop_back(); }; } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Skeleton s;
        c.change(&s);
        Result r = Expand(s);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(r.cylinders.empty());
    }
    std::vector<uint8_t> packed = Skeleton().Pack();
    // Every proper prefix longer than four bytes must be refused, so the reader has to notice the
    // end of data inside any section, not just at section borders.
    for (size_t cut = 5; cut < packed.size(); ++cut) {
        TArray<uint8_t> out, cylinders;
        uint32_t classFlags;
        EXPECT_FALSE(IMdlDecompSkeleton(packed.data(), (unsigned)cut, L"x", nullptr, &out, &classFlags, &cylinders)) << cut;
        EXPECT_EQ(out.Count(), 0u);
    }
}

} // namespace

// Mutates both the narrow and the wide sound packing. A mutated chunk may be refused or accepted,
// but accepted output that is not empty has to be measurable as a processed skeleton.
TEST(MdlDecompSkeletonMutation, Chunks) {
    Skeleton wide;
    wide.wideSounds = true;
    const std::vector<TestBytes> corpus = { Skeleton().Pack(), wide.Pack() };
    TestMutations(49, corpus, TestMutationCount(3000), [] (const TestBytes & input) {
        mdltest::CGuarded guarded(input);
        TArray<uint8_t> out, cylinders;
        uint32_t classFlags;
        if (IMdlDecompSkeleton(guarded.Ptr(), (unsigned)input.size(), L"x", nullptr, &out, &classFlags, &cylinders) && out.Count()) {
            // What the expansion wrote measures whole.
            std::vector<uint8_t> processed(out.Ptr(), out.Ptr() + out.Count());
            mdltest::CGuarded result(processed);
            MdlAnimSkeleton measured;
            EXPECT_TRUE(IMdlSkeletonMeasure(result.Ptr(), (unsigned)processed.size(), &measured));
        }
    });
}
