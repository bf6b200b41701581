# Cross toolchain: Debian's mingw-w64 (g++ 12 with POSIX threads) for 64-bit Windows 10 and 11.
# The programs link libgcc, libstdc++ and winpthread statically: no toolchain DLL beside them.
# They run here under wine64 through cmake/wine-run (a prefix per build folder).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SKYDRIFT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SKYDRIFT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SKYDRIFT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SKYDRIFT_MINGW_TRIPLE}-windres)

# Only the toolchain's own sysroot; the host's headers and libraries are never searched.
set(CMAKE_FIND_ROOT_PATH /usr/${SKYDRIFT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# At -O0 in C++23, g++ 12 emits std::type_info::operator== out of line, which then clashes with
# the static libstdc++'s own: debug builds use -Og.
set(CMAKE_C_FLAGS_DEBUG_INIT "-Og")
set(CMAKE_CXX_FLAGS_DEBUG_INIT "-Og")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
