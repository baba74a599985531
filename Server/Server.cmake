# ServerCore holds the service's logic so tests link it; ChatRoomServer is the
# program. The room service's sources live in src/room/ and define
# CreateRoomService; RoomServiceNone.cpp holds a weak stand-in that returns
# nullptr. ServerCore is an object library so the linker always sees both and
# the room service's definition wins as soon as it exists.
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

file(GLOB SERVER_ROOM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/room/*.cpp)
# The storage: interfaces and their one implementation, on SQLite.
file(GLOB SERVER_STORAGE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/storage/*.cpp)
file(GLOB SERVER_NET_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/net/*.cpp)

add_library(ServerCore OBJECT
  src/ChatServer.cpp
  src/HallLogic.cpp
  src/HallServer.cpp
  src/PasswordHash.cpp
  src/RateLimit.cpp
  src/ServerConfig.cpp
  src/ServerLog.cpp
  src/VerifiedCredentials.cpp
  src/WebServer.cpp
  src/web/HttpGate.cpp
  src/web/KeyCheck.cpp
  src/RoomServiceNone.cpp
  ${SERVER_STORAGE_SOURCES}
  ${SERVER_NET_SOURCES}
  ${SERVER_ROOM_SOURCES})
target_include_directories(ServerCore PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(ServerCore PUBLIC ASIO_STANDALONE ASIO_NO_DEPRECATED)
# MediaRelay (src/media/Media.cmake, included below) runs inside the service.
target_link_libraries(ServerCore PUBLIC ChatCommon SQLite::SQLite3 PkgConfig::HTTPLIB
  OpenSSL::Crypto Threads::Threads MediaRelay)
include(${CMAKE_CURRENT_SOURCE_DIR}/src/ledger/Ledger.cmake)

add_executable(ChatRoomServer src/main.cpp)
target_link_libraries(ChatRoomServer PRIVATE ServerCore)

if(CHATROOM_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  file(GLOB SERVER_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp)
  if(SERVER_TESTS)
    add_chatroom_test(ServerTests SOURCES ${SERVER_TESTS} LIBS ServerCore)
  endif()
  # The storage contract, run against every backend that instantiates it.
  file(GLOB STORAGE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/storage/*Test.cpp)
  if(STORAGE_TESTS)
    add_chatroom_test(StorageTests SOURCES ${STORAGE_TESTS} LIBS ServerCore)
    target_include_directories(StorageTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/storage)
  endif()
endif()

include(${CMAKE_CURRENT_SOURCE_DIR}/fuzz/Fuzz.cmake OPTIONAL)

# The hall socket module against the service (see Client/Modules/ClientSocket).
if(CHATROOM_BUILD_TESTS AND TARGET ClientSocket)
  set(SOCKET_DIR ${PROJECT_SOURCE_DIR}/Client/Modules/ClientSocket)
  add_chatroom_test(ClientSocketTests SOURCES ${SOCKET_DIR}/tests/ClientSocketTest.cpp
    LIBS ServerCore ChatModuleInterfaces ${CMAKE_DL_LIBS})
  target_include_directories(ClientSocketTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  add_dependencies(ClientSocketTests ClientSocket)
endif()
include(${CMAKE_CURRENT_SOURCE_DIR}/tests/room/Room.cmake OPTIONAL)
include(${CMAKE_CURRENT_SOURCE_DIR}/tests/abuse/Abuse.cmake OPTIONAL)
include(${CMAKE_CURRENT_SOURCE_DIR}/src/media/Media.cmake)
