/*
 * Parses a cinematic script, plays it against a clock and works out its camera. Creation turns the
 * bytes into statements grouped by track and sets strings and points aside; starting a track turns
 * its statements into timed keys for position, field of view and look-at, and into commands. Each
 * advance moves the clock, updates the three camera parts from their key lists and then runs the
 * due commands, which reach sound, agents, post-processing and the interface. Destruction stops
 * the script's sounds and lip sync and resets the agents it scaled.
 */
#include "engine/frame/frame.h"
#include "engine/sound/snd.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/cinematic/cli/cineextern.h"
#include "zq/download/download.h"

#include "engine/map/map.h"
#include "engine/services/postproc/postproc.h"
#include "engine/text/text.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/services/recread.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2 * PI;
// Two upper limits apply: a key's angle may reach pi while it is being worked out, but the camera
// handed to the game stops at 2.356, which is 135 degrees.
constexpr float CINE_FOV_MAX_KEY = PI;
constexpr float CINE_FOV_MAX_OUT = 2.3561945f;
constexpr unsigned CINE_TEXT_DIALOG = 754;
constexpr unsigned FMT_SPEAKER = 10;
constexpr unsigned FMT_LINE = 11;
constexpr uint32_t CINE_TEXT_MS = 10000;

// The sound categories of command 13 and their sound types.
constexpr unsigned s_categoryTypes[CINE_SOUND_CATEGORIES] = { 0, 1, 3, 4 };

struct CineColor {
    uint32_t argb;
    uint32_t mode;
};
// Picked by index in commands 12 and 86. Both compare the index with 9, so a change in the table's
// length must be made there too.
constexpr CineColor s_colors[10] = {
    { 0xff000000, 7 },
    { 0x8c001803, 7 },
    { 0x55000000, 7 },
    { 0x23288cff, 4 },
    { 0x4600051e, 7 },
    { 0x14ff5500, 4 },
    { 0x5af00050, 4 },
    { 0xff5e2612, 7 },
    { 0xf0ffffff, 4 },
    { 0xffffffff, 4 },
};

// An angle moved into [-pi, pi].
float Wrap (float angle) {
    // fmod leaves a value between -2pi and 2pi with the sign of the input, so one shift is enough.
    // 270 degrees is 4.712, above pi, and becomes -1.571.
    angle = std::fmod(angle, TWO_PI);
    if (angle > PI)
        angle -= TWO_PI;
    else if (angle < -PI)
        angle += TWO_PI;
    return angle;
}
float Degrees (float degrees) {
    return Wrap(degrees * PI / 180);
}

void Broadcast (uint32_t msgId, void * msg) {
    FrameBroadcast(msgId, msg, nullptr);
}

void InvalidScript () {
    LogMsg(2, "Invalid cinematic script received");
}

// The script's parser: the bytes after the header flag.
struct Reader : RecordReader {
    // A value of 1, 2 or 4 bytes.
    bool Read (unsigned n, uint32_t * value) {
        if (n == 4)
            return U32(value);
        if (n == 2) {
            uint16_t v;
            if (!U16(&v))
                return false;
            *value = v;
            return true;
        }
        uint8_t v;
        if (!U8(&v))
            return false;
        *value = v;
        return true;
    }
    // A zero-terminated wide string appended to the buffer; its value is
    // its offset there.
    bool ReadString (std::vector<wchar_t> * strings, uint32_t * offset) {
        // The offset is kept instead of a pointer because the buffer grows with later strings and
        // may move.
        const unsigned start = (unsigned)strings->size();
        for (;;) {
            uint16_t c;
            if (!U16(&c)) {
                // Cuts off the part already appended, so a failed string leaves the buffer as it
                // was.
                strings->resize(start);
                return false;
            }
            // The terminator is exempt, so a string of exactly the maximum length is still
            // accepted.
            if (c && strings->size() - start >= CINE_STRING_CHARS_MAX) {
                LogMsg(2, "Cinematic: a string of more than %u characters; the statement is refused", CINE_STRING_CHARS_MAX);
                strings->resize(start);
                return false;
            }
            strings->push_back((wchar_t)c);
            if (!c)
                break;
        }
        *offset = start;
        return true;
    }
};

// Puts a parsed value into the statement field its target number names. The fields a to d are
// plain 32-bit words: some targets store the integer itself, others the bits of a float, and the
// reader of each statement kind must know which.
void Store (CineStatement * st, uint32_t target, uint32_t value) {
    // Every value type is unsigned, the four-byte ones too.
    const float asFloat = (float)value;
    switch (target) {
        case 0:
            st->kind = value;
            break;
        case 23:
            st->option = value;
            break;
        case 1:
            st->track = value;
            break;
        case 2:
            // Milliseconds in the script, seconds in the clock: 2500 becomes 2.5.
            st->time = (float)value / 1000;
            break;
        case 7:
            st->a = MathFloatBits(asFloat);
            break;
        case 11:
            // The byte was read as unsigned, and the cast brings back its sign: 0xD3 is 211,
            // becomes -45 degrees and is stored as -0.785.
            st->a = MathFloatBits(Degrees((float)(int8_t)value));
            break;
        case 14:
        case 16:
        case 19:
            st->a = value;
            break;
        case 8:
            st->b = MathFloatBits(Degrees((float)(int16_t)value));
            break;
        case 12:
        case 13:
        case 17:
            st->b = value;
            break;
        case 20:
            st->b = MathFloatBits(asFloat);
            break;
        case 9:
            st->c = MathFloatBits(Degrees((float)(int8_t)value));
            break;
        case 15:
        case 18:
            st->c = value;
            break;
        case 21:
            st->c = MathFloatBits(asFloat);
            break;
        case 10:
            st->d = value;
            break;
        case 22:
            st->d = MathFloatBits(asFloat);
            break;
        default:
            break;
    }
}

