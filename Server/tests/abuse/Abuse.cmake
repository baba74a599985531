# The abuse check: every attack of its table against the service, started as
# its own process, while a good client is served. The test runs the short
# form; run
#   build/<preset>/tests/AbuseCheck --service build/<preset>/app/ChatRoomServer --seconds 10
# for the long one.
if(CHATROOM_BUILD_TESTS)
  add_executable(AbuseCheck ${CMAKE_CURRENT_LIST_DIR}/AbuseCheck.cpp)
  set_target_properties(AbuseCheck PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(AbuseCheck PRIVATE ServerCore)
  add_dependencies(AbuseCheck ChatRoomServer)
  add_test(NAME AbuseShort COMMAND AbuseCheck --service $<TARGET_FILE:ChatRoomServer> --seconds 3)
  set_tests_properties(AbuseShort PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
endif()
