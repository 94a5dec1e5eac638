// The music driver.
#include "zq/agentview/avmusic.h"

#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avmanager.h"

#include "zq/mission/cli/missioncli.h"

#include "engine/sound/snd.h"

#include "base/rtl/array.h"

namespace {

// The event keys of the notes by kind (kind 2 has two).
constexpr uint32_t NOTE_KEYS[MUSIC_NOTE_KINDS][2] = {
    { 0x363540b9, 0x363540b9 },
    { 0x303bdcaa, 0x303bdcaa },
    { 0x31939cbb, 0x43394f1d },
    { 0x36b83630, 0x36b83630 },
    { 0x31d95054, 0x31d95054 },
    { 0xbd7c136b, 0xbd7c136b },
    { 0x9d210d0e, 0x9d210d0e },
};

// The game's music table: each code starts the music event of its number.
struct MusicCode {
    int32_t state;
    int32_t param;
};
// Code 5 gives state 5 with parameter 0.
constexpr MusicCode MusicCodeOf (unsigned code) {
    return { (int32_t)code, 0 };
}

struct Note {
    AgentId agent; // 0: free
    float due;
};

// combatTimer counts up from the last reset. noteClock runs only in the script states, so notes do
// not age outside them.
struct MusicData {
    float scanTimer;
    float danger;
    bool combat;
    bool strongEnemy;
    float combatTimer;
    float noteClock;
    Note notes[MUSIC_NOTE_KINDS][MUSIC_NOTES_PER_KIND];
};
MusicData s_music;
// Shared by both passes of ScanDanger, each of which empties it before filling it.
TArray<AgentId> s_scratch;

bool ScriptState (int32_t state) {
    return state == 1 || state == 3;
}

void DropNotes () {
    for (auto & kind : s_music.notes)
        for (Note & note : kind)
            note = {};
}

// Danger is the enemies' weighted levels over the party's summed levels. A party of level 10 and
// an enemy of level 20 at 1800 give 20 / 3 = 6 in whole numbers, then 6 / 10 = 0.6.
void ScanDanger () {
    float party = 0;
    s_scratch.ArraySetCount(0);
    ManagerEnumAgents(MUSIC_PARTY_MASK, &s_scratch);
    for (AgentId agent : s_scratch) {
        const IAgentView::CCharData * record = CharViewFind(agent);
        const uint8_t level = CharVisGetLevel(agent);
        if (record && record->TestCharFlags(CHAR_FLAG_PARTY_SIDE) && level != CHAR_LEVEL_UNSET)
            party += level;
    }
    // Also keeps the divisor from being zero when no party member is found.
    if (party < 2)
        party = 1;
    float threat = 0;
    bool strong = false;
    s_scratch.ArraySetCount(0);
    ManagerEnumAgents(MUSIC_THREAT_MASK, &s_scratch);
    for (AgentId agent : s_scratch) {
        const IAgentView::CCharData * record = CharViewFind(agent);
        if (!record)
            continue;
        const float distance = AvGetCameraDistance(record->GetPosition());
        // Written as a negation so that a distance that is not a number is skipped too.
        if (!(distance <= MUSIC_THREAT_RANGE))
            continue;
        const uint8_t level = CharVisGetLevel(agent);
        unsigned weight = level == CHAR_LEVEL_UNSET ? 0 : level;
        // The factor is applied before the division, and the order matters in whole numbers: a
        // strong level 7 far away weighs 28 / 3 = 9, not 2 * 4 = 8.
        if (record->TestCharFlags(MUSIC_CHAR_FLAG_STRONG)) {
            weight *= 4;
            strong = true;
        }
        if (distance > MUSIC_THREAT_NEAR)
            weight /= 3;
        threat += (float)weight;
    }
    s_music.danger = threat / party;
    s_music.strongEnemy = strong;
}

// Clears the combat flag along with the state. With the flag left set, the next MusicUpdate would
// see the normal state and start the battle again.
void OnScript (uint32_t) {
    if (s_music.combat && SndGetMusicState() == MUSIC_STATE_BATTLE && s_music.danger <= 0.2f) {
        s_music.combat = false;
        SndSetMusicState(MUSIC_STATE_NORMAL, 0);
    }
}

} // namespace

void MusicInit () {
    s_music = {};
    // Starts at the limit, so combat cannot begin until MusicResetCombatTimer sets it back.
    s_music.combatTimer = MUSIC_COMBAT_SECONDS;
    SndRegisterCallback(OnScript, MUSIC_CALLBACK_KEY, 0);
}

void MusicShutdown () {
    SndUnregisterCallback(MUSIC_CALLBACK_KEY);
    s_scratch.ArraySetAlloc(0, 0);
    s_music = {};
}

