# desktop_entry.cmake: writes the installed menu entry, run by install.cmake when the prefix
# is known. A menu starts Exec by name through its own PATH, which holds /usr/bin but not, on
# every system, /usr/games, /opt/vexlorn/bin or ~/.local/bin: unless the launcher is
# /usr/bin/vexlorn, the entry names it by its full path, quoted and escaped as desktop entries
# want.
#
# In: desktop_source (packaging/vexlorn.desktop), desktop_stage (a scratch file of the same
# name), launcher_bindir and applications_dir (relative to the prefix), and the install's
# CMAKE_INSTALL_PREFIX.

get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(prefix STREQUAL "/usr" AND launcher_bindir STREQUAL "bin")
  set(exec vexlorn)
else()
  set(exec "${prefix}/${launcher_bindir}/vexlorn")
  if(exec MATCHES "\n")
    message(FATAL_ERROR "The menu entry cannot name a launcher whose path holds a line end")
  endif()
  # Characters the Exec key reserves need the path in double quotes, inside which ", `, $
  # and \ take a backslash.
  if(exec MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
  endif()
  # Then the rules of every string value: a percent sign is a field code unless doubled, and
  # a backslash is written twice.
  string(REPLACE "%" "%%" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()

file(READ "${desktop_source}" entry)
string(REGEX MATCH "\nExec=[^\n]*" exec_line "${entry}")
string(REPLACE "${exec_line}" "\nExec=${exec}" entry "${entry}")
file(WRITE "${desktop_stage}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${applications_dir}" TYPE FILE
     FILES "${desktop_stage}")
