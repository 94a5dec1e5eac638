// Missions: the travel bits and the mission bit arrays.
#pragma once

#include <cstdint>

// The travel bits: bit (mission id) set when the mission or outpost is
// unlocked for travel; a bit past the words is clear. At most
// CHAR_TRAVEL_WORDS_MAX words are kept (more are refused, logged).
constexpr unsigned CHAR_TRAVEL_WORDS_MAX = 64;
// The server sends them as CHAR_MSG_TRAVEL_BITS {word count (16-bit, at
// most CHAR_TRAVEL_WORDS_MAX), the words (32-bit each)}, all of them each
// time.
constexpr uint32_t CHAR_MSG_TRAVEL_BITS = 0x7e19;
// The record as sent and as read (the words past the count unused).
struct CharMsgTravelBits {
    uint32_t code;
    uint32_t wordCount;
    uint32_t words[CHAR_TRAVEL_WORDS_MAX];
};
bool CharCliSetTravelBits (unsigned wordCount, const uint32_t words[]);
const uint32_t * CharCliGetTravelBitArray (unsigned * wordCount);
bool CharCliTravelBitSet (unsigned missionId);
// The character's mission bit arrays as the server sends them (bit m of
// an array: mission m), and its mission state word. An array holds at
// most CHAR_MISSION_BIT_WORDS_MAX words; a longer one is refused (logged)
// and the array kept. Arrays are 1 to 6; others are refused too.
constexpr unsigned CHAR_MISSION_BIT_ARRAYS = 7;
constexpr unsigned CHAR_MISSION_BIT_WORDS_MAX = 64;
bool CharCliSetMissionBitArray (unsigned array, unsigned wordCount, const uint32_t words[]); // Only the tests call this.
// The array's words; 0 words (and a null pointer) when none arrived.
const uint32_t * CharCliGetMissionBitArray (unsigned array, unsigned * wordCount);
const uint32_t * CharCliGetMissionBitArray1 (unsigned * wordCount);
const uint32_t * CharCliGetMissionBitArray3 (unsigned * wordCount);
const uint32_t * CharCliGetMissionBitArray4 (unsigned * wordCount);
void CharCliMissionSetStateAlt (uint32_t state); // Only the tests call this.
uint32_t CharCliMissionGetStateAlt ();
// A mission's state 0..3: twice its bit in array 1 plus its bit in array
// 2 (3: both set).
uint32_t CharCliMissionGetState (unsigned missionId);
// Forgets the arrays and the state.
void CharCliMissionReset (); // Only the tests call this.
