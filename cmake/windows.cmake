# The Windows build, included by the top-level CMakeLists.txt when the cross
# toolchain targets Windows. Sanitizers, fuzzing and benchmarks are Linux-only.

# The host's fmt headers in header-only mode (an include folder of their own
# keeps the host's other headers out) and the toolchain's static zlib.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host-include)
file(CREATE_LINK /usr/include/fmt ${CMAKE_BINARY_DIR}/host-include/fmt SYMBOLIC)
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/host-include)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

add_subdirectory(base)
add_subdirectory(markup)
add_subdirectory(css)
add_subdirectory(canvas)
# Only the GIF codec of the converters (convert/CMakeLists.txt).
add_subdirectory(convert)
add_subdirectory(backends)

if(HT_BUILD_TESTS)
  enable_testing()
  # GoogleTest built from the sources Debian ships, with the cross toolchain.
  set(HT_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${HT_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # (its CMake file defines the GTest:: names itself)
  include(GoogleTest)
  add_subdirectory(tests/backends)
endif()
