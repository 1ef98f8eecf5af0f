# Windows programs cross-built with Debian's MinGW-w64 (the POSIX thread
# model, g++-mingw-w64-x86-64-posix): cmake -DCMAKE_TOOLCHAIN_FILE=this.
# bison runs on the build machine. `make windows` uses it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUARL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUARL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUARL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUARL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program stands alone: the C++ and GCC runtimes and winpthread are
# linked in, so only the DLLs that come with Windows are imported. For
# every program the project defines, not only those named here.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
