/*
 * Drives particle clouds through their public calls and checks the results in two places: the
 * stored particles, read back with IGrCloudGetParticles, and the vertices and indices of a draw.
 * Most expected values are worked out by hand from short scenes with one or two particles, placed
 * directly with IGrCloudAddParticle so that no random number is involved. Emitter tests update a
 * cloud through GrCloudUpdate instead, and one replays the rand() sequence from the same seed. The
 * later tests feed in unusable data and a tiny period to check refusals and the particle limit.
 */
#include "engine/gr/grcloud.h"

#include "engine/gr/grfxtest.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// As an extent or a speed this range counts as not set, so the emitter draws no random number for
// it.
const GrEffectRange NONE{ 0, 0 };
// Serves as the particle mass, whose min must be above 0.
const GrEffectRange ONE{ 1, 1 };
// One word per emitter, so this covers an emitterCount of up to 4.
const uint32_t ON[4] = { 1, 1, 1, 1 };

class GrCloudTest : public GrFxTest {
protected:
    GrMatrix m_identity;
    void SetUp () override {
        GrFxTest::SetUp();
        GrMatrixIdentity(&m_identity);
    }
    // No force, acceleration, drag or rebirth, so particles fly straight unless a test adds
    // something.
    static HGrCloud Cloud (GrEffectRange lifetime, uint32_t flags = 0, float size = 1) {
        return GrCloudCreate(0, size, { 0, 0, 0 }, { 0, 0, 0 }, 0, lifetime, 0, nullptr, flags);
    }
    // An unaccelerated particle of age 0 and inverse mass 1. Its lifetime is its own: the cloud's
    // lifetime range applies only to particles made by emitters.
    static GrCloudParticle Particle (MathVec3 position, MathVec3 velocity, float lifetime = 10, uint32_t variant = 0) {
        return { position, velocity, { 0, 0, 0 }, 1, 0, lifetime, variant };
    }
    // Copies the particles, so a test can keep them across later updates that change the cloud's
    // array.
    static std::vector<GrCloudParticle> Particles (HGrCloud cloud) {
        const GrCloudParticle * p;
        unsigned n = IGrCloudGetParticles(cloud, &p);
        return std::vector<GrCloudParticle>(p, p + n);
    }
    GrFxDrawn Draw (HGrCloud cloud, uint32_t materialFlags = 0) { return GrFxDraw(m_cb, cloud, ViewId(), &m_identity, materialFlags); }
};

const GrEffectVertex & Vertex (const GrFxDrawn & d, unsigned i) {
    return ((const GrEffectVertex *)d.vertices.data())[i];
}

TEST_F(GrCloudTest, ALongUpdateMakesOnlyParticlesThatCanStillLive) {
    // Period 0.1 s, particles living 0.25 s, one update of 2 s: the
    // accumulator (2.1) first drops the periods whose particles would be
    // dead, leaving 3 or 4 particles, not 21.
    HGrCloud cloud = Cloud({ 0.25f, 0.25f });
    EXPECT_EQ(GrCloudAddEmitter(cloud, GR_CLOUD_EMITTER_SPHERE, 0.1f, NONE, { 0, 0, 0 }, NONE, NONE, NONE, ONE), 0u);
    EXPECT_TRUE(GrCloudUpdate(cloud, 2, 0, 1, ON));
    size_t n = Particles(cloud).size();
    // (2.1 - 0.25) / 0.1 comes to about 18.5 and rounds to 18 dropped periods. The 0.3 s left make
    // particles aged 0.2, 0.1 and 0, all below their 0.25 s.
    EXPECT_GE(n, 3u);
    EXPECT_LE(n, 4u);
    // They die out; a stopped cloud tells how long the last one has.
    uint32_t off = 0;
    // The newest particle was born at the end of the update and has nearly its whole 0.25 s left.
    EXPECT_NEAR(GrCloudStopEmitters(cloud), 0.25f, 0.2f);
    // The step of 0.3 s is longer than any life here. The emitter count of 1 is cut to 0, as the
    // emitters are gone.
    EXPECT_FALSE(GrCloudUpdate(cloud, 0.3f, 0, 1, &off));
    // A second stop finds neither emitters nor particles and gives 0.
    EXPECT_EQ(GrCloudStopEmitters(cloud), 0);
    HandleClose(cloud);
}

