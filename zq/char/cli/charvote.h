// Votes about players.
#pragma once

#include <cstdint>

// A vote about a named player for a reason below CHAR_VOTES: CHAR_MSG_VOTE
// {name in CHAR_VOTE_NAME_CHARS, cut to fit, reason} on the game
// connection. False when nothing was sent (no game connection, or a
// reason outside the table, logged).
constexpr uint32_t CHAR_MSG_VOTE = 200;
constexpr unsigned CHAR_VOTES = 6;
constexpr unsigned CHAR_VOTE_LEECH = 3;
constexpr unsigned CHAR_VOTE_NAME_CHARS = 32;
struct CharMsgVote {
    uint32_t code;
    wchar_t name[CHAR_VOTE_NAME_CHARS];
    uint32_t reason;
};
bool CharCliSendVote (const wchar_t name[], unsigned reason);
// The record CharCliSendVote sends.
void CharCliMakeVote (const wchar_t name[], unsigned reason, CharMsgVote * out);
