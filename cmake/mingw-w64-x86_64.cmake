# Cross-compiling for 64-bit Windows with MinGW-w64. The Windows code starts
# no threads, so the win32 thread model serves: it keeps winpthreads, and the
# thread-control imports that antivirus heuristics flag, out of the .exe. A
# 32-bit build would run nothing under a 64-bit-only Wine, so there is no
# 32-bit variant.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-win32)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-win32)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)
set(CMAKE_AR ${mingw_prefix}-gcc-ar-win32)
set(CMAKE_RANLIB ${mingw_prefix}-gcc-ranlib-win32)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Everything from the compiler's own libraries goes into the .exe, so that it
# imports system DLLs only and runs from a plain download; sections nothing
# uses are left out. Without a time stamp in its header, two builds of the
# same source are the same bytes.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
# At -Os GCC merges a class's complete and base constructors into one
# "C4" function and calls that. The C++ library's std::string is an explicit
# instantiation built without it, so it has no C4 constructors; from GCC 16
# on, calls to them are left for the linker and the .exe does not link.
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections -fno-declone-ctor-dtor")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections -Wl,--no-insert-timestamp")
