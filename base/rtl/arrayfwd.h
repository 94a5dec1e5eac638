// The array templates named without their definitions, for headers that
// only pass arrays by pointer. The storage policy defaults to the plain
// heap (base/rtl/array.h).
#pragma once

struct ArrayHeap;
struct ArrayWiping;
template <class T, class TAlloc = ArrayHeap>
class TFArray;
template <class T, class TAlloc = ArrayHeap>
class TArray;
