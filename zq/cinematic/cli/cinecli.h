// The cinematic client: the cut scenes the server streams as compiled
// scripts. The client context (property slot 12) holds the running script
// and the script bytes received so far; the script (CineScript) parses the
// bytes into statements by track, turns a started track into timed camera
// keys and commands, and drives the game camera, sounds, characters and
// texts until it ends.
#pragma once

#include "engine/agent/agent.h"

#include "engine/sound/snd.h"
#include "net/msg/msg.h"

#include "base/rtl/math.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

constexpr unsigned ZQ_AGENTDEF_CINEMATIC = 5;

// What the script asks of the agent view and plays on its characters. The
// agent view sits above the cinematic client and gives this table when it
// starts (AvInstallCineView); until then no character is known and
// nothing is played.
struct CineCliAgentView {
    // Whether the agent has a live view; its position and height.
    bool (*validate)(AgentId agent);
    void (*getPosition)(MathVec3 * out, AgentId agent);
    float (*getHeight)(AgentId agent);
    void (*enterCinematic)();
    void (*leaveCinematic)();
    void (*playScripted)(AgentId agent, uint32_t sequence, unsigned variant, bool looping);
    void (*endScripted)(AgentId agent);
    void (*deformerStart)(AgentId agent, uint32_t sequence, bool once);
    void (*deformerWeight)(AgentId agent, uint32_t sequence, float weight);
    void (*deformerStop)(AgentId agent, uint32_t sequence);
    void (*lipSyncStart)(AgentId agent, HSound sound);
    void (*lipSyncStop)(AgentId agent);
    void (*setScale)(AgentId agent, float scale, uint32_t value);
    void (*setViewOption)(AgentId agent, uint32_t value);
};
void CineCliSetAgentView (const CineCliAgentView * view);
// The table given, or one that knows no agent and plays nothing.
const CineCliAgentView & CineCliGetAgentView ();

// Statements.
constexpr unsigned CINE_STATEMENTS = 95;
constexpr uint32_t CINE_TARGET_END = 24;
constexpr unsigned CINE_STATEMENT_PARAMS = 10; // the end marker included
enum CineValueType : uint32_t {
    CINE_VALUE_BYTE = 0,
    CINE_VALUE_UINT16 = 1,
    CINE_VALUE_UINT32 = 2,
    CINE_VALUE_STRING = 3,
    CINE_VALUE_UINT32_ALT = 4,
};
// A parameter: the slot it writes (its target), its value type and a word
// the player does not read.
struct CineParam {
    uint32_t target;
    uint32_t type;
    uint32_t unused;
};
struct CineStatementDef {
    uint32_t lead;
    CineParam params[CINE_STATEMENT_PARAMS]; // ends with target CINE_TARGET_END
};
// The table entry of a statement id, null for ids without one.
const CineStatementDef * CineCommandGetStatement (unsigned statementId);

// A parsed statement: eight slots; time and the float targets hold floats.
struct CineStatement {
    uint32_t kind;
    uint32_t option;
    uint32_t track;
    float time; // seconds
    uint32_t a, b, c, d;
};

// Camera and keys.
struct CineVec {
    float x, y, z;
};
struct CineCamera {
    float distance, yaw, pitch;
    uint32_t mode;
};
constexpr float CINE_DEFAULT_FOV = 1.308997f;
constexpr float CINE_FOV_MIN = 0.5235988f;

// Key flags.
constexpr uint32_t CINE_KEY_EASE_IN = 0x1;
constexpr uint32_t CINE_KEY_TURN_DOWN = 0x2;
constexpr uint32_t CINE_KEY_TURN_UP = 0x4;
constexpr uint32_t CINE_KEY_EASE_OUT = 0x8;
constexpr uint32_t CINE_KEY_HOLD = 0x10;
constexpr uint32_t CINE_KEY_INTERPOLATE = 0x20;
constexpr uint32_t CINE_KEY_MOVING = 0x40;
constexpr uint32_t CINE_KEY_RESOLVED = 0x80;

// Script flags.
constexpr uint32_t CINE_SCRIPT_CAPTURED = 0x1;
constexpr uint32_t CINE_SCRIPT_LOOK_MOVING = 0x2;
constexpr uint32_t CINE_SCRIPT_VOLUMES_CHANGED = 0x4;
constexpr uint32_t CINE_SCRIPT_BEGUN = 0x8;
constexpr uint32_t CINE_SCRIPT_END_REQUESTED = 0x10;

