# Shared compile settings for every target of the project.
add_library(lather_options INTERFACE)
target_compile_options(lather_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers
  $<$<BOOL:${LATHER_WERROR}>:-Werror>
  # g++ 12 reports std::string concatenation as overlapping memcpy at -O3 (GCC bug 105329).
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
target_include_directories(lather_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(lather_options INTERFACE
  LATHER_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  LATHER_VERSION="${PROJECT_VERSION}")

# lather_library(NAME SOURCES... [DEPS ...])
function(lather_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC lather_options ${ARG_DEPS})
endfunction()

# lather_test(NAME SOURCES... [DEPS ...]): one GoogleTest executable registered with CTest.
function(lather_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lather_options ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;LATHER_CONTENT_DIR=${PROJECT_SOURCE_DIR}/content")
endfunction()

# lather_executable(NAME SOURCES ... DEPS ... [WHOLE libs...]): WHOLE libraries are linked in
# full, because their component and asset types register themselves at start-up and content
# files may name types that no code refers to.
function(lather_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;WHOLE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lather_options ${ARG_DEPS} ${ARG_WHOLE} Threads::Threads)
  # One linker option for the whole group: CMake de-duplicates repeated options, which would
  # leave every archive after the first outside --whole-archive. The archives also appear as
  # ordinary libraries later on the line, which is harmless.
  if(ARG_WHOLE)
    set(group "--whole-archive")
    foreach(lib ${ARG_WHOLE})
      string(APPEND group ",$<TARGET_FILE:${lib}>")
      add_dependencies(${name} ${lib})
    endforeach()
    string(APPEND group ",--no-whole-archive")
    target_link_options(${name} PRIVATE "LINKER:${group}")
  endif()
endfunction()
