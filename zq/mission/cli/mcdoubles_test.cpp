// Recording stand-ins of the modules the mission client calls.
#include "zq/mission/cli/missiontest.h"

#include "engine/frame/frame.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/cinematic/cli/cineextern.h"
#include "zq/download/download.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"

#include "engine/map/map.h"
#include "engine/services/postproc/postproc.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include <cstdarg>
#include <cstdio>

namespace mctest {

// Constructed on the first call, so the doubles and the tests reach one and the same object;
// recordings pile up in it in the order they are made.
Doubles & D () {
    static Doubles s_doubles;
    return s_doubles;
}

// Matches from the start of the recorded text, in call order. The prefix "DownloadCancel" finds
// both DownloadCancelWhenIdle and DownloadCancelAll, and an empty prefix finds the whole log; to
// tell "DownloadRequest 2" from "DownloadRequest 20", end the prefix with a space.
std::vector<std::string> CallsOf (const std::string & prefix) {
    std::vector<std::string> found;
    for (const std::string & c : D().calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            found.push_back(c);
    return found;
}

std::vector<Post> PostsOf (uint32_t id) {
    std::vector<Post> found;
    for (const Post & p : D().posts)
        if (p.id == id)
            found.push_back(p);
    return found;
}

} // namespace mctest

using namespace mctest;

namespace {

// Text beyond 511 characters is cut off by vsnprintf, and push_back copies the rest out of the
// local buffer. Tests compare these strings, so changing a format changes what they must expect.
void Call (const char format[], ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    D().calls.push_back(text);
}

const uint32_t * Words (void * msg) {
    return static_cast<const uint32_t *>(msg);
}

// Gives how many 32-bit words the default branch of FrameBroadcast copies from a message. A count
// larger than the sender's struct would read past its end. Zero leaves the message pointer
// untouched, so such a broadcast may carry null, and only its id is recorded.
unsigned WordCount (uint32_t id) {
    switch (id) {
        case UI_MSG_MISSION_FEATS_READY:
        case UI_MSG_MISSION_VALUE_98:
        case UI_MSG_TOURNAMENT_ROUND_CHANGED:
            return 2;
        case UI_MSG_MISSION_VALUE_99:
        case UI_MSG_MISSION_CONNECTING:
            return 3;
        case UI_MSG_MISSION_CHAR_RESULT:
        case UI_MSG_CREDITS_ROLL:
        case UI_MSG_MISSION_PROGRESS_ADDED:
        case UI_MSG_MISSION_PROGRESS_REMOVED:
        case UI_MSG_MISSION_PROGRESS_CHANGED:
        case UI_MSG_SCORE_BOX_REMOVE:
        case UI_MSG_MISSION_DISTRICT_CHANGED:
        case UI_MSG_MISSION_DISCONNECTED:
            return 1;
        case UI_MSG_MISSION_CONNECT_RESULT:
            return 8;
        default:
            return 0;
    }
}

} // namespace

// Copies what it needs out of the message before returning, because the sender's struct and texts
// need not outlive the broadcast. The case chosen by id must match the struct the sender passes,
// since the pointer carries no type.
void FrameBroadcast (uint32_t msgId, void * msg, void * result) {
    (void)result;
    Post post = { msgId, {}, {}, {} };
    switch (msgId) {
        case UI_MSG_MISSION_LOAD_MAP: {
            // The one message here that is answered: the sender gets loadResult through the result
            // pointer, which must not be null, so a test sets loadResult beforehand. A post
            // without words is still recorded below.
            auto * m = static_cast<MissionMsgLoadMap *>(msg);
            D().loads.push_back(*m);
            D().loadedPaths.push_back(m->idPath);
            *m->result = D().loadResult;
            break;
        }
        case UI_MSG_GAME_MESSAGE: {
            auto * m = static_cast<MissionMsgGameMessage *>(msg);
            // Null and empty texts both end up as an empty string, so a post cannot tell them
            // apart.
            post.text = texttest::Show(m->text ? m->text : L"");
            post.text2 = texttest::Show(m->second ? m->second : L"");
            post.words = { m->zero, m->color };
            float duration = m->duration;
            // Words hold integers only, so the duration is stored as its bit pattern, in words[2]:
            // 1.0f becomes 0x3F800000. Converting the value instead would lose the fraction.
            uint32_t bits;
            std::memcpy(&bits, &duration, 4);
            post.words.push_back(bits);
            break;
        }
        case UI_MSG_MISSION_CLOCK_CHANGED: {
            auto * m = static_cast<MissionMsgClock *>(msg);
            post.words = { m->bit0, m->bit1 };
            post.text = texttest::Show(m->caption ? m->caption : L"");
            break;
        }
        case UI_MSG_MISSION_TEXT_BLOCK:
        case UI_MSG_MISSION_SERVER_TEXT:
            // The message points to a text pointer, not to the characters, and that text pointer
            // must not be null here.
            post.text = texttest::Show(*static_cast<const wchar_t * const *>(msg));
            break;
        case UI_MSG_TOURNAMENT_NOTICE: {
            auto * m = static_cast<MissionMsgTournamentNotice *>(msg);
            post.text = texttest::Show(m->text ? m->text : L"");
            post.words = { m->urgency, m->tournamentId, m->secondsToStart };
            break;
        }
        case UI_MSG_MISSION_FILES_READY: {
            // The message is two pointer-sized slots: the first holds the count itself, cast to a
            // pointer, the second the address of the ids.
            auto * p = static_cast<const void * const *>(msg);
            unsigned count = (unsigned)(uintptr_t)p[0];
            auto * ids = static_cast<const uint32_t *>(p[1]);
            post.words.assign(ids, ids + count);
            break;
        }
        case UI_MSG_MISSION_MANIFEST_DROPPED:
            post.words.assign(Words(msg), Words(msg) + 2);
            break;
        case UI_MSG_MISSION_PROGRESS_REMOVED: {
            // The bar and whether it is still readable while the windows hear of it.
            uint32_t id = *Words(msg);
            MissionProgress p;
            // Asked during the broadcast, so the second word shows the order of events: bar 7
            // gives { 7, 1 } if it is removed after the broadcast and { 7, 0 } if before.
            post.words = { id, MissionCliGetProgress(id, &p) ? 1u : 0u };
            break;
        }
        case UI_MSG_SCORE_BOX_SET: {
            auto * p = static_cast<const void * const *>(msg);
            auto * entry = static_cast<const ScoreEntry *>(p[1]);
            // Slot 0 is a number carried as a pointer and slot 1 the entry. A null entry records
            // zeros and an empty text.
            post.words = { (uint32_t)(uintptr_t)p[0], entry ? entry->flags : 0, entry ? entry->value : 0 };
            post.text = texttest::Show(entry && entry->text ? entry->text : L"");
            break;
        }
        default: {
            unsigned n = WordCount(msgId);
            if (n)
                post.words.assign(Words(msg), Words(msg) + n);
            break;
        }
    }
    D().posts.push_back(post);
}

void GcRequestDefaultGameServer () {
    Call("GcRequestDefaultGameServer");
}

void GcRequestGameServer (unsigned gameType, unsigned missionId, uint32_t value, int region, const wchar_t characterName[], const uint8_t characterKey[16], const uint8_t block[16], int extra) {
    (void)characterName;
    // Only the first byte of the key and of the block is logged, so tests must give them different
    // first bytes to tell them apart.
    Call("GcRequestGameServer %u %u %u %d key%u block%u %d", gameType, missionId, value, region, characterKey[0], block[0], extra);
}

void GcGetLoginGuid (uint8_t guid[16]) {
    std::memcpy(guid, D().loginGuid, 16);
}
int GcGetTerritory () {
    return D().territory;
}
int GcGetHomeTerritory () {
    return D().homeTerritory;
}
bool ITrackIsLoadingScreenActive () {
    return D().loadingScreen;
}

void DownloadRequest (unsigned count, const uint32_t fileIds[], unsigned flags) {
    Call("DownloadRequest %u 0x%x", count, flags);
    // Replaces the previous list, so downloads holds the latest request only, while the call log
    // keeps the count and flags of each.
    D().downloads.assign(fileIds, fileIds + count);
    D().downloadFlags = flags;
}
void DownloadWhenIdle (void (*proc)(), unsigned flag) {
    Call("DownloadWhenIdle %u", flag);
    // Only stored, not run here; a test can call idleProc to play the idle moment. There is one
    // slot, so a later call replaces an earlier one.
    D().idleProc = proc;
}
void DownloadCancelWhenIdle (void (*proc)()) {
    Call("DownloadCancelWhenIdle");
    // Cancelling some other procedure is logged but leaves the waiting one in place.
    if (D().idleProc == proc)
        D().idleProc = nullptr;
}
void DownloadCancelAll () {
    Call("DownloadCancelAll");
}

uint32_t PrefGetValue (unsigned valueId) {
    // A value the test has not set reads as 0, and find keeps the lookup from adding an entry.
    auto it = D().prefs.find(valueId);
    return it == D().prefs.end() ? 0 : it->second;
}

// The map's state and the composites' files are seen through wraps (by
// their mangled names): the agent view linked with the mission client
// brings the map's double and the composites.
extern "C" bool __wrap__Z12MapIsCreatedv () {
    // The linker's wrap option redirects calls by exact symbol, so a changed signature needs a new
    // mangled name here; extern "C" keeps this name from being mangled again.
    return D().mapCreated;
}
bool MapIsPathDataInSync () {
    return D().pathInSync;
}
void EnvFade (unsigned tag, unsigned target, float seconds) {
    Call("EnvFade %u %u %.3f", tag, target, (double)seconds);
}
void EnvSwitchOn (unsigned mode) {
    Call("EnvSwitchOn %u", mode);
}
void EnvSwitchOff () {
    Call("EnvSwitchOff");
}

extern "C" void __wrap__Z24CompositeCollectAllFilesP6TArrayIj9ArrayHeapE (TArray<uint32_t> * files) {
    for (uint32_t id : D().allComposites)
        files->ArrayAdd(id);
}
extern "C" void __wrap__Z21CompositeCollectFilesjPKjP6TArrayIj9ArrayHeapE (unsigned count, const uint32_t compositeIds[], TArray<uint32_t> * files) {
    // Each composite's geometry file is its id plus 0x1000.
    for (unsigned i = 0; i < count; ++i)
        files->ArrayAdd(compositeIds[i] + 0x1000);
}

void GcSendChatText (const wchar_t text[]) {
    (void)text;
    Call("GcSendChatText");
}

// The game connection: connects are recorded, and answered by the tests.
void GcConnectGameServer (uint32_t serverKey, uint32_t missionId, const void * serverBlock, uint32_t value, uint32_t guildValue, uint32_t value2) {
    // Logs the first byte of the server block, which must not be null.
    Call("GcConnectGameServer %u %u block%u %u %u %u", serverKey, missionId, static_cast<const uint8_t *>(serverBlock)[0], value, guildValue, value2);
}
void GcGameDisconnect () {
    Call("GcGameDisconnect");
}
MsgConn * GcGetGameConn () {
    return D().gameConn;
}
void GcTransCancel (unsigned transId) {
    Call("GcTransCancel %u", transId);
}
void GcSetServerRatio (float ratio) {
    // Two decimals are kept, so 0.333 and 0.334 both log as 0.33.
    Call("GcSetServerRatio %.2f", (double)ratio);
}
void GcSetDefaultRegion (int region) {
    Call("GcSetDefaultRegion %d", region);
}

// The cinematic client's neighbours: a script plays on nothing here.
void MapCinematicBegin () {}
void MapCinematicEnd () {}
uint32_t MapGetMissionId () {
    return 0;
}
float MapGetTerrainAltitude (const MathVec2 &, float) {
    return 0;
}
void MapSetTerrainOption (uint32_t) {}
void PostProcBlendBloom (float) {}
void PostProcBlendContrast (float, float) {}
void PostProcBlendTint (float, const uint8_t[3], float) {}
void PostProcFadeIn (float) {}
void PostProcFadeOut (float) {}
void DownloadSetCinematicMode (unsigned) {}
