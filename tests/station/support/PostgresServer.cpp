/*
 * Runs a private PostgreSQL server for tests. It finds initdb and pg_ctl, initialises a data
 * folder in a temporary directory, limits the server to a Unix socket there, starts it and creates
 * the station and reader roles. Shared builds one server per program; Control runs pg_ctl through
 * the shell, prefixed with runAs_. Execute opens a new superuser connection for each statement.
 */
#include "PostgresServer.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "ToolRun.h"

namespace telikon::test {

namespace {

namespace fs = std::filesystem;

// Debian keeps the server's programs out of PATH, one folder per major version; the newest wins.
std::string ServerBinaries() {
    // A non-empty environment variable overrides the search.
    if (const char* given = std::getenv("TELIKON_POSTGRES_BIN"); given != nullptr && *given) {
        return given;
    }
    std::vector<fs::path> found;
    std::error_code error;
    // The error_code overload yields no entries instead of throwing when the folder is absent.
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", error)) {
        if (fs::exists(version.path() / "bin" / "initdb") &&
            fs::exists(version.path() / "bin" / "pg_ctl")) {
            found.push_back(version.path() / "bin");
        }
    }
    // Sorts by the numeric folder name: "9" sorts before "16", which a plain string comparison
    // would reverse, so back() is the newest.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::atoi(a.parent_path().filename().c_str()) <
               std::atoi(b.parent_path().filename().c_str());
    });
    // An empty result means not found, which is what BinariesInstalled tests.
    return found.empty() ? std::string() : found.back().string();
}

// With `truncate` the file is replaced, otherwise the text is appended.
void Append(const fs::path& file, const std::string& text, bool truncate) {
    std::ofstream out(file, truncate ? std::ios::trunc : std::ios::app);
    out << text;
}

}  // namespace

bool PostgresServer::BinariesInstalled() {
    return !ServerBinaries().empty();
}

PostgresServer* PostgresServer::Shared(std::string& why) {
    static std::string failure;
    // The static is initialised once, on the first call; every later call gets the same pointer
    // and the same `failure` text.
    static std::unique_ptr<PostgresServer> server = [] {
        // Uses new because the constructor is private to the class.
        std::unique_ptr<PostgresServer> started(new PostgresServer());
        if (!started->Start(failure)) {
            started.reset();
        }
        return started;
    }();
    why = failure;
    return server.get();
}

bool PostgresServer::Start(std::string& why) {
    bin_ = ServerBinaries();
    if (bin_.empty()) {
        why =
            "no PostgreSQL server binaries (initdb, pg_ctl) under /usr/lib/postgresql: "
            "install the Debian package postgresql (scripts/install-deps.sh)";
        return false;
    }
    if (::geteuid() == 0) {
        // The server will not run as root: its folder belongs to nobody, who runs it.
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr ||
            ::chown(folder_.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            why = "cannot give the server's folder to the user nobody";
            return false;
        }
        // Prefixes initdb and every later pg_ctl call, so the data folder stays owned by one user.
        runAs_ = "runuser -u nobody -- ";
    }
    const fs::path data = folder_ / "data";
    // The server's log is made by pg_ctl, as the server's user; initdb's by the test.
    const fs::path initdbLog = folder_ / "initdb.log";
    const fs::path serverLog = folder_ / "server.log";
    // Output goes to initdbLog so that a failure can quote it.
    if (std::system((runAs_ + ShellQuoted(bin_ + "/initdb") + " -D " + ShellQuoted(data.string()) +
                     " -U postgres -A trust -E UTF8 --locale=C --no-sync >" +
                     ShellQuoted(initdbLog.string()) + " 2>&1")
                        .c_str()) != 0) {
        why = "initdb failed: " + TextOf(initdbLog);
        return false;
    }
    // Only the socket in our folder, no TCP; the superuser trusted there, everyone else with a
    // password. Written into the files initdb made, so they stay the server user's.
    Append(data / "postgresql.conf",
           "listen_addresses = ''\nunix_socket_directories = '" + folder_.path().string() +
               "'\nfsync = off\nmax_connections = 50\n",
           false);
    // Truncates, so only these two socket rules apply.
    Append(data / "pg_hba.conf", "local all postgres trust\nlocal all all scram-sha-256\n", true);
    if (!Control("-l " + ShellQuoted(serverLog.string()) + " -w -t 60 start")) {
        why = "the server would not start: " + TextOf(serverLog);
        return false;
    }
    // Set before the roles are made, so the destructor stops the server even if that step fails.
    started_ = true;
    std::string error;
    if (!Execute("postgres",
                 "CREATE ROLE station LOGIN PASSWORD '" + std::string(kStationPassword) +
                     "'; CREATE ROLE reader LOGIN PASSWORD '" + kReaderPassword + "'",
                 error)) {
        why = "cannot make the roles: " + error;
        return false;
    }
    return true;
}

