# The date of the source: the newest entry of dist/changelog, as for any Debian package.
# It stands in for SOURCE_DATE_EPOCH wherever the environment does not set that, so that
# two builds of one commit give the same bytes however old their checkouts' files are.
file(STRINGS ${PROJECT_SOURCE_DIR}/dist/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s
                OUTPUT_VARIABLE KUMORIAL_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE date_result)
if(NOT date_result EQUAL 0 OR NOT KUMORIAL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "dist/changelog: no date in the newest entry's trailer line: '${trailer}'")
endif()

# rcc writes each resource file's time into the program: it runs with that date instead.
function(kumorial_dated_rcc target)
    set(wrapper ${PROJECT_BINARY_DIR}/rcc-dated)
    file(GENERATE OUTPUT ${wrapper}
         CONTENT "#!/bin/sh\n: \"\${SOURCE_DATE_EPOCH:=${KUMORIAL_SOURCE_DATE_EPOCH}}\"\nexport SOURCE_DATE_EPOCH\nexec \"$<TARGET_FILE:Qt6::rcc>\" \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set_property(TARGET ${target} PROPERTY AUTORCC_EXECUTABLE ${wrapper})
endfunction()
