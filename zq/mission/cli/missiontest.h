// For the mission client's tests: recording stand-ins of the modules it
// calls (their state below), a game context on an injected clock, a
// scripted game server over the in-memory transport, and a test archive.
#pragma once

#include "engine/text/textshowtest.h"
#include "zq/mission/cli/mcextern.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/mission/cli/missionlocal.h"

#include "engine/event/eventtest.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/net/cli/gc.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace mctest {

// One broadcast, its pointers read out while it was delivered.
struct Post {
    uint32_t id;
    std::vector<uint32_t> words;
    std::wstring text;
    std::wstring text2;
};

// One client message as the server received it.
struct Sent {
    uint32_t code;
    std::vector<uint8_t> record;
    uint32_t Word (unsigned index) const {
        uint32_t value = 0;
        if (4 * index + 4 <= record.size())
            std::memcpy(&value, record.data() + 4 * index, 4);
        return value;
    }
};

// The stand-ins' state: what they were asked, what they answer.
struct Doubles {
    std::vector<std::string> calls;
    std::vector<Post> posts;
    uint32_t loadResult = 1; // the game-state frame's answer
    std::vector<std::wstring> loadedPaths;
    std::vector<MissionMsgLoadMap> loads;
    std::map<unsigned, uint32_t> prefs;
    bool pathInSync = true;
    bool mapCreated = false;
    bool loadingScreen = false;
    int territory = 0;
    int homeTerritory = 0;
    uint8_t loginGuid[16] = {};
    std::vector<uint32_t> downloads;
    unsigned downloadFlags = 0;
    void (*idleProc)() = nullptr;
    std::vector<uint32_t> allComposites; // CompositeCollectAllFiles adds these
    MsgConn * gameConn = nullptr;
    GcNetEventConnect lastConnect = {};
};
Doubles & D ();

// The calls whose text starts with prefix.
std::vector<std::string> CallsOf (const std::string & prefix);
std::vector<Post> PostsOf (uint32_t id);

} // namespace mctest
