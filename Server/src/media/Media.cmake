# The media relay: its own library so the service and the AV control's tests
# both link it.
add_library(MediaRelay STATIC ${CMAKE_CURRENT_LIST_DIR}/MediaRelay.cpp)
target_include_directories(MediaRelay PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(MediaRelay PUBLIC ChatCommon Threads::Threads)

if(CHATROOM_BUILD_TESTS)
  add_chatroom_test(MediaRelayTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/MediaRelayTest.cpp
    LIBS MediaRelay)
endif()