// Parses one statement at the reader; false (nothing kept) when the bytes
// end inside it or its id has no entry.
bool ParseStatement (CineScript * script, Reader * r, bool header, CineStatement * st) {
    // The id is looked at without being consumed, so the first parameter is read from this same
    // byte. The caller must have checked that a byte is left.
    const CineStatementDef * def = CineCommandGetStatement(*r->at);
    if (!def)
        return false;
    *st = {};
    for (const CineParam & p : def->params) {
        if (p.target == CINE_TARGET_END)
            break;
        // Without the header flag the bytes do not carry this parameter, so it is skipped without
        // reading; reading it would shift all that follows.
        if (p.target == 23 && !header)
            continue;
        uint32_t value = 0;
        bool ok;
        switch (p.type) {
            case CINE_VALUE_BYTE:
                ok = r->Read(1, &value);
                break;
            case CINE_VALUE_UINT16:
                ok = r->Read(2, &value);
                break;
            case CINE_VALUE_STRING:
                ok = r->ReadString(&script->strings, &value);
                break;
            default:
                ok = r->Read(4, &value);
                break;
        }
        if (!ok)
            return false;
        Store(st, p.target, value);
    }
    return true;
}

void OnSoundScript (uint32_t user) {
    auto * script = reinterpret_cast<CineScript *>((uintptr_t)user);
    // The text is the one command 41 prepared. It is not cleared after posting, so a further
    // callback posts it again.
    if (!script || script->pendingSubtitle.empty())
        return;
    UiMsgCineText msg = { script->pendingSubtitle.data(), CINE_TEXT_MS };
    Broadcast(UI_MSG_CINE_TEXT, &msg);
}

const CineToken * FindToken (const CineScript * script, uint32_t token) {
    auto it = script->tokens.find(token);
    return it == script->tokens.end() ? nullptr : &it->second;
}
const CineVec * FindPoint (const CineScript * script, uint32_t key) {
    auto it = script->points.find(key);
    return it == script->points.end() ? nullptr : &it->second;
}
// A string of the buffer by offset; null past it.
const wchar_t * StringAt (const CineScript * script, uint32_t offset) {
    if (offset >= script->strings.size()) {
        LogMsg(2, "Cinematic: string offset %u past the script's strings", offset);
        return nullptr;
    }
    return script->strings.data() + offset;
}
const wchar_t * TokenName (const CineScript * script, const CineToken & t) {
    return t.nameOffset < script->strings.size() ? script->strings.data() + t.nameOffset : L"";
}

// The game camera's answer to the query, as distance, yaw and pitch about
// the look-at point.
void Capture (CineScript * script) {
    const float inf = INFINITY;
    CineVec eye = { inf, inf, inf }, lookAt = { inf, inf, inf };
    float fov = inf;
    UiMsgCameraQuery query = { &eye, &fov, &lookAt };
    Broadcast(UI_MSG_CAMERA_QUERY, &query);
    const CineVec d = { eye.x - lookAt.x, eye.y - lookAt.y, eye.z - lookAt.z };
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    CineCamera c = {};
    c.distance = distance;
    c.yaw = Wrap(std::atan2(d.y, d.x));
    // The clamp keeps rounding from pushing the ratio past 1, where asin has no result. A distance
    // of zero has no direction, so the pitch is then 0.
    c.pitch = distance > 0 ? Wrap(std::asin(std::clamp(-d.z / distance, -1.0f, 1.0f))) : 0;
    c.mode = 0;
    script->startCamera = c;
    // The game's own field of view is queried but not used; the script starts from, and returns
    // to, the default.
    script->startFov = CINE_DEFAULT_FOV;
    script->startLookAt = lookAt;
    script->camera = c;
    script->fov = CINE_DEFAULT_FOV;
    script->lookAt = lookAt;
}

// Zero means a jump to the key. Otherwise bits 1 and 2 choose the way the yaw turns and bits 3 and
// 4 the easing: 0x0A interpolates, turning down and easing in, while 0x14 turns up and eases out.
// With no turn bit set, AdvancePosition takes the shorter way.
uint32_t PositionFlags (uint32_t m) {
    if (!m)
        return 0;
    uint32_t flags = CINE_KEY_INTERPOLATE;
    if ((m & 6) == 2)
        flags |= CINE_KEY_TURN_DOWN;
    else if ((m & 6) == 4 || (m & 6) == 6)
        flags |= CINE_KEY_TURN_UP;
    if ((m & 0x18) == 8)
        flags |= CINE_KEY_EASE_IN;
    else if ((m & 0x18) == 0x10 || (m & 0x18) == 0x18)
        flags |= CINE_KEY_EASE_OUT;
    return flags;
}

// Reads the same easing bits as PositionFlags but has no turn direction, since neither a field of
// view nor a point goes round.
uint32_t LookFlags (uint32_t m) {
    if (!m)
        return 0;
    if ((m & 0x18) == 0)
        return CINE_KEY_INTERPOLATE;
    if (((m >> 3) & 3) == 1)
        return CINE_KEY_INTERPOLATE | CINE_KEY_EASE_IN;
    return CINE_KEY_INTERPOLATE | CINE_KEY_EASE_OUT;
}

