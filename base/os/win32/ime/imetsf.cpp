// Text services back end.
#include "base/os/win32/ime/imelocal.h"

bool IImeTsfStart () {
    return false;
}
void IImeTsfStop () {}
void IImeTsfAttach (HWND) {}
void IImeTsfEnable (bool) {}
void IImeTsfFocus () {}
void IImeTsfSelectCandidate (uint32_t) {}
void IImeTsfCloseCandidates () {}
void IImeTsfEndComposition () {}
void IImeTsfSetText (const wchar_t[], unsigned) {}
void IImeTsfSetSelection (unsigned, unsigned, unsigned) {}
void IImeTsfSetTextExtent (const RECT &) {}
bool IImeTsfPeekMessage (MSG *) {
    return false;
}
int IImeTsfGetMessage (MSG *, bool *) {
    return 0;
}
