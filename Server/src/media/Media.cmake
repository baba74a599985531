# The media relay: its own library so the service and the AV control's tests
# both link it.
add_library(MediaRelay STATIC ${CMAKE_CURRENT_LIST_DIR}/MediaRelay.cpp)
target_include_directories(MediaRelay PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(MediaRelay PUBLIC ChatCommon Threads::Threads)

if(CHATROOM_BUILD_TESTS)
  add_chatroom_test(MediaRelayTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/MediaRelayTest.cpp
    LIBS MediaRelay)
endif()

# Live video through the whole service: chat engines take and watch mics, AV
# controls stream through the relay the service runs.
if(CHATROOM_BUILD_TESTS AND TARGET ClientModule AND TARGET AVEngineParts)
  add_chatroom_test(AVServiceTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/AVServiceTest.cpp
    LIBS ServerCore ClientModule AVEngineParts)
  target_include_directories(AVServiceTests PRIVATE ${PROJECT_SOURCE_DIR}/Server/tests
    ${PROJECT_SOURCE_DIR}/Server/tests/room)
endif()