// The kinds that CineScriptStartTrack queues as commands. Camera kinds are handled before this
// test, and a kind found in neither place is dropped there.
bool IsCommand (uint32_t kind) {
    switch (kind) {
        case 1:
        case 27:
        case 28:
        case 34:
        case 37:
        case 40:
        case 41:
        case 44:
        case 76:
        case 89:
        case 90:
            return true;
        default:
            return (kind >= 10 && kind <= 22) || (kind >= 50 && kind <= 58) || (kind >= 82 && kind <= 86);
    }
}

// The kinds a repeat schedules again. Each must also pass IsCommand, because Repeat puts them
// straight into the command queue without asking. Camera keys, sounds and post-processing are not
// repeated.
bool IsRepeated (uint32_t kind) {
    switch (kind) {
        case 1:
        case 10:
        case 11:
        case 12:
        case 34:
        case 40:
        case 41:
        case 50:
        case 51:
        case 76:
        case 89:
        case 90:
            return true;
        default:
            return kind >= 54 && kind <= 58;
    }
}

// At a quarter of the way, easing in gives 0.016, a slow start, and easing out gives about 0.63, a
// fast one.
float Ease (float t, uint32_t flags) {
    if (flags & CINE_KEY_EASE_IN)
        return t * t * t;
    if (flags & CINE_KEY_EASE_OUT)
        return std::pow(t, 0.333f);
    return t;
}

// Equal times would divide by zero, so they count as arrived. With clock 3 between keys at 2 and 6
// the result is 0.25.
float Progress (float clock, float t1, float t2) {
    return t2 == t1 ? 1 : (clock - t1) / (t2 - t1);
}

// Moves the list's current key to the last key whose time has come; false
// while the current key's time has not come.
bool Catch (std::deque<CineKey> & keys, bool current, float clock) {
    if (!current || keys.empty() || keys.front().time > clock)
        return false;
    // Stops with the front key due and the one behind it still to come, so progress between them
    // stays from 0 up to but not including 1. The last key is kept, which holds the camera there
    // when nothing follows.
    while (keys.size() > 1 && keys[1].time <= clock)
        keys.pop_front();
    return true;
}

// Kind 24 means a return to the starting camera. It is filled in when first needed and turned into
// an ordinary kind 23, so it is resolved once; its flags, set from the statement, stay.
void ResolvePosition (const CineScript * script, CineKey * key) {
    if (key->kind != 24)
        return;
    key->distance = script->startCamera.distance;
    key->yaw = script->startCamera.yaw;
    key->pitch = script->startCamera.pitch;
    key->mode = script->startCamera.mode;
    key->kind = 23;
}

void ResolveFov (const CineScript * script, CineKey * key) {
    if (key->kind != 26)
        return;
    key->angle = script->startFov;
    key->kind = 25;
}

bool AgentPoint (unsigned agentId, CineVec * point) {
    // The agent may have gone since the token was received, so it is checked before its position
    // is asked for.
    if (!CineCliGetAgentView().validate(agentId))
        return false;
    MathVec3 p;
    CineCliGetAgentView().getPosition(&p, agentId);
    *point = { p.x, p.y, p.z };
    return true;
}

// Works out the point a look-at key aims at: a character, a stored point, a stored point raised by
// a character's height, or the starting look-at. On failure the key is left as it was, so a point
// found earlier stays in use and an unresolved key is tried again at the next advance.
bool ResolveLook (const CineScript * script, CineKey * key) {
    CineVec point;
    switch (key->kind) {
        case 29:
        case 33: {
            const CineToken * t = FindToken(script, key->a);
            if (!t) {
                LogMsg(2, "Character token %d unavailable for resolution", key->a);
                return false;
            }
            if (!AgentPoint(t->agentId, &point))
                return false;
            // Aims at three quarters of the character's height instead of its position. Heights
            // are subtracted from z here, as in the eye's height offset.
            point.z -= 0.75f * CineCliGetAgentView().getHeight(t->agentId);
            break;
        }
        case 30:
        case 31: {
            const CineVec * p = FindPoint(script, key->a);
            if (!p) {
                LogMsg(2, "Position token %d unavailable for resolution", key->a);
                return false;
            }
            point = *p;
            if (key->kind == 31) {
                const CineToken * t = FindToken(script, key->c);
                if (!t) {
                    LogMsg(2, "Relative token %d unavailable for resolution", key->c);
                    return false;
                }
                if (!CineCliGetAgentView().validate(t->agentId))
                    return false;
                point.z -= CineCliGetAgentView().getHeight(t->agentId);
            }
            break;
        }
        case 32:
            point = script->startLookAt;
            break;
        default:
            return false;
    }
    key->point = point;
    key->flags |= CINE_KEY_RESOLVED;
    return true;
}