TEST_F(GrCloudTest, AFirstUpdateEmitsAtOnceAlongTheEmittersPath) {
    HGrCloud cloud = Cloud({ 5, 5 });
    uint32_t e = GrCloudAddEmitter(cloud, GR_CLOUD_EMITTER_LINE, 0.5f, NONE, { 0, 0, 1 }, NONE, NONE, NONE, ONE);
    // The translation has to come first: GrCloudSetEmitterTransform copies the world matrix as it
    // is at the call.
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 4, 0, 0 });
    GrCloudSetEmitterTransform(cloud, e);
    // An index past the emitters is ignored.
    GrCloudSetEmitterTransform(cloud, 9);
    GrCloudUpdate(cloud, 0.25f, 0, 1, ON);
    std::vector<GrCloudParticle> p = Particles(cloud);
    // The accumulator starts at one period, 0.5, and grows to 0.75. One particle takes 0.5, and
    // the 0.25 left is below a period.
    ASSERT_EQ(p.size(), 1u);
    // The emitter stood still at x = 4: the particle starts there and has
    // already moved for the 0.25 s the accumulator keeps.
    EXPECT_NEAR(p[0].position.x, 4, 1e-5f);
    EXPECT_NEAR(p[0].age, 0.25f, 1e-6f);
    EXPECT_NEAR(p[0].position.z, 0.25f, 1e-5f);
    // With no acceleration or drag the velocity is still exactly the emitter's, so an equality
    // test holds.
    EXPECT_EQ(p[0].velocity.z, 1);
    HandleClose(cloud);
}

// A sphere emitter with a random direction and length draws, per
// particle: the direction (three numbers, again while outside the unit
// ball), the length, then the variant. A run computed the same way from
// the same seed gives the same particles.
TEST_F(GrCloudTest, RandomNumbersComeFromRandInAFixedOrder) {
    // The lifetime and the mass have ranges without a span, and the replay below draws no number
    // for them.
    HGrCloud cloud = Cloud({ 3, 3 });
    (void)GrCloudAddEmitter(cloud, GR_CLOUD_EMITTER_SPHERE, 0.1f, { 1, 3 }, { 0, 0, 0 }, NONE, NONE, NONE, ONE);
    // Seeded right before the update, so the update's first rand() call matches the first one of
    // the replay.
    std::srand(1234);
    GrCloudUpdate(cloud, 0.25f, 0, 1, ON);
    std::vector<GrCloudParticle> got = Particles(cloud);
    // 0.1 + 0.25 = 0.35 s gathered holds three whole periods; 0.05 s is carried over.
    ASSERT_EQ(got.size(), 3u);

    std::srand(1234);
    for (unsigned i = 0; i < 3; ++i) {
        float x, y, z, l2;
        do {
            x = std::rand() * 2 / 32767.0f - 1;
            y = std::rand() * 2 / 32767.0f - 1;
            z = std::rand() * 2 / 32767.0f - 1;
            l2 = x * x + y * y + z * z;
        } while (l2 == 0 || l2 > 1);
        // The extent {1, 3} is a min of 1 and a span of 2. The length is drawn after the
        // direction, and the calls must stay in that order to match.
        float length = 1 + std::rand() * 2 / 32767.0f;
        uint32_t variant = std::rand() & 15;
        float l = std::sqrt(l2);
        SCOPED_TRACE(i);
        // The emitter stands at the origin and gives no velocity, so a particle's position is its
        // offset alone.
        EXPECT_NEAR(got[i].position.x, x / l * length, 1e-5f);
        EXPECT_NEAR(got[i].position.y, y / l * length, 1e-5f);
        EXPECT_NEAR(got[i].position.z, z / l * length, 1e-5f);
        EXPECT_EQ(got[i].variant, variant);
    }
    HandleClose(cloud);
}

