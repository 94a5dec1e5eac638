// What the guild client calls of the mission client, declared here as it
// defines it (the program links the definition); and the frame system's
// broadcast through its own header.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

const wchar_t * MissionCliGetCharacterName ();
