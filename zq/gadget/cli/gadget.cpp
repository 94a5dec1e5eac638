/*
 * Turns the server's gadget messages into changes of a per-context store and of what the player
 * sees. A received record goes through a small handler, which unpacks it and calls the matching
 * GadgetCli function. That function updates the type array or an agent's record, or passes the
 * change on to the map, the frames or the agent view. Agents come in by another path: the agent
 * module calls the create hook, which ties a record to the agent, and later notifications build
 * and tear down its view. The types, the pending long text and the agent records outlive single
 * messages, so type descriptions have to arrive before the agents that use them.
 */
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "zq/gadget/cli/gadgetcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"

#include "net/msg/msgrecord.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include <bit>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>

namespace {

void * CreateProc () {
    return GadgetCliContextCreate();
}
void DestroyProc (void * value) {
    GadgetCliContextDestroy(static_cast<GadgetContext *>(value));
}
// Both results exist so that the registration calls run as static initialisers, with no start-up
// code having to name this module.
const unsigned s_createSlot = PropRegisterCreate(PROP_SLOT_GADGET, CreateProc);
const unsigned s_destroySlot = PropRegisterDestroy(PROP_SLOT_GADGET, DestroyProc);

// Before the agent view gives its table: nothing shown or drawn.
const GadgetCliAgentView s_noView = {
    [] (AgentId, uint32_t) {},
    [] (AgentId) {},
    [] (AgentId) {},
    [] (AgentId, uint32_t) {},
    [] (AgentId, uint32_t) {},
    [] (AgentId, uint32_t) {},
    [] (AgentId, uint32_t) {},
    [] (AgentId, bool) {},
    [] (HGrTexture, unsigned, const uint32_t *, unsigned) {},
};
// Never null: GadgetCliSetAgentView puts s_noView back when given null, so View() can dereference
// without a test.
const GadgetCliAgentView * s_view = &s_noView;

const GadgetCliAgentView & View () {
    return *s_view;
}

// There is no null test here, so whatever reaches the types or the long text must run while the
// property slot holds a context.
GadgetContext & G () {
    return *GadgetCliContext();
}

// Model sequence ids by the animation number of 0x111.
const uint32_t s_propAnimations[GADGET_PROP_ANIMATIONS] = {
    0x00000000,
    0x35e6ae29,
    0x3d1f8a72,
    0x31d3edc8,
    0x30502bc2,
    0x30b261b9,
    0x311497b0,
    0x3176cda7,
    0x31d9039e,
    0x36f05e31,
    0xf76334bd,
    0xcc893a74,
    0x30141df7,
    0x6ebf21c4,
    0x3036b0ec,
    0x3036b0ec,
    0x303419c9,
    0x4ab1f342,
    0xb303d4b2,
    0x8b83b5de,
    0x33dcad77,
    0x3caf86a8,
    0x45825fd9,
    0x316d40a5,
    0x3a4019d6,
    0x4312f307,
};

// The type entry at the index, the array grown to it; null (logged) for an
// index past GADGET_TYPES_MAX, so that one message cannot ask for an
// array of any size.
GadgetType * TypeAt (uint32_t index, uint32_t code) {
    // The test comes before the resize below, as index + 1 is otherwise taken straight from the
    // message.
    if (index >= GADGET_TYPES_MAX) {
        LogMsg(2, "Gadget: message 0x%x refused: type index %u past %u", code, index, GADGET_TYPES_MAX);
        return nullptr;
    }
    // Index 5 on an array of 3 makes it 6 long; entries 3 and 4 stay zero and nameless until their
    // own messages come. Growing may move the array, so a pointer or reference to an entry must
    // not be held across another call that can grow it.
    std::vector<GadgetType> & types = G().types;
    if (index >= types.size())
        types.resize(index + 1, GadgetType{ 0, 0, 0, {} });
    return &types[index];
}

// The record of a live gadget agent, else null.
GadgetAgent * FindGadget (uint32_t agentId) {
    // The definition is compared before the cast, because the record pointer of an agent of
    // another definition is not a GadgetAgent.
    unsigned def = 0;
    void * record = nullptr;
    if (!AgentGetDef(agentId, &def, &record) || def != ZQ_AGENTDEF_GADGET || !record)
        return nullptr;
    return static_cast<GadgetAgent *>(record);
}

// Tests the flags copied from the type when the agent was created. Nothing here changes them
// afterwards, so a later type message leaves living agents as they were, and view creation and
// destruction stay paired.
bool HasView (const GadgetAgent * agent) {
    return !(agent->flags & GADGET_TYPE_FLAG_NO_VIEW);
}

// The text in what names the source of the token for the log line; callers drop the whole request
// on false.
bool ValidTeam (uint32_t teamToken, const char what[]) {
    if (MissionCliValidateTeam(teamToken))
        return true;
    LogMsg(2, "Gadget: %s: team token %u is not a team of the map", what, teamToken);
    return false;
}

// Records of the server's messages; the handlers read the fields the
// message layer filled.
struct MsgSetType {
    // The members must follow the order of the format array for the same message, here s0. Numbers
    // that the format gives as U8 or U16 still take a full 32-bit member, as scale does, and texts
    // lie inline at their full capacity.
    uint32_t code, index, fileId, flags, scale;
    wchar_t name[GADGET_NAME_CHARS];
};
struct MsgValue {
    uint32_t code, value;
};
struct MsgValueText {
    uint32_t code, value;
    wchar_t text[GADGET_TEXT_CHARS];
};
// The text stands between the numbers, as in s3; moving a member without changing the format would
// make the handler read the wrong fields.
struct MsgCharNotice {
    uint32_t code, value8;
    wchar_t text[GADGET_TEXT_CHARS];
    uint32_t value32, value16;
};
struct MsgText {
    uint32_t code;
    wchar_t text[GADGET_TEXT_CHARS];
};
struct MsgTwo {
    uint32_t code, a, b;
};
// Serves two layouts, s7 and s10: the field widths differ in the formats but not in the record.
struct MsgThree {
    uint32_t code, a, b, c;
};
struct MsgName {
    uint32_t code, agentId;
    wchar_t name[GADGET_NAME_CHARS];
};

// The pointer from c_str() is good for the length of the call, so the called function has to copy
// a text it wants to keep, as GadgetCliSetType does by assigning to the type's name.
unsigned GadgetRecvSetType (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgSetType>(record, bytes);
    GadgetCliSetType(m.index, m.fileId, m.flags, m.scale, MsgFieldText(m.name, GADGET_NAME_CHARS).c_str());
    return 1;
}
unsigned GadgetRecvMarkType (void *, MsgConn *, const void * record, unsigned bytes) {
    GadgetCliMarkType(MsgRecordCopy<MsgValue>(record, bytes).value);
    return 1;
}
unsigned GadgetRecvText (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgValueText>(record, bytes);
    GadgetCliShowText(m.value, MsgFieldText(m.text, GADGET_TEXT_CHARS).c_str());
    return 1;
}
// Goes straight to the character client; no gadget state is read or changed.
unsigned GadgetRecvCharNotice (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgCharNotice>(record, bytes);
    CharCliOnGadgetNotice(m.value8, MsgFieldText(m.text, GADGET_TEXT_CHARS).c_str(), m.value32, m.value16);
    return 1;
}
// Pieces gather in the context until GadgetRecvLongText's message shows them, so the order of
// these two messages matters.
unsigned GadgetRecvTextPiece (void *, MsgConn *, const void * record, unsigned bytes) {
    GadgetCliAppendLongText(MsgFieldText(MsgRecordCopy<MsgText>(record, bytes).text, GADGET_TEXT_CHARS).c_str());
    return 1;
}
unsigned GadgetRecvLongText (void *, MsgConn *, const void * record, unsigned bytes) {
    GadgetCliShowLongText(MsgRecordCopy<MsgValue>(record, bytes).value);
    return 1;
}
unsigned GadgetRecvAgentReset (void *, MsgConn *, const void * record, unsigned bytes) {
    GadgetCliAgentReset(MsgRecordCopy<MsgValue>(record, bytes).value);
    return 1;
}
unsigned GadgetRecvPropAnimate (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgThree>(record, bytes);
    GadgetCliPropAnimate(m.a, m.b, m.c);
    return 1;
}
unsigned GadgetRecvPropColor (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgTwo>(record, bytes);
    GadgetCliPropColor(m.a, m.b);
    return 1;
}
unsigned GadgetRecvPropTeamTexture (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgTwo>(record, bytes);
    GadgetCliPropTeamTexture(m.a, m.b);
    return 1;
}
unsigned GadgetRecvPropStates (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgThree>(record, bytes);
    GadgetCliPropStates(m.a, m.b, m.c);
    return 1;
}
unsigned GadgetRecvAgentValue (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgTwo>(record, bytes);
    GadgetCliAgentSetValue(m.a, m.b);
    return 1;
}
unsigned GadgetRecvAgentName (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgName>(record, bytes);
    GadgetCliAgentSetName(m.agentId, MsgFieldText(m.name, GADGET_NAME_CHARS).c_str());
    return 1;
}
unsigned GadgetRecvAgentTeam (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgTwo>(record, bytes);
    GadgetCliAgentSetTeam(m.a, m.b);
    return 1;
}
unsigned GadgetRecvAgentState (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgTwo>(record, bytes);
    GadgetCliAgentSetState(m.a, m.b);
    return 1;
}

constexpr uint32_t V32 = 0x10;
constexpr uint32_t U8 = 0x104;
constexpr uint32_t U16 = 0x204;
constexpr uint32_t U32 = 0x404;
constexpr uint32_t NAME = 0x2017;
constexpr uint32_t TEXT = 0x7a17;

// The first word is the message id and the rest describe the record's fields in order. Each array
// has to agree with the struct its handler copies into.
const uint32_t s0[] = { GADGET_MSG_SET_TYPE, V32, U32, U32, U8, NAME };
const uint32_t s1[] = { GADGET_MSG_MARK_TYPE, V32 };
const uint32_t s2[] = { GADGET_MSG_TEXT, U32, TEXT };
const uint32_t s3[] = { GADGET_MSG_CHAR_NOTICE, U8, TEXT, U32, U16 };
const uint32_t s4[] = { GADGET_MSG_TEXT_PIECE, TEXT };
const uint32_t s5[] = { GADGET_MSG_LONG_TEXT, U32 };
const uint32_t s6[] = { GADGET_MSG_AGENT_RESET, U32 };
const uint32_t s7[] = { GADGET_MSG_PROP_ANIMATE, U16, U8, U32 };
const uint32_t s8[] = { GADGET_MSG_PROP_COLOR, U16, U8 };
const uint32_t s9[] = { GADGET_MSG_PROP_TEAM_TEXTURE, U16, U32 };
const uint32_t s10[] = { GADGET_MSG_PROP_STATES, U16, U32, U32 };
const uint32_t s11[] = { GADGET_MSG_AGENT_VALUE, U32, U8 };
const uint32_t s12[] = { GADGET_MSG_AGENT_NAME, U32, NAME };
const uint32_t s13[] = { GADGET_MSG_AGENT_TEAM, U32, U32 };
const uint32_t s14[] = { GADGET_MSG_AGENT_STATE, U32, U32 };
// The count includes the message id: s3 has the id and four fields, hence 5. It is written by
// hand, so adding a field means changing the array, the count and the struct together.
const MsgRecvFormat s_recv[] = {
    { s0, 6, GadgetRecvSetType },
    { s1, 2, GadgetRecvMarkType },
    { s2, 3, GadgetRecvText },
    { s3, 5, GadgetRecvCharNotice },
    { s4, 2, GadgetRecvTextPiece },
    { s5, 2, GadgetRecvLongText },
    { s6, 2, GadgetRecvAgentReset },
    { s7, 4, GadgetRecvPropAnimate },
    { s8, 3, GadgetRecvPropColor },
    { s9, 3, GadgetRecvPropTeamTexture },
    { s10, 4, GadgetRecvPropStates },
    { s11, 3, GadgetRecvAgentValue },
    { s12, 3, GadgetRecvAgentName },
    { s13, 3, GadgetRecvAgentTeam },
    { s14, 3, GadgetRecvAgentState },
};

// The constructor registers the receive table during static initialisation. That needs no context,
// but handlers that reach G() do, so messages must not be dispatched to them before one exists.
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, nullptr, 0, s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

// Agents of definition 3 carry nothing of the gadget client's: no record,
// no notifications.
void NoAgentFactory (AgentId, uint32_t, const void *, AgentNotifyFunc *, void **, float *, uint32_t *) {}

} // namespace

