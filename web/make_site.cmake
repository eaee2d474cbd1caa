# make_site.cmake: puts the folder to publish together from a finished browser build.
# Variables: build (the emscripten build folder), site (the folder to write), icons (icon_gen's
# folder), font (the TrueType source), pyftsubset, source (web/), game_version
# (the game's version, from VERSION).
file(REMOVE_RECURSE ${site})
file(MAKE_DIRECTORY ${site})

foreach(name index.wasm index.data)
  file(COPY_FILE ${build}/${name} ${site}/${name})
endforeach()
# Emscripten names the data file's package with a random id on every build; the id is made from
# the data file's digest instead, so that the same data gives the same script, byte for byte.
file(READ ${build}/index.js script)
file(SHA256 ${site}/index.data data_digest)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5"
       package_id "${data_digest}")
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${package_id}\""
       script "${script}")
file(WRITE ${site}/index.js "${script}")
foreach(name favicon.png icon-192.png icon-512.png)
  file(COPY_FILE ${icons}/${name} ${site}/${name})
endforeach()
file(COPY_FILE ${source}/manifest.webmanifest ${site}/manifest.webmanifest)

# The game draws the score and its messages in printable ASCII; the rest of the font is weight.
execute_process(
  COMMAND ${pyftsubset} ${font} --unicodes=U+0020-007E --layout-features= --no-hinting
          --desubroutinize --output-file=${site}/Aaargh.ttf
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pyftsubset failed (${status}) on ${font}")
endif()

# The page's loader counts against the sizes of what it fetches.
set(downloads "")
foreach(name index.js index.wasm index.data Aaargh.ttf)
  file(SIZE ${site}/${name} size)
  string(APPEND downloads "[\"${name}\",${size}],")
endforeach()
string(REGEX REPLACE ",$" "" downloads "${downloads}")
file(READ ${build}/index.html page)
string(FIND "${page}" "'@VEXLORN_DOWNLOADS@'" at)
if(at LESS 0)
  message(FATAL_ERROR "index.html has no place for the download sizes")
endif()
string(REPLACE "'@VEXLORN_DOWNLOADS@'" "[${downloads}]" page "${page}")
# The page names the version it is, for whoever publishes or reports on it.
string(FIND "${page}" "@VEXLORN_GAME_VERSION@" at)
if(at LESS 0)
  message(FATAL_ERROR "index.html has no place for the version")
endif()
string(REPLACE "@VEXLORN_GAME_VERSION@" "${game_version}" page "${page}")
file(WRITE ${site}/index.html "${page}")

# The service worker's cache is named after the content of everything it keeps, so a new build
# is a new cache and the old one is dropped.
set(kept index.html index.js index.wasm index.data Aaargh.ttf favicon.png icon-192.png
    icon-512.png manifest.webmanifest)
set(digests "")
set(kept_list "\"./\"")
foreach(name IN LISTS kept)
  file(SHA256 ${site}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND kept_list ", \"${name}\"")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 version)
file(READ ${source}/sw.js worker)
string(REPLACE "@VEXLORN_VERSION@" "${version}" worker "${worker}")
string(REPLACE "'@VEXLORN_FILES@'" "[${kept_list}]" worker "${worker}")
file(WRITE ${site}/sw.js "${worker}")
