# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the posix thread model, which
# has the whole C++ thread library). Test executables run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tolvek_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tolvek_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tolvek_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tolvek_mingw}-windres)

# Headers, libraries and packages come from the target's tree only, so that the host's GoogleTest
# or anything else built for Linux is never picked up; programs are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${tolvek_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable, the tests included, carries the GCC runtime and libstdc++ inside, so that it
# runs with the system's DLLs alone, under Wine as on Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's wine64 package alone puts its loader in /usr/lib/wine; the wine package adds the
# wrapper on the PATH.
find_program(TOLVEK_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(TOLVEK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVEK_WINE})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()

# At -O3 this GCC reports array-bounds and restrict warnings inside libstdc++'s own string and
# vector code that are not true, and -Werror makes them failures; -O2 does not.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for Release builds")