// The pointer is kept and the table is not copied, so the table must outlive its use here. Passing
// null goes back to the table that does nothing.
void GadgetCliSetAgentView (const GadgetCliAgentView * view) {
    s_view = view ? view : &s_noView;
}

GadgetContext * GadgetCliContext () {
    return static_cast<GadgetContext *>(PropGet(PROP_SLOT_GADGET));
}

// Registers the agent definitions along with the context, since the create hook reads the
// context's type array. The object is built by placement new in a MemAlloc block, so it must be
// released through GadgetCliContextDestroy and not with delete.
GadgetContext * GadgetCliContextCreate () {
    AgentRegisterDef(ZQ_AGENTDEF_GADGET, GadgetAgentCreateHook);
    AgentRegisterDef(ZQ_AGENTDEF_3, NoAgentFactory);
    void * block = MemAlloc(sizeof(GadgetContext), MEM_FLAG_ZERO, __FILE__, __LINE__);
    return new (block) GadgetContext();
}

void GadgetCliContextDestroy (GadgetContext * context) {
    // The destructor has to run by hand before the block is freed, or the storage owned by the
    // context's vectors would leak.
    context->~GadgetContext();
    MemFree(context);
}

// The index must be that of an entry already in the array. The reference goes stale once a message
// for a higher index grows the array.
const GadgetType & GadgetCliGetType (unsigned index) {
    const std::vector<GadgetType> & types = G().types;
    ASSERT(index < types.size() && "index < m_count");
    return types[index];
}

