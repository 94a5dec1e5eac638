// A fireworks night's particles: rockets rise from the ground to random
// points of the sky and burst into rings or spheres of coloured stars,
// flashes light the scene through one directional light, and a sound
// plays. Particles are camera-facing squares written each frame into four
// dynamic geometry sets, one per particle row, drawn as one model.
#pragma once

#include "engine/gr/grdyn.h"
#include "engine/gr/grlight.h"
#include "engine/sound/snd.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

// Particle rows: flashes and ring stars, sphere stars, rocket trails, and
// a row that takes no particles.
constexpr unsigned ENV_FIREWORKS_ROWS = 4;
constexpr unsigned ENV_FIREWORKS_ROW_GROWTH = 3;
constexpr uint32_t ENV_FIREWORKS_FVF = 0x109;
// Shells alive at once stay below this.
constexpr unsigned ENV_FIREWORKS_SHELLS_MAX = 20;
constexpr unsigned ENV_FIREWORKS_KINDS = 3;
constexpr unsigned ENV_FIREWORKS_PALETTE = 6;
constexpr float ENV_FIREWORKS_SKY_RADIUS = 14036.0f;
constexpr float ENV_FIREWORKS_RISE_TIME = 1.0f;

struct EnvParticle {
    MathVec3 position;
    MathVec3 velocity;
    MathVec3 acceleration;
    float age;
    float lifetime;
    float startSize;
    float endSize;
    // ARGB.
    uint32_t color;
    // Set while the particle drives the flash light.
    uint32_t light;
    float fadeIn;
    float hold;
};

// A shell: a flash or a rocket. Update answers false once it is done.
class CEnvShell {
public:
    CEnvShell();
    virtual ~CEnvShell();
    CEnvShell(const CEnvShell &) = delete;
    CEnvShell & operator= (const CEnvShell &) = delete;
    virtual bool Update (struct EnvFireworks * fireworks, float seconds) = 0;
};

struct EnvFireworks {
    HGrDynaset rows[ENV_FIREWORKS_ROWS] = {};
    TArray<CEnvShell *> shells;
    HGrLight flashLight = nullptr;
    // Set while a particle drives the flash light.
    uint32_t lightBusy = 0;
    HGrModel model = nullptr;
    // Seconds until the next shell of each kind.
    float timers[ENV_FIREWORKS_KINDS] = {};
    TArray<EnvParticle> particles[ENV_FIREWORKS_ROWS]{ TArray<EnvParticle>{ ENV_FIREWORKS_ROW_GROWTH }, TArray<EnvParticle>{ ENV_FIREWORKS_ROW_GROWTH }, TArray<EnvParticle>{ ENV_FIREWORKS_ROW_GROWTH },
        TArray<EnvParticle>{ ENV_FIREWORKS_ROW_GROWTH } };
    HSound sound = nullptr;
    // 0 draws stars from the first palette, anything else the second.
    int mode = 0;
};

// textures: the rows' particle textures; sound may be null.
[[nodiscard]] EnvFireworks * EnvFireworksCreate (const wchar_t * const textures[ENV_FIREWORKS_ROWS], const wchar_t sound[], int mode);
void EnvFireworksDestroy (EnvFireworks * fireworks);
// view is the unit direction from the eye towards the target; the target
// is not used.
void EnvFireworksUpdate (EnvFireworks * fireworks, float seconds, const MathVec3 & target, const MathVec3 & view);
void EnvFireworksRender (EnvFireworks * fireworks, TArray<HGrModel> * renderList);

// Inside the fireworks.

// Shells alive in the program.
unsigned IEnvFireworksShellCount ();
// The brightness of a particle at t (0..1) of its life: rising over the
// fade-in, held, then falling to 0.
float IEnvFireworksEnvelope (float t, float fadeIn, float hold);
// Appends a particle to a row; one that wants the light takes it when no
// other particle holds it.
void IEnvFireworksAddParticle (EnvFireworks * fireworks, unsigned row, const EnvParticle & particle, bool wantsLight);
// Adds a shell of a kind (0 flash, 1 ring burst, 2 sphere burst) as the
// spawn timers do: kept while fewer than ENV_FIREWORKS_SHELLS_MAX shells
// live counting it, else destroyed at once.
void IEnvFireworksSpawn (EnvFireworks * fireworks, unsigned kind);
