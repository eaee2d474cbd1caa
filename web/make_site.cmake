# make_site.cmake: puts the folder to publish together from a finished browser build.
# Variables: build (the emscripten build folder), site (the folder to write), icons (icon_gen's
# folder), font (the TrueType source), pyftsubset, source (web/), game_version (the game's
# version, from VERSION).
#
# Every file but the page (index.html), the service worker (sw.js) and the licences
# (LICENSE.txt, LICENSE-font.txt), whose addresses must not change, is published under a name that carries a digest of its content: a browser or a cache
# in between that keeps a file under its name can never hand out an old one for a new build,
# and the page of one build names exactly the files of that build.
cmake_policy(VERSION 3.18)
file(REMOVE_RECURSE ${site})
file(MAKE_DIRECTORY ${site})
set(work ${build}/site-parts)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

foreach(name index.wasm index.data)
  file(COPY_FILE ${build}/${name} ${work}/${name})
endforeach()
# Emscripten names the data file's package with a random id on every build; the id is made from
# the data file's digest instead, so that the same data gives the same script, byte for byte.
file(READ ${build}/index.js script)
file(SHA256 ${work}/index.data data_digest)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5"
       package_id "${data_digest}")
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${package_id}\""
       script "${script}")
file(WRITE ${work}/index.js "${script}")
foreach(name favicon.png icon-192.png icon-512.png icon-maskable-512.png)
  if(EXISTS ${icons}/${name})
    file(COPY_FILE ${icons}/${name} ${work}/${name})
  endif()
endforeach()
file(GLOB page_parts RELATIVE ${source}/page ${source}/page/*.js ${source}/page/*.css)
foreach(name IN LISTS page_parts)
  file(COPY_FILE ${source}/page/${name} ${work}/${name})
endforeach()

# The game draws the score and its messages in printable ASCII; the rest of the font is weight.
# The font's own names stay, its copyright, trademark and licence (name IDs 0, 7, 13, 14) too.
execute_process(
  COMMAND ${pyftsubset} ${font} --unicodes=U+0020-007E --layout-features= --no-hinting
          --desubroutinize --name-IDs=0,1,2,3,4,5,6,7,13,14 --output-file=${work}/Aaargh.ttf
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pyftsubset failed (${status}) on ${font}")
endif()

# Publishes ${work}/name as name.<digest>.ext and sets published_<name> to the new name.
set(published "")
function(publish name)
  file(SHA256 ${work}/${name} digest)
  string(SUBSTRING "${digest}" 0 12 digest)
  string(REGEX REPLACE "^([^.]+)\\.(.*)$" "\\1.${digest}.\\2" hashed "${name}")
  file(COPY_FILE ${work}/${name} ${site}/${hashed})
  set(published_${name} ${hashed} PARENT_SCOPE)
  set(published ${published} ${hashed} PARENT_SCOPE)
endfunction()

set(icon_names "")
foreach(name favicon.png icon-192.png icon-512.png icon-maskable-512.png)
  if(EXISTS ${work}/${name})
    publish(${name})
    list(APPEND icon_names ${name})
  endif()
endforeach()
foreach(name index.js index.wasm index.data Aaargh.ttf ${page_parts})
  publish(${name})
endforeach()

# The manifest names the icons by their published names, and is published by its own digest.
file(READ ${source}/manifest.webmanifest manifest)
foreach(name IN LISTS icon_names)
  string(REPLACE "\"${name}\"" "\"${published_${name}}\"" manifest "${manifest}")
endforeach()
file(WRITE ${work}/manifest.webmanifest "${manifest}")
publish(manifest.webmanifest)

# The build's version: a digest of every published name, each of which holds its own digest.
list(SORT published)
string(SHA256 version "${published}")
string(SUBSTRING "${version}" 0 16 version)

# The page: every placeholder @name@ becomes the published name, and the loader's table of
# the files it waits for, with their sizes, goes in.
set(files "")
foreach(pair script:index.js wasm:index.wasm data:index.data font:Aaargh.ttf)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 role)
  list(GET pair 1 name)
  file(SIZE ${work}/${name} size)
  string(APPEND files "\"${role}\":[\"${published_${name}}\",${size}],")
endforeach()
string(REGEX REPLACE ",$" "" files "${files}")
file(READ ${source}/page/index.html page)
string(REPLACE "@build@" "{\"version\":\"${version}\",\"files\":{${files}}}" page "${page}")
foreach(name index.js index.wasm index.data Aaargh.ttf manifest.webmanifest ${icon_names}
        ${page_parts})
  string(REPLACE "@${name}@" "${published_${name}}" page "${page}")
endforeach()
if(page MATCHES "@[a-z0-9.-]+@")
  message(FATAL_ERROR "web/page/index.html names a file the site does not have: ${CMAKE_MATCH_0}")
endif()
# The page names the version it is, for whoever publishes or reports on it.
string(FIND "${page}" "@VEXLORN_GAME_VERSION@" at)
if(at LESS 0)
  message(FATAL_ERROR "index.html has no place for the version")
endif()
string(REPLACE "@VEXLORN_GAME_VERSION@" "${game_version}" page "${page}")
file(WRITE ${site}/index.html "${page}")

# The service worker keeps the page and every published file in a cache named by the version.
set(kept_list "\"./\"")
foreach(name IN LISTS published)
  string(APPEND kept_list ", \"${name}\"")
endforeach()
file(READ ${source}/sw.js worker)
string(REPLACE "@VEXLORN_VERSION@" "${version}" worker "${worker}")
string(REPLACE "'@VEXLORN_FILES@'" "[${kept_list}]" worker "${worker}")
file(WRITE ${site}/sw.js "${worker}")

# The game's licence, and the font's, whose terms must go with every copy of it.
file(COPY_FILE ${source}/../LICENSE ${site}/LICENSE.txt)
file(COPY_FILE ${source}/LICENSE-font.txt ${site}/LICENSE-font.txt)
