// The interface state machine.
#include "zq/ui/ui.h"

#include "base/rtl/err.h"

// Tracks one current state out of m_count and, for each state, a next and a back link, where -1
// means no link. Callers set the next links ahead of time; GoNext writes the back link of the
// state it enters, and GoBack later follows it. ReplaceState swaps the current state for another
// without adding a step to the chain.
UiInterfaceState::UiInterfaceState(unsigned count, unsigned initial)
    : m_count(count), m_state((int)initial) {
    ASSERT(count <= STATES_MAX);
    ASSERT(initial < count);
    for (Links & links : m_links)
        links = { -1, -1 };
}

int UiInterfaceState::GetNextState() const {
    return m_links[m_state].m_next;
}

int UiInterfaceState::GetBackState() const {
    return m_links[m_state].m_back;
}

int UiInterfaceState::GetNextStateOf(unsigned state) const {
    ASSERT(ValidateState(state));
    return m_links[state].m_next;
}

int UiInterfaceState::GetBackStateOf(unsigned state) const {
    ASSERT(ValidateState(state));
    return m_links[state].m_back;
}

void UiInterfaceState::SetState(unsigned s) {
    ASSERT(ValidateState(s));
    m_state = (int)s;
}

void UiInterfaceState::SetNextState(unsigned s) {
    ASSERT(ValidateState(s));
    ASSERT((int)s != m_state);
    m_links[m_state].m_next = (int)s;
}

void UiInterfaceState::SetNextStateOf(unsigned state, int next) {
    ASSERT(ValidateState(state));
    ASSERT(next == -1 || (ValidateState((unsigned)next) && (unsigned)next != state));
    m_links[state].m_next = next;
}

void UiInterfaceState::SetBackStateOf(unsigned state, int back) {
    ASSERT(ValidateState(state));
    ASSERT(back == -1 || (ValidateState((unsigned)back) && (unsigned)back != state));
    m_links[state].m_back = back;
}

bool UiInterfaceState::ReplaceState(unsigned s) {
    ASSERT(ValidateState(s));
    if ((int)s == m_state)
        return false;
    // With state 1 current and 0 behind it, ReplaceState(2) points 0's next at 2 and 2's back at
    // 0, so GoBack from 2 reaches 0 and GoNext from there returns to 2. State 1 keeps its own
    // links.
    const int back = m_links[m_state].m_back;
    // A chain that led back to s itself would make s its own back state.
    if (back != -1 && back != (int)s)
        m_links[back].m_next = (int)s;
    m_links[s].m_back = back == (int)s ? -1 : back;
    m_state = (int)s;
    return true;
}

int UiInterfaceState::GoBack() {
    const int back = m_links[m_state].m_back;
    ASSERT(back != -1 && ValidateState((unsigned)back));
    m_state = back;
    return m_state;
}

int UiInterfaceState::GoNext() {
    const int next = m_links[m_state].m_next;
    ASSERT(next != -1 && ValidateState((unsigned)next));
    // Written before m_state moves, because the link must name the state being left; it overwrites
    // any back link the entered state had.
    m_links[next].m_back = m_state;
    m_state = next;
    return m_state;
}
