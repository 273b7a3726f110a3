# Precompiled headers: the standard and Qt headers most sources include, compiled once for each
# set and reused by every library of that set. A library gets the headers of the highest Qt
# module it links, so no module becomes visible where it is not linked. Test programs share one
# set of their own, which adds GoogleTest, QtTest and the persistence and entity headers: nothing
# differs between test programs in the definitions those headers read (the paths each program
# needs come from a generated source, see tarvik_test). -Winvalid-pch reports a precompiled
# header the compiler could not use instead of silently compiling without it.
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
set(TARVIK_PCH_core
    <algorithm> <atomic> <cmath> <cstdint> <functional> <map> <memory> <mutex> <optional>
    <set> <stdexcept> <string> <utility> <vector>
    <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray>
    <QJsonDocument> <QJsonObject> <QList> <QObject> <QRegularExpression> <QString>
    <QStringList> <QVariant>)
set(TARVIK_PCH_sql ${TARVIK_PCH_core} <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
set(TARVIK_PCH_widgets ${TARVIK_PCH_sql}
    <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QImage> <QKeyEvent>
    <QLabel> <QLineEdit> <QMainWindow> <QMdiArea> <QMdiSubWindow> <QPainter> <QPointer>
    <QPushButton> <QTableView> <QTimer> <QVBoxLayout> <QWidget>)

# Not the data-access object's header: the test programs that use it include it themselves.
set(TARVIK_PCH_tests ${TARVIK_PCH_widgets}
    <QCoreApplication> <QProcess> <QSignalSpy> <QTemporaryDir> <QTest> <QThread> <QUuid> <thread>
    <gtest/gtest.h> <gmock/gmock.h>
    ${PROJECT_SOURCE_DIR}/framework/core/Tarvik.Exceptions.h
    ${PROJECT_SOURCE_DIR}/framework/persistence/Tarvik.Persistence.Drivers.FireDAC.h
    ${PROJECT_SOURCE_DIR}/framework/persistence/Tarvik.Persistence.Exceptions.h
    ${PROJECT_SOURCE_DIR}/framework/persistence/Tarvik.Persistence.Explorer.h
    ${PROJECT_SOURCE_DIR}/domain/Entidades.Klv.h
    ${PROJECT_SOURCE_DIR}/tests/support/TestHelpers.h)

# QFINDTESTDATA's folders, which Qt defines for each target apart: no test reads them, and they
# would keep test programs from sharing a precompiled header (QtTest's headers test them).
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)

# The Qt modules that decide a target's set, highest first.
set(_tarvik_pch_modules widgets Qt6::Widgets sql Qt6::Sql core Qt6::Core)

