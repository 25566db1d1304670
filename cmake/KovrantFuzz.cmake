# Fuzz targets: every reader of untrusted data has one. A target is a source
# file that defines LLVMFuzzerTestOneInput(data, size) and nothing else. It is
# built one of two ways:
#   - with -DKOVRANT_FUZZ=ON (clang only: ./build.sh fuzz) as a libFuzzer
#     program, fuzz/fuzz_<name>, with every library instrumented for coverage
#     and built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   - otherwise, when the tests are built, as a replay program,
#     fuzz/fuzz_replay_<name>, that ctest runs over the target's corpus (each
#     input, every truncation of it and every single flipped byte) under the
#     test build's sanitizers.
#
# kovrant_fuzz_target(name SOURCES file... LIBS target... CORPUS dir [DICT file])
#   CORPUS: the folder of seeds and of every input that once found a fault,
#           relative to the source tree (tests/<folder>/data/fuzz/<name>).
#   DICT:   an optional libFuzzer dictionary (tokens of a text format).

option(KOVRANT_FUZZ "Build the fuzz targets with clang and libFuzzer" OFF)

if(KOVRANT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KOVRANT_FUZZ needs clang (configure with CMAKE_CXX_COMPILER=clang++)")
  endif()
  # Every library the targets link is instrumented, so libFuzzer sees the
  # branches of the readers and the sanitizers see their memory.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
endif()

function(kovrant_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES OR NOT ARG_CORPUS)
    message(FATAL_ERROR "kovrant_fuzz_target(${name}): SOURCES and CORPUS are required")
  endif()
  set(corpus ${CMAKE_SOURCE_DIR}/${ARG_CORPUS})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "kovrant_fuzz_target(${name}): corpus ${corpus} does not exist")
  endif()
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)

  if(KOVRANT_FUZZ)
    set(exe fuzz_${name})
    add_executable(${exe} ${ARG_SOURCES})
    target_compile_definitions(${exe} PRIVATE KOVRANT_LIBFUZZER)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${exe})
    set(dict "")
    if(ARG_DICT)
      set(dict ${CMAKE_SOURCE_DIR}/${ARG_DICT})
    endif()
    set_property(GLOBAL APPEND PROPERTY KOVRANT_FUZZ_LIST "${name} ${corpus} ${dict}")
  elseif(KOVRANT_TESTS)
    set(exe fuzz_replay_${name})
    add_executable(${exe} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/FuzzReplayMain.cpp)
    add_test(NAME fuzz_replay.${name} COMMAND ${exe} ${corpus})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz TIMEOUT 300
      ENVIRONMENT "KOVRANT_HEADLESS=1;ALSOFT_DRIVERS=null")
  else()
    return()
  endif()
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# Writes build/<dir>/fuzz/targets.txt, one "name corpus [dictionary]" line per
# target, which ./build.sh fuzz runs. Call once, after the last target.
function(kovrant_fuzz_write_list)
  if(NOT KOVRANT_FUZZ)
    return()
  endif()
  get_property(list GLOBAL PROPERTY KOVRANT_FUZZ_LIST)
  list(JOIN list "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${text}\n")
endfunction()
