# Cross build for 32-bit Windows with the posix-thread MinGW-w64 compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test programs and the game run through Wine, by tools/winerun.sh: a test
# program cut off before its tests' end fails though its exit code is 0.
find_program(ZQ_WINE wine REQUIRED)
find_program(ZQ_BASH bash REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZQ_BASH} ${CMAKE_CURRENT_LIST_DIR}/../tools/winerun.sh ${ZQ_WINE})
