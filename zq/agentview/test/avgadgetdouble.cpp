// The gadget client's getters as a test sets them.
#include "zq/agentview/test/avgadgetdouble.h"

#include <map>
#include <string>

namespace {

GadgetContext s_context;
std::map<unsigned, std::wstring> s_names;

} // namespace

namespace avtest {

void GadgetDoubleReset () {
    s_context.types.clear();
    s_names.clear();
}

void GadgetDoubleSetType (unsigned index, const GadgetType & type) {
    // The list only grows: index 5 on an empty list gives six entries, and a later index 2 keeps
    // that size.
    if (s_context.types.size() <= index)
        s_context.types.resize(index + 1);
    s_context.types[index] = type;
}

void GadgetDoubleSetName (unsigned agentId, const wchar_t name[]) {
    s_names[agentId] = name;
}

} // namespace avtest

GadgetContext * GadgetCliContext () {
    return &s_context;
}

const GadgetType & GadgetCliGetType (unsigned index) {
    return s_context.types.at(index);
}

const wchar_t * GadgetCliGetName (unsigned agentId) {
    auto found = s_names.find(agentId);
    // The pointer reads the stored string, so it lasts until that agent's name is set again or the
    // double is reset. An empty name still gives a non-null pointer.
    return found == s_names.end() ? nullptr : found->second.c_str();
}