void AdvancePosition (CineScript * s) {
    if (!Catch(s->positionKeys, s->positionCurrent, s->clock))
        return;
    CineKey & cur = s->positionKeys.front();
    ResolvePosition(s, &cur);
    // With no next key, or one that is to be jumped to, the current key is held as it stands.
    if (s->positionKeys.size() < 2 || !(s->positionKeys[1].flags & CINE_KEY_INTERPOLATE)) {
        s->camera = { cur.distance, cur.yaw, cur.pitch, cur.mode };
        return;
    }
    CineKey & next = s->positionKeys[1];
    ResolvePosition(s, &next);
    cur.yaw = Wrap(cur.yaw);
    next.yaw = Wrap(next.yaw);
    // Picks the shorter way and stores it in the key, so the choice stays the same for the rest of
    // the move. From 3.0 to -3.0 the way up is -3.0 + 6.283 - 3.0 = 0.283, so the yaw turns up.
    if (!(next.flags & (CINE_KEY_TURN_DOWN | CINE_KEY_TURN_UP))) {
        const float up = next.yaw >= cur.yaw ? next.yaw - cur.yaw : next.yaw + TWO_PI - cur.yaw;
        next.flags |= up <= PI ? CINE_KEY_TURN_UP : CINE_KEY_TURN_DOWN;
    }
    // Shifts the target by a full turn when it lies on the wrong side for the chosen direction. In
    // the case above it becomes 3.283, and the yaw runs from 3.0 across the seam instead of back
    // through zero.
    float yaw = next.yaw;
    if ((next.flags & CINE_KEY_TURN_UP) && yaw < cur.yaw)
        yaw += TWO_PI;
    else if ((next.flags & CINE_KEY_TURN_DOWN) && yaw > cur.yaw)
        yaw -= TWO_PI;
    const float t = Ease(Progress(s->clock, cur.time, next.time), next.flags);
    s->camera.distance = cur.distance + (next.distance - cur.distance) * t;
    s->camera.yaw = cur.yaw + (yaw - cur.yaw) * t;
    s->camera.pitch = cur.pitch + (next.pitch - cur.pitch) * t;
    s->camera.mode = next.mode;
}

void AdvanceFov (CineScript * s) {
    if (!Catch(s->fovKeys, s->fovCurrent, s->clock))
        return;
    CineKey & cur = s->fovKeys.front();
    ResolveFov(s, &cur);
    float fov = cur.angle;
    if (s->fovKeys.size() > 1 && (s->fovKeys[1].flags & CINE_KEY_INTERPOLATE)) {
        CineKey & next = s->fovKeys[1];
        ResolveFov(s, &next);
        fov = cur.angle + (next.angle - cur.angle) * Ease(Progress(s->clock, cur.time, next.time), next.flags);
    }
    // An angle out of range is replaced by the default, not cut to the nearest limit.
    s->fov = fov < CINE_FOV_MIN || fov > CINE_FOV_MAX_KEY ? CINE_DEFAULT_FOV : fov;
}

void AdvanceLook (CineScript * s) {
    s->flags &= ~CINE_SCRIPT_LOOK_MOVING;
    if (!Catch(s->lookAtKeys, s->lookAtCurrent, s->clock))
        return;
    CineKey & cur = s->lookAtKeys.front();
    // A key that is both moving and held, kind 33, follows its character at every advance. A kind
    // 29 key stops following once it is current and keeps the last point found for it.
    if (!(cur.flags & CINE_KEY_RESOLVED) || ((cur.flags & CINE_KEY_MOVING) && (cur.flags & CINE_KEY_HOLD)))
        ResolveLook(s, &cur);
    // Without a point the look-at stays where the previous advance left it.
    if (!(cur.flags & CINE_KEY_RESOLVED))
        return;
    if (s->lookAtKeys.size() > 1 && (s->lookAtKeys[1].flags & CINE_KEY_INTERPOLATE)) {
        s->flags |= CINE_SCRIPT_LOOK_MOVING;
        CineKey & next = s->lookAtKeys[1];
        // A held key stays on its character until the next key's time comes, then jumps. Otherwise
        // the next key is resolved again while it moves, so the view glides towards where the
        // character is now.
        if (!(cur.flags & CINE_KEY_HOLD)) {
            if (!(next.flags & CINE_KEY_RESOLVED) || (next.flags & CINE_KEY_MOVING))
                ResolveLook(s, &next);
            if (next.flags & CINE_KEY_RESOLVED) {
                const float t = Ease(Progress(s->clock, cur.time, next.time), next.flags);
                s->lookAt = { cur.point.x + (next.point.x - cur.point.x) * t, cur.point.y + (next.point.y - cur.point.y) * t, cur.point.z + (next.point.z - cur.point.z) * t };
                return;
            }
        }
    }
    // Reached for a held key, for a next key that is jumped to and for one that has no point yet.
    s->lookAt = cur.point;
}

// The sound started, or null for none.
HSound Play (CineScript * s, uint32_t fileId, uint32_t volume, uint32_t kindFlags, const CineVec * position, bool atCharacter) {
    if (!fileId)
        return nullptr;
    if (fileId > FILE_ID_PATH_MAX) {
        LogMsg(2, "Cinematic: sound file id %#x is no file id", fileId);
        return nullptr;
    }
    // Sounds stay in the list until the script is destroyed, so this limits how many one script
    // may start in its life, not how many play at once.
    if (s->sounds.size() >= CINE_SOUNDS_MAX) {
        LogMsg(2, "Cinematic: sound %#x refused, the script started %u already", fileId, CINE_SOUNDS_MAX);
        return nullptr;
    }
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, path);
    uint32_t flags = kindFlags | 0x2000;
    // Kind flag 4 at a character gives 0x12004, while kind flag 1 gives 0x2001 with or without a
    // character.
    if (atCharacter && !(kindFlags & 3))
        flags |= 0x10000;
    HSound sound = position ? SndPlay3d(path, flags, SndVector{ position->x, position->y, position->z }, 0) : SndPlay(path, flags);
    if (volume < 100)
        SndSetVolume(sound, (float)volume / 100);
    s->sounds.push_back(sound);
    return sound;
}