TEST_F(GrCloudTest, ObstaclesKillStopBounceAndSlide) {
    // The plane z = 0 with its front towards +z.
    const float ground[1][4] = { { 0, 0, 1, 0 } };
    struct Case {
        uint32_t kind;
        float friction;
        bool survives;
        float z;
        float vz;
    };
    // From z = 1 at -10 per second for 0.2 s: the plane is crossed half
    // way.
    static const Case s_cases[] = {
        { GR_CLOUD_OBSTACLE_KILL, 0, false, 0, 0 },
        { GR_CLOUD_OBSTACLE_STOP, 0, true, 0, 0 },
        { GR_CLOUD_OBSTACLE_BOUNCE, 0, true, 1, 10 },
        { GR_CLOUD_OBSTACLE_BOUNCE, 0.5f, true, 0.5f, 5 },
        { GR_CLOUD_OBSTACLE_SLIDE, 0.5f, true, -0.5f, -5 },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.friction);
        HGrCloud cloud = Cloud({ 10, 10 });
        GrCloudSetObstacles(cloud, 1, ground, &c.kind, &c.friction);
        IGrCloudAddParticle(cloud, Particle({ 0, 0, 1 }, { 1, 0, -10 }));
        // No emitters and a null enabled: the update only moves the particles there are.
        GrCloudUpdate(cloud, 0.2f, 0, 0, nullptr);
        std::vector<GrCloudParticle> p = Particles(cloud);
        ASSERT_EQ(p.size(), c.survives ? 1u : 0u);
        if (!c.survives) {
            HandleClose(cloud);
            continue;
        }
        // Bouncing with friction 0.5 turns -10 into 10 and then halves it to 5; the 0.1 s left
        // after the hit carry the particle to 0.5. Without friction it is 10 and 1.
        EXPECT_NEAR(p[0].position.z, c.z, 1e-5f);
        EXPECT_NEAR(p[0].velocity.z, c.vz, 1e-5f);
        // At 1 per second along x the particle had gone 0.1 when it met the plane.
        if (c.kind == GR_CLOUD_OBSTACLE_STOP) {
            // It stays on the plane until it dies.
            EXPECT_NEAR(p[0].position.x, 0.1f, 1e-5f);
            // It now starts on the plane, which is no crossing, and its velocity is 0, so a whole
            // second changes nothing.
            GrCloudUpdate(cloud, 1, 0, 0, nullptr);
            p = Particles(cloud);
            ASSERT_EQ(p.size(), 1u);
            EXPECT_NEAR(p[0].position.z, 0, 1e-5f);
            EXPECT_NEAR(p[0].position.x, 0.1f, 1e-5f);
        }
        HandleClose(cloud);
    }
}

