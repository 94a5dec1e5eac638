// The store page that is not part of the program yet (the phone payment
// page): an empty named frame.
#pragma once

#include "zq/ui/store/store.h"
