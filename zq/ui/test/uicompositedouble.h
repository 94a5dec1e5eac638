// The interface's device tests' double of the composite appearance: the
// program's stand-in (no files, no capes, no item models), except that
// while a test names a model file, a player composite is made with a
// model of that file, so that characters stand on the pre-game stage; it
// keeps the items put on composites.
#pragma once

#include "base/rtl/exe/file.h"

#include <cstdint>
#include <vector>

namespace uitest {

// The file of the players' models; 0: no player composites (as the
// stand-in).
void CompositeDoubleSetPlayerModel (FileId file);
// The items put on composites since the last clearing of a composite's
// items: by composite id with a colour, or by equipment slot.
struct CompositeDoubleItem {
    bool bySlot;
    uint32_t id; // the composite id, or the slot's item id
    unsigned slot;
    uint32_t colour;
};
std::vector<CompositeDoubleItem> & CompositeDoubleItems ();
// The components the player composite made or masked last shows (its base
// mask: bit c for component c), as the composite keeps it.
uint32_t CompositeDoubleShownParts ();

} // namespace uitest
