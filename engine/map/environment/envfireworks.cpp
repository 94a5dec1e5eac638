/*
 * Each update counts down one timer per shell kind, ages the live particles, lets the shells add
 * new ones and then rewrites the vertex and index buffers from the particle rows. Shells draw
 * nothing themselves: a flash or rocket reaches the screen through IEnvFireworksAddParticle, and
 * WriteRow turns the stored particles into squares. A single directional light is shared through
 * lightBusy and the particle's light flag, which StepParticles clears when the holder expires.
 * Rendering hands over the model built at creation, so what is drawn is the geometry left by the
 * last update.
 */
#include "engine/map/environment/envfireworks.h"

#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/rand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Seconds to the next shell are a + (b - a) * RandomFloat(), so a is the wait for a draw of 0. For
// kind 0, a draw of 0.5 gives 5 + (1 - 5) * 0.5 = 3 s.
struct Interval {
    float a;
    float b;
};
constexpr Interval SPAWN[ENV_FIREWORKS_KINDS] = { { 5.0f, 1.0f }, { 3.0f, 0.25f }, { 3.0f, 0.5f } };

constexpr float FLASH_START = 250.0f, FLASH_END = 5000.0f, FLASH_LIFE = 0.6f;
constexpr float TRAIL_START = 100.0f, TRAIL_END = 2000.0f, TRAIL_LIFE = 2.0f;
// Trail puffs per rise: with a rise of 1 s the gap is 1 / 40 = 0.025 s. A puff needs the timer to
// pass that gap, so at 60 updates a second one appears every second update, about 30 per rocket.
constexpr float TRAIL_PER_RISE = 40.0f;
// The alpha of 0x30 is the ceiling the envelope scales down from, so a trail never gets past 48 /
// 255, about a fifth of full opacity.
constexpr uint32_t TRAIL_COLOR = 0x30FFFFFF;
constexpr unsigned SPHERE_STARS = 100;
constexpr float STAR_LIFE = 2.0f;
constexpr float SPHERE_START = 100.0f, SPHERE_END = 1000.0f, SPHERE_SPEED = 2000.0f;
constexpr unsigned RING_STARS = 60;
constexpr float RING_START = 100.0f, RING_END = 500.0f;
constexpr float RING_SPEED_MIN = 1200.0f, RING_SPEED_MAX = 2500.0f;
constexpr float FLASH_LIGHT_FACTOR = 2.0f;
constexpr uint32_t WHITE = 0xFFFFFFFF;

constexpr uint32_t PALETTES[2][ENV_FIREWORKS_PALETTE] = {
    { 0xFF10F7FF, 0xFF0096E9, 0xFF00D3FF, 0xFFEE4500, 0xFFC82900, 0xFFF79E00 },
    { 0xFF21875A, 0xFF07FFE6, 0xFF4CC83F, 0xFF298906, 0xFF2CB983, 0xFFA36990 },
};

// The rows' texture operations and flags.
constexpr uint32_t ROW_OPS[ENV_FIREWORKS_ROWS] = { 4, 4, 7, 4 };
constexpr uint32_t ROW_TEXTURE_FLAGS = 0x1E2;
constexpr uint32_t ROW_MATERIAL_FLAGS = 0x1C0;

// WriteRow casts the locked vertex memory to this struct, so its layout must stay 12 + 4 + 8 = 24
// bytes without padding.
struct Vertex {
    MathVec3 position;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(Vertex) == 24);

// Counted by the CEnvShell constructor and destructor for the whole process, so several
// EnvFireworks share one shell limit.
unsigned s_shells = 0;

