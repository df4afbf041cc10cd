# Cross-build for 32-bit Windows, the product's own architecture. It builds what ships, and its tests
# only when named (QOV_SHIP_ONLY): this machine's kernel cannot execute 32-bit code.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QOV_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
