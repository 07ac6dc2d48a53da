# Writes the Debian copyright file (machine-readable format 1.0) from the project's LICENSE, so
# the two never disagree. Run as: cmake -DLICENSE=... -DOUTPUT=... -DCONTACT=... -P copyright.cmake
file(STRINGS "${LICENSE}" lines)
set(holder "")
set(body "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holder "${CMAKE_MATCH_1}")
  elseif(NOT line STREQUAL "MIT License" AND holder)
    # Continuation lines are indented by one space; an empty line is a lone dot.
    if(line STREQUAL "")
      string(APPEND body " .\n")
    else()
      string(APPEND body " ${line}\n")
    endif()
  endif()
endforeach()
if(NOT holder)
  message(FATAL_ERROR "${LICENSE} has no \"Copyright (c) ...\" line")
endif()
string(REGEX REPLACE "^ \\.\n" "" body "${body}")
file(WRITE "${OUTPUT}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: qvScreenSaver
Upstream-Contact: ${CONTACT}

Files: *
Copyright: ${holder}
License: Expat
${body}")
