// The terrain's task queues: one FIFO per kind, tasks taken by stamp first
// and kind second. Shared by engine/map/terrain/*.cpp only.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

namespace ITerrain {

constexpr unsigned TASK_BUILD = 0;
constexpr unsigned TASK_PREDECIMATE = 1;
constexpr unsigned TASK_DECIMATE = 2;
constexpr unsigned TASK_LIGHT = 3;
constexpr unsigned TASK_TEXTURE = 4;
constexpr unsigned TASKS = 5;
constexpr unsigned TASK_NONE = 5;

// One record for every kind: the decimation has no coordinate, only the
// build, decimation and texture tasks use the phase, and only the texture
// task its texturing word.
struct Task {
    uint32_t stamp;
    uint32_t coord[2];
    uint32_t phase;
    uint32_t texture;
};

struct TaskQueue {
    TArray<Task> tasks;
    unsigned head = 0;
    uint32_t headStamp = 0;

    unsigned Count () const { return tasks.Count() - head; }
};

struct TaskMgr {
    TaskQueue m_queue[TASKS];
    uint32_t currentStamp = 0;
    unsigned m_activeTask = TASK_NONE;
    unsigned count = 0;

    void Add (unsigned kind, uint32_t stamp, uint32_t x, uint32_t y);
    void AddDecimate (uint32_t stamp);
    // The stamp being worked on, selecting the best task when none is.
    uint32_t CurrentStamp ();
    // The first task of the active kind, null when none.
    Task * Active ();
    void RemoveHead (unsigned kind);
    void CancelCoord (unsigned kind, uint32_t x, uint32_t y);
    void Destroy ();

private:
    void Select ();
    void Advance ();
};

} // namespace ITerrain
