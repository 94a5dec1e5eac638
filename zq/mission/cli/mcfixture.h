// The mission client's test fixture: a game context on the injected clock
// with the mission client started, a scripted game server paired with the
// client over the in-memory transport, and the default test archive.
#pragma once

#include "zq/mission/cli/missiontest.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/time.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mctest {

// The first mission of a type in the mission table (MISSIONS: none).
inline unsigned MissionOfType (unsigned type, bool ruleMap = false) {
    for (unsigned id = 0; id < MISSIONS; ++id) {
        const MissionClientData & row = ConstMissionGetClientData(id);
        if (row.missionType == type && ((row.missionFlags & MISSION_FLAG_RULE_MAP) != 0) == ruleMap)
            return id;
    }
    return MISSIONS;
}

class MissionTest : public evtest::EventTest {
protected:
    EventContext * m_context = nullptr;
    MsgConn * m_client = nullptr;
    MsgConn * m_server = nullptr;

    void SetUp () override;
    void TearDown () override;

    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }

    // The server sends one message; the client parses it at once.
    template <class T>
    void Server (const T & record) {
        In([&] {
            MsgConnSend(m_server, sizeof(record), &record);
            MsgConnFlush(m_server);
            MsgMemDeliver(m_client);
        });
    }

    // The server sends one message the given number of times.
    template <class T>
    void ServerRepeat (const T & record, unsigned times) {
        In([&] {
            for (unsigned i = 0; i < times; ++i) {
                MsgConnSend(m_server, sizeof(record), &record);
                MsgConnFlush(m_server);
                MsgMemDeliver(m_client);
            }
        });
    }

    // The client messages the server received since the last call.
    std::vector<Sent> Received ();
    std::vector<uint32_t> ReceivedCodes ();

    // A network notification of the kind, delivered by one step.
    template <class T>
    void Notify (const T & record) {
        ASSERT_TRUE(EventPost(m_context, 0, record.kind, &record, sizeof(record)));
        Idle(evtest::F().ms);
    }

    // Moves the game context's clocks on.
    void Advance (unsigned ms) {
        In([ms] { (void)TimeAdvance(ms); });
    }

    // The context's record, read under its property context.
    MissionContext * Context ();

    // Connects: the hand-over answer is skipped, the connect answered 0.
    void ConnectOk (uint32_t serverKey = 9, unsigned missionId = 2, uint32_t flag = 1);
    // Map information of a map kind.
    void MapInfo (unsigned missionId, unsigned mapKind, uint32_t observer = 0, uint32_t playerId = 44);

    // Data-archive files.
    static void WriteFile (uint32_t fileId, const void * data, unsigned bytes);
    static std::string ReadFile (uint32_t fileId); // "<missing>" when absent
    static bool HasFile (uint32_t fileId);
    // Deletes once the archive has no request in flight.
    static void RemoveFile (uint32_t fileId);
};

} // namespace mctest
