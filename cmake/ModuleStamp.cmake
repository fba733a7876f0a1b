# Writes the stamp that the program and each of its modules carry: a module runs the
# program's own code, so one from another build (other headers, another version, another
# compiler or set of sanitizers) is refused before it is called. The stamp is a digest of
# what the two sides share, so two builds of one source give the same bytes.
#   cmake -DOUTPUT=<header> -DSOURCE_DIR=<src> -DVERSION=<version> -DBUILD="<compiler, flags>" -P ModuleStamp.cmake
# The header is rewritten only when the stamp changes, so that nothing rebuilds otherwise.
file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h)
list(SORT headers)
set(shared "${BUILD}")
foreach(header ${headers})
    file(SHA256 ${SOURCE_DIR}/${header} digest)
    string(APPEND shared "\n${header} ${digest}")
endforeach()
string(SHA256 digest "${shared}")
string(SUBSTRING ${digest} 0 20 digest)
set(text "// Written by the build (cmake/ModuleStamp.cmake).\n#pragma once\n#define KUMORIAL_MODULE_STAMP \"${VERSION}-${digest}\"\n")
set(old "")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
