// The terrain's display preferences, kept for the whole program and applied
// to a loaded terrain on request.
#include "engine/map/terrain/trntex.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

namespace {

struct Prefs {
    uint32_t texQuality = 2;
    uint32_t reflections = 1;
};

// One copy serves all terrains. A loaded terrain sees a change only through TerrainApplyPrefs.
Prefs s_prefs;

} // namespace

uint32_t TerrainGetPref (unsigned pref) {
    switch (pref) {
        case TERRAIN_PREF_REFLECTIONS:
            return s_prefs.reflections;
        case TERRAIN_PREF_TEX_QUALITY:
            return s_prefs.texQuality;
        default:
            // The negated string is always false, so an unknown number always trips the assertion.
            ASSERT(!"a terrain preference number");
            return 0;
    }
}

void TerrainSetPref (unsigned pref, uint32_t value) {
    // Values are checked before they are stored: a bad one keeps the old.
    switch (pref) {
        case TERRAIN_PREF_REFLECTIONS:
            // The limit itself is already out of range, and the value is unsigned, so one
            // comparison covers both ends.
            if (value >= MAP_PREF_REFLECTIONS_TERM) {
                LogMsg(2, "Terrain: reflections preference %u is not below %u", value, MAP_PREF_REFLECTIONS_TERM);
                return;
            }
            s_prefs.reflections = value;
            break;
        case TERRAIN_PREF_TEX_QUALITY:
            if (value >= MAP_PREF_TEX_QUALITY_TERM) {
                LogMsg(2, "Terrain: texture quality preference %u is not below %u", value, MAP_PREF_TEX_QUALITY_TERM);
                return;
            }
            s_prefs.texQuality = value;
            break;
        // Unknown numbers are ignored here, while TerrainGetPref asserts on them.
        default:
            break;
    }
}

// Handles texture quality only; the reflections value is left for readers of TerrainGetPref.
void TerrainApplyPrefs (ITerrain::Terrain * terrain) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
    if (s_prefs.texQuality == terrain->textureQuality)
        return;
    // The new quality is set before the window is invalidated, so the work requested and flushed
    // below is done with it.
    TerrainSetTextureQuality(terrain, s_prefs.texQuality);
    ITerrain::UpdateState & u = *terrain->update;
    TerrainInvalidateRect(terrain, u.window, 0);
    TerrainRequestLod(terrain);
    TerrainFlushTasks(terrain);
}