constexpr unsigned CINE_SOUND_TYPES = 5;
constexpr unsigned CINE_SOUND_CATEGORIES = 4;
constexpr uint32_t CINE_SOUND_CALLBACK_KEY = 0x9f04894d;
constexpr uint32_t CINE_SOUND_KEY_VALUE = 0x302fd00d;

struct CineKey {
    float time;
    uint32_t kind;
    uint32_t flags;
    // Position keys: distance, yaw, pitch, mode. Field-of-view keys: the
    // angle in value[0]. Look-at keys: a, b, c and the resolved point.
    float distance, yaw, pitch;
    uint32_t mode;
    float angle;
    uint32_t a, b, c;
    CineVec point;
};
struct CineCommand {
    float time;
    uint32_t kind, track, a, b, c;
};
// The most commands a script holds waiting: a repeat that would pass it
// schedules no more (logged), so that a track of several repeats cannot
// multiply its commands without end.
constexpr unsigned CINE_COMMANDS_MAX = 16384;
// The most commands one advance runs: the due commands past it wait for the
// next advance (logged), so that a script cannot hold the game thread. A
// repeat whose statements have time 0 schedules them for the next advance,
// so that such a track runs at most once per advance.
constexpr unsigned CINE_ADVANCE_COMMANDS_MAX = 4096;
// The most keys and commands a script holds waiting: a track start that
// would pass it is refused (logged), so that one short message sent again
// and again cannot grow them without bound.
constexpr unsigned CINE_EVENTS_MAX = 65536;
// The most characters the server names for one script: past it a
// character is refused (logged), so that names sent again and again cannot
// grow the script's strings without bound.
constexpr unsigned CINE_TOKENS_MAX = 1024;
// The most sounds one script starts: later ones are refused (logged), so
// that a repeating track cannot hold sounds without bound.
constexpr unsigned CINE_SOUNDS_MAX = 1024;
// The most characters of one string of a statement (a text, a dialog
// line), its terminator not counted: a longer one ends the script's
// parse as a damaged statement (logged). Each command that shows or checks
// a string reads at most this many, so an advance of CINE_ADVANCE_COMMANDS_MAX
// commands reads a bounded amount of text however a repeat multiplies them.
constexpr unsigned CINE_STRING_CHARS_MAX = 4096;
struct CineToken {
    uint32_t agentId;
    uint32_t nameOffset;
};
// A track's run of statements, and the run of its repeated statements
// indices in CineScript::repeated: a repeat visits those alone.
struct CineTrack {
    uint32_t first, count;
    uint32_t repeatedFirst = 0, repeatedCount = 0;
};

struct CineScript {
    float clock = 0;
    CineCamera camera = {};
    float heightOffset = 0;
    CineCamera startCamera = {};
    float startFov = CINE_DEFAULT_FOV;
    CineVec startLookAt = {};
    float fov = CINE_DEFAULT_FOV;
    CineVec lookAt = {};
    std::vector<CineStatement> statements;
    std::vector<CineTrack> tracks;
    std::vector<uint32_t> repeated; // statement indices, by track
    std::vector<wchar_t> strings;
    std::map<uint32_t, CineToken> tokens;
    std::map<uint32_t, CineVec> points;
    // The four event lists; the current key of each is its front while
    // its flag is set.
    std::deque<CineKey> positionKeys, fovKeys, lookAtKeys;
    std::deque<CineCommand> commands;
    // While an advance runs its commands: the repeated commands that are
    // due at once, which wait for the next advance.
    bool advancing = false;
    std::vector<CineCommand> deferred;
    unsigned advanceCommands = 0; // the commands the last advance ran
    unsigned advanceRepeated = 0; // the statements its repeats visited
    bool positionCurrent = false, fovCurrent = false, lookAtCurrent = false;
    std::vector<HSound> sounds;
    std::vector<uint32_t> attachedAgents;
    std::vector<uint32_t> scaledAgents; // set back to scale 1 at the end
    float savedVolumes[CINE_SOUND_TYPES] = {};
    uint32_t flags = 0;
    uint32_t tokensReceived = 0;
    std::vector<wchar_t> pendingSubtitle; // empty: none
};

// The player (the client owns the script).
CineScript * CineScriptCreate (const uint8_t bytes[], unsigned count);
void CineScriptDestroy (CineScript * script);
void CineScriptBegin (CineScript * script);
void CineScriptSetCharacter (CineScript * script, uint32_t token, uint32_t agentId, const wchar_t name[]);
void CineScriptStartTrack (CineScript * script, uint32_t track);
void CineScriptAdvance (CineScript * script, float elapsed);
void CineScriptFinish (CineScript * script);
// The camera: eye, look-at point, field of view.
void CineScriptGetCamera (const CineScript * script, CineVec * eye, CineVec * lookAt, float * fov);

