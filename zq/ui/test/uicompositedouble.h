// The interface's device tests' double of the composite appearance: the
// program's stand-in (no files, no capes, no item models), except that
// while a test names a model file, a player composite is made with a
// model of that file, so that characters stand on the pre-game stage.
#pragma once

#include "base/rtl/exe/file.h"

namespace uitest {

// The file of the players' models; 0: no player composites (as the
// stand-in).
void CompositeDoubleSetPlayerModel (FileId file);

} // namespace uitest