// Looks for the agent's own name first, then its type's, and gives null if both are empty or the
// agent has no record. The pointer leads into the stored string, so it holds until that name is
// replaced or, for a type's name, the array grows. Calling it for an agent of another definition
// breaks the assertion.
const wchar_t * GadgetCliGetName (unsigned agentId) {
    unsigned def = 0;
    void * record = nullptr;
    const bool found = AgentGetDef(agentId, &def, &record);
    ASSERT(found && def == ZQ_AGENTDEF_GADGET && "agentDef == ZQ_AGENTDEF_GADGET");
    const auto * agent = static_cast<const GadgetAgent *>(record);
    if (!agent)
        return nullptr;
    if (!agent->name.empty())
        return agent->name.c_str();
    const std::vector<GadgetType> & types = G().types;
    // The index is tested again because an agent may have been created with a type the array does
    // not reach.
    if (agent->typeIndex < types.size() && !types[agent->typeIndex].name.empty())
        return types[agent->typeIndex].name.c_str();
    return nullptr;
}

namespace {

// Whether the server's name can be kept: names are coded texts, which the
// name tag and the dialogue's title decode; a plain string would stop the
// decoding. An empty name changes nothing.
bool UsableName (const wchar_t name[], uint32_t msgId, uint32_t id) {
    // Null and empty are turned down without a log line, since a message without a name is
    // ordinary; the refusal of a plain string is logged.
    if (!name || !*name)
        return false;
    if (TextValidateCoded(name))
        return true;
    LogMsgCounted(2, __FILE__, __LINE__, "Gadget: message 0x%x: the name of %u is no coded text; refused", msgId, id);
    return false;
}

} // namespace

