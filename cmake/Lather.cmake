# Shared compile settings for every target of the project.
add_library(lather_options INTERFACE)
target_compile_options(lather_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers
  $<$<BOOL:${LATHER_WERROR}>:-Werror>
  # g++ 12 reports std::string concatenation as overlapping memcpy at -O3 (GCC bug 105329).
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
target_compile_definitions(lather_options INTERFACE
  LATHER_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  LATHER_VERSION="${PROJECT_VERSION}")

# Every module is seen through an include root of its own in the build tree
# (build/<tree>/include/<folder>/, e.g. include/platform_core), which holds a link to each header
# of the module's folder under its repository path: "platform/core/Log.h" resolves only for a
# target that links lather_engine_core, directly or through a library whose headers include it.
# Subfolders are modules of their own (core/savedata, ui/kit) and are not published with their
# parent; two libraries of one folder (app/) share its root.
function(lather_publish_headers target dir)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(REPLACE "/" "_" flat ${rel})
  set(root ${CMAKE_BINARY_DIR}/include/${flat})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${rel})
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.h ${dir}/*.hpp ${dir}/*.inl)
  foreach(header ${headers})
    file(CREATE_LINK ${dir}/${header} ${root}/${rel}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# lather_library(NAME SOURCES... [PUBLIC deps...] [PRIVATE deps...]): a module's library,
# publishing the headers of the folder it is declared in. PUBLIC: what its headers include (who
# includes them needs those too); PRIVATE: what only its sources use, kept from its users. DEPS
# means PUBLIC.
function(lather_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC lather_options ${ARG_DEPS} ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  lather_publish_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# Tests and benchmarks see their own trees (tests/..., bench/...) whole: their fixtures and
# helpers; the modules' headers only through the libraries they link (as fuzz targets do).
add_library(lather_test_headers INTERFACE)
add_library(lather_bench_headers INTERFACE)
foreach(tree tests bench)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/include/lather_${tree})
  if(NOT IS_SYMLINK ${CMAKE_BINARY_DIR}/include/lather_${tree}/${tree})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${tree} ${CMAKE_BINARY_DIR}/include/lather_${tree}/${tree} SYMBOLIC)
  endif()
endforeach()
# Both see both: the benchmarks build scenes of the tests, and the allocation tests count at
# malloc with the benchmarks' counter.
target_include_directories(lather_test_headers INTERFACE ${CMAKE_BINARY_DIR}/include/lather_tests
                           ${CMAKE_BINARY_DIR}/include/lather_bench)
target_link_libraries(lather_bench_headers INTERFACE lather_test_headers)

# lather_test(NAME SOURCES... [DEPS ...]): one GoogleTest executable registered with CTest.
function(lather_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lather_options lather_test_headers ${ARG_DEPS} GTest::gtest GTest::gtest_main
                        Threads::Threads)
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
