// What the mission client calls of modules beside it, through their
// headers (the environment's fades and switches are the map's).
#pragma once

#include "zq/comm/comm.h"
#include "zq/download/download.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"

#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/text/text.h"

#include "base/rtl/array.h"

#include <cstdint>
