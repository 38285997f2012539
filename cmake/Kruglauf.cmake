# Helpers shared by the folders' CMakeLists.

set(KR_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# kr_library(<name> [DEPS <targets>...] [DIRS <dirs relative to here>...])
# A static library of every .cpp in the current folder (and the extra DIRS).
function(kr_library name)
  cmake_parse_arguments(KR "" "" "DEPS;DIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/(web_)?main\\.cpp$")
  foreach(d ${KR_DIRS})
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND sources ${more})
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${KR_WARNINGS})
  if(KR_DEPS)
    target_link_libraries(${name} PUBLIC ${KR_DEPS})
  endif()
endfunction()

# kr_test(<name> [DEPS <targets>...])
# A GoogleTest executable of every .cpp in the current folder, registered with CTest in the
# folder's tier (KR_TIER, see kr_add_subfolders).
function(kr_test name)
  cmake_parse_arguments(KR "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${KR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${KR_DEPS} kr_platform_null GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KR_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
  include(GoogleTest)
  # Scratch files in this build's own folder: two checkouts testing at once never share one.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-tmp)
  # Cases are named by their index, never by the bytes of their parameter (which hold pointers
  # and change from build to build).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES TIMEOUT 300 ENVIRONMENT "TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp/" LABELS "${KR_TIER}")
endfunction()

# kr_add_test(NAME <name> ...): add_test, in the folder's tier. A test that takes the X server
# (RESOURCE_LOCK xvfb) is put in the desktop tier by its own set_tests_properties.
function(kr_add_test)
  add_test(${ARGN})
  cmake_parse_arguments(KR "" "NAME" "" ${ARGN})
  set_tests_properties(${KR_NAME} PROPERTIES LABELS "${KR_TIER}")
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt. KR_TIERS lists
# "folder=tier" pairs; a folder not named there is in the unit tier (KR_TIER inside it). Folders in
# KR_GAME_FOLDERS need the game's backends and are left out when KRUGLAUF_GAME is off.
function(kr_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(c ${children})
    get_filename_component(d ${c} DIRECTORY)
    if(NOT KRUGLAUF_GAME AND d IN_LIST KR_GAME_FOLDERS)
      continue()
    endif()
    set(KR_TIER unit)
    foreach(pair ${KR_TIERS})
      if(pair MATCHES "^${d}=(.*)$")
        set(KR_TIER ${CMAKE_MATCH_1})
      endif()
    endforeach()
    add_subdirectory(${d})
  endforeach()
endfunction()
