// What the guild client calls of modules beside it: the frame system's
// broadcast and the mission client's character name. Each is declared here as its own module defines it; the
// program links their definitions.
#pragma once

#include <cstdint>

void FrameBroadcast (uint32_t msgId, void * msg, void * result);
const wchar_t * MissionCliGetCharacterName ();
