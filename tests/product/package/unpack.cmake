# cmake -DZIP=<zip> -DDEST=<folder> -P unpack.cmake: DEST emptied, then the ZIP unpacked into it.
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "no ZIP ${ZIP}: build the target qov_package")
endif()
file(REMOVE_RECURSE "${DEST}")
file(MAKE_DIRECTORY "${DEST}")
file(ARCHIVE_EXTRACT INPUT "${ZIP}" DESTINATION "${DEST}")