// Up is negative z. The angle a keeps y at or below 0, and the horizontal distance is the full
// radius whatever e is, so the points lie on an upright half cylinder rather than a dome. Heights
// run from 14036 * sin(pi/16), about 2738, to 14036 * sin(2pi/5), about 13349.
MathVec3 RandomSkyPoint () {
    const float a = RandomFloatRange(-PI, 0.0f);
    const float e = RandomFloatRange(PI / 16.0f, 2.0f * PI / 5.0f);
    return { ENV_FIREWORKS_SKY_RADIUS * std::cos(a), ENV_FIREWORKS_SKY_RADIUS * std::sin(a), -ENV_FIREWORKS_SKY_RADIUS * std::sin(e) };
}

// The process-wide generator of the standard library, 0..32767.
float RandomUnit () {
    return (float)std::rand() * 2.0f / 32767.0f - 1.0f;
}

// Not of unit length; callers normalise it. A vector shorter than about 0.1 is replaced by
// straight up, which keeps that normalisation away from a zero length.
MathVec3 RandomVector () {
    MathVec3 v;
    v.x = RandomUnit();
    v.y = RandomUnit();
    v.z = RandomUnit();
    if (MathDot3(v, v) < 0.010000001f)
        return { 0.0f, 0.0f, -1.0f };
    return v;
}

MathVec3 Normalised (const MathVec3 & v) {
    MathVec3 out;
    MathNormalizeCopy3(&out, v);
    return out;
}

uint32_t PaletteColor (const EnvFireworks * fw) {
    return PALETTES[fw->mode ? 1 : 0][(unsigned)std::rand() % ENV_FIREWORKS_PALETTE];
}

// Velocity, acceleration, age and light start at 0. fadeIn and hold are fractions of the lifetime,
// not seconds: 0.1 of a 2 s star is 0.2 s.
EnvParticle Particle (const MathVec3 & position, float lifetime, float startSize, float endSize, uint32_t color, float fadeIn, float hold) {
    EnvParticle p = {};
    p.position = position;
    p.lifetime = lifetime;
    p.startSize = startSize;
    p.endSize = endSize;
    p.color = color;
    p.fadeIn = fadeIn;
    p.hold = hold;
    return p;
}

// The colour's bytes as they stand in memory: blue, green, red.
void ColorBytes (uint32_t color, uint8_t out[3]) {
    out[0] = (uint8_t)color;
    out[1] = (uint8_t)(color >> 8);
    out[2] = (uint8_t)(color >> 16);
}

void SetFlashBlack (EnvFireworks * fw) {
    const uint8_t black[3] = {};
    GrLightSetColor(fw->flashLight, black, 0.0f);
}

// Lives for a single update: it adds one white particle that asks for the light, then answers
// false. The particle carries on alone in row 0.
class CFlashShell : public CEnvShell {
public:
    bool Update (EnvFireworks * fw, float) override {
        IEnvFireworksAddParticle(fw, 0, Particle(RandomSkyPoint(), FLASH_LIFE, FLASH_START, FLASH_END, WHITE, 0.1f, 0.0f), true);
        return false;
    }
};

class CRocketShell : public CEnvShell {
public:
    MathVec3 m_start;
    MathVec3 m_end;
    float m_age = 0.0f;
    float m_trailTimer = 0.0f;
    bool m_ring;

    explicit CRocketShell(bool ring)
        : m_end(RandomSkyPoint()), m_ring(ring) {
        // Set in the body because m_start is declared before m_end and would be initialised first,
        // before the burst point exists. Sharing x and y with m_end makes the rocket climb
        // vertically from z = 0.
        m_start = { m_end.x, m_end.y, 0.0f };
    }

