# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model, for std::thread),
# run under Wine:
#   cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TELIKON_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TELIKON_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TELIKON_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TELIKON_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TELIKON_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# GoogleTest is built for MinGW into a folder of our own and found through GTest_DIR.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Static: a program that needs MinGW's runtime DLLs fails under Wine without a word.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run through Wine, so ctest and test discovery work as in a native build.
find_program(TELIKON_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TELIKON_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TELIKON_WINE})
endif()

# Where the header-only libraries (CLI11, nlohmann-json) are installed for the host. Only their
# own folders are handed to the cross build (cli/CMakeLists.txt): the whole of /usr/include would
# put glibc's headers in front of MinGW's.
set(TELIKON_HOST_HEADERS /usr/include)
