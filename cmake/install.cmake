# install.cmake: the installed layout (launcher, game, assets, menu entry, icons, manual)
# and the Debian package built from it with `cpack -G DEB`.
#
# The game opens its assets and writes its settings relative to its working directory, so
# the real binary is kept out of PATH and a launcher on PATH gives it a per-player folder
# that links back to the shared, read-only assets.

include(GNUInstallDirs)

include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
set(VEXLORN_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR}
    CACHE STRING "Folder, relative to the prefix, that holds the launcher (games for Debian)")
set(VEXLORN_INSTALL_GAMEDIR ${CMAKE_INSTALL_LIBEXECDIR}/vexlorn
    CACHE STRING "Folder, relative to the prefix, that holds the game's real executable")
set(VEXLORN_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/vexlorn
    CACHE STRING "Folder, relative to the prefix, that holds the images, sounds and font")
option(VEXLORN_INSTALL_FONT_LINK
       "Install the font as a link to VEXLORN_FONT_SOURCE instead of a copy" ON)
set(VEXLORN_MAINTAINER "Vexlorn maintainers <maintainers@vexlorn.invalid>"
    CACHE STRING "Maintainer named in the Debian package")

set(install_stage ${CMAKE_BINARY_DIR}/install_stage)

# The game itself, out of PATH: only the launcher knows the folder it has to run in.
install(TARGETS vexlorn RUNTIME DESTINATION ${VEXLORN_INSTALL_GAMEDIR})
# A stripped installation (the package) also drops the compilers' notes, as Debian's own
# packages do: .comment only names the compilers that made each object.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VEXLORN_INSTALL_GAMEDIR}/vexlorn\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
")

# The launcher finds the game and the assets relative to its own location, so the same
# script works under /usr, under a home prefix and inside a package's staging tree.
set(launcher_bindir ${VEXLORN_INSTALL_BINDIR})
file(RELATIVE_PATH VEXLORN_BIN_TO_GAME /prefix/${launcher_bindir}
     /prefix/${VEXLORN_INSTALL_GAMEDIR})
file(RELATIVE_PATH VEXLORN_BIN_TO_DATA /prefix/${launcher_bindir}
     /prefix/${VEXLORN_INSTALL_DATADIR})
# The launcher tells the SDL 1.2 libraries apart as the scripts do, with a copy of their
# shared functions, so that the installed launcher stays one file.
set(sdl_library_script ${CMAKE_CURRENT_LIST_DIR}/../scripts/sdl_library.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sdl_library_script})
file(READ ${sdl_library_script} VEXLORN_SDL_LIBRARY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../packaging/vexlorn.in ${install_stage}/vexlorn
               @ONLY)
install(PROGRAMS ${install_stage}/vexlorn DESTINATION ${launcher_bindir})

# The generated images and sounds. Both letter-case spellings of the two shared names are
# entries of IMG, copied as they are: files stay files and links stay links.
if(TARGET assets)
  set(asset_dirs_optional "")
else()
  message(STATUS "No asset generator: the installation takes whatever IMG and SFX hold")
  set(asset_dirs_optional OPTIONAL)
endif()
install(DIRECTORY ${VEXLORN_GAME_DIR}/IMG ${VEXLORN_GAME_DIR}/SFX
        DESTINATION ${VEXLORN_INSTALL_DATADIR}
        ${asset_dirs_optional}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)

