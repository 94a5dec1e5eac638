#include "engine/map/environment/envfireworks.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"

#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

const wchar_t * const TEXTURES[4] = { L"flash.tex", L"star.tex", L"trail.tex", L"flash.tex" };
const MathVec3 VIEW = { 0, 1, 0 };

struct Vertex {
    MathVec3 position;
    uint32_t color;
    float u, v;
};

class EnvFireworksTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    EnvFireworks * m_fw = nullptr;
    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        GrDeviceSetDefault(m_device);
        std::srand(7);
        m_fw = EnvFireworksCreate(TEXTURES, nullptr, 0);
        ASSERT_TRUE(m_fw);
    }
    void TearDown () override {
        EnvFireworksDestroy(m_fw);
        EXPECT_EQ(IEnvFireworksShellCount(), 0u);
        GrDeviceSetDefault(nullptr);
        HandleClose(m_device);
        GrRecordReset();
    }
    unsigned Particles () const {
        unsigned n = 0;
        for (const TArray<EnvParticle> & row : m_fw->particles)
            n += row.Count();
        return n;
    }
};

EnvParticle Star (float lifetime, bool light = false) {
    EnvParticle p = {};
    p.position = { 10, 20, -30 };
    p.lifetime = lifetime;
    p.startSize = 100;
    p.endSize = 200;
    p.color = 0x80FF0000;
    p.light = light;
    p.fadeIn = 0.1f;
    return p;
}

} // namespace

TEST_F(EnvFireworksTest, TheEnvelopeRisesHoldsAndFalls) {
    struct Case {
        float t, fadeIn, hold, f;
    };
    const Case cases[] = {
        { 0.05f, 0.1f, 0.0f, 0.5f },
        { 0.75f, 0.1f, 0.4f, 0.5f },
        { 0.3f, 0.1f, 0.4f, 1.0f },
        { 0.0f, 0.0f, 0.0f, 1.0f },
        { 1.0f, 0.1f, 0.3f, 0.0f },
        // A hold to the end of the life never divides by 0.
        { 1.0f, 0.5f, 0.5f, 0.0f },
    };
    for (const Case & c : cases)
        EXPECT_NEAR(IEnvFireworksEnvelope(c.t, c.fadeIn, c.hold), c.f, 1e-6f) << c.t << " " << c.fadeIn << " " << c.hold;
}

TEST_F(EnvFireworksTest, TheFirstUpdateStartsOneShellOfEachKind) {
    EnvFireworksUpdate(m_fw, 0.01f, {}, VIEW);
    // The flash is done in its first update; the two rockets rise.
    EXPECT_EQ(m_fw->shells.Count(), 2u);
    EXPECT_EQ(IEnvFireworksShellCount(), 2u);
    ASSERT_EQ(m_fw->particles[0].Count(), 1u);
    const EnvParticle & flash = m_fw->particles[0][0];
    EXPECT_EQ(flash.color, 0xFFFFFFFFu);
    EXPECT_EQ(flash.light, 1u);
    EXPECT_EQ(m_fw->lightBusy, 1u);
    // A sky point: on the horizontal circle of 14036 in the half y < 0,
    // raised between pi/16 and 2pi/5 of the same radius.
    EXPECT_NEAR(std::hypot(flash.position.x, flash.position.y), 14036.0f, 0.02f);
    EXPECT_LE(flash.position.y, 0.0f);
    EXPECT_LE(flash.position.z, -14036.0f * std::sin(3.14159265f / 16) + 0.01f);
    EXPECT_GE(flash.position.z, -14036.0f * std::sin(2 * 3.14159265f / 5) - 0.01f);
    for (unsigned k = 0; k < ENV_FIREWORKS_KINDS; ++k)
        EXPECT_GT(m_fw->timers[k], 0.0f);

    // Rockets leave trails, burst once risen and are gone in that frame:
    // ring stars into row 0, sphere stars into row 1.
    for (int i = 0; i < 60; ++i)
        EnvFireworksUpdate(m_fw, 1.0f / 60, {}, VIEW);
    EXPECT_GT(m_fw->particles[2].Count(), 30u);
    EXPECT_GE(m_fw->particles[0].Count(), 61u);
    EXPECT_GE(m_fw->particles[1].Count(), 100u);
    EXPECT_EQ(m_fw->particles[3].Count(), 0u);
}

