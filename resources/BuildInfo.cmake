# Writes the build information (revision, local changes, build time) into
# OUT; run at build time. Without a git checkout the revision stays empty.
set(_rev "")
set(_mod "false")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SRC} rev-list --count HEAD
    OUTPUT_VARIABLE _out RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_rc EQUAL 0)
    set(_rev "${_out}")
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SRC} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE _st OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT _st STREQUAL "")
      set(_mod "true")
    endif()
  endif()
endif()
string(TIMESTAMP _time "%Y/%m/%d %H:%M:%S")
file(WRITE ${OUT}.tmp "// Written by the build.\n#include \"app/Version.h\"\n\n"
  "const char* const BuildRevision = \"${_rev}\";\n"
  "const bool BuildModified = ${_mod};\n"
  "const char* const BuildTime = \"${_time}\";\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
