# Shared part of the MinGW-w64 toolchain files: cross compiling for Windows with the
# Debian mingw-w64 compilers. The target triple comes from the including file as
# OKIKAE_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)

# The "-posix" compilers: their standard library has std::mutex and std::thread, which
# GoogleTest needs; winpthread is linked in statically like the rest.
set(CMAKE_C_COMPILER ${OKIKAE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OKIKAE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OKIKAE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OKIKAE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically: the executables need no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
