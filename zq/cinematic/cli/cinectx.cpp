/*
 * Runs the client's side of a scripted cinematic: it takes the server's messages, owns the one
 * current script through the context in the cinematic property slot, and hands out the camera.
 * Script bytes arrive in chunks that gather in the context's pending buffer, and an empty chunk
 * turns them into a script; character names, the begin message and track starts then act on it.
 * CineCliUpdateCamera moves the script forward and ends it once an end was requested and no
 * command waits. The handlers share the context, so it must exist before a message is handled.
 */
#include "engine/frame/frame.h"
#include "engine/sound/snd.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/cinematic/cli/cineextern.h"
#include "zq/download/download.h"

#include "zq/net/cli/gc.h"

#include "engine/map/map.h"

#include "net/msg/msgrecord.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace {

void * CreateProc () {
    return CineCliContextCreate();
}
void DestroyProc (void * value) {
    CineCliContextDestroy(static_cast<CinematicContext *>(value));
}
// Both registrations run during static initialisation; the constants exist to give the calls
// somewhere to happen.
const unsigned s_createSlot = PropRegisterCreate(PROP_SLOT_CINEMATIC, CreateProc);
const unsigned s_destroySlot = PropRegisterDestroy(PROP_SLOT_CINEMATIC, DestroyProc);

// Before the agent view gives its table: no agent, nothing played.
const CineCliAgentView s_noView = {
    [] (AgentId) { return false; },
    [] (MathVec3 * out, AgentId) { *out = {}; },
    [] (AgentId) { return 0.0f; },
    [] {},
    [] {},
    [] (AgentId, uint32_t, unsigned, bool) {},
    [] (AgentId) {},
    [] (AgentId, uint32_t, bool) {},
    [] (AgentId, uint32_t, float) {},
    [] (AgentId, uint32_t) {},
    [] (AgentId, HSound) {},
    [] (AgentId) {},
    [] (AgentId, float, uint32_t) {},
    [] (AgentId, uint32_t) {},
};
// Kept non-null, so callers can use the table's functions without a check.
const CineCliAgentView * s_view = &s_noView;

} // namespace

void CineCliSetAgentView (const CineCliAgentView * view) {
    // The table is kept by pointer, not copied, so it must outlive its use here. Null goes back to
    // the table that does nothing.
    s_view = view ? view : &s_noView;
}

const CineCliAgentView & CineCliGetAgentView () {
    return *s_view;
}

