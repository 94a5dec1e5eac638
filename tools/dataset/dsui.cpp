#include "tools/dataset/dataset.h"

bool DsWriteInterface (const wchar_t folder[]) {
    (void)folder;
    return true;
}