# Sets <out> to every target <target> links, directly or through project libraries.
function(_tarvik_link_closure target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(links ${current} LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The imported targets whose headers each set includes.
set(TARVIK_PCH_core_MODULES Qt6::Core)
set(TARVIK_PCH_sql_MODULES Qt6::Core Qt6::Sql)
set(TARVIK_PCH_widgets_MODULES Qt6::Core Qt6::Sql Qt6::Gui Qt6::Widgets)

# Writes <gch>.sum: a checksum of every header file the set includes. With ccache's
# pch_external_checksum (scripts/build.sh turns it on) ccache hashes this small file instead of
# reading the whole precompiled header for each source, which made a cache hit cost seconds.
function(_tarvik_pch_checksum set_name gch)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/tarvik_pch_${set_name}.cpp)
  list(TRANSFORM TARVIK_PCH_${set_name} REPLACE "(.+)" "#include \\1" OUTPUT_VARIABLE lines)
  list(JOIN lines "\n" text)
  file(WRITE ${probe} "${text}\n")
  set(flags "")
  foreach(module ${TARVIK_PCH_${set_name}_MODULES})
    get_target_property(dirs ${module} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(definitions ${module} INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER dirs EXCLUDE REGEX "-NOTFOUND$")
    list(FILTER definitions EXCLUDE REGEX "-NOTFOUND$")
    foreach(dir ${dirs})
      list(APPEND flags "-I${dir}")
    endforeach()
    foreach(definition ${definitions})
      if(NOT definition MATCHES "[$]<")
        list(APPEND flags "-D${definition}")
      endif()
    endforeach()
  endforeach()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fPIC -M ${flags} ${probe}
                  OUTPUT_VARIABLE dependencies RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    file(REMOVE ${gch}.sum)
    return()
  endif()
  string(REGEX REPLACE "\\\\\n" " " dependencies "${dependencies}")
  string(REGEX REPLACE "^[^:]*:" "" dependencies "${dependencies}")
  separate_arguments(files UNIX_COMMAND "${dependencies}")
  set(sums "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}\n")
  foreach(file ${files})
    file(SHA256 ${file} sum)
    string(APPEND sums "${sum} ${file}\n")
  endforeach()
  string(SHA256 checksum "${sums}")
  file(WRITE ${gch}.sum "${checksum}\n")
  # A changed header file (a package update) configures again, which writes the checksum anew.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
endfunction()

# tarvik_precompiled_headers(<target> [SET <set>])
# Gives <target> the precompiled headers of its set (by default the one of its Qt modules), built
# by the first target of that set.
function(tarvik_precompiled_headers target)
  cmake_parse_arguments(ARG "" "SET" "" ${ARGN})
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  set(set_name "${ARG_SET}")
  if(NOT set_name)
    _tarvik_link_closure(${target} closure)
    set(modules ${_tarvik_pch_modules})
    while(modules)
      list(POP_FRONT modules name module)
      if(module IN_LIST closure)
        set(set_name ${name})
        break()
      endif()
    endwhile()
  endif()
  if(NOT set_name)
    return()
  endif()
  set(owner_property TARVIK_PCH_OWNER_${set_name})
  get_property(owner GLOBAL PROPERTY ${owner_property})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    list(TRANSFORM TARVIK_PCH_${set_name} REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>"
         OUTPUT_VARIABLE headers)
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY ${owner_property} ${target})
    get_target_property(binary_dir ${target} BINARY_DIR)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(gch ${binary_dir}/CMakeFiles/${target}.dir/cmake_pch.hxx.pch)
    else()
      set(gch ${binary_dir}/CMakeFiles/${target}.dir/cmake_pch.hxx.gch)
    endif()
    if(DEFINED TARVIK_PCH_${set_name}_MODULES)
      _tarvik_pch_checksum(${set_name} ${gch})
    else()
      # A set with project headers, which change without a new configure, has no checksum file:
      # ccache hashes the precompiled header itself.
      file(REMOVE ${gch}.sum)
    endif()
  endif()
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
endfunction()

# tarvik_unity_groups(<target> <regex>)
# Compiles the target's sources whose names match <regex> a few at a time as one unit, so the
# headers they share are parsed once per group. A unit glues files together, so a file joins only
# when nothing at its top level could clash with another file's: includes, `using namespace`,
# comments and definitions of class members (Class::Member(...)); a file with an anonymous
# namespace, a static or const, a macro or a free function compiles alone.
set(TARVIK_UNITY_GROUP_SIZE 10)
function(tarvik_unity_groups target regex)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "${regex}")
  list(SORT sources)
  set(member_definition "^[^=;(]*[A-Za-z_][A-Za-z0-9_]*::~?[A-Za-z_][A-Za-z0-9_]*[ ]*\\(")
  set(allowed_top_level "^(#include |using namespace [A-Za-z_:]+\\\\?;?$|[{}]|//|/\\*)")
  set(count 0)
  foreach(source ${sources})
    file(STRINGS ${source} top_level ENCODING UTF-8 REGEX "^[^ \t]")
    set(fits TRUE)
    foreach(line IN LISTS top_level)
      if(NOT line MATCHES "${allowed_top_level}" AND NOT line MATCHES "${member_definition}")
        set(fits FALSE)
        break()
      endif()
    endforeach()
    if(fits)
      math(EXPR group "${count} / ${TARVIK_UNITY_GROUP_SIZE}")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES
                                  UNITY_GROUP ${target}_${group})
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
endfunction()