// Without a known token or a valid agent the sound still plays, but with no position and no lip
// sync.
void PlayAtCharacter (CineScript * s, const CineCommand & c, uint32_t kindFlags, bool attach) {
    const CineToken * t = FindToken(s, c.a);
    CineVec point;
    const bool placed = t && AgentPoint(t->agentId, &point);
    HSound sound = Play(s, c.b, c.c, kindFlags, placed ? &point : nullptr, placed);
    if (attach && placed && sound) {
        CineCliGetAgentView().lipSyncStart(t->agentId, sound);
        // Remembered so that CineScriptDestroy can stop the lip sync.
        s->attachedAgents.push_back(t->agentId);
    }
}

void PostText (const wchar_t text[], uint32_t ms) {
    if (!text)
        return;
    UiMsgCineText msg = { text, ms };
    Broadcast(UI_MSG_CINE_TEXT, &msg);
}

// Inserts a command in time order, after the commands of equal time.
void Schedule (CineScript * s, const CineCommand & c) {
    // upper_bound finds the first later command: a new time of 2 among 1, 2, 2, 5 goes in just
    // before the 5.
    auto at = std::upper_bound(s->commands.begin(), s->commands.end(), c.time, [] (float time, const CineCommand & x) { return time < x.time; });
    s->commands.insert(at, c);
}

// Schedules the track's repeated statements again after a repeat command.
void Repeat (CineScript * s, const CineCommand & c) {
    if (c.a == 0 || c.track >= s->tracks.size())
        return;
    // The track's repeated statements alone: a track of many others costs
    // a repeat nothing, so one advance does at most its bound of commands
    // and schedules at most CINE_COMMANDS_MAX.
    const CineTrack & track = s->tracks[c.track];
    // repeated holds indices into statements, and each track owns one unbroken slice of it.
    for (uint32_t r = track.repeatedFirst; r < track.repeatedFirst + track.repeatedCount; ++r) {
        const CineStatement & st = s->statements[s->repeated[r]];
        ++s->advanceRepeated;
        CineCommand again = { c.time + st.time, st.kind, st.track, st.a, st.b, st.c };
        // The count left travels with the command, not the statement. A repeat with count 2 placed
        // 5 seconds into its track runs at 5, again at 10 with 1 left, and at 15 with 0, where it
        // stops.
        if (st.kind == 90)
            again.a = c.a - 1;
        // Deferred commands are counted too, since they join the queue at the end of the advance.
        const size_t waiting = s->commands.size() + s->deferred.size();
        if (waiting >= CINE_COMMANDS_MAX) {
            LogMsg(2, "Cinematic: repeat of track %u refused: %u commands waiting", c.track, (unsigned)waiting);
            return;
        }
        // A copy no later than the repeat itself would be due at once in the running loop, so it
        // waits for the next advance. With a repeat at 4 and the clock at 5, an offset of 0 is
        // deferred, while an offset of 0.5 is scheduled and runs in this same advance.
        if (s->advancing && again.time <= c.time)
            s->deferred.push_back(again);
        else
            Schedule(s, again);
    }
}