# The font belongs to a system font package; a link keeps one copy on the machine and
# follows that package's updates.
if(VEXLORN_INSTALL_FONT_LINK)
  # Made at install time, when the prefix is known: relative when the font lies under the
  # prefix, as packages want links within one tree to be, absolute otherwise.
  install(CODE "
    set(font ${VEXLORN_FONT_SOURCE})
    set(data_dir \${CMAKE_INSTALL_PREFIX}/${VEXLORN_INSTALL_DATADIR})
    string(FIND \${font} \${CMAKE_INSTALL_PREFIX}/ under_prefix)
    if(under_prefix EQUAL 0)
      file(RELATIVE_PATH font \${data_dir} \${font})
    endif()
    message(STATUS \"Installing: \${data_dir}/Aaargh.ttf -> \${font}\")
    file(MAKE_DIRECTORY \$ENV{DESTDIR}\${data_dir})
    file(CREATE_LINK \${font} \$ENV{DESTDIR}\${data_dir}/Aaargh.ttf SYMBOLIC)
  ")
else()
  install(FILES ${VEXLORN_GAME_DIR}/Aaargh.ttf DESTINATION ${VEXLORN_INSTALL_DATADIR})
endif()

# Menu entry, with the launcher's full path under any prefix but /usr, known only when the
# installation runs.
install(CODE "
  set(desktop_source \"${CMAKE_CURRENT_LIST_DIR}/../packaging/vexlorn.desktop\")
  set(desktop_stage \"${install_stage}/applications/vexlorn.desktop\")
  set(launcher_bindir \"${launcher_bindir}\")
  set(applications_dir \"${CMAKE_INSTALL_DATAROOTDIR}/applications\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cmake\")
")

# The history for players, CHANGELOG.md, made into the package's change log and the
# metadata's release list, each headed by this build's version and date.
set(changes_source ${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changes_source})
foreach(form debian appstream)
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/changes.sh ${form} ${changes_source}
            ${VEXLORN_VERSION} ${VEXLORN_RELEASE_EPOCH} ${VEXLORN_MAINTAINER}
    OUTPUT_VARIABLE changes_${form} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "CHANGELOG.md cannot be read as the history of ${VEXLORN_VERSION}")
  endif()
endforeach()
# Writes text into file when it holds something else, so that an unchanged file is not rebuilt.
function(vexlorn_write file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()
vexlorn_write(${install_stage}/changelog "${changes_debian}")

# What software centres list: AppStream metadata, named after its id as they look it up.
set(metainfo_source ${CMAKE_CURRENT_LIST_DIR}/../packaging/vexlorn.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${metainfo_source})
file(READ ${metainfo_source} metainfo)
string(REGEX REPLACE "<releases>.*</releases>" "<releases>\n${changes_appstream}  </releases>"
       metainfo "${metainfo}")
vexlorn_write(${install_stage}/vexlorn.metainfo.xml "${metainfo}")
install(FILES ${install_stage}/vexlorn.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo
        RENAME invalid.vexlorn.Vexlorn.metainfo.xml)

# The package's answers to lintian's findings that are not faults, each with its reason.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../packaging/vexlorn.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME vexlorn)

# Manual page and the package's documents, compressed as Debian wants them; -n keeps the
# archives free of time stamps so that rebuilding gives the same bytes.
find_program(VEXLORN_GZIP gzip REQUIRED)
set(doc_sources ${CMAKE_CURRENT_LIST_DIR}/../packaging)
# The manual page's title line names the version of this build and the month of its date.
file(READ ${doc_sources}/vexlorn.6 manual)
execute_process(COMMAND env LC_ALL=C date -u -d @${VEXLORN_RELEASE_EPOCH} "+%B %Y"
                OUTPUT_VARIABLE manual_month OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "(\n\\.TH VEXLORN 6 )\"[^\"]*\" \"vexlorn [^\"]*\""
       "\\1\"${manual_month}\" \"vexlorn ${VEXLORN_VERSION}\"" manual "${manual}")
file(CONFIGURE OUTPUT ${install_stage}/vexlorn.6 CONTENT "${manual}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${doc_sources}/vexlorn.6)
add_custom_command(
  OUTPUT ${install_stage}/vexlorn.6.gz ${install_stage}/changelog.gz
  COMMAND ${VEXLORN_GZIP} -9nc ${install_stage}/vexlorn.6 > ${install_stage}/vexlorn.6.gz
  COMMAND ${VEXLORN_GZIP} -9nc ${install_stage}/changelog > ${install_stage}/changelog.gz
  DEPENDS ${install_stage}/vexlorn.6 ${install_stage}/changelog
  COMMENT "Compressing the manual page and the change log")
add_custom_target(install_docs ALL
                  DEPENDS ${install_stage}/vexlorn.6.gz ${install_stage}/changelog.gz)
install(FILES ${install_stage}/vexlorn.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${install_stage}/changelog.gz ${doc_sources}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Icons: the first invader of the generated sprite sheet, padded to a square and enlarged
# without smoothing, so that the icon is the game's own art.
set(VEXLORN_ICON_SIZES 16 32 48 64 128)
find_program(VEXLORN_CONVERT convert)
if(TARGET assets AND VEXLORN_CONVERT)
  set(icon_files "")
  set(icon_sheet ${VEXLORN_GAME_DIR}/IMG/VX-Sprites.png)
  foreach(size ${VEXLORN_ICON_SIZES})
    set(icon ${install_stage}/icons/${size}/vexlorn.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${install_stage}/icons/${size}
      COMMAND ${VEXLORN_CONVERT} ${icon_sheet} -crop 25x25+0+0 +repage
              -background none -gravity center -extent 32x32
              -filter point -resize ${size}x${size} -strip ${icon}
      DEPENDS assets ${icon_sheet}
      COMMENT "Drawing the ${size} px icon")
    list(APPEND icon_files ${icon})
    install(FILES ${icon}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${icon_files})
else()
  message(STATUS "No icons: they need the asset generator and ImageMagick's convert")
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexlorn)
set(CPACK_PACKAGE_VERSION ${VEXLORN_VERSION})
set(CPACK_PACKAGE_CONTACT ${VEXLORN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fixed-screen arcade shooter against a marching fleet")
set(CPACK_PACKAGE_DESCRIPTION
    "A formation of 55 invaders marches across the screen, drops towards the\n"
    "ground at each edge, speeds up as it thins and drops bullets on the player.\n"
    "The player slides a base along the bottom, fires back one shot at a time,\n"
    "hides behind four bunkers that crumble pixel by pixel and shoots the mystery\n"
    "ship when it crosses the top. Three lives, a bonus life at 1500 points and a\n"
    "replay on the game-over screen.\n"
    "\n"
    "Every image and sound of the game is made by its own generator. Each player\n"
    "keeps their own settings in ~/.local/share/vexlorn.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(VEXLORN_DEB_DEPENDS "" CACHE STRING
    "The package's Depends, when dpkg-shlibdeps cannot tell them (a cross build)")
find_program(VEXLORN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
if(VEXLORN_DEB_DEPENDS)
  # A cross build's libraries are not installed on this machine, where dpkg-shlibdeps looks
  # for them: the release script passes the native package's list, made from the same
  # Debian's same libraries.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${VEXLORN_DEB_DEPENDS})
elseif(VEXLORN_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  # The SDL 1.2 runtime libraries, with the versions the binary was linked against.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libsdl1.2debian, libsdl-image1.2, libsdl-mixer1.2, libsdl-ttf2.0-0, fonts-dejavu-core")
endif()
# sdl12-compat shows the window enlarged to suit the screen; the launcher picks it when it is
# installed, and the game still runs, at 1x, on the classic library alone.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsdl1.2-compat)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