    bool Update (EnvFireworks * fw, float seconds) override {
        m_age += seconds;
        // The fraction is capped at 1, so a long frame cannot carry the rocket past its burst
        // point.
        const MathVec3 position = MathAdd3(m_start, MathScale3(MathSub3(m_end, m_start), std::min(1.0f, m_age / ENV_FIREWORKS_RISE_TIME)));
        m_trailTimer += seconds;
        if (m_trailTimer > ENV_FIREWORKS_RISE_TIME / TRAIL_PER_RISE) {
            m_trailTimer = 0.0f;
            IEnvFireworksAddParticle(fw, 2, Particle(position, TRAIL_LIFE, TRAIL_START, TRAIL_END, TRAIL_COLOR, 0.1f, 0.4f), false);
        }
        // An age past the rise time also makes the return value false, so the shell is destroyed
        // after this call and bursts no more than once.
        if (m_age > ENV_FIREWORKS_RISE_TIME) {
            if (m_ring)
                Ring(fw, position);
            else
                Sphere(fw);
        }
        return m_age < ENV_FIREWORKS_RISE_TIME;
    }

    void Ring (EnvFireworks * fw, const MathVec3 & position) {
        // One draw sets both star speed and flash size, so faster rings get bigger flashes. With r
        // = 0.5 the speed is 1850 and the flash grows to 5000 * 1.15 = 5750.
        const float r = RandomFloat();
        const float speed = RING_SPEED_MIN + (RING_SPEED_MAX - RING_SPEED_MIN) * r;
        const MathVec3 axis = Normalised(RandomVector());
        const float fadeIn = RandomFloatRange(0.05f, 0.15f);
        const float hold = RandomFloatRange(0.0f, 0.6f);
        // Does not ask for the light; the last star does, so the scene is lit in the stars' colour
        // instead of white.
        IEnvFireworksAddParticle(fw, 0, Particle(position, FLASH_LIFE, FLASH_START, FLASH_END * (0.8f + 0.7f * r), WHITE, fadeIn, hold), false);
        const uint32_t color = PaletteColor(fw);
        for (unsigned i = 0; i < RING_STARS; ++i) {
            EnvParticle star = Particle(m_end, STAR_LIFE, RING_START, RING_END, color, 0.1f, 0.3f);
            MathVec3 d = Normalised(RandomVector());
            if (MathDot3(d, axis) >= 0.95f)
                d = Normalised(RandomVector());
            // Subtracting the part along the axis leaves the direction in the ring's plane.
            // Normalising again gives the stars one common speed, so they spread as a circle: with
            // a dot product of 0.6 the remainder is 0.8 long and is stretched back to 1.
            star.velocity = MathScale3(Normalised(MathSub3(d, MathScale3(axis, MathDot3(d, axis)))), speed);
            const bool last = i + 1 == RING_STARS;
            // The last star is the light's carrier: size 0 keeps it invisible, and zero velocity
            // keeps the light coming from the burst's centre. That leaves 59 visible stars.
            if (last) {
                star.startSize = star.endSize = 0.0f;
                star.velocity = {};
            }
            IEnvFireworksAddParticle(fw, 0, star, last);
        }
    }

    void Sphere (EnvFireworks * fw) {
        const uint32_t color = PaletteColor(fw);
        for (unsigned i = 0; i < SPHERE_STARS; ++i) {
            EnvParticle star = Particle(m_end, STAR_LIFE, SPHERE_START, SPHERE_END, color, 0.1f, 0.3f);
            // Equal speeds in random directions keep the stars on a growing sphere, 2000 * 2 =
            // 4000 in radius at the end of their life.
            star.velocity = MathScale3(Normalised(RandomVector()), SPHERE_SPEED);
            const bool last = i + 1 == SPHERE_STARS;
            if (last) {
                star.startSize = star.endSize = 0.0f;
                star.velocity = {};
            }
            IEnvFireworksAddParticle(fw, 1, star, last);
        }
    }
};

// Undoes NewShell, which constructs in MemAlloc memory: the virtual destructor runs by hand and
// plain delete must not be used.
void DestroyShell (CEnvShell * shell) {
    shell->~CEnvShell();
    MemFree(shell);
}

template <class T, class... A>
T * NewShell (A... args) {
    return new (MemAlloc(sizeof(T), MEM_FLAG_ZERO, __FILE__, __LINE__)) T(args...);
}

