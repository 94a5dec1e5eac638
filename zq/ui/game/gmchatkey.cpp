// The chat's call-out key.
#include "zq/ui/game/gmchat.h"

#include "engine/frame/frame.h"
#include "zq/mission/cli/missioncli.h"

// Reports whether an OS key bound to the call-out command is down; an observer always gets false.
bool GmChatIsCallOutKeyDown () {
    if (MissionCliIsObserver())
        return false;
    unsigned index = 0;
    uint32_t key = 0;
    while (FrameFindOsKey(GM_CHAT_KEY_CALL_OUT, &index, &key))
        if (FrameIsKeyDown(key))
            return true;
    return false;
}