PostgresServer::~PostgresServer() {
    if (started_) {
        // Immediate mode ends the server without a clean shutdown.
        Control("-m immediate -w stop");
    }
}

bool PostgresServer::Control(const std::string& arguments) const {
    return std::system((runAs_ + ShellQuoted(bin_ + "/pg_ctl") + " -D " +
                        ShellQuoted((folder_ / "data").string()) + " " + arguments +
                        " >/dev/null 2>&1")
                           .c_str()) == 0;
}

bool PostgresServer::Restart(std::string& error, const std::function<void()>& whileDown) {
    const fs::path serverLog = folder_ / "server.log";
    if (!Control("-m fast -w -t 60 stop")) {
        error = "the server would not stop: " + TextOf(serverLog);
        return false;
    }
    if (whileDown) {
        whileDown();
    }
    // -w waits until the server accepts connections, not only until it has started.
    if (!Control("-l " + ShellQuoted(serverLog.string()) + " -w -t 60 start")) {
        error = "the server would not start again: " + TextOf(serverLog);
        return false;
    }
    return true;
}

std::string PostgresServer::NewDatabase() {
    // Names run journal1, journal2 and so on from a per-server counter.
    const std::string name = "journal" + std::to_string(++databases_);
    std::string error;
    // PostgreSQL 15 lets no one but the owner create in the schema public: the station is given
    // the right, the reader not.
    if (!Execute("postgres", "CREATE DATABASE " + name, error) ||
        !Execute(name, "GRANT CREATE ON SCHEMA public TO station", error)) {
        // Throws instead of returning an error, so a test cannot go on without its database.
        throw std::runtime_error("cannot make a database: " + error);
    }
    return name;
}

std::string PostgresServer::Uri(const std::string& database, const std::string& role,
                                const std::string& password) const {
    // The empty host before "/" together with host=<folder> makes libpq use the socket in that
    // folder.
    return "postgresql://" + role + ":" + password + "@/" + database +
           "?host=" + folder_.path().string();
}

bool PostgresServer::Execute(const std::string& database, const std::string& sql,
                             std::string& error) const {
    const std::string uri =
        "postgresql://postgres@/" + database + "?host=" + folder_.path().string();
    // A connection object comes back even when connecting fails, so PQfinish is needed on both
    // paths.
    PGconn* connection = PQconnectdb(uri.c_str());
    bool ok = PQstatus(connection) == CONNECTION_OK;
    if (ok) {
        PQsetNoticeProcessor(
            connection, [](void*, const char*) {}, nullptr);
        PGresult* result = PQexec(connection, sql.c_str());
        // Both plain commands and queries returning rows count as success.
        ok =
            PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
    }
    if (!ok) {
        // The connection's message covers both a failed connection and a failed statement.
        error = PQerrorMessage(connection);
    }
    PQfinish(connection);
    return ok;
}

}  // namespace telikon::test
