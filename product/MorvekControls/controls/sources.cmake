file(GLOB controls_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.rc)
target_sources(MorvekControls PRIVATE ${controls_srcs})
target_link_libraries(MorvekControls PRIVATE qovkbclient winlayer ole32 oleaut32 uuid comctl32 gdi32 user32 shell32)
