// The program's entry.
#include "base/os/win32/exe/exe.h"
#include "zq/main/app.h"

#include <windows.h>

int WINAPI wWinMain (HINSTANCE, HINSTANCE, LPWSTR, int) {
    return ExeMain(AppStartup, AppShutdown);
}
