// The character being played: its name and summary, kept up to date with
// what the client knows of it and stored with the server when it changed.
// The interface root runs it; the Game frame names the character when it
// is chosen to play.
#pragma once

#include "zq/ui/char/uichsummary.h"

#include <cstdint>

// Sent when the player enters (first word non-zero) or leaves the game:
// {uint32_t, uint32_t}.
constexpr uint32_t UI_MSG_CHARACTER_SESSION = 0x10000050;

// Starts with the character's summary as the account lists it; bytes that
// do not decode start from the initial summary (logged). A character
// played before is left.
void UiPlayedBegin (const wchar_t name[], unsigned summaryBytes, const uint8_t summary[]);
// Leaves the character; a change not yet stored is dropped.
void UiPlayedEnd ();
bool UiPlayedIsActive ();
// Null while no character is played.
const wchar_t * UiPlayedGetName ();
const CharSummary * UiPlayedGetSummary ();

// The input that keeps the summary as it is: the stored values, with the
// location of the map the mission client is on, when it is on one.
// values and the arrays hold CHAR_SUMMARY_ITEMS_MAX items each.
struct UiPlayedInput {
    CharSummaryInput input;
    uint32_t compositeIds[CHAR_SUMMARY_ITEMS_MAX];
    uint32_t colours[CHAR_SUMMARY_ITEMS_MAX];
    uint32_t values[CHAR_SUMMARY_ITEMS_MAX];
};
void UiPlayedGather (UiPlayedInput * out);

// Brings the summary up to date; when it changed it is stored with the
// server, at once or, while a store is under way, once its reply came.
// Returns whether it changed. Nothing while no character is played.
bool UiPlayedUpdate (const CharSummaryInput & input);
// UiPlayedGather and UiPlayedUpdate, once a frame.
void UiPlayedRefresh ();
// The reply of a store (kind 36).
void UiPlayedOnStored (const GcReplyCharacter & reply);