void StepParticles (EnvFireworks * fw, float dt) {
    for (TArray<EnvParticle> & row : fw->particles) {
        // Runs backwards because a dead particle is overwritten by the row's last one, which has
        // then already been stepped. Row order is not kept.
        for (unsigned i = row.Count(); i-- > 0;) {
            EnvParticle & p = row[i];
            p.age += dt;
            if (p.age <= p.lifetime) {
                // Exact for constant acceleration, and it needs the old velocity, so the velocity
                // is updated afterwards. An acceleration of 200 over 0.05 s moves a resting
                // particle by 200 * 0.025 * 0.05 = 0.25.
                p.position = MathAdd3(p.position, MathScale3(MathAdd3(p.velocity, MathScale3(p.acceleration, dt * 0.5f)), dt));
                p.velocity = MathAdd3(p.velocity, MathScale3(p.acceleration, dt));
                continue;
            }
            // Must come before the slot is overwritten, or the flag would be lost and lightBusy
            // would stay set, leaving later bursts without light.
            if (p.light) {
                fw->lightBusy = 0;
                SetFlashBlack(fw);
            }
            row[i] = row[row.Count() - 1];
            row.ArrayTruncate(row.Count() - 1);
        }
    }
}

// right and up arrive at half length, so s is the full edge of the square. Indices are 16 bits
// wide, which lets a row address at most 65536 / 4 = 16384 particles.
void WriteRow (EnvFireworks * fw, unsigned rowIndex, const MathVec3 & right, const MathVec3 & up, const MathVec3 & boxMin, const MathVec3 & boxMax) {
    const TArray<EnvParticle> & row = fw->particles[rowIndex];
    const unsigned n = row.Count();
    auto * v = static_cast<Vertex *>(GrDynasetLockVertices(fw->rows[rowIndex], 4 * n));
    uint16_t * idx = GrDynasetLockIndices(fw->rows[rowIndex], 6 * n);
    for (unsigned i = 0; i < n; ++i) {
        const EnvParticle & p = row[i];
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float s = p.startSize + (p.endSize - p.startSize) * t;
        const float f = IEnvFireworksEnvelope(t, p.fadeIn, p.hold);
        // Scales the colour's own alpha by the envelope in whole numbers: alpha 0x80 at f = 0.5
        // gives 128 * 127 / 255 = 63, or 0x3F.
        const uint32_t alpha = (p.color >> 24) * (uint32_t)(f * 255.0f) / 255u;
        const uint32_t color = (p.color & 0x00FFFFFF) | alpha << 24;
        const MathVec3 ur = MathScale3(MathAdd3(up, right), s);
        const MathVec3 ul = MathScale3(MathSub3(up, right), s);
        v[4 * i + 0] = { MathAdd3(p.position, ul), color, 0.0f, 0.0f };
        v[4 * i + 1] = { MathAdd3(p.position, ur), color, 1.0f, 0.0f };
        v[4 * i + 2] = { MathSub3(p.position, ul), color, 1.0f, 1.0f };
        v[4 * i + 3] = { MathSub3(p.position, ur), color, 0.0f, 1.0f };
        const uint16_t k = (uint16_t)(4 * i);
        // Two triangles, 0-1-3 and 3-1-2, sharing the diagonal from corner 1 to corner 3.
        const uint16_t tri[6] = { k, (uint16_t)(k + 1), (uint16_t)(k + 3), (uint16_t)(k + 3), (uint16_t)(k + 1), (uint16_t)(k + 2) };
        std::copy(tri, tri + 6, idx + 6 * i);
        // At most one particle carries the flag. The light points from it towards the world
        // origin, and its strength follows the same envelope as the square, up to 2.
        if (p.light) {
            GrLightSetDirection(fw->flashLight, { -p.position.x, -p.position.y, -p.position.z }, false);
            uint8_t bytes[3];
            ColorBytes(p.color, bytes);
            GrLightSetColor(fw->flashLight, bytes, FLASH_LIGHT_FACTOR * f);
        }
    }
    GrDynasetUnlockIndices(fw->rows[rowIndex]);
    GrDynasetUnlockVertices(fw->rows[rowIndex], boxMin, boxMax);
}

} // namespace