# tarvik_library(<folder-target> DEPS <targets...>)
# One static library per folder, built from every source file in it. The sources compile eight
# to a unit, so the headers they share are parsed once per unit (two fifths less compile time
# than one file per unit; 16 saved no more and took more memory). A file's own helpers (anonymous
# namespace, static) therefore need names no other file of the library uses, and a
# `using namespace Tarvik` at a file's top level reaches the files after it in the unit: the
# global namesakes of Tarvik's classes (TStringUtils, TDialogUtils) are written with their "::".
# A file that cannot share a unit gets SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt,
# with the reason. The migrations keep their own groups (tarvik_unity_groups).
option(TARVIK_UNITY_LIBRARIES "Compile the libraries' sources in units" ON)
# 0 puts each library's sources into one unit: the check that no two files of a library clash.
set(TARVIK_UNITY_LIBRARY_BATCH 8 CACHE STRING "Library sources per compiled unit")
function(tarvik_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  # A subfolder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE nested RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(file ${nested})
    get_filename_component(folder ${file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tarvik_precompiled_headers(${name})
  if(TARVIK_UNITY_LIBRARIES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${TARVIK_UNITY_LIBRARY_BATCH})
  endif()
endfunction()

# tarvik_test(<library-target> [DEPS ...] [PATHS <name> <path> ...])
# One GoogleTest executable per library, from every source file of the folder. TestPath("source")
# (TestPaths.h) is the folder, TestPath(<name>) each path given (generator expressions allowed):
# test data is found through it, not __FILE__ (a compiler cache may make that relative).
option(TARVIK_UNITY_TESTS "Compile the test programs' sources in groups" ON)
# Test code (not the libraries it tests) is compiled unoptimised: a unit of tests compiles in a
# third to a half of its time at -O1 or -O2 (most of that time goes to optimising the expanded test
# macros), and the tests spend their time in the libraries, which stay optimised. The test support
# library builds the test programs' precompiled header, so it takes the same level. Nor do they
# carry debug information (a tenth to a fifth of their compile): a failing check names its file and
# line by itself, and a crash in a library still has the library's.
set(optimised_cxx $<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>)
set(TARVIK_TEST_COMPILE_OPTIONS $<${optimised_cxx}:-O0> $<${optimised_cxx}:-g0>)
# 0 puts each test program's sources into one unit: a check that no two test files of a folder
# define the same file-local name (then any grouping compiles).
set(TARVIK_UNITY_TEST_BATCH 6 CACHE STRING "Test sources per compiled unit")
function(tarvik_test lib)
  cmake_parse_arguments(ARG "" "" "DEPS;PATHS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  set(exe test_${lib})
  set(entries "    {\"source\", R\"tarvik(${CMAKE_CURRENT_SOURCE_DIR})tarvik\"},\n")
  while(ARG_PATHS)
    list(POP_FRONT ARG_PATHS name path)
    string(APPEND entries "    {\"${name}\", R\"tarvik(${path})tarvik\"},\n")
  endwhile()
  set(paths_source ${CMAKE_CURRENT_BINARY_DIR}/${exe}_paths.cpp)
  file(GENERATE OUTPUT ${paths_source} CONTENT "// Made by tarvik_test (cmake/Tarvik.cmake).
#include \"TestPaths.h\"

extern const TTestPathEntry TestPathEntries[] = {
${entries}    {nullptr, nullptr}};
")
  add_executable(${exe} ${sources} ${paths_source})
  target_link_libraries(${exe} PRIVATE ${lib} tarvik_test_support ${ARG_DEPS})
  tarvik_precompiled_headers(${exe} SET tests)
  target_compile_options(${exe} PRIVATE ${TARVIK_TEST_COMPILE_OPTIONS})
  # Test sources compile six to a unit: the shared headers are parsed once per unit, not once per
  # file. So a test file's own helpers (anonymous namespace included) need names no other test
  # file of the folder uses. A fixture in an anonymous namespace is fine; GCC's warning about
  # tests deriving from it only sees that the file is included by the unit.
  if(TARVIK_UNITY_TESTS)
    set_target_properties(${exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TARVIK_UNITY_TEST_BATCH})
    target_compile_options(${exe} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
  endif()
  # Only an executable whose sources include a server's fixture needs that server started: the
  # others run without it.
  set(fixtures "")
  foreach(source ${sources})
    file(STRINGS ${source} uses_postgres REGEX "#include \"Test(Postgres|BothDatabases).h\"")
    if(uses_postgres)
      list(APPEND fixtures postgres)
    endif()
    file(STRINGS ${source} uses_fbserver REGEX "#include \"TestFirebirdServer.h\"")
    if(uses_fbserver)
      list(APPEND fixtures fbserver)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES fixtures)
  set(fixture "")
  if(fixtures)
    set(fixture FIXTURES_REQUIRED "${fixtures}")
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${fixture})
endfunction()

# tarvik_core_library(<folder-target> DEPS <targets...>)
# An area's core library (services, calculations, runs, readers, posting): a tarvik_library that
# batch runs, the REST twin and the tests use without a screen. It links no Qt Widgets and
# includes no form or dialog: tarvik_check_core_libraries (at configure time) and the test
# build_core_sem_widgets (over the sources) refuse it.
function(tarvik_core_library name)
  tarvik_library(${ARGV})
  set_property(GLOBAL APPEND PROPERTY TARVIK_CORE_LIBRARIES ${name})
endfunction()

# Stops the configuration when a core target (a core library, or a test program of them that adds
# itself to TARVIK_CORE_LIBRARIES) reaches Qt Widgets through what it links.
function(tarvik_check_core_libraries)
  get_property(libraries GLOBAL PROPERTY TARVIK_CORE_LIBRARIES)
  foreach(library ${libraries})
    _tarvik_link_closure(${library} closure)
    foreach(forbidden Qt6::Widgets Qt6::PrintSupport framework_ui app_common_ui)
      if(forbidden IN_LIST closure)
        message(FATAL_ERROR "${library} is a core library and links ${forbidden}: a screen's code goes "
                            "into the area's _ui library")
      endif()
    endforeach()
    foreach(linked ${closure})
      if(linked MATCHES "_ui$")
        message(FATAL_ERROR "${library} is a core library and links ${linked}")
      endif()
    endforeach()
  endforeach()
endfunction()
