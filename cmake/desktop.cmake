# The icon set drawn from the brand glyph, the window icon as a GResource,
# the desktop entry, the AppStream entry, and what `make install` lays out.

pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

add_executable(ivrel-icons tools/draw_icons.cpp)
target_link_libraries(ivrel-icons PRIVATE PkgConfig::PANGOCAIRO ivrel_warnings)

set(IVREL_ICON_DIR ${CMAKE_BINARY_DIR}/generated)
set(IVREL_HICOLOR_SIZES 32x32 128x128 256x256)
set(IVREL_ICON_OUTPUTS
  ${IVREL_ICON_DIR}/window_icon.cpp
  ${IVREL_ICON_DIR}/icons/32x32.png
  ${IVREL_ICON_DIR}/icons/128x128.png
  ${IVREL_ICON_DIR}/icons/128x128@2x.png
  ${IVREL_ICON_DIR}/icons/icon.ico
  ${IVREL_ICON_DIR}/icons/icon.icns)
foreach(size ${IVREL_HICOLOR_SIZES})
  list(APPEND IVREL_ICON_OUTPUTS ${IVREL_ICON_DIR}/hicolor/${size}/apps/app.ivrel.Ivrel.png)
endforeach()
add_custom_command(
  OUTPUT ${IVREL_ICON_OUTPUTS}
  COMMAND ivrel-icons ${IVREL_ICON_DIR}
  DEPENDS ivrel-icons
  COMMENT "Drawing the icons"
  VERBATIM)

# The window icon reaches GTK's icon theme through the application's resources:
# an icon placed directly in a resource path of the theme is found by name.
set(IVREL_GRESOURCE_XML ${IVREL_ICON_DIR}/icons.gresource.xml)
file(WRITE ${IVREL_GRESOURCE_XML} "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<gresources>
  <gresource prefix=\"/app/ivrel/Ivrel/icons\">
    <file alias=\"app.ivrel.Ivrel.png\">hicolor/128x128/apps/app.ivrel.Ivrel.png</file>
  </gresource>
</gresources>
")
add_custom_command(
  OUTPUT ${IVREL_ICON_DIR}/icons_resource.c
  COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${IVREL_ICON_DIR} --generate-source
    --target=${IVREL_ICON_DIR}/icons_resource.c ${IVREL_GRESOURCE_XML}
  DEPENDS ${IVREL_ICON_OUTPUTS} ${IVREL_GRESOURCE_XML}
  VERBATIM)

add_library(ivrel_icon STATIC ${IVREL_ICON_DIR}/window_icon.cpp)
add_library(ivrel_icon_resource STATIC ${IVREL_ICON_DIR}/icons_resource.c)
target_link_libraries(ivrel_icon_resource PUBLIC PkgConfig::GLIB)

# The AppStream entry, with the release from package.json and the size of the
# committed screenshot (scripts/screenshot.sh takes it again).
set(IVREL_SCREENSHOT data/screenshots/reader.png)
file(READ ${CMAKE_SOURCE_DIR}/${IVREL_SCREENSHOT} png_size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING ${png_size} 0 8 png_width)
string(SUBSTRING ${png_size} 8 8 png_height)
math(EXPR IVREL_SCREENSHOT_WIDTH "0x${png_width}")
math(EXPR IVREL_SCREENSHOT_HEIGHT "0x${png_height}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/${IVREL_SCREENSHOT})
set(IVREL_METAINFO ${CMAKE_BINARY_DIR}/generated/app.ivrel.Ivrel.metainfo.xml)
configure_file(data/app.ivrel.Ivrel.metainfo.xml.in ${IVREL_METAINFO} @ONLY)

install(TARGETS ivrel ivrel-bridge RUNTIME DESTINATION bin)
install(FILES ${IVREL_METAINFO} DESTINATION share/metainfo)
install(FILES data/app.ivrel.Ivrel.desktop DESTINATION share/applications)
foreach(size ${IVREL_HICOLOR_SIZES})
  install(FILES ${IVREL_ICON_DIR}/hicolor/${size}/apps/app.ivrel.Ivrel.png
    DESTINATION share/icons/hicolor/${size}/apps)
endforeach()
