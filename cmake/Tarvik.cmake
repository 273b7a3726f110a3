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
  # Only an executable whose sources include the PostgreSQL fixture needs the test cluster: the
  # others run without starting it.
  set(fixture "")
  foreach(source ${sources})
    file(STRINGS ${source} uses_postgres REGEX "#include \"TestPostgres.h\"")
    if(uses_postgres)
      set(fixture FIXTURES_REQUIRED postgres)
      break()
    endif()
  endforeach()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${fixture})
endfunction()