void MusicUpdate (float seconds) {
    // Refuses negative steps and NaN, which would otherwise stay in every running sum.
    if (!(seconds >= 0))
        return;
    s_music.scanTimer += seconds;
    // The scan timer still runs in an outpost, so the first update on another map can scan at
    // once.
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST) {
        s_music.danger = 0;
        s_music.strongEnemy = false;
    } else if (s_music.scanTimer > 1) {
        s_music.scanTimer = 0;
        ScanDanger();
    }
    s_music.combatTimer += seconds;

    const bool alert = ManagerIsAlert();
    // Starting needs a danger of 0.5 but the early end needs 0.1 or less, so a danger wavering
    // between the two does not flip the music.
    if (!s_music.combat) {
        if (alert && s_music.combatTimer < MUSIC_COMBAT_SECONDS && s_music.danger >= 0.5f)
            s_music.combat = true;
    } else if ((!alert && s_music.combatTimer >= MUSIC_COMBAT_SECONDS) || (s_music.danger <= 0.1f && s_music.combatTimer >= 5))
        s_music.combat = false;

    // Only states 0 and 2 are switched. In any other state the combat flag still changes, and the
    // music follows once one of these two returns.
    const int32_t state = SndGetMusicState();
    if (s_music.combat && state == MUSIC_STATE_NORMAL) {
        SndSetKeyValue(MUSIC_KEY_STRONG_ENEMY, 0);
        SndSetKeyValue(MUSIC_KEY_HIGH_DANGER, 0);
        SndSetMusicState(MUSIC_STATE_BATTLE, 0);
    } else if (!s_music.combat && state == MUSIC_STATE_BATTLE) {
        // Set before the state, so the values are in place when the music changes.
        SndSetKeyValue(MUSIC_KEY_STRONG_ENEMY, s_music.strongEnemy);
        SndSetKeyValue(MUSIC_KEY_HIGH_DANGER, s_music.danger > 1.5f);
        SndSetMusicState(MUSIC_STATE_NORMAL, 0);
    }
    SndSetKeyValue(MUSIC_KEY_COMBAT, s_music.combat);

    if (ScriptState(SndGetMusicState())) {
        s_music.noteClock += seconds;
        for (auto & kind : s_music.notes)
            for (Note & note : kind)
                if (note.agent && note.due <= s_music.noteClock)
                    note = {};
    } else {
        bool held = false;
        // Notes of kinds 0 and 1 alone do not cause a drop, but one note of a later kind takes all
        // kinds with it.
        for (unsigned k = 2; k < MUSIC_NOTE_KINDS; ++k)
            for (const Note & note : s_music.notes[k])
                held |= note.agent != 0;
        if (held)
            DropNotes();
    }
}

void MusicResetCombatTimer () {
    s_music.combatTimer = 0;
}

void MusicSetState (unsigned code) {
    if (code >= MUSIC_CODES)
        return;
    const MusicCode row = MusicCodeOf(code);
    SndSetMusicState(row.state, row.param);
}

void MusicNoteEvent (AgentId agent, const MathVec3 & position, uint32_t key) {
    if (!agent || !ScriptState(SndGetMusicState()) || !(AvGetCameraDistance(position) <= MUSIC_NOTE_RANGE))
        return;
    for (unsigned k = 0; k < MUSIC_NOTE_KINDS; ++k) {
        // Kinds with a single key list it twice, so one comparison serves them all.
        if (key != NOTE_KEYS[k][0] && key != NOTE_KEYS[k][1])
            continue;
        Note * free = nullptr;
        for (Note & note : s_music.notes[k]) {
            // A repeated event does not extend the note: its first due time stands. All slots are
            // searched before one is filled, since the agent may sit behind a freed slot.
            if (note.agent == agent)
                return;
            if (!note.agent && !free)
                free = &note;
        }
        // With four notes held the new event is dropped; no older note gives way.
        if (free)
            *free = { agent, s_music.noteClock + MUSIC_NOTE_SECONDS };
        return;
    }
}

void MusicForgetAgent (AgentId agent) {
    // Agent 0 marks a free slot, so it never names a note.
    if (!agent)
        return;
    for (auto & kind : s_music.notes)
        for (Note & note : kind)
            if (note.agent == agent)
                note = {};
}

bool MusicInCombat () {
    return s_music.combat;
}

float MusicGetDanger () {
    return s_music.danger;
}

float MusicGetCombatTimer () {
    return s_music.combatTimer;
}

unsigned MusicNoteCount () {
    unsigned count = 0;
    for (const auto & kind : s_music.notes)
        for (const Note & note : kind)
            count += note.agent != 0;
    return count;
}