void Execute (CineScript * s, const CineCommand & c) {
    // Looked up for each kind, but it means something only where a is a character token; the other
    // kinds ignore it.
    const CineToken * t = FindToken(s, c.a);
    switch (c.kind) {
        case 10: {
            float seconds = (float)c.a / 1000;
            Broadcast(UI_MSG_CINE_OVERLAY_FADE_IN, &seconds);
            break;
        }
        case 11:
        case 12: {
            // Opaque black with mode 7 serves kind 11 and also kind 12 when its colour index is
            // past the table.
            UiMsgCineFade msg = { (float)c.a * 0.001f, 0xff000000, 7 };
            if (c.kind == 12 && c.b <= 9)
                msg.color = s_colors[c.b].argb, msg.mode = s_colors[c.b].mode;
            Broadcast(UI_MSG_CINE_FADE, &msg);
            break;
        }
        case 13:
            if (c.a >= CINE_SOUND_CATEGORIES || c.b > 100) {
                LogMsg(2, "Cinematic: sound fade of category %u to %u refused", c.a, c.b);
                break;
            }
            SndFadeType(s_categoryTypes[c.a], (float)c.b / 100, c.c);
            // Tells EndScript to put back the volumes saved at the start.
            s->flags |= CINE_SCRIPT_VOLUMES_CHANGED;
            break;
        case 14:
        case 16:
        case 18:
            Play(s, c.a, c.b, c.kind == 14 ? 1 : c.kind == 16 ? 3
                                                              : 4,
                nullptr, false);
            break;
        case 15:
            PlayAtCharacter(s, c, 1, false);
            break;
        case 19:
            PlayAtCharacter(s, c, 4, true);
            break;
        case 17:
            Play(s, c.b, c.c, 1, FindPoint(s, c.a), false);
            break;
        case 20:
            EnvFade(c.a, c.b, (float)c.c / 1000);
            break;
        case 21: {
            float msg[2] = { (float)c.a * 0.01f * 32, (float)c.b / 1000 };
            Broadcast(UI_MSG_CAMERA_EFFECT_A, msg);
            break;
        }
        case 22: {
            float msg[3] = { (float)c.a, (float)c.b * 0.01f, (float)c.c / 1000 };
            Broadcast(UI_MSG_CAMERA_EFFECT_B, msg);
            break;
        }
        case 27:
            if (!t)
                break;
            if (!CineCliGetAgentView().validate(t->agentId)) {
                LogMsg(2, "Character token %d invalid agent", c.a);
                break;
            }
            // An agent 100 units high gives an offset of 20, which lifts the eye but not the
            // look-at point, until command 28 sets it back to 0.
            s->heightOffset = CineCliGetAgentView().getHeight(t->agentId) - 80;
            break;
        case 28:
            s->heightOffset = 0;
            break;
        case 34:
            PostText(StringAt(s, c.a), c.b * 1000);
            break;
        case 37:
            if (t) {
                CineCliGetAgentView().setScale(t->agentId, (float)c.b / 100, c.c);
                // Each agent is listed once, however often it is scaled, so destruction resets it
                // a single time.
                if (std::find(s->scaledAgents.begin(), s->scaledAgents.end(), t->agentId) == s->scaledAgents.end())
                    s->scaledAgents.push_back(t->agentId);
            }
            break;
        case 40:
        case 41: {
            if (!t)
                break;
            // The speaker's name (from the server) and the line (from the
            // script) are coded texts themselves: anything else is refused.
            const std::wstring name = TokenName(s, *t);
            if (!TextValidateCoded(name.c_str())) {
                LogMsg(2, "Cinematic: dialog of token %u refused, its name is not coded text", c.a);
                break;
            }
            const wchar_t * line = StringAt(s, c.b);
            if (line && !TextValidateCoded(line)) {
                LogMsg(2, "Cinematic: dialog line of token %u refused, it is not coded text", c.a);
                line = nullptr;
            }
            if (line)
                PostText(TextEncodeFormat(CINE_TEXT_DIALOG, FMT_SPEAKER, name.c_str(), FMT_LINE, line, 0), CINE_TEXT_MS);
            if (c.kind == 41) {
                const wchar_t * later = StringAt(s, c.c);
                if (later && !TextValidateCoded(later)) {
                    LogMsg(2, "Cinematic: dialog line of token %u refused, it is not coded text", c.a);
                    later = nullptr;
                }
                if (later) {
                    const wchar_t * text = TextEncodeFormat(CINE_TEXT_DIALOG, FMT_SPEAKER, name.c_str(), FMT_LINE, later, 0);
                    // The second line is not shown here: OnSoundScript posts it when the sound
                    // callback comes. The extra character copies the terminator, which the message
                    // needs.
                    s->pendingSubtitle.assign(text, text + std::wcslen(text) + 1);
                }
            }
            break;
        }
        case 44:
            if (t)
                CineCliGetAgentView().setViewOption(t->agentId, c.b);
            break;
        case 50:
        case 51:
            if (t)
                CineCliGetAgentView().playScripted(t->agentId, c.b, 0, c.kind == 51);
            break;
        case 52:
        case 53:
            if (!t)
                break;
            // A zero offset is reported but the animation is still played.
            if (!c.c)
                LogMsg(2, c.kind == 52 ? "CharacterAnimateOffset will choose a random animation if offset is 0!" : "CharacterAnimateLoopBeginOffset will choose a random animation if offset is 0!");
            CineCliGetAgentView().playScripted(t->agentId, c.b, c.c, c.kind == 53);
            break;
        case 54:
            if (t)
                CineCliGetAgentView().endScripted(t->agentId);
            break;
        case 55:
        case 58:
            if (t)
                CineCliGetAgentView().deformerStart(t->agentId, c.b, c.kind == 58);
            break;
        case 56:
            if (t)
                CineCliGetAgentView().deformerStop(t->agentId, c.b);
            break;
        case 57:
            if (t)
                CineCliGetAgentView().deformerWeight(t->agentId, c.b, (float)c.c / 100);
            break;
        case 76: {
            const wchar_t * speaker = StringAt(s, c.a);
            const wchar_t * line = StringAt(s, c.b);
            if (!speaker || !line)
                break;
            UiMsgCineDialog msg = { speaker, line, c.c };
            Broadcast(UI_MSG_CINE_DIALOG, &msg);
            break;
        }
        case 82:
            PostProcFadeIn((float)c.a / 1000);
            break;
        case 83:
            PostProcBlendBloom((float)c.a / 100);
            break;
        case 84:
            PostProcBlendContrast((float)c.a / 100, (float)c.b / 100);
            break;
        case 85:
            PostProcFadeOut((float)c.a / 1000);
            break;
        case 86: {
            uint8_t rgb[3] = {};
            if (c.c <= 9) {
                const uint32_t argb = s_colors[c.c].argb;
                // The top byte of the colour is dropped: index 4, 0x4600051e, gives 0, 5, 30. An
                // index past the table passes null instead of a colour.
                rgb[0] = (uint8_t)(argb >> 16), rgb[1] = (uint8_t)(argb >> 8), rgb[2] = (uint8_t)argb;
            }
            PostProcBlendTint((float)c.a / 100, c.c <= 9 ? rgb : nullptr, (float)c.b / 100);
            break;
        }
        case 89:
            MapSetTerrainOption(c.a);
            break;
        case 90:
            Repeat(s, c);
            break;
        default:
            break;
    }
}

// Dropping the current marks with the lists makes Catch refuse them, so the camera stays as last
// set until a track is started.
void ClearEvents (CineScript * s) {
    s->positionKeys.clear();
    s->fovKeys.clear();
    s->lookAtKeys.clear();
    s->commands.clear();
    s->deferred.clear();
    s->positionCurrent = s->fovCurrent = s->lookAtCurrent = false;
}

} // namespace

