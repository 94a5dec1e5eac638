// The program's entry.
#include <windows.h>

int WINAPI wWinMain (HINSTANCE, HINSTANCE, LPWSTR, int) {
    return 0;
}