// A refused or empty name does not undo the rest: the numbers are stored and the earlier name
// stays. Living agents keep their copied flags, but GadgetCliGetName reads the type's name afresh
// and so sees a new one at once.
void GadgetCliSetType (uint32_t index, uint32_t fileId, uint32_t flags, uint32_t scale, const wchar_t name[]) {
    GadgetType * type = TypeAt(index, GADGET_MSG_SET_TYPE);
    if (!type)
        return;
    type->fileId = fileId;
    type->flags = flags;
    type->scale = scale;
    if (UsableName(name, GADGET_MSG_SET_TYPE, index))
        type->name = name;
}

// The flag is assigned, not added, so the type's other flags are lost while its file id, scale and
// name stay. An index past the end grows the array, which makes the type count as described for
// the create hook.
void GadgetCliMarkType (uint32_t index) {
    if (GadgetType * type = TypeAt(index, GADGET_MSG_MARK_TYPE))
        type->flags = GADGET_TYPE_FLAG_NO_VIEW;
}

void GadgetCliShowText (uint32_t value, const wchar_t text[]) {
    // The message lives on this stack frame and borrows the caller's text, so a receiver must copy
    // what it needs beyond the broadcast.
    UiMsgGadgetText msg = { value, text };
    FrameBroadcast(UI_MSG_GADGET_TEXT, &msg, nullptr);
}

