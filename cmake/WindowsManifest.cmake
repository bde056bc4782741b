# Gives a Windows program the manifest platform/ui/win32/program.manifest, compiled in as its
# resource 1 of type 24 (RT_MANIFEST):
#
#   updater_add_manifest(<target>)
#
# The manifest asks for common controls 6 (themed controls), the rights of the user who
# starts the program (no elevation), and declares the program aware of the screen's pixel
# density, so that forms scale to it instead of being stretched as bitmaps.
include_guard(GLOBAL)
enable_language(RC)

function(updater_add_manifest TARGET)
  set(manifest ${PROJECT_SOURCE_DIR}/platform/ui/win32/program.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_manifest.rc)
  # windres reads the path as a C string: forward slashes need no escaping.
  file(CONFIGURE OUTPUT ${rc} CONTENT "1 24 \"${manifest}\"\n" @ONLY)
  target_sources(${TARGET} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
endfunction()
