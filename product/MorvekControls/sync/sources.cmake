# The exchange itself is a static library, so that the tests check the folder format and the
# knowledge-base side with the same code; the DLL adds only the entry.
add_library(morveksync STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SyncDocumentFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncDelta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncKnowledgeBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncExchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncMerge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncMovedTask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncFolderLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncTestHold.cpp)
qov_include_root(morveksync_root PATHS product/MorvekControls/sync)
target_include_directories(morveksync PUBLIC ${morveksync_root})
target_link_libraries(morveksync PUBLIC qovkbclient winlayer ole32 oleaut32 uuid)
target_sources(MorvekControls PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SyncEntry.cpp)
target_link_libraries(MorvekControls PRIVATE morveksync shlwapi user32)
