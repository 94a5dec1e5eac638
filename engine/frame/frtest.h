// For the frame system's tests: scripted frame procedures that log every
// message they receive, and a fixture that starts from a fresh frame
// system with a root frame.
#pragma once

#include "engine/frame/frlocal.h"

#include "base/rtl/prop.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace frtest {

// One message a procedure received.
struct Msg {
    std::string proc;
    FrameId frameId;
    uint32_t msgId;
    uint32_t classFlags;
    uint32_t reserved;
    uintptr_t value; // the msg argument as a word
    void * createParam; // for message 9, the param it carries
};

inline std::vector<Msg> & Log () {
    static std::vector<Msg> s_log;
    return s_log;
}

// "A9" for procedure A receiving message 9, for the messages of ids.
inline std::vector<std::string> Seq (std::vector<uint32_t> ids = {}) {
    std::vector<std::string> seq;
    for (const Msg & m : Log()) {
        bool wanted = ids.empty();
        for (uint32_t id : ids)
            wanted |= id == m.msgId;
        if (wanted)
            seq.push_back(m.proc + std::to_string(m.msgId));
    }
    return seq;
}

// The messages of one id, in order.
inline std::vector<Msg> Of (uint32_t msgId) {
    std::vector<Msg> found;
    for (const Msg & m : Log())
        if (m.msgId == msgId)
            found.push_back(m);
    return found;
}

// What a scripted procedure does: its base and base flags in the class
// query, and a hook that may answer a message itself (returning true with
// *answer) instead of passing it down.
struct Script {
    std::string name;
    FrameProc base = nullptr;
    uint32_t baseFlags = 0;
    std::function<bool(const FrameMsgHdr &, void *, void *, int32_t *)> hook;
};

template <int N>
Script & ScriptOf () {
    static Script s_script;
    return s_script;
}

template <int N>
int32_t Proc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Script & s = ScriptOf<N>();
    void * createParam = hdr.msgId == FRAME_MSG_CREATE ? *static_cast<void **>(msg) : nullptr;
    Log().push_back({ s.name, hdr.frameId, hdr.msgId, hdr.classFlags, hdr.reserved, reinterpret_cast<uintptr_t>(msg), createParam });
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        FrameClassQuery * query = static_cast<FrameClassQuery *>(msg);
        *query->baseProc = s.base;
        *query->baseFlags = s.baseFlags;
    }
    int32_t answer = 0;
    if (s.hook && s.hook(hdr, msg, result, &answer))
        return answer;
    return FrameDefProc(hdr, msg, result);
}

// Procedures A (derived from B), B (from C) and C, D, E without bases.
inline FrameProc A = Proc<0>;
inline FrameProc B = Proc<1>;
inline FrameProc C = Proc<2>;
inline FrameProc D = Proc<3>;
inline FrameProc E = Proc<4>;

inline void ResetScripts () {
    ScriptOf<0>() = { "A", Proc<1>, 0x10, {} };
    ScriptOf<1>() = { "B", Proc<2>, 0x20, {} };
    ScriptOf<2>() = { "C", nullptr, 0, {} };
    ScriptOf<3>() = { "D", nullptr, 0, {} };
    ScriptOf<4>() = { "E", nullptr, 0, {} };
}

// A fresh frame system with a root frame (and so no event context or
// graphics device), torn down after the test. The thread gets an
// interactive property context when it has none: graphics objects are
// made on such a thread only.
class FrameTest : public testing::Test {
protected:
    FrameId m_root = 0;
    PropContext * m_context = nullptr;

    void SetUp () override {
        if (!PropContextGet()) {
            m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
            PropContextSet(m_context);
        }
        ResetScripts();
        IFrameResetForTest();
        m_root = IFrameRootCreate();
        Log().clear();
    }

    void TearDown () override {
        FrameDestroy(m_root);
        ResetScripts();
        CMsg::ReleaseIds();
        EXPECT_EQ(IFrameCount(), 0);
        IFrameResetForTest();
        if (m_context) {
            PropContextDestroy(m_context);
            PropContextSet(nullptr);
        }
        m_context = nullptr;
    }

    static FrameId Make (FrameProc proc, FrameId parent = 0, uint32_t style = 0, int32_t childId = 0, const wchar_t name[] = nullptr) {
        return FrameCreate(parent, style, childId, proc, nullptr, name);
    }
};

} // namespace frtest