CEnvShell::CEnvShell() {
    ++s_shells;
}

CEnvShell::~CEnvShell() {
    --s_shells;
}

unsigned IEnvFireworksShellCount () {
    return s_shells;
}

// With fadeIn 0.1 and hold 0.4, t = 0.75 is halfway down the remaining 0.5 and gives 0.5. A fadeIn
// of 0 starts at full brightness, and when fadeIn and hold fill the whole life the fall is skipped
// instead of dividing by 0. Callers keep t within 0..1; beyond 1 the fall would go negative.
float IEnvFireworksEnvelope (float t, float fadeIn, float hold) {
    if (fadeIn != 0.0f && t < fadeIn)
        return t / fadeIn;
    const float fall = 1.0f - (fadeIn + hold);
    if (t >= fadeIn + hold)
        return fall > 0.0f ? 1.0f - (t - (fadeIn + hold)) / fall : 0.0f;
    return 1.0f;
}

void IEnvFireworksAddParticle (EnvFireworks * fw, unsigned row, const EnvParticle & particle, bool wantsLight) {
    ASSERT(row < ENV_FIREWORKS_ROWS);
    EnvParticle & p = fw->particles[row][fw->particles[row].ArrayAdd(particle)];
    // Overrides whatever flag the caller's particle carried, so ownership of the light is decided
    // here alone.
    p.light = 0;
    if (wantsLight && !fw->lightBusy) {
        fw->lightBusy = 1;
        p.light = 1;
    }
}

void IEnvFireworksSpawn (EnvFireworks * fw, unsigned kind) {
    ASSERT(kind < ENV_FIREWORKS_KINDS);
    // Built before the limit is tested, because the constructor adds the new shell to s_shells.
    // With 19 alive the count becomes 20 and the newcomer is destroyed; its timer has already
    // restarted, so that kind waits for the next interval.
    CEnvShell * shell = kind == 0 ? static_cast<CEnvShell *>(NewShell<CFlashShell>()) : NewShell<CRocketShell>(kind == 1);
    if (s_shells < ENV_FIREWORKS_SHELLS_MAX)
        fw->shells.ArrayAdd(shell);
    else
        DestroyShell(shell);
}

EnvFireworks * EnvFireworksCreate (const wchar_t * const textures[ENV_FIREWORKS_ROWS], const wchar_t sound[], int mode) {
    auto * fw = new (MemAlloc(sizeof(EnvFireworks), MEM_FLAG_ZERO, __FILE__, __LINE__)) EnvFireworks();
    // The timers stay at 0, so the first update with a positive dt starts one shell of every kind.
    fw->mode = mode;
    HGrGeoset geosets[ENV_FIREWORKS_ROWS];
    HGrMaterial materials[ENV_FIREWORKS_ROWS];
    for (unsigned i = 0; i < ENV_FIREWORKS_ROWS; ++i) {
        fw->rows[i] = GrDynasetCreate(ENV_FIREWORKS_FVF, 0);
        geosets[i] = reinterpret_cast<HGrGeoset>(fw->rows[i]);
        HGrTexture texture = GrTextureCreateFromFile(textures[i], 0);
        const uint32_t flags = ROW_TEXTURE_FLAGS;
        materials[i] = GrMaterialCreate(1, &texture, &ROW_OPS[i], &flags, nullptr, nullptr, ROW_MATERIAL_FLAGS, ROW_OPS[i] == 7 ? 9 : 10);
        HandleCloseSafe(texture);
    }
    const uint8_t black[3] = {};
    fw->flashLight = GrLightCreate(GR_LIGHT_DIRECTIONAL, black, 0.0f);
    GrLightSetDirection(fw->flashLight, { 0.0f, 0.0f, 1.0f }, false);
    fw->model = GrModelCreate(ENV_FIREWORKS_ROWS, geosets, materials, nullptr, nullptr);
    // Closed once the model is built, which relies on the model keeping its own hold on the
    // materials. The rows stay open in fw, as WriteRow locks them in each update.
    for (HGrMaterial m : materials)
        HandleCloseSafe(m);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(fw->model, 0);
    if (sound)
        fw->sound = SndPlay(sound, SND_TYPE_EFFECT);
    return fw;
}

