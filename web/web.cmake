# The browser build of the game (scripts/web): sitework.js, .wasm and .data with our own page,
# the app's manifest, icons and service worker, all in the build folder. scripts/web copies
# the files to serve from there, and fills in the build's version and sizes.
if(NOT TARGET sitework)
    message(FATAL_ERROR "the web build needs the app's sources")
endif()

set(sitework_web_fonts DejaVuSans.ttf DejaVuSans-Bold.ttf)
set(sitework_web_font_dir /usr/share/fonts/truetype/dejavu)
set(sitework_web_files
    "${CMAKE_SOURCE_DIR}/content@${SITEWORK_RUNTIME_SOURCE_DIR}/content"
    "${SITEWORK_GENERATED_DIR}/sounds@${SITEWORK_RUNTIME_GENERATED_DIR}/sounds")
foreach(font IN LISTS sitework_web_fonts)
    # The text renderer looks for Debian's DejaVu fonts where Debian puts them.
    list(APPEND sitework_web_files "${sitework_web_font_dir}/${font}@${sitework_web_font_dir}/${font}")
endforeach()
# SHELL: keeps each flag with its file; CMake would fold the repeated flags into one.
list(TRANSFORM sitework_web_files PREPEND "SHELL:--preload-file " OUTPUT_VARIABLE sitework_web_preload)

target_link_options(sitework PRIVATE
    -sUSE_SDL=0
    -sALLOW_MEMORY_GROWTH=1
    -sMIN_WEBGL_VERSION=2
    -sMAX_WEBGL_VERSION=2
    -sEXIT_RUNTIME=0
    -sEXPORTED_RUNTIME_METHODS=callMain,ccall,UTF8ToString
    # SDL's browser audio calls these runtime helpers; emscripten's own SDL port asks for them
    # the same way. Read from a file, as their names start with a dollar sign.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/sdl_runtime_helpers.json"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library_sitework.js"
    ${sitework_web_preload})
list(TRANSFORM sitework_web_fonts PREPEND "${sitework_web_font_dir}/")
set_property(TARGET sitework APPEND PROPERTY LINK_DEPENDS
    "${CMAKE_SOURCE_DIR}/web/pre.js" "${CMAKE_SOURCE_DIR}/web/library_sitework.js"
    ${sitework_web_fonts})
# The content goes into the data file at link time, so a changed scene relinks.
file(GLOB_RECURSE sitework_web_content CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
set_property(TARGET sitework APPEND PROPERTY LINK_DEPENDS ${sitework_web_content})
add_dependencies(sitework sitework_sounds)

foreach(page index.html manifest.webmanifest sw.js)
    configure_file("${CMAKE_SOURCE_DIR}/web/${page}" "${CMAKE_BINARY_DIR}/${page}" COPYONLY)
endforeach()

# The app's icons, drawn by our own tool at the sizes an installed web app asks for.
add_executable(make_icon "${CMAKE_SOURCE_DIR}/tools/make_icon.cpp"
    "${CMAKE_SOURCE_DIR}/src/app/render/png.cpp")
target_include_directories(make_icon PRIVATE "${CMAKE_SOURCE_DIR}/src")
target_include_directories(make_icon SYSTEM PRIVATE "${STB_IMAGE_WRITE_INCLUDE_DIR}")
sitework_strict(make_icon)
target_link_options(make_icon PRIVATE -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
set(sitework_icons)
foreach(size 192 512)
    set(icon "${CMAKE_BINARY_DIR}/icon-${size}.png")
    add_custom_command(OUTPUT "${icon}" COMMAND make_icon ${size} "${icon}" DEPENDS make_icon
        COMMENT "Drawing the ${size} px icon" VERBATIM)
    list(APPEND sitework_icons "${icon}")
endforeach()
add_custom_target(sitework_icons ALL DEPENDS ${sitework_icons})
add_dependencies(sitework sitework_icons)
