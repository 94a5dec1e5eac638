// Named shader constants: dense ids in the order names are first seen.
#include "engine/gr/grddi.h"
#include "engine/gr/grmat.h"

#include "base/rtl/log.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Constant {
    std::string name;
    uint32_t id;
    unsigned registerCount;
};

// Entries in registration order; the map finds them by name, compared as
// views, so a look-up (asked every frame) makes no string.
struct Registry {
    std::vector<Constant *> list;
    std::map<std::string, Constant *, std::less<>> byName;
    ~Registry() {
        for (Constant * c : list)
            delete c;
    }
};

Registry & Constants () {
    static Registry s_registry;
    return s_registry;
}

} // namespace

uint32_t IGrMaterialConstantRegister (const char * name, unsigned registerCount) {
    Registry & r = Constants();
    auto found = r.byName.find(std::string_view(name));
    if (found != r.byName.end()) {
        Constant * c = found->second;
        if (c->registerCount != registerCount) {
            LogMsg(2, "Constant %s already specified as %u registers not %u.", name, c->registerCount, registerCount);
            c->registerCount = std::min(c->registerCount, registerCount);
        }
        return c->id;
    }
    auto * c = new Constant{ name, (uint32_t)r.list.size(), registerCount };
    r.list.push_back(c);
    r.byName.emplace(c->name, c);
    return c->id;
}

const char * IGrMaterialConstantGetName (uint32_t constantId) {
    for (const Constant * c : Constants().list) {
        if (c->id == constantId)
            return c->name.c_str();
    }
    return "";
}

uint32_t GrMaterialConstantGetId (const char name[]) {
    return IGrMaterialConstantRegister(name, 1);
}

// For tests: the registers a constant occupies.
unsigned IGrMaterialConstantGetRegisterCount (uint32_t constantId) {
    for (const Constant * c : Constants().list) {
        if (c->id == constantId)
            return c->registerCount;
    }
    return 0;
}
