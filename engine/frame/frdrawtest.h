// For the frame system's placement and drawing tests: a fresh frame system
// on a 1024 x 768 screen (pixel scale 1) with a device on the recording
// back end, and a reader of the log.
#pragma once

#include "engine/frame/frgrtest.h"
#include "engine/frame/frtest.h"

#include "base/rtl/log.h"

#include <string>
#include <vector>

namespace frtest {

class FrameDrawTest : public FrameTest {
protected:
    HGrDevice m_device = nullptr;
    LogQueue * m_log = nullptr;

    void SetUp () override {
        frgr::Reset();
        FrameTest::SetUp();
        FrameSetScreenSize(1024, 768);
        m_device = frgr::CreateDevice();
        m_log = LogQueueCreate(0);
    }

    void TearDown () override {
        LogQueueDestroy(m_log);
        frgr::Submit();
        FrameTest::TearDown();
        HandleClose(m_device);
        frgr::Reset();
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
