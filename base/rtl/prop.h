// Property contexts: per-context module state.
//
// State that belongs to the game (or tool, or test) running on a thread
// lives in the slots of a property context rather than in globals. Each
// thread has a current context or none; with none, a process-wide default
// context answers. Each module owns one slot and registers, in a file-scope
// initialiser, a creator that makes its record when a context is created
// and a destroyer that frees it when the context is destroyed.
#pragma once

#include <cstdint>

constexpr unsigned PROP_SLOTS = 24;

// The slot of each owning module.
constexpr unsigned PROP_SLOT_RAND = 0;
constexpr unsigned PROP_SLOT_TIME = 1;
constexpr unsigned PROP_SLOT_AGENT = 2;
constexpr unsigned PROP_SLOT_EVENT = 3;
constexpr unsigned PROP_SLOT_TEXT = 6;
constexpr unsigned PROP_SLOT_FILECLI = 8;
constexpr unsigned PROP_SLOT_MSG = 9;
constexpr unsigned PROP_SLOT_ACCOUNT = 10;
constexpr unsigned PROP_SLOT_CHAR = 11;
constexpr unsigned PROP_SLOT_CINEMATIC = 12;
constexpr unsigned PROP_SLOT_GADGET = 14;
constexpr unsigned PROP_SLOT_GUILD = 15;
constexpr unsigned PROP_SLOT_ITEM = 16;
constexpr unsigned PROP_SLOT_MISSION = 17;
constexpr unsigned PROP_SLOT_PARTY = 19;
constexpr unsigned PROP_SLOT_TRADE = 22;

// PropContextCreate flags.
constexpr unsigned PROP_FLAG_INTERACTIVE = 1;
constexpr unsigned PROP_FLAG_NO_CREATORS = 2;

struct PropContext {
    void * m_slots[PROP_SLOTS];
    uint32_t m_notInteractive; // 0 means interactive
};

// A creator returns the slot's new value; a destroyer frees it.
using FPropCreateProc = void * (*)();
using FPropDestroyProc = void (*)(void * value);

// Returns a new zero-filled context, interactive when flags has
// PROP_FLAG_INTERACTIVE. Unless flags has PROP_FLAG_NO_CREATORS, the new
// context is current while the registered creators run in slot order (so a
// creator sees the records of lower slots), and the previous current
// context is restored afterwards.
[[nodiscard]] PropContext * PropContextCreate (unsigned flags);

// Runs the registered destroyers for the context's non-null slots from the
// highest slot down, with the context current, and frees it. The previous
// current context is current again afterwards; none when it was the
// destroyed one.
void PropContextDestroy (PropContext * context);

// The calling thread's current context, or null when it has none.
PropContext * PropContextGet ();
// Makes context current on the calling thread (null for none).
void PropContextSet (PropContext * context);

// Whether the calling thread works in the default context (it has no
// current context of its own).
bool PropIsDefault ();

// The current context, or the default context when the thread has none.
PropContext * GetContextSafe ();

// Reads and writes a slot of GetContextSafe. PropSet returns the slot.
void * PropGet (unsigned slot);
unsigned PropSet (unsigned slot, void * value);

// 1 when GetContextSafe was created interactive (the default context is).
unsigned PropIsInteractive ();

// Registration, from file-scope initialisers only; each returns the slot.
unsigned PropRegisterCreate (unsigned slot, FPropCreateProc creator);
unsigned PropRegisterDestroy (unsigned slot, FPropDestroyProc destroyer);
