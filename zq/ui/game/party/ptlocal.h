// Shared by the party window's files only.
#pragma once

#include "zq/ui/game/party/party.h"

#include "engine/frame/frame.h"

#include <cstdint>

// The word at index of a broadcast's payload (0 without one).
inline uint32_t PtWord (const void * msg, unsigned index) {
    return msg ? static_cast<const uint32_t *>(msg)[index] : 0;
}
inline const void * PtPointer (const void * msg, unsigned index) {
    return msg ? reinterpret_cast<const void *>((uintptr_t) static_cast<const uint32_t *>(msg)[index]) : nullptr;
}
inline void * PtParam (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// Lays a shown child out below top over the width at its measured
// height (the frame's y axis points up) and returns that height; 0 for
// no child or a hidden one. With height < 0 it only measures.
float PtStack (FrameId child, float top, float width, float height);
// A child's measured size at the width (no height bound).
MathVec2 PtMeasure (FrameId child, float width);
// Mouse flags and the children's enabling follow the row's.
void PtEnableRow (FrameId row, bool enabled, FrameId child);
// Sends a selection record to a row.
void PtTellRow (FrameId row, const PtSelection & selection);
// A control's measure message answered with a fixed size (after the
// class stack below it).
int32_t PtFixedMeasure (const FrameMsgHdr & hdr, void * msg, void * result, const MathVec2 & size);
// Closes a class's image list once.
void PtCloseImageList (HFrameImageList * list);
// Whether the frame's centre lies right of the middle of the screen.
bool PtInRightHalf (FrameId frameId);
// Notifies the parent PT_NOTIFY_SELECTION with the record.
void PtNotifySelection (FrameId frameId, const PtSelection & selection);
// A player's name as coded text (the character client keeps it plain);
// null for a player without a name.
const wchar_t * PtPlayerName (unsigned playerId);