// The pending text is either empty or ends in exactly one terminator. With "abc" held (4
// elements), adding "de" gives have = 3, takes the terminator off, appends two characters and ends
// at 6 elements.
void GadgetCliAppendLongText (const wchar_t text[]) {
    std::vector<wchar_t> & pending = G().longText;
    const size_t chars = std::wcslen(text);
    const size_t have = pending.empty() ? 0 : pending.size() - 1;
    // The limit counts characters without the terminator. A piece that does not fit is dropped
    // whole; what was gathered before stays, and a later, shorter piece may still be added.
    if (have + chars > GADGET_LONG_TEXT_MAX_CHARS) {
        LogMsg(2, "Gadget: long text piece of %u characters dropped: the text holds %u of at most %u", (unsigned)chars, (unsigned)have, GADGET_LONG_TEXT_MAX_CHARS);
        return;
    }
    if (!pending.empty())
        pending.pop_back(); // the terminator
    pending.insert(pending.end(), text, text + chars);
    pending.push_back(0);
}

void GadgetCliShowLongText (uint32_t value) {
    // The text is taken out of the context before the broadcast, so a piece appended while
    // receivers run starts a new text and cannot move the buffer they are reading.
    std::vector<wchar_t> pending = std::move(G().longText);
    G().longText.clear();
    // Size 0 means no piece came, and size 1 is a lone terminator left by empty pieces; receivers
    // get null in both cases.
    UiMsgGadgetText msg = { value, pending.size() > 1 ? pending.data() : nullptr };
    FrameBroadcast(UI_MSG_GADGET_LONG_TEXT, &msg, nullptr);
}

// Clears just the ON bit and leaves the other state bits. The view gets a reset and no deactivate;
// an agent without a view keeps its state untouched.
void GadgetCliAgentReset (uint32_t agentId) {
    GadgetAgent * agent = FindGadget(agentId);
    if (!agent || !HasView(agent))
        return;
    View().reset(agentId);
    agent->stateFlags &= ~GADGET_STATE_ON;
}

void GadgetCliPropAnimate (uint32_t propId, uint32_t animation, uint32_t flags) {
    if (animation >= GADGET_PROP_ANIMATIONS) {
        LogMsg(2, "Gadget: prop %u: animation %u past the table", propId, animation);
        return;
    }
    // The two low bits add up independently: flags 0, 1, 2 and 3 give modes 0, 3, 4 and 7. Higher
    // bits are ignored.
    unsigned mode = 0;
    if (flags & 1)
        mode += 3;
    if (flags & 2)
        mode += 4;
    MapPropAnimate(propId, s_propAnimations[animation], mode);
}

// Colour 0 is no row of the table here but the request to take the colour off, which is done for
// both 1 and 2.
void GadgetCliPropColor (uint32_t propId, uint32_t color) {
    if (color) {
        MapPropSetColor(propId, ConstColorGetTeamColorInfo(color));
        return;
    }
    MapPropResetColor(propId, 1);
    MapPropResetColor(propId, 2);
}

// The value is more than a switch: it goes to the map together with the callback, and zero removes
// the callback. No team check is made here; GadgetTeamTextureProc checks its token when it runs.
void GadgetCliPropTeamTexture (uint32_t propId, uint32_t on) {
    MapPropSetTextureProc(propId, on, on ? GadgetTeamTextureProc : nullptr);
}

// Only bits set in mask are applied. With mask 0x5 and states 0x4, bit 0 sets obstacle 0 and state
// 1, then bit 2 clears obstacle 2 and sets state 2. The state call carries no bit number, so the
// highest masked bit is the last to set it.
void GadgetCliPropStates (uint32_t propId, uint32_t states, uint32_t mask) {
    for (unsigned n = 0; n < 32; ++n) {
        if (!((mask >> n) & 1))
            continue;
        const bool set = (states >> n) & 1;
        MapPropSetObstacle(propId, n, !set);
        MapPropSetState(propId, set ? 2 : 1);
    }
}

// The value is handed to the view and not kept in the agent's record.
void GadgetCliAgentSetValue (uint32_t agentId, uint32_t value) {
    GadgetAgent * agent = FindGadget(agentId);
    if (agent && HasView(agent))
        View().setValue(agentId, value);
}

// No view is required: the name is kept in the record, where GadgetCliGetName finds it for agents
// without a view too.
void GadgetCliAgentSetName (uint32_t agentId, const wchar_t name[]) {
    GadgetAgent * agent = FindGadget(agentId);
    if (agent && UsableName(name, GADGET_MSG_AGENT_NAME, agentId))
        agent->name = name;
}

