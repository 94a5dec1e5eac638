// The environment's fades as the cinematic client calls them: the map's.
#pragma once

#include "engine/map/map.h"
