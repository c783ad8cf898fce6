# Cross compiling for 32-bit Linux (i686) with Debian's cross compiler, so that the 32-bit
# code runs in the tests (under qemu-i386-static, see the linux-i686 preset):
#   cmake -S . -B build-linux-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The flags of the 32-bit Windows build: SSE2 for the search's sixteen-byte compares.
# Position independent and linked statically: the executables need no 32-bit library on the
# host, and the emulator can load them anywhere in a small guest address space (qemu's -R,
# which the memory-cap tests use as the tool's address-space cap).
set(CMAKE_C_FLAGS_INIT "-msse2 -fPIE")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -fPIE")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-pie")