// Parses the bytes and returns a script even when they are empty or broken: parsing stops at the
// first bad statement and what came before it is kept. The sound callback uses one fixed key, so
// the previous script must be destroyed first, or its destruction would unregister the new one.
CineScript * CineScriptCreate (const uint8_t bytes[], unsigned count) {
    auto * script = new CineScript;
    if (!count) {
        InvalidScript();
    } else {
        // The first byte is no statement: it tells whether the statements carry the option
        // parameter.
        const bool header = bytes[0] != 0;
        Reader r = { { bytes + 1, bytes + count } };
        while (!r.Done()) {
            CineStatement st;
            if (!ParseStatement(script, &r, header, &st)) {
                InvalidScript();
                break;
            }
            if (st.kind == 9) {
                const float x = MathBitsFloat(st.b), y = MathBitsFloat(st.c);
                // Kinds 8 and 9 define points and are not kept as statements. Kind 9 has no height
                // of its own, so the terrain's is taken once, now, while parsing.
                script->points[st.a] = { x, y, MapGetTerrainAltitude({ x, y }, 0) };
                continue;
            }
            if (st.kind == 8) {
                script->points[st.a] = { MathBitsFloat(st.b), MathBitsFloat(st.c), MathBitsFloat(st.d) };
                continue;
            }
            script->statements.push_back(st);
            // Track numbers may leave gaps; the tracks between get a count of 0.
            if (st.track >= script->tracks.size())
                script->tracks.resize(st.track + 1, CineTrack{ 0, 0, 0, 0 });
        }
    }
    // Each track's run of statements; a track in several runs keeps its last.
    const std::vector<CineStatement> & sts = script->statements;
    // Statements on tracks 1, 1, 2 give track 1 first 0 and count 2, and track 2 first 2 and count
    // 1. The indices of repeated statements are gathered in the same pass, which keeps each
    // track's slice unbroken.
    for (uint32_t i = 0; i < sts.size();) {
        uint32_t end = i;
        while (end < sts.size() && sts[end].track == sts[i].track)
            ++end;
        CineTrack & track = script->tracks[sts[i].track];
        track = { i, end - i, (uint32_t)script->repeated.size(), 0 };
        for (uint32_t k = i; k < end; ++k)
            if (IsRepeated(sts[k].kind))
                script->repeated.push_back(k);
        track.repeatedCount = (uint32_t)script->repeated.size() - track.repeatedFirst;
        i = end;
    }
    SndRegisterCallback(OnSoundScript, CINE_SOUND_CALLBACK_KEY, (uint32_t)(uintptr_t)script);
    SndSetKeyValue(CINE_SOUND_KEY_VALUE, 1);
    return script;
}

void CineScriptDestroy (CineScript * script) {
    // Null is accepted, so the context can be destroyed without a running script.
    if (!script)
        return;
    for (uint32_t agentId : script->attachedAgents)
        CineCliGetAgentView().lipSyncStop(agentId);
    for (HSound sound : script->sounds) {
        SndStop(sound, 500);
        HandleCloseSafe(sound);
    }
    SndSetKeyValue(CINE_SOUND_KEY_VALUE, 0);
    SndUnregisterCallback(CINE_SOUND_CALLBACK_KEY);
    // Back to full size, undoing command 37.
    for (uint32_t agentId : script->scaledAgents)
        CineCliGetAgentView().setScale(agentId, 1, 0);
    script->pendingSubtitle.clear();
    PostProcFadeOut(0);
    for (unsigned type = 0; type < CINE_SOUND_TYPES; ++type)
        SndFadeType(type, 1, 250);
    delete script;
}

// Must run before the script fades any sound type, since the volumes saved here are what EndScript
// puts back.
void CineScriptBegin (CineScript * script) {
    for (unsigned type = 0; type < CINE_SOUND_TYPES; ++type) {
        script->savedVolumes[type] = SndGetTypeVolume(type);
        SndFadeType(type, 1, 0);
    }
    Capture(script);
    script->flags |= CINE_SCRIPT_BEGUN;
}

void CineScriptSetCharacter (CineScript * script, uint32_t token, uint32_t agentId, const wchar_t name[]) {
    // Counts messages, not different tokens: sending a token again replaces its entry but still
    // uses up one place.
    if (script->tokensReceived >= CINE_TOKENS_MAX) {
        LogMsg(1, "Cinematic: character %u refused, the script names %u already", token, CINE_TOKENS_MAX);
        return;
    }
    const uint32_t offset = (uint32_t)script->strings.size();
    // The name joins the script's own strings with its terminator, so it must arrive terminated,
    // as OnCharacter makes sure.
    script->strings.insert(script->strings.end(), name, name + std::wcslen(name) + 1);
    script->tokens[token] = { agentId, offset };
    ++script->tokensReceived;
}