// The token is checked before the agent is looked up, so a bad one is logged even when the agent
// is unknown.
void GadgetCliAgentSetTeam (uint32_t agentId, uint32_t teamToken) {
    if (!ValidTeam(teamToken, "message 0x117"))
        return;
    GadgetAgent * agent = FindGadget(agentId);
    if (agent && HasView(agent))
        View().setTeam(agentId, teamToken);
}

void GadgetCliAgentSetState (uint32_t agentId, uint32_t stateFlags) {
    GadgetAgent * agent = FindGadget(agentId);
    if (!agent)
        return;
    // The old word is saved because the new one replaces it whole, and the comparison below needs
    // both.
    const uint32_t before = agent->stateFlags;
    agent->stateFlags = stateFlags;
    // Activate or deactivate is sent for every state message, even when the ON bit has not
    // changed, so the view also learns of the other bits.
    if (HasView(agent)) {
        if (stateFlags & GADGET_STATE_ON)
            View().activate(agentId, stateFlags);
        else
            View().deactivate(agentId, stateFlags);
    }
    // The exclusive or leaves the bit set only if it changed. A new agent starts at 0, so the
    // first message with the bit calls setDisabled with true; repeating that message gives 0 and
    // no call.
    if ((before ^ stateFlags) & GADGET_STATE_FLAG20)
        View().setDisabled(agentId, (stateFlags & GADGET_STATE_FLAG20) != 0);
}

// The record made here belongs to the agent through ownerData and is freed by GadgetAgentProc on
// removal. Its flags are a copy, as the type entry may change or move later.
void GadgetAgentCreateHook (AgentId agentId, uint32_t typeIndex, const void *, AgentNotifyFunc * notifyFunc, void ** ownerData, float *, uint32_t *) {
    const std::vector<GadgetType> & types = G().types;
    uint32_t flags = GADGET_TYPE_FLAG_NO_VIEW;
    if (typeIndex < types.size())
        flags = types[typeIndex].flags;
    else
        // The server made an agent of a type it never described: the agent
        // lives, but without a view, as one of a marked type.
        LogMsg(2, "Gadget: agent %u of undescribed type %u gets no view", agentId, typeIndex);
    *ownerData = new GadgetAgent{ agentId, flags, typeIndex, 0, {} };
    *notifyFunc = GadgetAgentProc;
}

// For a removed agent the view goes first, since the call still reads the record that delete then
// frees. Pointers from FindGadget must therefore not be kept past removal.
void GadgetAgentProc (const AgentNotify & notify) {
    auto * agent = static_cast<GadgetAgent *>(notify.ownerData);
    switch (notify.code) {
        case AGENT_NOTIFY_CREATED:
            if (HasView(agent))
                View().create(agent->agentId, agent->typeIndex);
            break;
        case AGENT_NOTIFY_REMOVED:
            if (HasView(agent))
                View().destroy(agent->agentId);
            delete agent;
            break;
        default:
            break;
    }
}

// The token leads to the team's owner, and the owner to colour and guild. A guild texture is drawn
// if flag is set and the owner has a guild; otherwise the texture is tinted with the colour's row.
// A bad token leaves the texture as it is.
void GadgetTeamTextureProc (HGrTexture texture, uint32_t teamToken, unsigned flag) {
    if (!ValidTeam(teamToken, "team texture"))
        return;
    const unsigned owner = MissionCliGetTeamOwner(teamToken, 0);
    const unsigned color = MissionCliGetTeamColor(owner);
    const uint32_t * guild = MissionCliGetTeamGuild(owner);
    if (flag && guild) {
        View().blitTexture(texture, 0, guild, color);
        return;
    }
    // The row's five words hold the adjustment's values as floats.
    const TeamColorInfo & row = ConstColorGetTeamColorInfo(color);
    // The bits are reinterpreted, not converted: the word 0x3f800000 becomes 1.0, where a numeric
    // conversion would give 1065353216.0.
    GrTextureAdjustColor(texture, std::bit_cast<float>(row.values[0]), std::bit_cast<float>(row.values[1]), std::bit_cast<float>(row.values[2]), std::bit_cast<float>(row.values[3]), std::bit_cast<float>(row.values[4]));
}
