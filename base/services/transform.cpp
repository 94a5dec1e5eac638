// Transform chains: the caller's output and a scratch array take turns as
// the target of each step.
#include "base/services/transform.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

static bool LivesIn (const void * data, const TArray<uint8_t> & array) {
    const uint8_t * p = (const uint8_t *)data;
    return array.m_alloc && p >= array.Ptr() && p < array.Ptr() + array.m_alloc;
}

unsigned TransformChainRun (unsigned bytes, const void * data, unsigned first, unsigned end, const FTransformStep steps[], void * context, TArray<uint8_t> * output) {
    ASSERT(output);
    ASSERT(data || !bytes);
    TArray<uint8_t> scratch(256);
    const void * curData = data;
    unsigned curBytes = bytes;
    // An input that lives in the output array must not be its first target.
    TArray<uint8_t> * target = LivesIn(data, *output) ? &scratch : output;

    unsigned index = first;
    for (; index < end; ++index) {
        FTransformStep step = steps[index];
        if (!step)
            break;
        target->ArraySetCount(0);
        if (!step(curBytes, curData, context, target))
            break;
        curData = target->Ptr();
        curBytes = target->Count();
        target = (target == output) ? &scratch : output;
    }

    if (curData != output->Ptr() || curBytes != output->Count()) {
        if (LivesIn(curData, *output)) {
            MemMove(output->Ptr(), curData, curBytes);
            output->ArraySetCount(curBytes);
        } else {
            output->ArraySetCount(curBytes);
            if (curBytes)
                MemCopy(output->Ptr(), curData, curBytes);
        }
    }
    return index;
}