TEST_F(GrCloudTest, BoundsPastAMillionAreEmpty) {
    HGrCloud cloud = Cloud({ 10, 10 }, 0, 2);
    IGrCloudAddParticle(cloud, Particle({ 1, 2, 3 }, { 0, 0, 0 }));
    IGrCloudAddParticle(cloud, Particle({ 5, 2, 3 }, { 0, 0, 0 }));
    GrCloudUpdate(cloud, 0.1f, 0, 0, nullptr);
    // A reference, so the checks after the second update read the new bounds.
    const GrBound & b = IGrDynamicFromHandle(cloud)->m_bound;
    // Widened by 1.5 x size on each side.
    EXPECT_NEAR(b.centre.x, 3, 1e-5f);
    // x runs from 1 to 5, a half width of 2, and the size of 2 adds 1.5 * 2 = 3 on each side. In y
    // both particles share one place, so only the 3 is left.
    EXPECT_NEAR(b.m_boxExtent.x, 2 + 3, 1e-5f);
    EXPECT_NEAR(b.m_boxExtent.y, 3, 1e-5f);
    // One particle past the limit empties the bounds of the whole cloud, though the other two are
    // still near the origin.
    IGrCloudAddParticle(cloud, Particle({ 2e6f, 0, 0 }, { 0, 0, 0 }));
    GrCloudUpdate(cloud, 0.1f, 0, 0, nullptr);
    EXPECT_EQ(b.m_sphereRadius, 0);
    EXPECT_EQ(b.m_boxExtent.x, 0);
    EXPECT_EQ(b.centre.x, 0);
    HandleClose(cloud);
}

TEST_F(GrCloudTest, RampsSampleSixtyEntriesASecondUpTo256) {
    const float times[2] = { 0, 2 };
    const uint32_t colors[2] = { 0xFF000000, 0x00FF80FF };
    const float scales[2] = { 1, 3 };
    struct Case {
        GrEffectRange lifetime;
        unsigned entries;
        float rate;
    };
    // The longest life sets the table: 2 s * 60 + 1 = 121 entries. 6 s would need 361, so the
    // table stops at 256 and its 255 steps are spread over 6 s, 42.5 a second.
    static const Case s_cases[] = { { { 1, 2 }, 121, 60 }, { { 3, 6 }, 256, 255.0f / 6 } };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(c.entries);
        HGrCloud cloud = Cloud(c.lifetime);
        GrCloudSetColorRamp(cloud, 2, times, colors);
        GrCloudSetScaleRamp(cloud, 2, times, scales);
        unsigned nc, ns;
        const uint32_t * table;
        const float * scaleTable;
        float rate, size;
        IGrCloudGetRamps(cloud, &nc, &table, &ns, &scaleTable, &rate, &size);
        EXPECT_EQ(nc, c.entries);
        EXPECT_EQ(ns, c.entries);
        EXPECT_NEAR(rate, c.rate, 1e-3f);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(table[0], 0xFF000000u);
        // Half way through the keys: every byte half way, rounded.
        if (c.entries == 121) {
            // Entry 60 is an age of 1 s, half way to the key at 2 s. FF to 00 and 00 to FF both
            // give 80, and 00 to 80 gives 40.
            EXPECT_EQ(table[60], 0x80804080u);
            // Half way between the scales 1 and 3.
            EXPECT_NEAR(scaleTable[60], 2, 1e-5f);
            EXPECT_EQ(table[120], colors[1]);
        }
        HandleClose(cloud);
    }
}

TEST_F(GrCloudTest, OneColourKeyAndNoScaleKeysGiveOneLook) {
    HGrCloud cloud = Cloud({ 1, 2 }, 0, 3);
    const float t = 0;
    const uint32_t color = 0x80112233;
    GrCloudSetColorRamp(cloud, 1, &t, &color);
    IGrCloudAddParticle(cloud, Particle({ 0, 0, 0 }, { 0, 0, 0 }));
    IGrCloudAddParticle(cloud, Particle({ 0, 0, 0 }, { 0, 0, 0 }));
    GrCloudUpdate(cloud, 0.9f, 0, 0, nullptr);
    GrFxDrawn d = Draw(cloud);
    // Two particles of three vertices each. Triangles are drawn without indices.
    ASSERT_EQ(d.vertexCount, 6u);
    EXPECT_EQ(d.indexCount, 0u);
    EXPECT_TRUE(d.inBounds);
    EXPECT_TRUE(d.preTransformed);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(Vertex(d, i).color, color);
    // Triangles of size 3: the top corner 1.5 x 3 above the centre.
    EXPECT_NEAR(Vertex(d, 0).y, 4.5f, 1e-4f);
    // The lower corners lie one size to the side and half a size below the centre.
    EXPECT_NEAR(Vertex(d, 1).x, 3, 1e-4f);
    EXPECT_NEAR(Vertex(d, 1).y, -1.5f, 1e-4f);
    EXPECT_EQ(Vertex(d, 0).u, 0.5f);
    EXPECT_EQ(Vertex(d, 0).v, -1);
    // Materials that draw at double brightness get half the colour.
    d = Draw(cloud, 0x2000);
    // Each byte is halved and rounded down, alpha included: 80, 11, 22, 33 become 40, 08, 11, 19.
    EXPECT_EQ(Vertex(d, 0).color, 0x40081119u);
    HandleClose(cloud);
}