namespace {

CinematicContext & C () {
    return *CineCliContext();
}

// A message that needs a running script: without one it is ignored.
CineScript * Active (uint32_t code) {
    CineScript * script = C().script;
    if (!script)
        LogMsg(1, "Cinematic: message 0x%x without a script ignored", code);
    return script;
}

// CineScriptBegin comes first, so the volumes it saves and the camera it captures are those from
// before the map and the agent view enter the cinematic.
void BeginScript (CineScript * script) {
    CineScriptBegin(script);
    MapCinematicBegin();
    CineCliGetAgentView().enterCinematic();
    DownloadSetCinematicMode(1);
}

// Ends the running script: the sound types, the map and the agent view
// are restored when it had begun.
void EndScript (bool announce) {
    CineScript * script = C().script;
    if (!script)
        return;
    // Cleared before the teardown, so whatever the calls below trigger already sees no running
    // script and cannot reach the one being destroyed.
    C().script = nullptr;
    // Copied out because it is needed again after the script is deleted.
    const bool begun = script->flags & CINE_SCRIPT_BEGUN;
    if (script->flags & CINE_SCRIPT_VOLUMES_CHANGED)
        for (unsigned type = 0; type < CINE_SOUND_TYPES; ++type)
            SndSetTypeVolume(type, script->savedVolumes[type]);
    if (begun) {
        MapCinematicEnd();
        CineCliGetAgentView().leaveCinematic();
    }
    CineScriptDestroy(script);
    if (announce)
        FrameBroadcast(UI_MSG_CINE_ENDED, nullptr, nullptr);
    if (begun)
        DownloadSetCinematicMode(0);
}

// A new script replaces a running one.
void EndRunning () {
    if (!C().script)
        return;
    LogMsg(1, "Cinematic already running (map #%d)", MapGetMissionId());
    EndScript(true);
}

struct MsgTwo {
    uint32_t code, a, b;
};
struct MsgCharacter {
    uint32_t code, token, agentId;
    wchar_t name[CINE_NAME_CHARS];
};
struct MsgScriptData {
    uint32_t code, count;
    uint8_t bytes[CINE_CHUNK_BYTES];
};

unsigned OnFinish (void *, MsgConn *, const void *, unsigned) {
    CineCliOnFinish();
    return 1;
}
unsigned OnSkipCount (void *, MsgConn *, const void * record, unsigned bytes) {
    // MsgTwo also serves the messages that carry a single value; their handlers read a and leave b
    // alone.
    auto m = MsgRecordCopy<MsgTwo>(record, bytes);
    CineCliOnSkipCount(m.a, m.b);
    return 1;
}
unsigned OnStartTrack (void *, MsgConn *, const void * record, unsigned bytes) {
    CineCliOnStartTrack(MsgRecordCopy<MsgTwo>(record, bytes).a);
    return 1;
}
unsigned OnBeginEmpty (void *, MsgConn *, const void * record, unsigned bytes) {
    CineCliOnBeginEmpty(MsgRecordCopy<MsgTwo>(record, bytes).a);
    return 1;
}
unsigned OnCharacter (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgCharacter>(record, bytes);
    // The name comes from the network and is later measured with wcslen, so the last slot is
    // forced to zero.
    m.name[CINE_NAME_CHARS - 1] = 0;
    CineCliOnCharacter(m.token, m.agentId, m.name);
    return 1;
}
unsigned OnBegin (void *, MsgConn *, const void *, unsigned) {
    CineCliOnBegin();
    return 1;
}
unsigned OnScriptData (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<MsgScriptData>(record, bytes);
    // The count is a field of the message, so it is cut to the size of the array it describes.
    CineCliOnScriptData(m.count < CINE_CHUNK_BYTES ? m.count : CINE_CHUNK_BYTES, m.bytes);
    return 1;
}
unsigned OnEndRequested (void *, MsgConn *, const void *, unsigned) {
    CineCliOnEndRequested();
    return 1;
}

constexpr uint32_t U8 = 0x104;
constexpr uint32_t U16 = 0x204;
constexpr uint32_t U32 = 0x404;
constexpr uint32_t NAME = 0x5017;
constexpr uint32_t COUNT = 0x4000b;
constexpr uint32_t BLOCK = 0x6;

const uint32_t c0[] = { CINE_MSG_SKIP };
const MsgSendFormat s_send[] = { { c0, 1 } };
const uint32_t s0[] = { CINE_MSG_FINISH };
const uint32_t s1[] = { CINE_MSG_SKIP_COUNT, U8, U8 };
const uint32_t s2[] = { CINE_MSG_START_TRACK, U8 };
const uint32_t s3[] = { CINE_MSG_BEGIN_EMPTY, U8 };
const uint32_t s4[] = { CINE_MSG_CHARACTER, U32, U16, NAME };
const uint32_t s5[] = { CINE_MSG_BEGIN };
const uint32_t s6[] = { CINE_MSG_SCRIPT_DATA, COUNT, BLOCK };
const uint32_t s7[] = { CINE_MSG_END_REQUESTED };
// The number beside each format is its element count with the message code included: s4 holds the
// code and three fields, so 4. A format that gains a field needs its number raised too.
const MsgRecvFormat s_recv[] = {
    { s0, 1, OnFinish },
    { s1, 3, OnSkipCount },
    { s2, 2, OnStartTrack },
    { s3, 2, OnBeginEmpty },
    { s4, 4, OnCharacter },
    { s5, 1, OnBegin },
    { s6, 3, OnScriptData },
    { s7, 1, OnEndRequested },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

// The cinematic agent: its owner data is its id.
void CreateAgent (AgentId agentId, uint32_t, const void *, AgentNotifyFunc * notifyFunc, void ** ownerData, float *, uint32_t *) {
    *ownerData = reinterpret_cast<void *>((uintptr_t)agentId);
    *notifyFunc = CineCliAgentNotify;
}

} // namespace

CinematicContext * CineCliContext () {
    return static_cast<CinematicContext *>(PropGet(PROP_SLOT_CINEMATIC));
}

CinematicContext * CineCliContextCreate () {
    AgentRegisterDef(ZQ_AGENTDEF_CINEMATIC, CreateAgent);
    // The block comes from MemAlloc and is constructed in place, which is why the destroy function
    // calls the destructor itself and then MemFree instead of using delete.
    void * block = MemAlloc(sizeof(CinematicContext), MEM_FLAG_ZERO, __FILE__, __LINE__);
    auto * context = new (block) CinematicContext();
    context->pending.reserve(256);
    return context;
}

void CineCliContextDestroy (CinematicContext * context) {
    CineScriptDestroy(context->script);
    context->~CinematicContext();
    MemFree(context);
}

// A removal clears the id only when it names the agent now held, so a late removal of an older
// agent does not wipe out its successor.
void CineCliAgentNotify (const AgentNotify & notify) {
    const auto agentId = (uint32_t) reinterpret_cast<uintptr_t>(notify.ownerData);
    if (notify.code == AGENT_NOTIFY_CREATED)
        C().agentId = agentId;
    else if (notify.code == AGENT_NOTIFY_REMOVED && C().agentId == agentId)
        C().agentId = 0;
}

void CineCliOnFinish () {
    if (CineScript * script = C().script)
        CineScriptFinish(script);
}

void CineCliOnSkipCount (uint32_t votes, uint32_t voters) {
    CineScript * script = C().script;
    // Counts that arrive before the script has begun are dropped without a log line.
    if (!script || !(script->flags & CINE_SCRIPT_BEGUN))
        return;
    uint32_t msg[2] = { votes, voters };
    FrameBroadcast(UI_MSG_CINE_SKIP_COUNT, msg, nullptr);
}

void CineCliOnStartTrack (uint32_t track) {
    if (CineScript * script = Active(CINE_MSG_START_TRACK))
        CineScriptStartTrack(script, track);
}

void CineCliOnBeginEmpty (uint32_t flag) {
    EndRunning();
    // No bytes still give a valid script, one without tracks. It serves as a running cinematic
    // that holds the captured camera until it is ended.
    C().script = CineScriptCreate(nullptr, 0);
    BeginScript(C().script);
    FrameBroadcast(UI_MSG_CINE_STARTED, nullptr, nullptr);
    if (flag)
        FrameBroadcast(UI_MSG_CINE_SHOW_SKIP, nullptr, nullptr);
}

void CineCliOnCharacter (uint32_t token, uint32_t agentId, const wchar_t name[]) {
    if (CineScript * script = Active(CINE_MSG_CHARACTER))
        CineScriptSetCharacter(script, token, agentId, name);
}

void CineCliOnBegin () {
    if (CineScript * script = Active(CINE_MSG_BEGIN)) {
        BeginScript(script);
        // The non-null argument tells listeners this start from the one in CineCliOnBeginEmpty,
        // which passes null.
        FrameBroadcast(UI_MSG_CINE_STARTED, reinterpret_cast<void *>(1), nullptr);
    }
}

// Collects one chunk, or finishes the script when count is zero. Chunks of 100, 100 and 40 bytes
// followed by an empty one create a script from 240 bytes. Even the first chunk ends a running
// script. The new script is not begun here; that takes CineCliOnBegin.
void CineCliOnScriptData (unsigned count, const uint8_t bytes[]) {
    EndRunning();
    std::vector<uint8_t> & pending = C().pending;
    if (count) {
        if (C().pendingRefused)
            return;
        if (pending.size() + count > CINE_SCRIPT_MAX_BYTES) {
            LogMsg(2, "Cinematic: script refused: more than %u bytes", CINE_SCRIPT_MAX_BYTES);
            // Later chunks are ignored until the empty one arrives, which creates nothing and
            // resets the mark, so the next script starts afresh.
            C().pendingRefused = true;
            pending.clear();
            pending.shrink_to_fit();
            return;
        }
        pending.insert(pending.end(), bytes, bytes + count);
        return;
    }
    if (!C().pendingRefused)
        C().script = CineScriptCreate(pending.data(), (unsigned)pending.size());
    C().pendingRefused = false;
    // The parser copies what it needs, so the buffer can be emptied once the script exists.
    pending.clear();
}

void CineCliOnEndRequested () {
    // Sets a mark and no more: the script plays on until CineCliUpdateCamera finds its commands
    // used up.
    if (CineScript * script = Active(CINE_MSG_END_REQUESTED))
        script->flags |= CINE_SCRIPT_END_REQUESTED;
}

unsigned CineCliIsPlaying () {
    return C().script ? 1 : 0;
}

// Returns false with the outputs other than flags untouched when there is no script. In flags, 2
// means the look-at point is moving between keys and 1 means the script ended in this call.
bool CineCliUpdateCamera (float elapsed, CineVec * eye, CineVec * lookAt, float * fov, uint32_t * flags) {
    CineScript * script = C().script;
    *flags = 0;
    if (!script)
        return false;
    CineScriptAdvance(script, elapsed);
    CineScriptGetCamera(script, eye, lookAt, fov);
    if (script->flags & CINE_SCRIPT_LOOK_MOVING)
        *flags |= 2;
    // The camera was read above because EndScript deletes the script. The ending call still
    // returns true, since its camera is valid.
    if ((script->flags & CINE_SCRIPT_END_REQUESTED) && script->commands.empty()) {
        *flags |= 1;
        EndScript(true);
    }
    return true;
}

// Ends without the broadcast and also drops half-received script data, so nothing carries over to
// the next cinematic.
void CineCliStop () {
    EndScript(false);
    C().pending.clear();
    C().pendingRefused = false;
    C().agentId = 0;
}

// Only asks the server; the local script keeps running until a message ends it.
void CineCliRequestSkip () {
    if (!C().script)
        return;
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Cinematic: skip not sent: no game connection");
        return;
    }
    const uint32_t record[] = { CINE_MSG_SKIP };
    MsgConnSend(conn, sizeof(record), record);
}
