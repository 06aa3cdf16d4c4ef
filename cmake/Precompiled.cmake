# Precompiled standard headers. Nearly every unit includes most of these, and parsing
# them again in each unit was most of a clean build's time. Each large target family has
# one precompiled header, built once and reused by the targets compiled with the same
# flags (CMake's REUSE_FROM): the program's libraries, the simulator's, the tests'.
# The project's own headers and the libraries' stay out, so a change to them rebuilds
# only the units that include them.
set(MIRELO_PCH_STD
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
    <functional> <limits> <map> <memory> <mutex> <optional> <set> <string> <string_view>
    <unordered_map> <utility> <variant> <vector>)
# What the simulator, the oracle, the tests and the benchmarks add: files and streams.
set(MIRELO_PCH_HOST <chrono> <filesystem> <fstream> <sstream> <thread>)
# What the tests add: their framework.
set(MIRELO_PCH_TESTS <gmock/gmock.h> <gtest/gtest.h>)

option(MIRELO_PCH "Precompile the standard headers" ON)

# mirelo_precompile(TARGET HEADERS...): TARGET gets its own precompiled header.
function(mirelo_precompile target)
  if(MIRELO_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# mirelo_reuse_precompiled(TARGET FROM): TARGET compiles with FROM's precompiled header.
function(mirelo_reuse_precompiled target from)
  if(MIRELO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