TEST_F(GrCloudTest, TurnedQuadsUseTheVariantsCorners) {
    HGrCloud cloud = Cloud({ 10, 10 }, GR_CLOUD_TURNED_QUADS, 2);
    IGrCloudAddParticle(cloud, Particle({ 0, 0, 0 }, { 0, 0, 0 }, 10, 4));
    GrFxDrawn d = Draw(cloud);
    // The cloud was given only the turned flag; GrCloudCreate adds the quad flag to it.
    ASSERT_EQ(d.vertexCount, 4u);
    ASSERT_EQ(d.indexCount, 6u);
    EXPECT_TRUE(d.inBounds);
    // Entries 4, 8, 12 and 0 of the table, times the size.
    const float want[4][2] = { { 0, -1 }, { -1, 0 }, { 0, 1 }, { 1, 0 } };
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_NEAR(Vertex(d, k).x, want[k][0], 1e-6f) << k;
        EXPECT_NEAR(Vertex(d, k).y, want[k][1], 1e-6f) << k;
    }
    // Two triangles that share the corners 1 and 3.
    const uint16_t indices[6] = { 0, 1, 3, 3, 1, 2 };
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(d.indices[i], indices[i]);
    EXPECT_EQ(Vertex(d, 2).u, 1);
    EXPECT_EQ(Vertex(d, 2).v, 1);
    HandleClose(cloud);
}

TEST_F(GrCloudTest, TextureAnimationShowsTheFrameOfTheParticlesAge) {
    HGrCloud cloud = Cloud({ 10, 10 });
    GrCloudSetTextureAnimation(cloud, 4, 2, 1, 3, 10);
    // Age 0.2 s: frame (2 + 1) mod 3 = 0, which shows cell 1.
    GrCloudParticle p = Particle({ 0, 0, 0 }, { 0, 0, 0 });
    // Set by hand because the test draws without an update, which is what would age the particle.
    p.age = 0.2f;
    IGrCloudAddParticle(cloud, p);
    GrFxDrawn d = Draw(cloud);
    // The cloud was made without the quad flag, so the four vertices show that the animation
    // switched it to quads.
    ASSERT_EQ(d.vertexCount, 4u);
    EXPECT_EQ(d.indexCount, 6u);
    // Cell 1 of a sheet of 4 x 2 is the second column of the top row: u from 0.25 to 0.5, v from 0
    // to 0.5.
    EXPECT_EQ(Vertex(d, 0).u, 0.25f);
    EXPECT_EQ(Vertex(d, 0).v, 0);
    EXPECT_EQ(Vertex(d, 2).u, 0.5f);
    EXPECT_EQ(Vertex(d, 2).v, 0.5f);
    HandleClose(cloud);
}

