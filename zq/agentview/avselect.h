// The selection: the manual target (clicked or cycled), the automatic
// target (chosen every other frame among the enemies in front of the focus
// agent) and the hover agent (under the cursor). It keeps their records'
// targeted, secondary and hover states in step, posts
// UI_MSG_AGENT_SELECTED when the targets change and restores a manual
// target whose character record went for a moment.
//
// Ids come from the game modules: an id without a record is refused with
// a log line.
//
// Game thread only.
#pragma once

#include "zq/agentview/av.h"

#include "engine/agent/agentpoint.h"
#include "engine/map/mapoverlay.h"

#include "base/rtl/exe/file.h"

#include <cstdint>

constexpr uint32_t UI_MSG_AGENT_SELECTED = 0x10000020;

struct AvMsgSelected {
    AgentId current;
    uint32_t currentChanged;
    AgentId autoTarget;
    uint32_t autoChanged;
    AgentId manual;
    uint32_t manualChanged;
};

// The automatic choice: live enemies within 1250 units, and the nearby
// fallback within 200 units.
constexpr uint32_t SELECT_MASK_AUTO = 0x1f808;
constexpr uint32_t SELECT_MASK_FALLBACK = 0x301fe80;
constexpr uint32_t SELECT_MASK_ENEMY = 0x8;
constexpr float SELECT_AUTO_RANGE = 1250;
constexpr float SELECT_FALLBACK_RANGE = 200;
// A new automatic target is sticky for this long.
constexpr float SELECT_STICKY_SECONDS = 0.2f;

// The ground cursor's model file.
constexpr FileId SELECT_CURSOR_FILE = 9097;
constexpr uint32_t SELECT_CURSOR_GHOST_FLAGS = 0x2;

// The selection circles' textures and the arts drawn with them.
constexpr FileId SELECT_TEXTURE_FILE = 9089;
constexpr FileId SELECT_TEXTURE_DASHED_FILE = 9091;
constexpr unsigned SELECT_ART = 3;

struct AvGhost;

void SelectInit ();
void SelectShutdown ();
// The ground overlay of an art (< SELECT_ART) of the radius: null for
// another art (logged) or without a loaded map.
[[nodiscard]] HMapOverlay SelectCreateArt (float radius, unsigned art);
void SelectUpdate (float seconds);
void SelectSetTargets (AgentId manual, AgentId autoTarget);
void SelectSetManual (AgentId manual);
void SelectSetHover (AgentId agent);
AgentId SelectGetTarget ();
AgentId SelectGetAutoTarget ();
AgentId SelectGetManualTarget ();
AgentId SelectGetHoverAgent ();
void SelectSetAutoEnabled (uint32_t value);
void SelectSetFallbackEnabled (uint32_t value);
// Off while the manager hides the agents.
void SelectEnable (bool on);
void SelectOnAgentCreated (AgentId agent);
void SelectOnAgentDestroyed (AgentId agent, bool isChar);
void SelectOnAgentChanged (AgentId agent);
AvGhost * SelectGetCursor ();
