#pragma once

#include <gtest/gtest.h>

#include <string>

#include "PostgresServer.h"

// In a test: the program's server into `server`, or the test ends, skipped where this machine has
// no server programs and failed where it has them and the server would not start.
#define TELIKON_TAKE_POSTGRES_SERVER(server) \
    TELIKON_TAKE_POSTGRES_SERVER_FROM(server, ::telikon::test::PostgresServer::Shared)

// The same with the server that `take` (Shared, SharedTls) gives.
#define TELIKON_TAKE_POSTGRES_SERVER_FROM(server, take)                 \
    do {                                                                \
        std::string serverProblem;                                      \
        (server) = (take)(serverProblem);                               \
        if ((server) == nullptr) {                                      \
            if (::telikon::test::PostgresServer::BinariesInstalled()) { \
                FAIL() << serverProblem;                                \
            }                                                           \
            GTEST_SKIP() << serverProblem;                              \
        }                                                               \
    } while (false)
