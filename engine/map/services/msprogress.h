// Nested progress of a map load or bloat: a stack of tasks, each a share
// {start, end} of the whole. A caller pushes the share of the work it is
// about to do and pops it when done; only the pop reports.
#pragma once

#include "base/rtl/array.h"

// Receives (0, the user value, the fraction done).
using FMsProgressProc = void (*)(unsigned code, void * userValue, float fraction);

struct MsProgressTask {
    float start;
    float end;
};

struct MsProgress {
    FMsProgressProc m_callback;
    void * m_userValue;
    float m_current;
    float m_base;
    float m_lastReported;
    TArray<MsProgressTask> m_tasks;

    // Starts with the one task {0, 1}.
    explicit MsProgress(FMsProgressProc callback = nullptr, void * userValue = nullptr);

    // Opens a task of cost (at most 1) times the innermost task's width,
    // starting at the current base.
    void Push (float cost);
    // Closes the innermost task (never the first): the current fraction
    // and the base become its end, which goes to the callback.
    void Pop ();
    // Moves the current fraction back to the innermost task's start and
    // reports it.
    void Rewind ();
};
