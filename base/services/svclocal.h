// Shared by base/services/*.cpp only.
#pragma once

#ifndef arrsize
#define arrsize(a) (sizeof(a) / sizeof((a)[0]))
#endif
