# Precompiled headers: the standard and Qt headers most sources include, compiled once for each
# kind of target and reused by every target of that kind. A library gets the headers of the
# highest Qt module it links (so no module becomes visible where it is not linked); test programs
# get the widgets set plus GoogleTest and QTest. Libraries (-fPIC) and executables (-fPIE) need
# their own copy, as the compiler refuses a precompiled header built with the other flag.
# -Winvalid-pch reports a precompiled header the compiler could not use instead of silently
# compiling without it. CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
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
set(TARVIK_PCH_test ${TARVIK_PCH_widgets} <gtest/gtest.h> <QTest> <QTemporaryDir>)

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

# tarvik_precompiled_headers(<target> [test])
# Gives <target> the precompiled headers of its kind, built by the first target of that kind.
function(tarvik_precompiled_headers target)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  set(set_name "")
  if(ARGV1 STREQUAL "test")
    set(set_name test)
  else()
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
  get_target_property(kind ${target} TYPE)
  set(owner_property TARVIK_PCH_OWNER_${set_name}_${kind})
  get_property(owner GLOBAL PROPERTY ${owner_property})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    list(TRANSFORM TARVIK_PCH_${set_name} REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>"
         OUTPUT_VARIABLE headers)
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY ${owner_property} ${target})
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
# One static library per folder, built from every source file in it.
function(tarvik_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tarvik_precompiled_headers(${name})
endfunction()

# tarvik_test(<library-target> [DEPS ...])
# One GoogleTest executable per library, from every source file of the folder.
function(tarvik_test lib)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  set(exe test_${lib})
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${lib} tarvik_test_support ${ARG_DEPS})
  tarvik_precompiled_headers(${exe} test)
  # Test data files are found through this, not __FILE__ (a compiler cache may make that relative).
  target_compile_definitions(${exe} PRIVATE TARVIK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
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
