/*
 * Checks the order in which the task manager hands out work and how cancelling moves it on. Drain
 * empties a manager through CurrentStamp and RemoveHead and records the order as text, which the
 * table-driven test compares; the other test cancels by coordinate and reads the active kind
 * directly.
 */
#include "engine/map/terrain/trntask.h"

#include <gtest/gtest.h>

#include <string>

using namespace ITerrain;

namespace {

// Runs every task, naming each by kind and stamp.
std::string Drain (TaskMgr * mgr) {
    std::string order;
    // Indexed by kind number, so the letters must follow the TASK_ constants: light at stamp 4
    // gives L4.
    const char names[] = "BPDLT";
    while (mgr->count) {
        // Must come before m_activeTask is read, since this call makes the first selection.
        const uint32_t stamp = mgr->CurrentStamp();
        const unsigned kind = mgr->m_activeTask;
        order += names[kind];
        order += std::to_string(stamp);
        mgr->RemoveHead(kind);
    }
    return order;
}

} // namespace

TEST(TerrainTasks, StampFirstThenKind) {
    struct Case {
        const char * name;
        void (*fill)(TaskMgr *);
        const char * order;
    };
    const Case cases[] = {
        { "texture 4, build 5, light 4", [] (TaskMgr * m) { m->Add(TASK_TEXTURE, 4, 0, 0); m->Add(TASK_BUILD, 5, 0, 0); m->Add(TASK_LIGHT, 4, 0, 0); }, "L4T4B5" },
        { "equal stamps", [] (TaskMgr * m) { m->Add(TASK_TEXTURE, 1, 0, 0); m->AddDecimate(1); m->Add(TASK_BUILD, 1, 0, 0); }, "B1D1T1" },
        { "stamps interleave", [] (TaskMgr * m) { m->Add(TASK_BUILD, 1, 0, 0); m->Add(TASK_BUILD, 2, 0, 0); m->Add(TASK_PREDECIMATE, 1, 0, 0); m->Add(TASK_PREDECIMATE, 2, 0, 0); }, "B1P1B2P2" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TaskMgr mgr;
        c.fill(&mgr);
        EXPECT_EQ(Drain(&mgr), c.order);
        // A drained manager must be back in its idle state.
        EXPECT_EQ(mgr.currentStamp, 0u);
        EXPECT_EQ(mgr.m_activeTask, TASK_NONE);
    }
}

TEST(TerrainTasks, CancellingMovesOn) {
    TaskMgr mgr;
    mgr.Add(TASK_BUILD, 3, 1, 1);
    mgr.Add(TASK_BUILD, 3, 2, 2);
    mgr.Add(TASK_TEXTURE, 3, 2, 2);
    mgr.Add(TASK_BUILD, 4, 5, 5);
    EXPECT_EQ(mgr.CurrentStamp(), 3u);
    EXPECT_EQ(mgr.m_activeTask, TASK_BUILD);
    mgr.CancelCoord(TASK_BUILD, 1, 1);
    // The queue's head is now the second build, still at stamp 3, so the active kind stays.
    EXPECT_EQ(mgr.Active()->coord[0], 2u);
    mgr.CancelCoord(TASK_BUILD, 2, 2);
    // The last build of stamp 3 is gone: the texture task of the same stamp.
    EXPECT_EQ(mgr.m_activeTask, TASK_TEXTURE);
    mgr.CancelCoord(TASK_TEXTURE, 2, 2);
    EXPECT_EQ(mgr.m_activeTask, TASK_BUILD);
    EXPECT_EQ(mgr.currentStamp, 4u);
    mgr.CancelCoord(TASK_BUILD, 5, 5);
    EXPECT_EQ(mgr.m_activeTask, TASK_NONE);
    EXPECT_EQ(mgr.currentStamp, 0u);
    EXPECT_EQ(mgr.count, 0u);
}
