# The gift ledger (src/ledger/) is part of the service's core.
file(GLOB SERVER_LEDGER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
target_sources(ServerCore PRIVATE ${SERVER_LEDGER_SOURCES})

# The ledger benchmark (run by hand): build/<preset>/bench/LedgerBench
add_executable(LedgerBench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/../../bench/LedgerBench.cpp)
set_target_properties(LedgerBench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_libraries(LedgerBench PRIVATE ServerCore)

# Gift load on a running service, for the gift benchmark and the kill test
# (tools/gift-bench.sh, tools/ledger-kill-test.sh): build/<preset>/bench/GiftLoad
add_executable(GiftLoad ${CMAKE_CURRENT_LIST_DIR}/../../bench/GiftLoad.cpp)
set_target_properties(GiftLoad PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_libraries(GiftLoad PRIVATE ServerCore)

# The kill -9 test in short (three kills); tools/ledger-kill-test.sh runs 20.
if(CHATROOM_BUILD_TESTS)
  add_test(NAME LedgerKillTest
    COMMAND ${PROJECT_SOURCE_DIR}/tools/ledger-kill-test.sh 3 ${CMAKE_BINARY_DIR})
  set_tests_properties(LedgerKillTest PROPERTIES TIMEOUT 180 LABELS durability)
endif()