TEST_F(EnvFireworksTest, ShellsStayBelowTwenty) {
    for (unsigned i = 0; i < 19; ++i)
        IEnvFireworksSpawn(m_fw, 1);
    EXPECT_EQ(m_fw->shells.Count(), 19u);
    IEnvFireworksSpawn(m_fw, 2);
    EXPECT_EQ(m_fw->shells.Count(), 19u);
    EXPECT_EQ(IEnvFireworksShellCount(), 19u);
}

TEST_F(EnvFireworksTest, AnExpiredLightParticleFreesTheLightForTheNext) {
    // Past the spawn timers' first round, so only these particles live.
    for (float & t : m_fw->timers)
        t = 100;
    IEnvFireworksAddParticle(m_fw, 0, Star(0.5f), true);
    IEnvFireworksAddParticle(m_fw, 1, Star(2.0f), true);
    EXPECT_EQ(m_fw->particles[0][0].light, 1u);
    EXPECT_EQ(m_fw->particles[1][0].light, 0u);
    EnvFireworksUpdate(m_fw, 0.6f, {}, VIEW);
    EXPECT_EQ(m_fw->particles[0].Count(), 0u);
    EXPECT_EQ(m_fw->lightBusy, 0u);
    IEnvFireworksAddParticle(m_fw, 1, Star(2.0f), true);
    EXPECT_EQ(m_fw->particles[1][1].light, 1u);
}

TEST_F(EnvFireworksTest, ParticlesBecomeCameraFacingSquaresWithFadedAlpha) {
    for (float & t : m_fw->timers)
        t = 100;
    EnvParticle p = Star(1.0f);
    p.velocity = { 100, 0, 0 };
    p.acceleration = { 0, 0, 200 };
    IEnvFireworksAddParticle(m_fw, 1, p, false);
    // At 0.05 s: half through the fade-in.
    EnvFireworksUpdate(m_fw, 0.05f, {}, VIEW);
    const EnvParticle & moved = m_fw->particles[1][0];
    EXPECT_NEAR(moved.position.x, 15.0f, 1e-4f);
    EXPECT_NEAR(moved.position.z, -30.0f + 0.25f, 1e-4f);
    EXPECT_NEAR(moved.velocity.z, 10.0f, 1e-4f);

    // The row's dynaset holds what the back end draws: four vertices of
    // size 105 around the particle, alpha 0x80 x 127 / 255.
    auto * v = static_cast<Vertex *>(GrDynasetLockVertices(m_fw->rows[1], 4));
    const float s = 105.0f;
    // Looking along +y: right = (0.5, 0, 0), up = (0, 0, -0.5) x ... the
    // square spans s in x and z.
    EXPECT_NEAR(v[1].position.x - v[0].position.x, s, 1e-3f);
    EXPECT_NEAR(v[0].position.y, moved.position.y, 1e-3f);
    EXPECT_NEAR(std::abs(v[0].position.z - v[3].position.z), s, 1e-3f);
    EXPECT_EQ(v[0].color, 0x3FFF0000u);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[2].v, 1.0f);
    GrDynasetUnlockVertices(m_fw->rows[1], { 0, 0, 0 }, { 0, 0, 0 });
    uint16_t * idx = GrDynasetLockIndices(m_fw->rows[1], 6);
    const uint16_t expect[6] = { 0, 1, 3, 3, 1, 2 };
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(idx[i], expect[i]);
    GrDynasetUnlockIndices(m_fw->rows[1]);
}

TEST_F(EnvFireworksTest, TheModelIsAppendedForDrawing) {
    TArray<HGrModel> list;
    EnvFireworksRender(m_fw, &list);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0], m_fw->model);
    EXPECT_TRUE(m_fw->model);
    EXPECT_FALSE(m_fw->sound);
}