TEST_F(GrCloudTest, OnlyBlendingMaterialsSortBackToFront) {
    HGrCloud cloud = Cloud({ 10, 10 }, GR_CLOUD_QUAD_GEOMETRY);
    for (float z : { 5.0f, 9.0f, 1.0f })
        IGrCloudAddParticle(cloud, Particle({ 0, 0, z }, { 0, 0, 0 }));
    // The view looks along +z: the farthest particle is drawn first.
    GrFxDrawn d = Draw(cloud);
    // Without the material flag the particles keep the order they were added in. With four
    // vertices each, vertices 0, 4 and 8 are the first corners of three particles.
    EXPECT_EQ(Vertex(d, 0).z, 5);
    EXPECT_EQ(Vertex(d, 4).z, 9);
    d = Draw(cloud, 0x40000);
    EXPECT_EQ(Vertex(d, 0).z, 9);
    EXPECT_EQ(Vertex(d, 4).z, 5);
    EXPECT_EQ(Vertex(d, 8).z, 1);
    EXPECT_TRUE(d.inBounds);
    // Camera-facing: with the identity view, x and y spread by the size.
    EXPECT_NEAR(Vertex(d, 0).x, -0.5f, 1e-6f);
    EXPECT_NEAR(Vertex(d, 0).y, 0.5f, 1e-6f);
    HandleClose(cloud);
}

// Effect data comes from model files: what cannot be used is refused with
// a log line, never an assertion, and the cloud still draws within its
// buffers.
TEST_F(GrCloudTest, CorruptCloudDataIsRefused) {
    HGrCloud other = Cloud({ 1, 1 });
    EXPECT_EQ(AssertionOf([&] {
        EXPECT_FALSE(Cloud({ 0, 1 }));
        EXPECT_FALSE(Cloud({ 2, 1 }));
        EXPECT_FALSE(GrCloudCreate(0, 1, { 0, 0, 0 }, { 0, 0, 0 }, 0, { 1, 1 }, 0.5f, nullptr, 0));
        // The same probability as in the refused call above is accepted once there is a rebirth
        // cloud.
        HGrCloud reborn = GrCloudCreate(0, 1, { 0, 0, 0 }, { 0, 0, 0 }, 0, { 1, 1 }, 0.5f, other, 0);
        EXPECT_TRUE(reborn);
        HandleClose(reborn);
    }),
        "");
    HandleClose(other);

    HGrCloud cloud = Cloud({ 1, 1 });
    struct EmitterCase {
        const char * what;
        uint32_t shape;
        float period;
        GrEffectRange extent;
        GrEffectRange mass;
    };
    static const EmitterCase s_refused[] = {
        { "a shape past the table", 5, 0.1f, { 0, 0 }, { 1, 1 } },
        { "a period of 0", 0, 0, { 0, 0 }, { 1, 1 } },
        { "a negative period", 0, -1, { 0, 0 }, { 1, 1 } },
        { "an extent whose min is above its max", 0, 0.1f, { 2, 1 }, { 1, 1 } },
        { "a mass of 0", 0, 0.1f, { 0, 0 }, { 0, 1 } },
        { "a mass whose min is above its max", 0, 0.1f, { 0, 0 }, { 2, 1 } },
    };
    for (const EmitterCase & c : s_refused) {
        SCOPED_TRACE(c.what);
        // Starts as a valid index, so the check below passes only if the call really returned
        // GR_CLOUD_INVALID.
        uint32_t index = 0;
        EXPECT_EQ(AssertionOf([&] { index = GrCloudAddEmitter(cloud, c.shape, c.period, c.extent, { 0, 0, 0 }, NONE, NONE, NONE, c.mass); }), "");
        EXPECT_EQ(index, GR_CLOUD_INVALID);
    }
    EXPECT_EQ(AssertionOf([&] {
        // Three more calls with a reversed range, one each for inherit, radial and random.
        EXPECT_EQ(GrCloudAddEmitter(cloud, 0, 0.1f, NONE, { 0, 0, 0 }, { 3, 1 }, NONE, NONE, ONE), GR_CLOUD_INVALID);
        EXPECT_EQ(GrCloudAddEmitter(cloud, 0, 0.1f, NONE, { 0, 0, 0 }, NONE, { 3, 1 }, NONE, ONE), GR_CLOUD_INVALID);
        EXPECT_EQ(GrCloudAddEmitter(cloud, 0, 0.1f, NONE, { 0, 0, 0 }, NONE, NONE, { 3, 1 }, ONE), GR_CLOUD_INVALID);
        // Texture animations of no column, row or frame change nothing.
        GrCloudSetTextureAnimation(cloud, 0, 2, 0, 4, 10);
        GrCloudSetTextureAnimation(cloud, 2, 0, 0, 4, 10);
        GrCloudSetTextureAnimation(cloud, 2, 2, 0, 0, 10);
        GrCloudSetColorRamp(cloud, 0, nullptr, nullptr);
        GrCloudSetScaleRamp(cloud, 2, nullptr, nullptr);
        const float planes[2][4] = { { 0, 0, 1, 0 }, { 0, 0, 1, 5 } };
        // Kind 9 is unknown and its plane at z = 0 is dropped; the second plane, at z = -5, is
        // kept.
        const uint32_t kinds[2] = { 9, GR_CLOUD_OBSTACLE_STOP };
        const float friction[2] = { 0, 0 };
        GrCloudSetObstacles(cloud, 2, planes, kinds, friction);
        // Every emitter was refused, so index 0 is past the end as well, and both calls return
        // without a change.
        GrCloudSetEmitterModel(cloud, 0, nullptr, 0, nullptr);
        GrCloudSetEmitterModel(cloud, GR_CLOUD_INVALID, nullptr, 0, nullptr);
    }),
        "");
    // Still triangles: no animation was set.
    IGrCloudAddParticle(cloud, Particle({ 0, 0, 1 }, { 0, 0, -10 }));
    // The particle goes from z = 1 to -1. It passes the dropped plane and does not reach the one
    // at -5.
    GrCloudUpdate(cloud, 0.2f, 0, 0, nullptr);
    ASSERT_EQ(Particles(cloud).size(), 1u);
    GrFxDrawn d;
    EXPECT_EQ(AssertionOf([&] { d = Draw(cloud); }), "");
    EXPECT_EQ(d.vertexCount, 3u);
    EXPECT_TRUE(d.inBounds);
    HandleClose(cloud);
}