// Interface messages.
constexpr uint32_t UI_MSG_CAMERA_QUERY = 0x1000006e; // UiMsgCameraQuery
constexpr uint32_t UI_MSG_CAMERA_EFFECT_A = 0x10000070; // {amount, seconds} floats
constexpr uint32_t UI_MSG_CAMERA_EFFECT_B = 0x10000071; // {value, scale, seconds} floats
constexpr uint32_t UI_MSG_CINE_SKIP_COUNT = 0x10000074; // {votes, voters}
constexpr uint32_t UI_MSG_CINE_STARTED = 0x10000075; // the payload argument is 0 or 1
constexpr uint32_t UI_MSG_CINE_TEXT = 0x10000076; // UiMsgCineText
constexpr uint32_t UI_MSG_CINE_DIALOG = 0x10000077; // UiMsgCineDialog
constexpr uint32_t UI_MSG_CINE_ENDED = 0x10000079;
constexpr uint32_t UI_MSG_CINE_SHOW_SKIP = 0x1000007a;
constexpr uint32_t UI_MSG_CINE_OVERLAY_FADE_IN = 0x1000007b; // {seconds}
constexpr uint32_t UI_MSG_CINE_FADE = 0x1000007c; // UiMsgCineFade

struct UiMsgCameraQuery {
    CineVec * eye;
    float * fov;
    CineVec * lookAt;
};
struct UiMsgCineText {
    const wchar_t * text;
    uint32_t ms;
};
struct UiMsgCineDialog {
    const wchar_t * speaker;
    const wchar_t * line;
    uint32_t ms;
};
struct UiMsgCineFade {
    float seconds;
    uint32_t color;
    uint32_t mode;
};

// Channel messages.
constexpr uint32_t CINE_MSG_SKIP = 0x6a;
constexpr uint32_t CINE_MSG_FINISH = 0x100;
constexpr uint32_t CINE_MSG_SKIP_COUNT = 0x101;
constexpr uint32_t CINE_MSG_START_TRACK = 0x102;
constexpr uint32_t CINE_MSG_BEGIN_EMPTY = 0x103;
constexpr uint32_t CINE_MSG_CHARACTER = 0x104;
constexpr uint32_t CINE_MSG_BEGIN = 0x105;
constexpr uint32_t CINE_MSG_SCRIPT_DATA = 0x106;
constexpr uint32_t CINE_MSG_END_REQUESTED = 0x107;
constexpr unsigned CINE_CHUNK_BYTES = 1024;
// The most script bytes the chunks may add up to: past it the script is
// refused (logged) when its last chunk comes.
constexpr unsigned CINE_SCRIPT_MAX_BYTES = 1u << 20;
constexpr unsigned CINE_NAME_CHARS = 80;

struct CinematicContext {
    uint32_t agentId;
    CineScript * script;
    std::vector<uint8_t> pending;
    bool pendingRefused; // the chunks so far passed CINE_SCRIPT_MAX_BYTES
};

CinematicContext * CineCliContext ();
CinematicContext * CineCliContextCreate ();
void CineCliContextDestroy (CinematicContext * context);

// The server's messages.
void CineCliOnFinish ();
void CineCliOnSkipCount (uint32_t votes, uint32_t voters);
void CineCliOnStartTrack (uint32_t track);
void CineCliOnBeginEmpty (uint32_t flag);
void CineCliOnCharacter (uint32_t token, uint32_t agentId, const wchar_t name[]);
void CineCliOnBegin ();
void CineCliOnScriptData (unsigned count, const uint8_t bytes[]);
void CineCliOnEndRequested ();

// The game view's and the windows' entry points.
unsigned CineCliIsPlaying ();
// Advances the script and gives its camera; *flags gets 2 while the
// look-at point moves toward a next key, and 1 when the script ended.
// False without a script.
bool CineCliUpdateCamera (float elapsed, CineVec * eye, CineVec * lookAt, float * fov, uint32_t * flags);
void CineCliStop ();
void CineCliRequestSkip ();

// The cinematic agent's notifications: the agent of definition
// ZQ_AGENTDEF_CINEMATIC that the server creates is the script's agent
// until it is removed.
void CineCliAgentNotify (const AgentNotify & notify);
