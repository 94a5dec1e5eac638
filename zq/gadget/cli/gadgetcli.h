// The gadget client: the gadget types the server announces, a record per
// gadget agent, and the server's gadget messages turned into agent-view
// and map-prop calls and interface broadcasts. Its context lives in
// property slot 14.
#pragma once

#include "engine/agent/agent.h"

#include "engine/gr/gr.h"
#include "net/msg/msg.h"

#include <cstdint>
#include <string>
#include <vector>

// What the gadget client tells the agent view and the composites of its
// gadgets. The agent view sits above it and gives this table when it
// starts (AvInstallGadgetView); until then nothing is shown and the team
// texture of a guild is not drawn.
struct GadgetCliAgentView {
    void (*create)(AgentId agent, uint32_t typeIndex);
    void (*destroy)(AgentId agent);
    void (*reset)(AgentId agent);
    void (*setValue)(AgentId agent, uint32_t value);
    void (*setTeam)(AgentId agent, uint32_t teamToken);
    void (*activate)(AgentId agent, uint32_t flags);
    void (*deactivate)(AgentId agent, uint32_t flags);
    void (*setDisabled)(AgentId agent, bool on);
    // A guild's cape on a team texture (the composites' blit).
    void (*blitTexture)(HGrTexture texture, unsigned resolution, const uint32_t * cape, unsigned teamColorId);
};
void GadgetCliSetAgentView (const GadgetCliAgentView * view);

// Agent definitions.
constexpr unsigned ZQ_AGENTDEF_GADGET = 2;
constexpr unsigned ZQ_AGENTDEF_3 = 3;

// Type flags: the type has no agent-view presence (a marked type).
constexpr uint32_t GADGET_TYPE_FLAG_NO_VIEW = 0x1;
// The most gadget types: a server index at or past it is refused.
constexpr unsigned GADGET_TYPES_MAX = 8192;
// Entries of the prop animation table.
constexpr unsigned GADGET_PROP_ANIMATIONS = 26;
// Agent state flags.
constexpr uint32_t GADGET_STATE_ON = 0x1;
constexpr uint32_t GADGET_STATE_FLAG20 = 0x20;

// Server messages.
constexpr uint32_t GADGET_MSG_SET_TYPE = 0x10a;
constexpr uint32_t GADGET_MSG_MARK_TYPE = 0x10b;
constexpr uint32_t GADGET_MSG_TEXT = 0x10c;
constexpr uint32_t GADGET_MSG_CHAR_NOTICE = 0x10d;
constexpr uint32_t GADGET_MSG_TEXT_PIECE = 0x10e;
constexpr uint32_t GADGET_MSG_LONG_TEXT = 0x10f;
constexpr uint32_t GADGET_MSG_AGENT_RESET = 0x110;
constexpr uint32_t GADGET_MSG_PROP_ANIMATE = 0x111;
constexpr uint32_t GADGET_MSG_PROP_COLOR = 0x112;
constexpr uint32_t GADGET_MSG_PROP_TEAM_TEXTURE = 0x113;
constexpr uint32_t GADGET_MSG_PROP_STATES = 0x114;
constexpr uint32_t GADGET_MSG_AGENT_VALUE = 0x115;
constexpr uint32_t GADGET_MSG_AGENT_NAME = 0x116;
constexpr uint32_t GADGET_MSG_AGENT_TEAM = 0x117;
constexpr uint32_t GADGET_MSG_AGENT_STATE = 0x118;

// Interface messages.
constexpr uint32_t UI_MSG_GADGET_TEXT = 0x100000a2; // UiMsgGadgetText
constexpr uint32_t UI_MSG_GADGET_LONG_TEXT = 0x100000a4; // UiMsgGadgetText, text null when empty
struct UiMsgGadgetText {
    uint32_t value;
    const wchar_t * text;
};

constexpr unsigned GADGET_NAME_CHARS = 32;
constexpr unsigned GADGET_TEXT_CHARS = 122;
// The most characters of a pending long text: a piece that would pass it
// is dropped (logged), so that pieces without an end cannot grow it
// without bound.
constexpr unsigned GADGET_LONG_TEXT_MAX_CHARS = 32768;

struct GadgetType {
    uint32_t fileId;
    uint32_t flags;
    uint32_t scale; // percent
    std::wstring name; // empty: none
};

struct GadgetAgent {
    uint32_t agentId;
    uint32_t flags; // the type's flags when the agent was made
    uint32_t typeIndex;
    uint32_t stateFlags;
    std::wstring name; // empty: none
};

struct GadgetContext {
    std::vector<GadgetType> types;
    std::vector<wchar_t> longText; // the pieces so far, terminated; empty: none
};

GadgetContext * GadgetCliContext ();
GadgetContext * GadgetCliContextCreate ();
void GadgetCliContextDestroy (GadgetContext * context);

const GadgetType & GadgetCliGetType (unsigned index);
// The agent's own name when set, else its type's; null without either.
const wchar_t * GadgetCliGetName (unsigned agentId);

// The operations of the server's messages.
void GadgetCliSetType (uint32_t index, uint32_t fileId, uint32_t flags, uint32_t scale, const wchar_t name[]);
void GadgetCliMarkType (uint32_t index);
void GadgetCliShowText (uint32_t value, const wchar_t text[]);
void GadgetCliAppendLongText (const wchar_t text[]);
void GadgetCliShowLongText (uint32_t value);
void GadgetCliAgentReset (uint32_t agentId);
void GadgetCliPropAnimate (uint32_t propId, uint32_t animation, uint32_t flags);
void GadgetCliPropColor (uint32_t propId, uint32_t color);
void GadgetCliPropTeamTexture (uint32_t propId, uint32_t on);
void GadgetCliPropStates (uint32_t propId, uint32_t states, uint32_t mask);
void GadgetCliAgentSetValue (uint32_t agentId, uint32_t value);
void GadgetCliAgentSetName (uint32_t agentId, const wchar_t name[]);
void GadgetCliAgentSetTeam (uint32_t agentId, uint32_t teamToken);
void GadgetCliAgentSetState (uint32_t agentId, uint32_t stateFlags);

// The agent worlds' hooks: the factory of definition ZQ_AGENTDEF_GADGET
// makes the record of a new gadget agent whose def value is its type index;
// its notifications create the view (AGENT_NOTIFY_CREATED) and destroy it
// with the record (AGENT_NOTIFY_REMOVED). Then the map's team texture
// procedure installed on props.
void GadgetAgentCreateHook (AgentId agent, uint32_t defValue, const void * serverData, AgentNotifyFunc * notifyFunc, void ** ownerData, float radii[3], uint32_t masks[3]);
void GadgetAgentProc (const AgentNotify & notify);
void GadgetTeamTextureProc (HGrTexture texture, uint32_t teamToken, unsigned flag);
