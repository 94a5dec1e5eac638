// The game server opening its own windows: the tournament keeper's, the
// mercenary roster, a boss's skill offered for capture, a skill tome and
// the score summary of a match.
#include "zq/char/cli/charwindow.h"

#include "zq/char/cli/charscore.h"

#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"

#include <iterator>
#include <string>

namespace {

// Turns game server records that open windows into interface broadcasts. Each word array gives the
// layout of one record, s_recv pairs it with its handler, and a static object registers the table
// with the game protocol. A handler copies the record into a local struct, fills the interface
// message from it and broadcasts that; nothing is kept between records.
const uint32_t s_tournamentOpen[] = { CHAR_MSG_TOURNAMENT_OPEN, 0x404 };
const uint32_t s_rosterOpen[] = { CHAR_MSG_MERCENARY_ROSTER_OPEN, 0x404 };
const uint32_t s_captureOffer[] = { CHAR_MSG_SKILL_CAPTURE_OFFER, 0x404, 0x404 };
const uint32_t s_tomeOpen[] = { CHAR_MSG_SKILL_TOME_OPEN, 0x404, 0x404, 0x404 };
const uint32_t s_scoreSummary[] = { CHAR_MSG_SCORE_SUMMARY, 0x404, 0x404, 0x404, 0x404 };
// A layout here and the local struct in its handler describe the same words, the code first, so a
// field added to one must be added to the other.
const MsgRecvFormat s_recv[] = {
    { s_tournamentOpen, (unsigned)std::size(s_tournamentOpen), CharCliOnTournamentOpen },
    { s_rosterOpen, (unsigned)std::size(s_rosterOpen), CharCliOnMercenaryRosterOpen },
    { s_captureOffer, (unsigned)std::size(s_captureOffer), CharCliOnSkillCaptureOffer },
    { s_tomeOpen, (unsigned)std::size(s_tomeOpen), CharCliOnSkillTomeOpen },
    { s_scoreSummary, (unsigned)std::size(s_scoreSummary), CharCliOnScoreSummary },
};

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, nullptr, 0, s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

} // namespace

unsigned CharCliOnTournamentOpen (void *, MsgConn *, const void * record, unsigned bytes) {
    struct Open {
        uint32_t code;
        uint32_t agent;
    };
    // The broadcast takes a pointer, so the agent id is first copied into a local that lives
    // through the call.
    uint32_t agent = MsgRecordCopy<Open>(record, bytes).agent;
    FrameBroadcast(UI_MSG_AUTOTOURN_OPEN, &agent, nullptr);
    return 1;
}

// The record's one word after the code is ignored, and the broadcast carries no data.
unsigned CharCliOnMercenaryRosterOpen (void *, MsgConn *, const void *, unsigned) {
    FrameBroadcast(UI_MSG_MERCENARY_ROSTER_OPEN, nullptr, nullptr);
    return 1;
}

unsigned CharCliOnSkillCaptureOffer (void *, MsgConn *, const void * record, unsigned bytes) {
    struct Offer {
        uint32_t code;
        uint32_t boss;
        uint32_t skill;
    };
    const Offer m = MsgRecordCopy<Offer>(record, bytes);
    // The message takes lists, so the single boss and single skill go as lists of length one that
    // point into m. Those pointers end with this handler: a receiver that needs the ids later must
    // copy them.
    UiMsgSkillCaptureOffer offer = { 1, &m.boss, 1, &m.skill };
    FrameBroadcast(UI_MSG_SKILL_CAPTURE_OFFER, &offer, nullptr);
    return 1;
}

unsigned CharCliOnSkillTomeOpen (void *, MsgConn *, const void * record, unsigned bytes) {
    struct Open {
        uint32_t code;
        uint32_t item;
        uint32_t profession;
        uint32_t elite;
    };
    const Open m = MsgRecordCopy<Open>(record, bytes);
    // Any nonzero elite word becomes 1, so a record with 5 there is broadcast as 1.
    UiMsgSkillTomeOpen open = { m.item, m.profession, m.elite ? 1u : 0u };
    FrameBroadcast(UI_MSG_SKILL_TOME_OPEN, &open, nullptr);
    return 1;
}

unsigned CharCliOnScoreSummary (void *, MsgConn *, const void * record, unsigned bytes) {
    struct Summary {
        uint32_t code;
        uint32_t color1;
        uint32_t text1;
        uint32_t color2;
        uint32_t text2;
    };
    const Summary m = MsgRecordCopy<Summary>(record, bytes);
    // Each coded text copied out of the encoder's buffer before the next.
    const std::wstring text1 = m.text1 ? TextEncode(m.text1) : L"";
    const std::wstring text2 = m.text2 ? TextEncode(m.text2) : L"";
    // A text id of 0 is passed as null rather than as an empty string, so receivers can tell a
    // missing text. The other pointers refer to the two local strings and hold only until this
    // handler returns.
    UiMsgScoreSummary summary = { m.color1, m.text1 ? text1.c_str() : nullptr, m.color2, m.text2 ? text2.c_str() : nullptr, 0 };
    FrameBroadcast(UI_MSG_SCORE_SUMMARY, &summary, nullptr);
    return 1;
}
