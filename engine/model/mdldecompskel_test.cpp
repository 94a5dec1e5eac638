#include "engine/model/mdldecomp.h"

#include "base/rtl/log.h"
#include "base/rtl/testmutate.h"
#include "engine/model/mdlcodec.h"
#include "engine/model/mdltestcodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Writer {
    std::vector<uint8_t> b;
    void Put (const void * p, size_t n) { b.insert(b.end(), (const uint8_t *)p, (const uint8_t *)p + n); }
    void U32 (uint32_t v) { Put(&v, 4); }
    void U16 (uint16_t v) { Put(&v, 2); }
    void U8 (uint8_t v) { b.push_back(v); }
    void F32 (float v) { Put(&v, 4); }
    void Bytes (const std::vector<uint8_t> & v) { Put(v.data(), v.size()); }
};

struct Sequence {
    uint32_t id, start, end;
    uint8_t first, last;
    float value;
    uint32_t loop;
};

struct Sound {
    int32_t time;
    uint32_t id;
    uint16_t occurrence;
    uint8_t path;
    float value;
};

// A packed skeleton with one or two of each section.
struct Skeleton {
    uint32_t flags = MDL_SKELETON_ATTACHMENTS | MDL_SKELETON_BONES | MDL_SKELETON_MODEL_EVENTS | MDL_SKELETON_SOUND_EVENTS | MDL_SKELETON_COLOR_TRACKS | MDL_SKELETON_TEXTURE_ANIMATIONS | MDL_SKELETON_SPAWN_EVENTS | MDL_SKELETON_VISIBILITY | MDL_SKELETON_SCALAR_TRACKS;
    std::vector<Sequence> sequences = { { 10, 0, 100, 0, 2, 1.5f, 7 }, { 10, 100, 200, 2, 3, 2.5f, 8 }, { 20, 0, 50, 3, 3, 0.5f, 0 } };
    std::vector<Sound> sounds = { { 30, 20, 0, 1, 0.25f }, { 5, 10, 1, 2, 0.5f }, { 1, 10, 0, 3, 0.75f }, { 9, MDL_AMBIENT_SOUND_ID, 0, 4, 1 }, { 2, 20, 1, 5, 1 } };
    bool wideSounds = false;
    std::vector<uint32_t> boneTimes = { 0, 1000, 3000 };
    std::vector<uint16_t> rotationWords = { 100, 200, 300, 40000, 20000, 65000, 5, 60000, 32768 };
    std::function<void(Writer *)> damage;

    std::vector<uint8_t> Pack () const {
        Writer w;
        w.U32(38);
        w.U32(0);
        w.U32(flags);
        w.U32(0x51);
        w.U32(0x52);
        w.U32(1);
        w.U32((uint32_t)sequences.size());
        w.U32(0xc1a55);
        w.F32(0);
        w.U32(0xabc);
        w.F32(1);
        // One cylinder.
        w.U32(0);
        w.F32(36);
        w.F32(72);
        w.F32(0);
        // Attachments.
        w.U32(1);
        for (int i = 0; i < 6; ++i)
            w.U32(100 + i);
        // Two bones: keyed, then without keys.
        w.U32(2);
        w.U32((uint32_t)-1);
        w.F32(1);
        w.F32(2);
        w.F32(3);
        w.U32(0x4);
        w.U16(1);
        w.U16((uint16_t)(rotationWords.size() / 3));
        w.U16(0);
        w.Bytes(mdltest::EncodeRun({ 500 }));
        w.F32(9);
        w.F32(8);
        w.F32(7);
        w.Bytes(mdltest::EncodeRun(boneTimes));
        uint16_t prev[3] = { 0, 0, 0 };
        for (size_t k = 0; k < rotationWords.size(); ++k) {
            w.Bytes(mdltest::EncodeWord(rotationWords[k], prev[k % 3]));
            prev[k % 3] = rotationWords[k];
        }
        for (int i = 0; i < 3; ++i)
            w.F32(0);
        w.U32(0);
        w.U16(0);
        w.U16(0);
        w.U16(0);
        // Three model events.
        w.U32(3);
        w.U32(10);
        w.U32(20);
        w.U32(30);
        w.U8(1);
        w.U8(2);
        w.U8(3);
        for (const Sequence & s : sequences) {
            w.U32(s.id);
            w.U32(s.start);
            w.U32(s.end);
            w.U8(s.first);
            w.U8(s.last);
            w.F32(s.value);
            w.U32(s.loop);
        }
        w.U32((uint32_t)sounds.size() | (wideSounds ? 0x10000 : 0));
        w.U32(1);
        for (const Sound & s : sounds) {
            w.U32((uint32_t)s.time);
            w.U32(s.id);
            if (wideSounds)
                w.U16(s.occurrence);
            else
                w.U8((uint8_t)s.occurrence);
            w.U8(s.path);
            w.F32(s.value);
            w.U16(1);
            w.U16(2);
            w.U16(3);
        }
        for (int i = 0; i < 3; ++i)
            w.U32(0x77);
        // One colour track of two keys.
        w.U32(1);
        w.U32(0xc0);
        w.U32(2);
        w.U32(0);
        w.U32(10);
        w.U32(0xff0000ff);
        w.U32(0x00ff00ff);
        // One texture animation: one translation, no scale.
        w.U32(1);
        w.U32(5);
        w.F32(0.5f);
        w.F32(0.25f);
        w.F32(0);
        w.U32(1);
        w.U32(0x7e);
        w.U16(1);
        w.U16(0);
        w.Bytes(mdltest::EncodeRun({ 250 }));
        w.F32(1);
        w.F32(2);
        w.F32(3);
        w.Bytes(mdltest::EncodeRun({}));
        // Two spawn events.
        w.U32(2);
        w.U32(100);
        w.U32(200);
        w.U8(0);
        w.U8(1);
        w.U8(4);
        w.U8(5);
        // One visibility track of one key.
        w.U32(1);
        w.U32(3);
        w.U32(1);
        w.U32(1);
        w.U32(40);
        // One scalar track.
        w.U32(1);
        w.U32(0x5c);
        w.U32(1);
        w.U32(0);
        w.F32(2);
        if (damage)
            damage(&w);
        return w.b;
    }
};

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

