# Helpers that turn the folder layout into targets, so adding a source file
# never needs a CMake edit.

# kovrant_library(name dir [RECURSE] [EXCLUDE dir...] [DEPS targets...])
function(kovrant_library name dir)
  cmake_parse_arguments(ARG "RECURSE" "" "EXCLUDE;DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  endif()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
    file(WRITE ${stub} "// ${dir} has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${name} PUBLIC TIXML_USE_STL)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KOVRANT_LIBRARIES ${name})
endfunction()

# Writes the graph of the engine's own libraries and the program, one line
# "name: used libraries" each, for the test that compares it with
# docs/architecture.md.
function(kovrant_write_library_graph file)
  get_property(libraries GLOBAL PROPERTY KOVRANT_LIBRARIES)
  set(text "")
  foreach(target ${libraries} kovrant)
    get_target_property(used ${target} LINK_LIBRARIES)
    set(own "")
    foreach(u ${used})
      if(u MATCHES "^kovrant")
        list(APPEND own ${u})
      endif()
    endforeach()
    list(SORT own)
    list(JOIN own " " own)
    string(APPEND text "${target}: ${own}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# Every folder under tools/ is one command-line tool.
function(kovrant_tools)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tools/*)
  foreach(d ${dirs})
    if(IS_DIRECTORY ${d})
      get_filename_component(tool ${d} NAME)
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${d}/*.cpp)
      if(sources)
        add_executable(${tool} ${sources})
        target_link_libraries(${tool} PRIVATE kovrant_core ${KOVRANT_TOOL_LIBS_${tool}})
        set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
        set_property(GLOBAL APPEND PROPERTY KOVRANT_TOOL_TARGETS ${tool})
      endif()
    endif()
  endforeach()
endfunction()

# The runnable game folder: content/ copied, binary data made by tools/.
function(kovrant_game_folder)
  get_property(tool_targets GLOBAL PROPERTY KOVRANT_TOOL_TARGETS)
  add_custom_target(game ALL
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/assemble_game.sh
            ${CMAKE_SOURCE_DIR}/content ${KOVRANT_GAME_DIR} ${CMAKE_BINARY_DIR}/tools
    DEPENDS kovrant ${tool_targets}
    COMMENT "Assembling the game folder in ${KOVRANT_GAME_DIR}"
    VERBATIM)
endfunction()

# tests/<folder>/ is one test program linked against the library of src/<folder>;
# tests/e2e/ registers whole-program scenarios itself.
function(kovrant_tests)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
  foreach(d ${dirs})
    if(NOT IS_DIRECTORY ${d})
      continue()
    endif()
    get_filename_component(folder ${d} NAME)
    if(folder STREQUAL "e2e")
      add_subdirectory(${d})
      continue()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${d}/*.cpp)
    if(NOT sources)
      continue()
    endif()
    set(lib kovrant_${folder})
    if(NOT TARGET ${lib})
      set(lib kovrant_scriptapi)
    endif()
    add_executable(test_${folder} ${sources})
    # Tests read the assembled game folder and run the tools: both are made
    # before any test program, so a test never finds them missing.
    add_dependencies(test_${folder} game)
    target_link_libraries(test_${folder} PRIVATE ${lib} ${KOVRANT_TEST_LIBS_${folder}}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(test_${folder} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(test_${folder} PRIVATE
      KOVRANT_TEST_DATA="${d}/data" KOVRANT_TOOLS_DIR="${CMAKE_BINARY_DIR}/tools"
      KOVRANT_GAME_DIR="${KOVRANT_GAME_DIR}" KOVRANT_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
    gtest_discover_tests(test_${folder} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "KOVRANT_HEADLESS=1;ALSOFT_DRIVERS=null")
  endforeach()
endfunction()

# Adds a source file to every executable defined so far, in every folder.
function(kovrant_add_to_every_program source)
  set(pending ${CMAKE_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${t} PRIVATE ${source})
      endif()
    endforeach()
  endwhile()
endfunction()
