# Shared build helpers: every folder of the layout is one static library whose
# sources are the folder's own .cpp files, so adding a file needs no list edit.

function(vl_optional_subdirectory dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
  endif()
endfunction()

# Qt and standard headers that nearly every translation unit includes; one
# precompiled header built once and reused by every Core-only target.
set(VL_PCH_HEADERS <QString> <QByteArray> <QList> <QHash> <QDateTime> <QVariant>
    <memory> <string> <vector> <cstdint> <mutex>)

add_library(vl_pch_core STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp)
target_link_libraries(vl_pch_core PUBLIC Qt6::Core)
target_precompile_headers(vl_pch_core PRIVATE ${VL_PCH_HEADERS})

# vl_library(<target> [DEPS <targets...>] [EXTRA_DIRS <subfolders...>] [NO_PCH])
# EXTRA_DIRS folds subfolders into the same library where the two depend on
# each other (the row factory knows every row class, the rows know the engine).
function(vl_library target)
  cmake_parse_arguments(ARG "NO_PCH" "" "DEPS;EXTRA_DIRS" ${ARGN})
  set(_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(_d ${ARG_EXTRA_DIRS})
    list(APPEND _globs ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/*.h)
  endforeach()
  file(GLOB _srcs CONFIGURE_DEPENDS ${_globs})
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_DEPS})
  if(NOT ARG_NO_PCH)
    target_precompile_headers(${target} REUSE_FROM vl_pch_core)
  endif()
endfunction()

# vl_tests(<folder-name> DEPS <targets...>)
# Each <name>_test.cpp of the current folder becomes its own test executable,
# so one suite that fails to build does not hold back the others.
function(vl_tests prefix)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  # Support sources are compiled once, as objects every suite links (an object
  # library, so hooks nothing references, such as sanitizer settings, stay in).
  if(_support)
    add_library(${prefix}_support OBJECT ${_support})
    target_link_libraries(${prefix}_support PUBLIC ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_include_directories(${prefix}_support PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_precompile_headers(${prefix}_support REUSE_FROM vl_pch_core)
  endif()
  foreach(_t ${_tests})
    get_filename_component(_name ${_t} NAME_WE)
    set(_exe ${prefix}_${_name})
    add_executable(${_exe} ${_t})
    if(_support)
      target_link_libraries(${_exe} PRIVATE ${prefix}_support)
    endif()
    target_link_libraries(${_exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${_exe} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${_exe} PRIVATE VL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
    target_precompile_headers(${_exe} REUSE_FROM vl_pch_core)
    # Qt keeps the file dialog's last folder in the user's configuration:
    # each suite gets a folder of its own, so that a dialog one suite leaves
    # in an odd place (or a folder since removed) never opens in another.
    gtest_discover_tests(${_exe}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${_exe}.config")
  endforeach()
endfunction()

# vl_benchmarks(DEPS <targets...>): each <name>.cpp of the folder is one
# Google Benchmark executable vl_bench_<name>.
function(vl_benchmarks)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_b ${_benches})
    get_filename_component(_name ${_b} NAME_WE)
    add_executable(vl_bench_${_name} ${_b})
    target_link_libraries(vl_bench_${_name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
    target_include_directories(vl_bench_${_name} PRIVATE ${CMAKE_SOURCE_DIR})
  endforeach()
endfunction()