Result Expand (const Skeleton & s) {
    std::vector<uint8_t> packed = s.Pack();
    TArray<uint8_t> out, cylinders;
    Result r{};
    r.ok = IMdlDecompSkeleton(packed.data(), (unsigned)packed.size(), L"skel.mdl", nullptr, &out, &r.classFlags, &cylinders);
    r.out.assign(out.Ptr(), out.Ptr() + out.Count());
    r.cylinders.assign(cylinders.Ptr(), cylinders.Ptr() + cylinders.Count());
    return r;
}

TEST(MdlDecompSkeleton, ShortChunksWriteNothing) {
    TArray<uint8_t> out, cylinders;
    uint32_t classFlags = 1;
    const uint8_t four[4] = { 38, 0, 0, 0 };
    EXPECT_TRUE(IMdlDecompSkeleton(four, 4, L"x", nullptr, &out, &classFlags, &cylinders));
    EXPECT_EQ(out.Count(), 0u);
}

TEST(MdlDecompSkeleton, SectionsInProcessedOrder) {
    Skeleton s;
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

    const uint8_t * at = h + 88 + 16;
    // Attachments.
    EXPECT_EQ(Get<uint32_t>(at), 100u);
    at += 24;
    // Bone headers, then key blocks.
    EXPECT_EQ(Get<float>(at), 1.0f);
    EXPECT_EQ(Get<uint32_t>(at + 12), 0x4u);
    at += 32;
    EXPECT_EQ(Get<uint16_t>(at), 1u);
    EXPECT_EQ(Get<uint16_t>(at + 2), 3u);
    EXPECT_EQ(Get<uint32_t>(at + 6), 500u);
    EXPECT_EQ(Get<float>(at + 10), 9.0f);
    const uint8_t * rotTimes = at + 6 + 16;
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(Get<uint32_t>(rotTimes + 4 * k), s.boneTimes[k]);
    const uint8_t * quats = rotTimes + 12;
    for (unsigned k = 0; k < 3; ++k) {
        MdlQuat q = MdlRotationFromWords(&s.rotationWords[3 * k]);
        MdlQuat got = Get<MdlQuat>(quats + 16 * k);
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
    EXPECT_EQ(Get<uint32_t>(at + 4), 200u);
    EXPECT_EQ(Get<uint32_t>(at + 8 + 12), 5u);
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
    for (size_t cut = 5; cut < packed.size(); ++cut) {
        TArray<uint8_t> out, cylinders;
        uint32_t classFlags;
        EXPECT_FALSE(IMdlDecompSkeleton(packed.data(), (unsigned)cut, L"x", nullptr, &out, &classFlags, &cylinders)) << cut;
        EXPECT_EQ(out.Count(), 0u);
    }
}

} // namespace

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
