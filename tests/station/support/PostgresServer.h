#pragma once

#include <functional>
#include <memory>
#include <string>

#include "TempDir.h"

namespace telikon::test {

// A PostgreSQL server of the test program's own, in a temporary folder and reached only through a
// Unix socket there, made with initdb and started with pg_ctl as an unprivileged user (initdb
// refuses root), and stopped when the program ends. Its roles:
//   postgres  the superuser, trusted on the socket, making the databases;
//   station   password kStationPassword, with the right to create tables in each database;
//   reader    password kReaderPassword, with no right to create anything.
class PostgresServer {
  public:
    static constexpr const char* kStationPassword = "station-secret";
    static constexpr const char* kReaderPassword = "reader-secret";

    // Whether this machine has the server's programs: the tests that need a server are skipped
    // only where it has not, and fail where it has and the server would not start.
    static bool BinariesInstalled();
    // The program's server, started at the first call; nullptr with `why` set when the server
    // binaries are not installed or the server would not start.
    static PostgresServer* Shared(std::string& why);

    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // A new empty database for one test; its name.
    std::string NewDatabase();
    // A URI for `role` with `password` on `database`, through the server's socket.
    std::string Uri(const std::string& database, const std::string& role = "station",
                    const std::string& password = kStationPassword) const;
    // Runs `sql` on `database` as the superuser; false with `error` set when it fails.
    bool Execute(const std::string& database, const std::string& sql, std::string& error) const;
    const std::filesystem::path& SocketFolder() const { return folder_.path(); }
    // Restarts the server as an administrator does (fast: every session is cut off at once),
    // running `whileDown` between the stop and the start, and waits until it accepts
    // connections again; false with `error` set when it would not come back.
    bool Restart(std::string& error, const std::function<void()>& whileDown = {});

  private:
    PostgresServer() = default;
    bool Start(std::string& why);
    // pg_ctl with `arguments` as the server's user; whether it succeeded.
    bool Control(const std::string& arguments) const;

    TempDir folder_;
    std::string bin_;    // the folder of initdb and pg_ctl
    std::string runAs_;  // "runuser -u nobody -- " when run as root, else empty
    bool started_ = false;
    int databases_ = 0;
};

}  // namespace telikon::test

// In a test: the program's server into `server`, or the test ends, skipped where this machine has
// no server programs and failed where it has them and the server would not start.
#define TELIKON_TAKE_POSTGRES_SERVER(server)                               \
    do {                                                                   \
        std::string serverProblem;                                         \
        (server) = ::telikon::test::PostgresServer::Shared(serverProblem); \
        if ((server) == nullptr) {                                         \
            if (::telikon::test::PostgresServer::BinariesInstalled()) {    \
                FAIL() << serverProblem;                                   \
            }                                                              \
            GTEST_SKIP() << serverProblem;                                 \
        }                                                                  \
    } while (false)
