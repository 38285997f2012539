# The browser build: the portable layers, the page's backends (src/platform/web) and the web entry
# point, linked by emscripten into one page with its script, its .wasm and the files it loads.
# Configured by `make web`; the resources come from the desktop build's generator, which runs on
# this machine (KRUGLAUF_NATIVE_BUILD names that build folder).

set(KRUGLAUF_NATIVE_BUILD "" CACHE PATH "the desktop build folder whose generator wrote the resources")
set(KRUGLAUF_WEB_OUT "${CMAKE_BINARY_DIR}/.." CACHE PATH "where the page and its files are written")
set(KRUGLAUF_SOUNDFONT_FILE "/usr/share/sounds/sf2/TimGM6mb.sf2" CACHE FILEPATH "the General MIDI soundfont the page plays with")
set(KRUGLAUF_SOUNDFONT_LICENCE "/usr/share/doc/timgm6mb-soundfont/copyright" CACHE FILEPATH "its licence")
get_filename_component(KR_WEB_OUT "${KRUGLAUF_WEB_OUT}" ABSOLUTE)

if(NOT EXISTS "${KRUGLAUF_NATIVE_BUILD}/generated/BuiltinResources.cpp")
  message(FATAL_ERROR "KRUGLAUF_NATIVE_BUILD must name a desktop build that has generated its resources")
endif()

# No threads: the page needs no cross-origin isolation. The layers that take Threads::Threads get
# nothing (the standard library's locks are no-ops without threads).
add_library(Threads::Threads INTERFACE IMPORTED)

# kr_web_page(<entry .cpp>): the page. Blocking calls (the sleep to a frame's deadline, the modal
# dialogs, the HTTP exchange) are kept by Asyncify, so the shell and its loop are the desktop's.
function(kr_web_page entry)
  set(web ${CMAKE_SOURCE_DIR}/src/platform/web)
  add_executable(kruglauf ${entry})
  target_compile_options(kruglauf PRIVATE ${KR_WARNINGS})
  target_link_libraries(kruglauf PRIVATE kr_plat_web kruglauf_core kruglauf_resources)
  set_target_properties(kruglauf PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${KR_WEB_OUT})
  target_link_options(kruglauf PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432
    -sTOTAL_STACK=1048576 -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFILESYSTEM=0
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_kr_audio_render -sEXPORTED_RUNTIME_METHODS=ENV
    --pre-js ${web}/page.js)
  set_property(TARGET kruglauf APPEND PROPERTY LINK_DEPENDS ${web}/page.js)

  # The page itself and the files it loads beside the script.
  set(copies
    ${web}/index.html ${web}/page.css ${web}/effects-worklet.js
    ${CMAKE_SOURCE_DIR}/third_party/js-synthesizer/js-synthesizer.min.js
    ${CMAKE_SOURCE_DIR}/third_party/js-synthesizer/js-synthesizer.worklet.min.js
    ${CMAKE_SOURCE_DIR}/third_party/js-synthesizer/libfluidsynth-2.4.6.js
    ${CMAKE_SOURCE_DIR}/third_party/js-synthesizer/LICENSE.js-synthesizer.txt)
  set(outputs)
  foreach(f ${copies})
    get_filename_component(name ${f} NAME)
    add_custom_command(OUTPUT ${KR_WEB_OUT}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${f} ${KR_WEB_OUT}/${name}
                       DEPENDS ${f} VERBATIM)
    list(APPEND outputs ${KR_WEB_OUT}/${name})
  endforeach()
  # The synthesizer's LGPL-2.1 travels with the page; the system's copy of that licence is used.
  set(lgpl /usr/share/common-licenses/LGPL-2.1)
  add_custom_command(OUTPUT ${KR_WEB_OUT}/LICENSE.fluidsynth.txt
                     COMMAND ${CMAKE_COMMAND} -E copy ${lgpl} ${KR_WEB_OUT}/LICENSE.fluidsynth.txt DEPENDS ${lgpl} VERBATIM)
  list(APPEND outputs ${KR_WEB_OUT}/LICENSE.fluidsynth.txt)
  if(EXISTS "${KRUGLAUF_SOUNDFONT_FILE}")
    add_custom_command(OUTPUT ${KR_WEB_OUT}/soundfont.sf2 ${KR_WEB_OUT}/soundfont-licence.txt
      COMMAND ${CMAKE_COMMAND} -E copy ${KRUGLAUF_SOUNDFONT_FILE} ${KR_WEB_OUT}/soundfont.sf2
      COMMAND ${CMAKE_COMMAND} -E copy ${KRUGLAUF_SOUNDFONT_LICENCE} ${KR_WEB_OUT}/soundfont-licence.txt
      DEPENDS ${KRUGLAUF_SOUNDFONT_FILE} VERBATIM)
    list(APPEND outputs ${KR_WEB_OUT}/soundfont.sf2 ${KR_WEB_OUT}/soundfont-licence.txt)
  else()
    message(WARNING "no soundfont at ${KRUGLAUF_SOUNDFONT_FILE}: the page plays without music")
  endif()
  add_custom_target(kruglauf_page_files ALL DEPENDS ${outputs})
endfunction()

add_subdirectory(src)

add_library(kruglauf_resources STATIC "${KRUGLAUF_NATIVE_BUILD}/generated/BuiltinResources.cpp")
target_link_libraries(kruglauf_resources PUBLIC kr_res)
target_include_directories(kruglauf_resources PRIVATE ${CMAKE_SOURCE_DIR}/src)
