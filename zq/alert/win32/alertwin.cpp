// The alert on the system's message window, which runs its own message
// loop until it is closed.
#include <windows.h>

void IAlertShowWindow (const wchar_t text[], const wchar_t caption[]) {
    MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TASKMODAL);
}