void EnvFireworksDestroy (EnvFireworks * fw) {
    if (!fw)
        return;
    for (CEnvShell * shell : fw->shells)
        DestroyShell(shell);
    fw->shells.ArraySetAlloc(0, 0);
    HandleCloseSafe(fw->model);
    for (HGrDynaset row : fw->rows)
        HandleCloseSafe(row);
    HandleCloseSafe(fw->flashLight);
    HandleCloseSafe(fw->sound);
    // The object was constructed in MemAlloc memory, so its destructor, which releases the
    // particle arrays, has to be called before the block is freed.
    fw->~EnvFireworks();
    MemFree(fw);
}

void EnvFireworksUpdate (EnvFireworks * fw, float dt, const MathVec3 &, const MathVec3 & view) {
    for (unsigned k = 0; k < ENV_FIREWORKS_KINDS; ++k) {
        fw->timers[k] -= dt;
        if (fw->timers[k] <= 0.0f) {
            // The timer restarts from a fresh draw without carrying over the overshoot, so a long
            // frame starts at most one shell per kind.
            fw->timers[k] = SPAWN[k].a + (SPAWN[k].b - SPAWN[k].a) * RandomFloat();
            IEnvFireworksSpawn(fw, k);
        }
    }

    // Billboard axes; looking straight up or down, across the x axis.
    MathVec3 right = { view.y, -view.x, 0.0f };
    if (right.x * right.x + right.y * right.y > 0.0f)
        MathNormalize3(&right);
    else
        right = { 1.0f, 0.0f, 0.0f };
    // Taken before right is halved, so both axes end up 0.5 long. Looking along +y, right is (0.5,
    // 0, 0) and up is (0, 0, -0.5).
    const MathVec3 up = MathScale3(MathCross3(view, right), 0.5f);
    right = MathScale3(right, 0.5f);

    // Runs before the shells so that an expiring particle gives up the light in time for a new
    // flash, and particles added below are first drawn at age 0.
    StepParticles(fw, dt);

    for (unsigned i = 0; i < fw->shells.Count();) {
        CEnvShell * shell = fw->shells[i];
        if (shell->Update(fw, dt)) {
            ++i;
            continue;
        }
        DestroyShell(shell);
        // i stays where it is, since another shell now fills this slot.
        fw->shells.ArrayRemoveAt(i);
    }

    // The box covers every particle the rows draw, those the shells have
    // just added included.
    MathVec3 boxMin = { INFINITY, INFINITY, INFINITY };
    MathVec3 boxMax = { -INFINITY, -INFINITY, -INFINITY };
    for (const TArray<EnvParticle> & row : fw->particles) {
        for (const EnvParticle & p : row) {
            boxMin = { std::min(boxMin.x, p.position.x), std::min(boxMin.y, p.position.y), std::min(boxMin.z, p.position.z) };
            boxMax = { std::max(boxMax.x, p.position.x), std::max(boxMax.y, p.position.y), std::max(boxMax.z, p.position.z) };
        }
    }
    for (unsigned r = 0; r < ENV_FIREWORKS_ROWS; ++r)
        WriteRow(fw, r, right, up, boxMin, boxMax);
}

void EnvFireworksRender (EnvFireworks * fw, TArray<HGrModel> * renderList) {
    if (fw->model)
        renderList->ArrayAdd(fw->model);
}
