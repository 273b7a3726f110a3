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
