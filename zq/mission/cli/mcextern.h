// What the mission client calls of modules beside it: the environment's
// fades and switches, declared here as the environment will define them
// until it has a header of its own (the program links a stand-in); and the
// modules that have headers, through them.
#pragma once

#include "zq/agentview/av.h"
#include "zq/comm/comm.h"
#include "zq/composite/composite.h"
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

void EnvFade (unsigned tag, unsigned target, float seconds);
void EnvSwitchOn (unsigned mode);
void EnvSwitchOff ();
