# Read by cpack before it packages: the package's time stamps default to the newest
# changelog entry's date.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KUMORIAL_CHANGELOG_EPOCH}")
endif()