void CineScriptStartTrack (CineScript * s, uint32_t track) {
    if (track >= s->tracks.size())
        return;
    const size_t waiting = s->commands.size() + s->positionKeys.size() + s->fovKeys.size() + s->lookAtKeys.size();
    // The 3 stands for the starting keys added below, one for each camera part. A start that would
    // pass the limit is refused whole, before anything changes.
    if (waiting + s->tracks[track].count + 3 > CINE_EVENTS_MAX) {
        LogMsg(2, "Cinematic: start of track %u refused: %u keys and commands waiting", track, (unsigned)waiting);
        return;
    }
    // Track 1 restarts the clock and captures the game's camera again. That happens before the
    // starting keys are made, so they take the fresh camera.
    if (track == 1) {
        s->clock = 0;
        Capture(s);
        s->flags |= CINE_SCRIPT_CAPTURED;
    }
    const float now = s->clock;
    // Keys holding the present camera give the track's first interpolated keys something to move
    // from. Track 0 adds none and leaves the camera to the keys already there.
    if (track != 0) {
        CineKey pos = {};
        pos.time = now, pos.kind = 23;
        pos.distance = s->camera.distance, pos.yaw = s->camera.yaw, pos.pitch = s->camera.pitch, pos.mode = s->camera.mode;
        s->positionKeys.push_back(pos);
        CineKey fov = {};
        fov.time = now, fov.kind = 25, fov.angle = s->fov;
        s->fovKeys.push_back(fov);
        CineKey look = {};
        // Marked resolved with its point filled in, so ResolveLook does not search for a stored
        // point under token 0.
        look.time = now, look.kind = 30, look.flags = CINE_KEY_RESOLVED, look.point = s->lookAt;
        s->lookAtKeys.push_back(look);
    }
    const CineTrack & range = s->tracks[track];
    for (uint32_t i = range.first; i < range.first + range.count; ++i) {
        const CineStatement & st = s->statements[i];
        const float time = now + st.time;
        CineKey key = {};
        key.time = time;
        key.kind = st.kind;
        switch (st.kind) {
            case 23:
            case 24:
                key.flags = PositionFlags(st.d);
                key.distance = MathBitsFloat(st.a), key.yaw = MathBitsFloat(st.b), key.pitch = MathBitsFloat(st.c), key.mode = st.d;
                s->positionKeys.push_back(key);
                break;
            case 25:
            case 26:
                key.flags = LookFlags(st.b);
                key.angle = MathBitsFloat(st.a);
                s->fovKeys.push_back(key);
                break;
            case 29:
            case 30:
            case 31:
            case 32:
            case 33:
                // Kind 33 gets no interpolation flag, so the view jumps to it and then follows.
                // Kind 29 is marked moving so that its point is renewed while the view glides
                // towards it.
                key.flags = st.kind == 33 ? CINE_KEY_HOLD | CINE_KEY_MOVING : LookFlags(st.b) | (st.kind == 29 ? CINE_KEY_MOVING : 0);
                key.a = st.a, key.b = st.b, key.c = st.c;
                s->lookAtKeys.push_back(key);
                break;
            default:
                if (IsCommand(st.kind))
                    s->commands.push_back({ time, st.kind, st.track, st.a, st.b, st.c });
                break;
        }
    }
    s->positionCurrent = s->positionCurrent || !s->positionKeys.empty();
    s->fovCurrent = s->fovCurrent || !s->fovKeys.empty();
    s->lookAtCurrent = s->lookAtCurrent || !s->lookAtKeys.empty();
}

// Moves the camera first and then runs the commands, so a command's effect on the height offset
// already shows in the camera read after this call.
void CineScriptAdvance (CineScript * s, float elapsed) {
    s->clock += elapsed;
    AdvancePosition(s);
    AdvanceFov(s);
    AdvanceLook(s);
    s->advanceCommands = 0;
    s->advanceRepeated = 0;
    s->advancing = true;
    while (!s->commands.empty() && s->commands.front().time <= s->clock) {
        // Bounds the work of one call. Commands left over stay at the front of the queue and run
        // first at the next advance.
        if (s->advanceCommands == CINE_ADVANCE_COMMANDS_MAX) {
            LogMsg(2, "Cinematic: %u commands run in one advance; the rest wait", s->advanceCommands);
            break;
        }
        // Taken as a copy, because the command leaves the queue and Execute may insert new ones,
        // either of which would break a reference.
        const CineCommand c = s->commands.front();
        s->commands.pop_front();
        ++s->advanceCommands;
        Execute(s, c);
    }
    s->advancing = false;
    // Put in after the loop has ended, so these run at the next advance at the earliest.
    for (const CineCommand & c : s->deferred)
        Schedule(s, c);
    s->deferred.clear();
}

// With the commands gone and the end requested, the next CineCliUpdateCamera ends the script. With
// the keys gone too, nothing moves the camera away from the starting view set here.
void CineScriptFinish (CineScript * s) {
    s->flags |= CINE_SCRIPT_END_REQUESTED;
    ClearEvents(s);
    s->camera = s->startCamera;
    s->fov = s->startFov;
    s->lookAt = s->startLookAt;
}

// Turns distance, yaw and pitch about the look-at point into an eye position. Distance 5, yaw 0
// and pitch 0.927 give an offset of (3, 0, -4), from which the height offset is then subtracted. A
// field of view outside its limits is handed out as the default, while the script keeps its own
// value: 140 degrees passes in AdvanceFov but not here.
void CineScriptGetCamera (const CineScript * s, CineVec * eye, CineVec * lookAt, float * fov) {
    const CineVec & l = s->lookAt;
    const CineCamera & c = s->camera;
    *lookAt = l;
    *eye = { l.x + std::cos(c.yaw) * std::cos(c.pitch) * c.distance, l.y + std::sin(c.yaw) * std::cos(c.pitch) * c.distance, l.z - c.distance * std::sin(c.pitch) - s->heightOffset };
    *fov = s->fov < CINE_FOV_MIN || s->fov > CINE_FOV_MAX_OUT ? CINE_DEFAULT_FOV : s->fov;
    if (c.distance == 0)
        LogMsg(2, "Cinematic Camera: mission=%d, t=%g, lookAt=(%g,%g,%g) cam=(%g,%g,%d) lookAtStart=(%g,%g,%g), flags=%x", MapGetMissionId(), (double)s->clock, (double)l.x, (double)l.y, (double)l.z, (double)c.yaw, (double)c.pitch, c.mode, (double)s->startLookAt.x, (double)s->startLookAt.y, (double)s->startLookAt.z, s->flags);
}
