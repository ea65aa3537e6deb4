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
# And those of nearly every unit over Qt Widgets, for the libraries and
# suites of windows and controls (never for a Core-only one).
set(VL_PCH_WIDGET_HEADERS ${VL_PCH_HEADERS} <QApplication> <QWidget> <QDialog> <QPainter> <QPushButton> <QLineEdit>
    <QLabel> <QCheckBox> <QComboBox> <QBoxLayout> <QGridLayout> <QKeyEvent> <QMouseEvent> <QMenu> <QAction>
    <QHeaderView> <QTableView> <QScrollBar> <QMdiArea> <QTimer> <QPointer>)

add_library(vl_pch_core STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp)
target_link_libraries(vl_pch_core PUBLIC Qt6::Core)
target_precompile_headers(vl_pch_core PRIVATE ${VL_PCH_HEADERS})

add_library(vl_pch_widgets STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp)
target_link_libraries(vl_pch_widgets PUBLIC Qt6::Widgets)
target_precompile_headers(vl_pch_widgets PRIVATE ${VL_PCH_WIDGET_HEADERS})

# Whether a target builds over Qt Widgets: it names Qt6::Widgets or a library
# that does (vl_library marks those); a dependency may be wrapped in a link
# feature ("$<LINK_LIBRARY:WHOLE_ARCHIVE,...>").
function(_vl_uses_widgets var)
  set(_widgets OFF)
  foreach(_d ${ARGN})
    if(_d MATCHES "^\\$<LINK_LIBRARY:[A-Z_]+,(.+)>$")
      set(_d ${CMAKE_MATCH_1})
    endif()
    if(_d STREQUAL "Qt6::Widgets")
      set(_widgets ON)
    elseif(TARGET ${_d})
      get_target_property(_w ${_d} VL_WIDGETS)
      if(_w)
        set(_widgets ON)
      endif()
    endif()
  endforeach()
  set(${var} ${_widgets} PARENT_SCOPE)
endfunction()

