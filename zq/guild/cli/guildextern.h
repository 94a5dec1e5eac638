// What the guild client calls of the mission client and the frame system,
// through their own headers.
#pragma once

#include "engine/frame/frame.h"
#include "zq/mission/cli/missioncli.h"

#include <cstdint>
