// Shared by base/services/*.cpp only.
#pragma once

#ifndef arrsize
#define arrsize(a) (sizeof(a) / sizeof((a)[0]))
#endif

#include "base/rtl/hash.h"

// Frees the slot lists of a hash table whose records have all been
// removed, so that its destructor finds no storage to release.
template <class T>
void SvcHashFreeSlots (THash<T> * hash) {
    hash->m_slotListArray.ArrayAdopt(nullptr, 0);
    hash->m_slotMask = 0;
}
