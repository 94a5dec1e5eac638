#include "tools/dataset/dataset.h"

bool DsWriteWorld (const wchar_t folder[]) {
    (void)folder;
    return true;
}
