// Shared by base/services/*.cpp only.
#pragma once

#include "base/rtl/mem.h"
