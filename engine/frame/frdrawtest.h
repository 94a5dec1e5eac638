// For the frame system's placement and drawing tests: a fresh frame system
// on a 1024 x 768 screen (pixel scale 1) with a stand-in device, and a
// reader of the log.
#pragma once

#include "engine/frame/frtest.h"
#include "engine/frame/test/grstandin.h"

#include "base/rtl/log.h"

#include <string>
#include <vector>

namespace frtest {

class FrameDrawTest : public FrameTest {
protected:
    HGrDevice m_device = nullptr;
    LogQueue * m_log = nullptr;

    void SetUp () override {
        grstandin::Reset();
        FrameTest::SetUp();
        FrameSetScreenSize(1024, 768);
        m_device = grstandin::CreateDevice();
        m_log = LogQueueCreate(0);
    }

    void TearDown () override {
        LogQueueDestroy(m_log);
        FrameTest::TearDown();
        // The stand-in closes its current device.
        grstandin::Reset();
    }

    // The lines logged since the last call.
    std::vector<std::wstring> Logged () {
        std::vector<std::wstring> lines;
        int severity;
        while (const wchar_t * line = LogQueueNext(m_log, &severity))
            lines.push_back(line);
        return lines;
    }

    static MathRect Outer (FrameId id) { return CMsg::Lookup(id)->rect.m_outer; }
    static MathRect Client (FrameId id) { return CMsg::Lookup(id)->rect.m_client; }
};

inline std::vector<float> RectOf (const MathRect & r) {
    return { r.x0, r.y0, r.x1, r.y1 };
}

} // namespace frtest
