// A double of the gadget client's getters that the gadget views read (the
// gadget types and the agents' names): the real client needs the agent
// worlds and the game connection around it.
#pragma once

#include "zq/gadget/cli/gadgetcli.h"

namespace avtest {

// No types, no names.
void GadgetDoubleReset ();
// Describes the type at the index (the types before it stay empty).
void GadgetDoubleSetType (unsigned index, const GadgetType & type);
void GadgetDoubleSetName (unsigned agentId, const wchar_t name[]);

} // namespace avtest
