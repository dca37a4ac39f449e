# The WebAssembly build (Debian's emscripten; see scripts/web.sh): the libraries come from
# LATHER_WEB_PREFIX (SDL2, Bullet, zlib built from their Debian sources) and Debian's header-only
# packages, seen through a folder of links so that /usr/include itself stays out of the path.
set(LATHER_WEB_PREFIX "$ENV{HOME}/.cache/lather-web/prefix" CACHE PATH "SDL2, Bullet and zlib built for the web")
set(web_headers ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${web_headers})
foreach(entry glm nlohmann stb fast_float fmt CLI tiny_obj_loader.h)
  if(NOT EXISTS ${web_headers}/${entry})
    file(CREATE_LINK /usr/include/${entry} ${web_headers}/${entry} SYMBOLIC)
  endif()
endforeach()

function(lather_web_target name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${ARG_LIBS}" INTERFACE_LINK_OPTIONS "${ARG_OPTIONS}")
endfunction()

lather_web_target(SDL2::SDL2 INCLUDES ${LATHER_WEB_PREFIX}/include/SDL2 LIBS ${LATHER_WEB_PREFIX}/lib/libSDL2.a)
lather_web_target(ZLIB::ZLIB INCLUDES ${LATHER_WEB_PREFIX}/include LIBS ${LATHER_WEB_PREFIX}/lib/libz.a)
lather_web_target(PkgConfig::BULLET INCLUDES ${LATHER_WEB_PREFIX}/include/bullet
  LIBS "${LATHER_WEB_PREFIX}/lib/libBulletSoftBody.a;${LATHER_WEB_PREFIX}/lib/libBulletDynamics.a;${LATHER_WEB_PREFIX}/lib/libBulletCollision.a;${LATHER_WEB_PREFIX}/lib/libLinearMath.a")
# WebGL 2 is OpenGL ES 3.
lather_web_target(PkgConfig::GLES OPTIONS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
lather_web_target(glm::glm INCLUDES ${web_headers})
lather_web_target(nlohmann_json::nlohmann_json INCLUDES ${web_headers})
lather_web_target(CLI11::CLI11 INCLUDES ${web_headers})
lather_web_target(Threads::Threads)

# The libraries Debian ships built (stb, tinyobjloader) are compiled from their headers.
file(WRITE ${CMAKE_BINARY_DIR}/web-stb.c
  "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n"
  "#define STB_RECT_PACK_IMPLEMENTATION\n#include <stb_rect_pack.h>\n"
  "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n"
  "#include <stb_vorbis.h>\n")
add_library(lather_web_stb STATIC ${CMAKE_BINARY_DIR}/web-stb.c)
target_include_directories(lather_web_stb SYSTEM PUBLIC ${web_headers}/stb)
target_compile_options(lather_web_stb PRIVATE -O2 -w)
add_library(PkgConfig::STB ALIAS lather_web_stb)
file(WRITE ${CMAKE_BINARY_DIR}/web-tinyobj.cpp "#define TINYOBJLOADER_IMPLEMENTATION\n#include <tiny_obj_loader.h>\n")
add_library(lather_web_tinyobj STATIC ${CMAKE_BINARY_DIR}/web-tinyobj.cpp)
target_include_directories(lather_web_tinyobj SYSTEM PUBLIC ${web_headers})
target_compile_options(lather_web_tinyobj PRIVATE -O2 -w)
add_library(tinyobjloader::tinyobjloader ALIAS lather_web_tinyobj)

# Exceptions are part of the engine's contract (a throwing callback is logged, the frame goes on).
# Routines hand over to each other by tail calls (symmetric transfer): every current browser has them.
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)
set(LATHER_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(LATHER_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# The game for the page: the content and the default font packed into lather.data, the saves'
# folder in IndexedDB (platform/backend/WebStorage.js, WebLibrary.js), the page's own HTML around it.
function(lather_web_executable name)
  set(font /usr/share/fonts/truetype/dejavu)
  set(storage ${PROJECT_SOURCE_DIR}/platform/backend/WebStorage.js)
  set(library ${PROJECT_SOURCE_DIR}/platform/backend/WebLibrary.js)
  target_link_options(${name} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web
    -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXIT_RUNTIME=0
    "-sEXPORTED_FUNCTIONS=_main,_lather_set_background,_lather_set_safe_area"
    "-sEXPORTED_RUNTIME_METHODS=callMain"
    "SHELL:--pre-js ${storage}"
    "SHELL:--js-library ${library}"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${font}/DejaVuSans.ttf@${font}/DejaVuSans.ttf"
    "SHELL:--preload-file ${font}/DejaVuSans-Bold.ttf@${font}/DejaVuSans-Bold.ttf")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${storage} ${library})
endfunction()