TEST_F(GrCloudTest, ATinyPeriodFillsTheCloudOnlyUpToItsLimit) {
    HGrCloud cloud = Cloud({ 100, 100 }, GR_CLOUD_QUAD_GEOMETRY);
    // A life of 100 s over this period asks for far more than 128 particles, so the room reserved
    // is capped at 128 and the array grows as it fills.
    uint32_t e = GrCloudAddEmitter(cloud, GR_CLOUD_EMITTER_SPHERE, 1e-9f, NONE, { 0, 0, 0 }, NONE, NONE, NONE, ONE);
    ASSERT_EQ(e, 0u);
    EXPECT_EQ(AssertionOf([&] {
        // About twenty million periods fall due in one update. The loop stops at the limit, and
        // the second update finds the cloud full from the start.
        GrCloudUpdate(cloud, 0.02f, 0, 1, ON);
        GrCloudUpdate(cloud, 0.02f, 0, 1, ON);
    }),
        "");
    EXPECT_EQ(Particles(cloud).size(), GR_CLOUD_MAX_PARTICLES);
    GrFxDrawn d = Draw(cloud);
    EXPECT_EQ(d.vertexCount, 4 * GR_CLOUD_MAX_PARTICLES);
    EXPECT_EQ(d.indexCount, 6 * GR_CLOUD_MAX_PARTICLES);
    // A quad's indices end with its corner 2. The last quad begins at 65532, which makes 65534,
    // still within 16 bits.
    EXPECT_EQ(d.indices.back(), 4 * GR_CLOUD_MAX_PARTICLES - 2);
    EXPECT_TRUE(d.inBounds);
    HandleClose(cloud);
}

} // namespace
