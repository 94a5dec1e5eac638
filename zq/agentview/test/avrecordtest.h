// The fixture of the agent view's record tests: a named record kind, the
// broadcasts the records made, the map, agent and model doubles reset and
// a manager started for each test; models are real records of test files.
#pragma once

#include "zq/agentview/avagent.h"
#include "zq/agentview/avmanager.h"

#include "zq/agentview/test/avagentdouble.h"
#include "zq/agentview/test/avmapdouble.h"
#include "zq/agentview/test/avmodels.h"

#include "engine/frame/frame.h"
#include "engine/text/text.h"

#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace avtest {

constexpr float PI = 3.14159265f;

// A record with a name (coded text, as names are; with named false, none),
// whose Animate fades and reports whether it would have drawn.
class CTestRecord : public AvAgent {
public:
    CTestRecord(AgentId agent, uint32_t type = AV_TYPE_GADGET)
        : AvAgent(agent, type), name(TextEncodeFormat(8, 7, L"name", 0)) {}
    void GetNameInfo (AvTagInfo * info, AvTagInfo * title) override {
        AvAgent::GetNameInfo(info, title);
        info->text = named ? name.c_str() : nullptr;
    }
    unsigned Animate (bool skip, float, TArray<HGrModel> *) override {
        UpdateDrawAlpha();
        lastSkip = skip;
        return 0;
    }
    bool lastSkip = false;
    std::wstring name;
    bool named = true;
};

// The user-interface messages the records post, with the kind or agent
// and what else a test looks at.
struct Posted {
    uint32_t msgId;
    int32_t value;
    uint32_t extra = 0;
    bool operator== (const Posted &) const = default;
};
inline std::vector<Posted> & PostedMsgs () {
    static std::vector<Posted> s_posted;
    return s_posted;
}
// The two times of the last skill use posted.
inline float (&LastSkillTimes())[2] {
    static float s_times[2];
    return s_times;
}
} // namespace avtest

// The test program links with FrameBroadcast wrapped (by its mangled
// name), so the records' broadcasts are seen here without a device and a
// frame tree.
extern "C" void __real__Z14FrameBroadcastjPvS_ (uint32_t msgId, void * msg, void * result);
extern "C" void __wrap__Z14FrameBroadcastjPvS_ (uint32_t msgId, void * msg, void * result);

namespace avtest {

class AgentView : public testing::Test {
protected:
    void SetUp () override {
        PostedMsgs().clear();
        AgentDoubleReset();
        ModelDoubleReset();
        AvMapDoubleReset({ 0, 0, 12288, 12288 });
        AvSetCamera({ 0, 0, 0 }, { 1, 0, 0 });
        ManagerInit();
    }
    void TearDown () override {
        ManagerShutdown();
        EXPECT_EQ(ModelLiveCount(), 0u);
    }
    CTestRecord * Add (AgentId id, float x, float y, uint32_t type = AV_TYPE_GADGET) {
        AgentDouble(id).point = { x, y, 0, 0 };
        auto * record = new CTestRecord(id, type);
        ManagerAdd(record);
        return record;
    }
    // The file of a plain box model: radius 20, height 40.
    static const wchar_t * BoxFile () {
        static const std::wstring s_name = ModelFileStore({});
        return s_name.c_str();
    }
    // A record holding a box model.
    CTestRecord * AddWithModel (AgentId id, float x, float y, uint32_t type = AV_TYPE_GADGET) {
        CTestRecord * record = Add(id, x, y, type);
        HModel model = ModelCreate(BoxFile(), nullptr, 0, nullptr);
        record->SetModel(model);
        HandleClose(model);
        return record;
    }
};

} // namespace avtest
