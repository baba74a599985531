// The storage on one SQLite file (chatroom.db): created and seeded with the
// demo set on first start; files of earlier versions open as they are, and
// tables they lack are added. Every write is one committed transaction (WAL,
// synchronous=FULL) on one connection that all threads share; the gift
// ledger writes its batches on a second one.
#pragma once

#include <memory>
#include <string>

#include "storage/Storage.h"

struct ServerConfig;

// Nothing and `error` set on failure. ":memory:" keeps everything in memory.
std::unique_ptr<IStorage> OpenSqliteStorage(const std::string& path, const ServerConfig& config,
                                            std::string* error);