# Unity build: a target's units compile in batches, one compiler run per
# batch instead of per file. Units are put together only where one cannot
# change another: two units that define at file level a function, constant,
# variable, type or alias of the same name never share a batch (a static or
# anonymous-namespace helper of one would meet the other's, as an error or,
# worse, as an overload that quietly takes the other's calls), nor do two
# units whose file-level `using namespace` lines differ (one would see names
# it never asked for). A unit that leaves a macro defined compiles alone.
# Identical aliases and using-declarations (`using R = X;` in both) name one
# thing and do not keep units apart.
# vl_unity_build(<target> [BATCH <units per batch>])
function(vl_unity_build target)
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  if(NOT ARG_BATCH)
    set(ARG_BATCH 8)
  endif()
  get_target_property(_srcs ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  # What a unit defines at file level: functions, constants and variables,
  # types; aliases and using-declarations are kept with their text.
  set(_fn "^[A-Za-z_][A-Za-z0-9_:<>,*& ]* [*&]?([A-Za-z_][A-Za-z0-9_]*)\\(")
  set(_var "^(static |inline |thread_local )*(constexpr|const|static) [^=(;]* [*&]?([A-Za-z_][A-Za-z0-9_]*)(\\[[^]]*\\])? *[={;]")
  set(_type "^(struct|class|union|enum|enum class) ([A-Za-z_][A-Za-z0-9_]*)( final)? *([:{]|$)")
  set(_alias "^(using|namespace) ([A-Za-z_][A-Za-z0-9_]*) *=")
  set(_usedecl "^using [A-Za-z_:]*::([A-Za-z_][A-Za-z0-9_]*) *;")
  set(_ngroups 0)
  foreach(_s ${_srcs})
    if(NOT _s MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${_dir})
    if(NOT EXISTS ${_abs})
      continue()   # made by the build
    endif()
    # A wrapper names the source it includes, which is what it defines.
    get_source_file_property(_read ${_abs} DIRECTORY ${_dir} VL_UNITY_SCAN)
    if(NOT _read)
      set(_read ${_abs})
    endif()
    file(STRINGS ${_read} _lines REGEX "^(#[ \t]*(define|undef)|using |namespace [A-Za-z_0-9]+ *=|struct |class |union |enum |static |inline |thread_local |constexpr |const |[A-Za-z_][A-Za-z0-9_:<>,*& ]* [*&]?[A-Za-z_][A-Za-z0-9_]*\\()")
    set(_defs)      # names defined here
    set(_same)      # name|text of aliases and using-declarations
    set(_samenames)
    set(_namespaces)
    set(_macros)
    set(_undefs)
    foreach(_l IN LISTS _lines)
      string(STRIP "${_l}" _l)
      if(_l MATCHES "^#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND _macros ${CMAKE_MATCH_1})
      elseif(_l MATCHES "^#[ \t]*undef[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND _undefs ${CMAKE_MATCH_1})
      elseif(_l MATCHES "^using namespace ([^;]*);")
        list(APPEND _namespaces "${CMAKE_MATCH_1}")
      elseif(_l MATCHES "${_alias}" OR _l MATCHES "${_usedecl}")
        if(_l MATCHES "${_alias}")
          set(_n ${CMAKE_MATCH_2})
        else()
          set(_n ${CMAKE_MATCH_1})
        endif()
        string(REGEX REPLACE "[ \t]+" " " _text "${_l}")
        string(MD5 _h "${_text}")
        list(APPEND _same "${_n}|${_h}")
        list(APPEND _samenames ${_n})
      elseif(_l MATCHES "${_var}")
        list(APPEND _defs ${CMAKE_MATCH_3})
      elseif(_l MATCHES "${_type}")
        list(APPEND _defs ${CMAKE_MATCH_2})
      elseif(_l MATCHES "${_fn}")
        list(APPEND _defs ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(_undefs)
      list(REMOVE_ITEM _macros ${_undefs})
    endif()
    if(_macros)
      continue()   # compiles alone
    endif()
    list(REMOVE_DUPLICATES _defs)
    list(SORT _namespaces)
    string(MD5 _nskey "${_namespaces}")
    # The first batch of the same namespaces with room and no clash.
    set(_group -1)
    set(_g 0)
    while(_g LESS _ngroups AND _group EQUAL -1)
      set(_fits OFF)
      if(_gns_${_g} STREQUAL _nskey AND _gsize_${_g} LESS ARG_BATCH)
        set(_fits ON)
        foreach(_n ${_defs})
          if(_n IN_LIST _gdefs_${_g} OR _n IN_LIST _gsamenames_${_g})
            set(_fits OFF)
            break()
          endif()
        endforeach()
        if(_fits)
          foreach(_e ${_same})
            string(REGEX REPLACE "\\|.*" "" _n "${_e}")
            if(_n IN_LIST _gdefs_${_g} OR (_n IN_LIST _gsamenames_${_g} AND NOT _e IN_LIST _gsame_${_g}))
              set(_fits OFF)
              break()
            endif()
          endforeach()
        endif()
      endif()
      if(_fits)
        set(_group ${_g})
      endif()
      math(EXPR _g "${_g} + 1")
    endwhile()
    if(_group EQUAL -1)
      set(_group ${_ngroups})
      math(EXPR _ngroups "${_ngroups} + 1")
      set(_gns_${_group} ${_nskey})
      set(_gsize_${_group} 0)
      set(_gdefs_${_group})
      set(_gsame_${_group})
      set(_gsamenames_${_group})
      set(_gunits_${_group})
    endif()
    math(EXPR _gsize_${_group} "${_gsize_${_group}} + 1")
    list(APPEND _gdefs_${_group} ${_defs})
    list(APPEND _gsame_${_group} ${_same})
    list(APPEND _gsamenames_${_group} ${_samenames})
    list(APPEND _gunits_${_group} ${_abs})
  endforeach()
  set(_g 0)
  while(_g LESS _ngroups)
    # A batch of one is its file compiled alone.
    if(_gsize_${_g} GREATER 1)
      set_property(SOURCE ${_gunits_${_g}} DIRECTORY ${_dir} PROPERTY UNITY_GROUP ${target}_${_g})
    endif()
    math(EXPR _g "${_g} + 1")
  endwhile()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A unit's own types in an anonymous namespace are still its own in a
  # batch; GCC only takes the batch's file for a header that might be
  # included twice.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# vl_library(<target> [DEPS <targets...>] [EXTRA_DIRS <subfolders...>] [NO_PCH])
# EXTRA_DIRS folds subfolders into the same library where the two depend on
# each other (the row factory knows every row class, the rows know the engine).
# A library over Qt Widgets takes the widget precompiled header; NO_PCH keeps
# one over Qt Gui alone from the Core-only header.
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
  _vl_uses_widgets(_widgets ${ARG_DEPS})
  if(_widgets)
    set_target_properties(${target} PROPERTIES VL_WIDGETS ON)
    target_precompile_headers(${target} REUSE_FROM vl_pch_widgets)
  elseif(NOT ARG_NO_PCH)
    target_precompile_headers(${target} REUSE_FROM vl_pch_core)
  endif()
  vl_unity_build(${target})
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
    _vl_test_pch(${prefix}_support ${ARG_DEPS})
    vl_unity_build(${prefix}_support)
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

# The suites' precompiled header: the libraries' one with GoogleTest
# (tests/CMakeLists.txt makes both).
function(_vl_test_pch target)
  _vl_uses_widgets(_widgets ${ARGN})
  if(_widgets)
    target_precompile_headers(${target} REUSE_FROM vl_pch_test_widgets)
  else()
    target_precompile_headers(${target} REUSE_FROM vl_pch_test_core)
  endif()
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
  _vl_test_pch(${exe} ${deps})
  vl_unity_build(${exe})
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
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS vl_bench_${_name})
  endforeach()
endfunction()

# vl_benchmark_check(): the sanitized test build runs no benchmark, it only
# checks that each compiles and links. Instead of a sanitized executable per
# benchmark it links them all once, into vl_bench_check, each benchmark's
# main renamed (a wrapper includes the source); the benchmarks themselves
# leave the default build (`make bench` builds them optimised, one each, and
# `--target vl_bench_<name>` still builds one here). Called after the folder
# has given each benchmark what it needs beyond the common libraries.
function(vl_benchmark_check)
  get_property(_benches GLOBAL PROPERTY VL_BENCH_TARGETS)
  set(_sources)
  set(_libs)
  foreach(_t ${_benches})
    get_target_property(_excluded ${_t} EXCLUDE_FROM_ALL)
    if(_excluded)
      continue()
    endif()
    set_target_properties(${_t} PROPERTIES EXCLUDE_FROM_ALL ON)
    string(REGEX REPLACE "^vl_bench_" "" _name ${_t})
    get_target_property(_srcs ${_t} SOURCES)
    foreach(_src ${_srcs})
      get_filename_component(_abs ${_src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(_abs STREQUAL "${CMAKE_CURRENT_SOURCE_DIR}/${_name}.cpp")
        set(_wrapper ${CMAKE_CURRENT_BINARY_DIR}/check/${_name}.cpp)
        file(WRITE ${_wrapper}.new "// Generated: the benchmark ${_name} in vl_bench_check.\n#define main vl_bench_main_${_name}\n#include \"${_abs}\"\n#undef main\n")
        file(COPY_FILE ${_wrapper}.new ${_wrapper} ONLY_IF_DIFFERENT)
        set_property(SOURCE ${_wrapper} PROPERTY VL_UNITY_SCAN ${_abs})
        list(APPEND _sources ${_wrapper})
      else()
        list(APPEND _sources ${_abs})
      endif()
    endforeach()
    get_target_property(_l ${_t} LINK_LIBRARIES)
    list(APPEND _libs ${_l})
    foreach(_prop COMPILE_DEFINITIONS INCLUDE_DIRECTORIES MANUALLY_ADDED_DEPENDENCIES)
      get_target_property(_v ${_t} ${_prop})
      if(_v)
        list(APPEND _${_prop} ${_v})
      endif()
    endforeach()
  endforeach()
  if(NOT _sources)
    return()
  endif()
  list(REMOVE_DUPLICATES _sources)
  list(REMOVE_ITEM _libs benchmark::benchmark_main)
  # A library one benchmark takes whole and another plain comes whole, once.
  set(_whole)
  foreach(_l ${_libs})
    if(_l MATCHES "^\\$<LINK_LIBRARY:WHOLE_ARCHIVE,(.+)>$")
      list(APPEND _whole ${CMAKE_MATCH_1})
    endif()
  endforeach()
  foreach(_t ${_benches})
    foreach(_l ${_libs})
      if(TARGET ${_l})
        get_target_property(_o ${_t} LINK_LIBRARY_OVERRIDE_${_l})
        if(_o STREQUAL "WHOLE_ARCHIVE")
          list(APPEND _whole ${_l})
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _whole)
  set(_plain)
  foreach(_l ${_libs})
    if(_l MATCHES "^\\$<LINK_LIBRARY:WHOLE_ARCHIVE,(.+)>$")
      list(APPEND _plain ${CMAKE_MATCH_1})
    else()
      list(APPEND _plain ${_l})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _plain)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/check/main.cpp.new
       "// Generated: vl_bench_check links every benchmark to check that it builds; it runs none.\n"
       "#include <cstdio>\nint main()\n{\n    std::puts(\"vl_bench_check runs no benchmark: make bench runs them.\");\n    return 0;\n}\n")
  file(COPY_FILE ${CMAKE_CURRENT_BINARY_DIR}/check/main.cpp.new ${CMAKE_CURRENT_BINARY_DIR}/check/main.cpp ONLY_IF_DIFFERENT)
  add_executable(vl_bench_check ${_sources} ${CMAKE_CURRENT_BINARY_DIR}/check/main.cpp)
  target_link_libraries(vl_bench_check PRIVATE ${_plain})
  vl_unity_build(vl_bench_check)
  foreach(_l ${_whole})
    set_property(TARGET vl_bench_check PROPERTY LINK_LIBRARY_OVERRIDE_${_l} WHOLE_ARCHIVE)
  endforeach()
  if(_COMPILE_DEFINITIONS)
    list(REMOVE_DUPLICATES _COMPILE_DEFINITIONS)
    target_compile_definitions(vl_bench_check PRIVATE ${_COMPILE_DEFINITIONS})
  endif()
  if(_INCLUDE_DIRECTORIES)
    list(REMOVE_DUPLICATES _INCLUDE_DIRECTORIES)
    target_include_directories(vl_bench_check PRIVATE ${_INCLUDE_DIRECTORIES})
  endif()
  if(_MANUALLY_ADDED_DEPENDENCIES)
    list(REMOVE_DUPLICATES _MANUALLY_ADDED_DEPENDENCIES)
    add_dependencies(vl_bench_check ${_MANUALLY_ADDED_DEPENDENCIES})
  endif()
endfunction()
