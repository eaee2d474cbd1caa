# version.cmake: the game's version, from the one place that holds it, the file VERSION.
#
# VERSION names the next release, X.Y.Z. A build of the commit that the annotated tag vX.Y.Z
# marks is that release. Any other build is a development build and says so in a Debian-style
# suffix, X.Y.Z~N.gHASH: N commits after the newest annotated v tag (after the first commit
# while there is none), HASH the commit's first 12 hex digits. The "~" sorts it before the
# release X.Y.Z. A lightweight tag makes no release.
#
# The release's date is the tag's date; a development build's is its commit's. An unpacked
# source archive has no history: the release script puts the full version and the date (in
# seconds since 1970) beside VERSION as cmake/archive-version there. Without either, the date
# is SOURCE_DATE_EPOCH's, or 0.
#
# Included, it sets VEXLORN_VERSION and VEXLORN_RELEASE_EPOCH. Run as a script,
#   cmake -D source=DIR [-D print=date] -P cmake/version.cmake
# it prints the version of the source tree DIR, or its date.

function(vexlorn_version_of source out_var date_var)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${date_var} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
  else()
    set(${date_var} 0 PARENT_SCOPE)
  endif()
  file(STRINGS ${source}/VERSION base LIMIT_COUNT 1)
  if(NOT base MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "${source}/VERSION must hold X.Y.Z, not '${base}'")
  endif()
  if(EXISTS ${source}/cmake/archive-version)
    file(STRINGS ${source}/cmake/archive-version lines LIMIT_COUNT 2)
    list(GET lines 0 version)
    list(GET lines 1 date)
    set(${out_var} ${version} PARENT_SCOPE)
    set(${date_var} ${date} PARENT_SCOPE)
    return()
  endif()
  find_program(VEXLORN_GIT git)
  if(NOT VEXLORN_GIT OR NOT EXISTS ${source}/.git)
    set(${out_var} ${base} PARENT_SCOPE)
    return()
  endif()
  set(git ${VEXLORN_GIT} -C ${source})
  # describe without --tags sees annotated tags only.
  execute_process(COMMAND ${git} describe --exact-match --match v${base} HEAD
                  RESULT_VARIABLE tagged OUTPUT_QUIET ERROR_QUIET)
  if(tagged EQUAL 0)
    execute_process(COMMAND ${git} for-each-ref "--format=%(taggerdate:unix)" refs/tags/v${base}
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(${out_var} ${base} PARENT_SCOPE)
    set(${date_var} ${date} PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${git} log -1 --format=%ct HEAD OUTPUT_VARIABLE date
                  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    set(${date_var} ${date} PARENT_SCOPE)
  endif()
  execute_process(COMMAND ${git} describe --long --abbrev=12 --match "v[0-9]*" HEAD
                  RESULT_VARIABLE status OUTPUT_VARIABLE described ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND described MATCHES "-([0-9]+)-g([0-9a-f]+)$")
    set(count ${CMAKE_MATCH_1})
    set(hash ${CMAKE_MATCH_2})
  else()
    execute_process(COMMAND ${git} rev-list --count HEAD OUTPUT_VARIABLE count
                    RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${git} rev-parse --short=12 HEAD OUTPUT_VARIABLE hash
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT status EQUAL 0)
      set(${out_var} ${base} PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${out_var} "${base}~${count}.g${hash}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT source)
    get_filename_component(source ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  endif()
  vexlorn_version_of(${source} version release_date)
  if(print STREQUAL "date")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${release_date})
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${version})
  endif()
else()
  get_filename_component(vexlorn_source_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  vexlorn_version_of(${vexlorn_source_root} vexlorn_found_version vexlorn_found_date)
  set(VEXLORN_VERSION ${vexlorn_found_version})
  set(VEXLORN_RELEASE_EPOCH ${vexlorn_found_date})
  # A new commit or tag gives a new version: the tree configures itself again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vexlorn_source_root}/VERSION)
  if(EXISTS ${vexlorn_source_root}/.git/HEAD)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vexlorn_source_root}/.git/HEAD)
  endif()
endif()
