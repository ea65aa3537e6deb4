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

# vl_tests(<folder-name> DEPS <targets...> [ALONE <suite files...>])
# The suites of a folder (its <name>_test.cpp files) link once, into the test
# executable <folder-name>_tests: a few dozen executables instead of one per
# suite file, each with the sanitized libraries it needs. CTest still lists
# every test by name and runs each in a process of its own. A suite file
# named under ALONE (without .cpp) keeps an executable of its own,
# <folder-name>_<file>, where it changes the process for every test beside
# it (a global test environment, say).
# vl_test_target(<var> <folder-name> <file>) names the executable that holds
# a suite file, for what one suite alone needs (a library, a definition);
# vl_test_executables(<var> <folder-name>) names all of a folder's.
function(vl_tests prefix)
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE" ${ARGN})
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
  set(_grouped)
  foreach(_t ${_tests})
    get_filename_component(_name ${_t} NAME_WE)
    if(_name IN_LIST ARG_ALONE)
      set(_exe ${prefix}_${_name})
      _vl_test_executable(${_exe} ${prefix} "${ARG_DEPS}" ${_t})
    else()
      set(_exe ${prefix}_tests)
      list(APPEND _grouped ${_t})
    endif()
    set_property(GLOBAL PROPERTY VL_TEST_TARGET_${prefix}_${_name} ${_exe})
    set_property(GLOBAL APPEND PROPERTY VL_TEST_EXES_${prefix} ${_exe})
    # <suite> <executable> <file>: which executable `make tsan` runs for a suite.
    file(RELATIVE_PATH _path ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/${_exe})
    set_property(GLOBAL APPEND PROPERTY VL_TEST_SUITES "${prefix}_${_name} ${_exe} ${_path} ${_name}")
  endforeach()
  if(_grouped)
    _vl_test_executable(${prefix}_tests ${prefix} "${ARG_DEPS}" ${_grouped})
  endif()
endfunction()

function(vl_test_target var prefix name)
  get_property(_exe GLOBAL PROPERTY VL_TEST_TARGET_${prefix}_${name})
  if(NOT _exe)
    message(FATAL_ERROR "no suite file ${name}.cpp in the suites of ${prefix}")
  endif()
  set(${var} ${_exe} PARENT_SCOPE)
endfunction()

function(vl_test_executables var prefix)
  get_property(_exes GLOBAL PROPERTY VL_TEST_EXES_${prefix})
  list(REMOVE_DUPLICATES _exes)
  set(${var} ${_exes} PARENT_SCOPE)
endfunction()

function(_vl_test_executable exe prefix deps)
  add_executable(${exe} ${ARGN})
  if(TARGET ${prefix}_support)
    target_link_libraries(${exe} PRIVATE ${prefix}_support)
  endif()
  target_link_libraries(${exe} PRIVATE ${deps} vl_test_main GTest::gtest GTest::gmock)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${exe} PRIVATE VL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  target_precompile_headers(${exe} REUSE_FROM vl_pch_core)
  # Qt keeps the file dialog's last folder in the user's configuration: the
  # test main gives each suite file a folder of its own under this prefix
  # (tests/support/TestMain.cpp).
  gtest_discover_tests(${exe}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VL_TEST_CONFIG_PREFIX=${CMAKE_CURRENT_BINARY_DIR}/${prefix}_")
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
