// The server's own windows: the messages by which the game server opens
// the tournament window, the mercenary roster, the skill capture offer and
// a skill tome, and the interface messages they are broadcast as.
#pragma once

#include <cstdint>

struct MsgConn;

// The interface messages (the game view opens the windows on them):
// - UI_MSG_AUTOTOURN_OPEN {agent}: the tournament window, its title the
//   agent's name.
// - UI_MSG_MERCENARY_ROSTER_OPEN, no record: the mercenary roster.
// - UI_MSG_SKILL_CAPTURE_OFFER {UiMsgSkillCaptureOffer}: the capture dialog.
// - UI_MSG_SKILL_TOME_OPEN {UiMsgSkillTomeOpen}: the tome window on an item
//   the client holds.
constexpr uint32_t UI_MSG_AUTOTOURN_OPEN = 0x10000041;
constexpr uint32_t UI_MSG_MERCENARY_ROSTER_OPEN = 0x10000044;
constexpr uint32_t UI_MSG_SKILL_CAPTURE_OFFER = 0x10000052;
constexpr uint32_t UI_MSG_SKILL_TOME_OPEN = 0x10000101;
struct UiMsgSkillCaptureOffer {
    uint32_t bossCount;
    const uint32_t * bosses;
    uint32_t skillCount;
    const uint32_t * skills;
};
struct UiMsgSkillTomeOpen {
    uint32_t itemId;
    uint32_t profession;
    uint32_t elite;
};

// The game server's messages, each broadcast as the interface message
// above:
// - CHAR_MSG_TOURNAMENT_OPEN {agent}: the tournament keeper's window.
// - CHAR_MSG_MERCENARY_ROSTER_OPEN {a word the window does not use}.
// - CHAR_MSG_SKILL_CAPTURE_OFFER {boss agent, skill}: one boss's skill
//   offered for capture.
// - CHAR_MSG_SKILL_TOME_OPEN {item, profession, elite 0 or 1}.
constexpr uint32_t CHAR_MSG_TOURNAMENT_OPEN = 0x7e14;
constexpr uint32_t CHAR_MSG_MERCENARY_ROSTER_OPEN = 0x7e15;
constexpr uint32_t CHAR_MSG_SKILL_CAPTURE_OFFER = 0x7e16;
constexpr uint32_t CHAR_MSG_SKILL_TOME_OPEN = 0x7e17;
unsigned CharCliOnTournamentOpen (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnMercenaryRosterOpen (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnSkillCaptureOffer (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnSkillTomeOpen (void * owner, MsgConn * conn, const void * record, unsigned bytes);
