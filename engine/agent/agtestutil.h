// The agent tests' fixture: a property context of its own, definitions
// whose factory records every notification, a 20,000-unit world, and
// builders of the server's message records.
#pragma once

#include "engine/agent/agint.h"
#include "engine/agent/test/agmapdouble.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/prop.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

struct AgentTestNote {
    uint32_t code;
    AgentId agent;
    AgentId other;
    uint32_t value;
};

// A static inside an inline function is one list for the whole program, so notes outlive a test
// until somebody clears them; SetUp does.
inline std::vector<AgentTestNote> & AgentTestNotes () {
    static std::vector<AgentTestNote> s_notes;
    return s_notes;
}

// Called on every notification, after it is recorded.
using FAgentTestHook = void (*)(const AgentNotify & n);
// The hook is a plain function pointer, so a lambda stored here cannot capture. Null means no
// hook.
inline FAgentTestHook & AgentTestHook () {
    static FAgentTestHook s_hook;
    return s_hook;
}

inline void AgentTestNotify (const AgentNotify & n) {
    AgentTestNotes().push_back({ n.code, n.agent, n.other, n.value });
    if (AgentTestHook())
        AgentTestHook()(n);
}

// The owner is a made-up pointer that differs for each agent, such as 0x30 for agent 3, and must
// not be dereferenced. The float and integer outputs are left as the caller set them.
inline void AgentTestFactory (AgentId agent, uint32_t, const void *, AgentNotifyFunc * func, void ** owner, float *, uint32_t *) {
    *func = AgentTestNotify;
    *owner = reinterpret_cast<void *>((uintptr_t)agent * 16);
}

// A factory that gives no notify function.
inline void AgentTestSilentFactory (AgentId, uint32_t, const void *, AgentNotifyFunc *, void **, float *, uint32_t *) {}

// The handler takes its size in bytes: two words are passed as 8.
inline unsigned AgentSend (std::initializer_list<uint32_t> words) {
    std::vector<uint32_t> w(words);
    return AgentMsgHandle(w.data(), (unsigned)(w.size() * 4));
}

inline unsigned AgentSendRec (const void * rec, unsigned bytes) {
    return AgentMsgHandle(rec, bytes);
}

inline AgentMsgCreateRec AgentCreateRec (AgentId id, float x, float y) {
    AgentMsgCreateRec m = {};
    m.id = AGENT_MSG_CREATE;
    m.agent = id;
    m.definition = 1;
    m.flags = AGENT_FLAG_COLLIDE;
    m.x = x;
    m.y = y;
    m.dirX = 1;
    m.facing = 1;
    m.maxSpeed = 300;
    m.moveSpeed = 1;
    m.boundingRadius = 20;
    m.teamRadius = 10;
    // Infinity marks these points as absent. Zero would not do, since (0, 0) is a corner of the
    // test world.
    m.targetX = m.targetY = m.segX = m.segY = INFINITY;
    return m;
}

// Success is read from the sync world and not from the handler's return value, which is dropped.
inline bool AgentTestCreate (const AgentMsgCreateRec & m) {
    AgentMsgHandle(&m, sizeof(m));
    return AgentFind(WORLD_SYNC, m.agent) != nullptr;
}

inline void AgentSendMove (AgentId id, float x, float y) {
    AgentSend({ AGENT_MSG_MOVE, id, MathFloatBits(x), MathFloatBits(y), 0, 0 });
}

// The value is the time elapsed since the last message, not a clock reading: 100 and then 30 bring
// the sync clock to 130.
inline void AgentSendTime (uint32_t ms) {
    AgentSend({ AGENT_MSG_TIME, ms });
}

class AgentTest : public testing::Test {
protected:
    // The new context has to be current before the definitions and the world rectangle are set,
    // because the agent code works on the current context.
    void SetUp () override {
        m_previous = PropContextGet();
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        AgentMapDoubleClear();
        AgentTestNotes().clear();
        AgentTestHook() = nullptr;
        AgentRegisterDef(1, AgentTestFactory);
        AgentRegisterDef(2, AgentTestFactory);
        AgentRegisterDef(3, AgentTestSilentFactory);
        const float rect[4] = { 0, 0, 20000, 20000 };
        AgentSetWorldRect(rect);
        m_log = LogQueueCreate(0);
    }
    void TearDown () override {
        LogQueueDestroy(m_log);
        PropContextDestroy(m_context);
        // Without this the next SetUp would save a pointer to the destroyed context as the
        // previous one.
        PropContextSet(m_previous);
        AgentMapDoubleClear();
    }

    // The lines logged since the last call.
    std::vector<std::wstring> Logged () {
        std::vector<std::wstring> lines;
        int severity = 0;
        while (const wchar_t * text = LogQueueNext(m_log, &severity))
            lines.push_back(text);
        return lines;
    }
    // Logged drains the queue before the search, so lines that do not match are lost too, and a
    // second call sees just what was logged in between.
    bool LoggedContains (const wchar_t part[]) {
        for (const std::wstring & line : Logged())
            if (line.find(part) != std::wstring::npos)
                return true;
        return false;
    }

    // There is no null check: the agent has to exist in that world, so tests assert its creation
    // first.
    static Agent & Sync (AgentId id) { return *AgentFind(WORLD_SYNC, id); }
    static Agent & Client (AgentId id) { return *AgentFind(WORLD_CLIENT, id); }
    static uint32_t SyncTime () { return AgentCtx().world[WORLD_SYNC].timerQueue.m_time; }
    static uint32_t ClientTime () { return AgentCtx().world[WORLD_CLIENT].timerQueue.m_time; }
    // Advances both worlds by ms, the client by exactly ms (no rate).
    static void AdvanceBoth (uint32_t ms) {
        AgentSendTime(ms);
        AgentTimerQueueAdvance(AgentCtx().world[WORLD_CLIENT].timerQueue, ms);
    }
    static std::vector<uint32_t> Codes () {
        std::vector<uint32_t> codes;
        for (const AgentTestNote & n : AgentTestNotes())
            codes.push_back(n.code);
        return codes;
    }

    PropContext * m_previous = nullptr;
    PropContext * m_context = nullptr;
    LogQueue * m_log = nullptr;
};
