#include "PostgresServer.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace telikon::test {

namespace {

namespace fs = std::filesystem;

// Debian keeps the server's programs out of PATH, one folder per major version; the newest wins.
std::string ServerBinaries() {
    if (const char* given = std::getenv("TELIKON_POSTGRES_BIN"); given != nullptr && *given) {
        return given;
    }
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", error)) {
        if (fs::exists(version.path() / "bin" / "initdb") &&
            fs::exists(version.path() / "bin" / "pg_ctl")) {
            found.push_back(version.path() / "bin");
        }
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::atoi(a.parent_path().filename().c_str()) <
               std::atoi(b.parent_path().filename().c_str());
    });
    return found.empty() ? std::string() : found.back().string();
}

// Runs a program with its output to `log` (or nowhere), without a shell; whether it exited 0.
bool RunProgram(const std::vector<std::string>& args, const fs::path& log) {
    // Made before the fork: the child of a program with threads only opens, duplicates and execs.
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const char* const logPath = log.empty() ? "/dev/null" : log.c_str();
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(logPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::string TextOf(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    static std::unique_ptr<PostgresServer> server = Start(failure);
    why = failure;
    return server.get();
}

std::unique_ptr<PostgresServer> PostgresServer::Start(std::string& why,
                                                      const std::string& settings) {
    std::unique_ptr<PostgresServer> server(new PostgresServer());
    if (!server->Launch(settings, why)) {
        server.reset();
    }
    return server;
}

bool PostgresServer::Launch(const std::string& settings, std::string& why) {
    bin_ = ServerBinaries();
    if (bin_.empty()) {
        why =
            "no PostgreSQL server binaries (initdb, pg_ctl) under /usr/lib/postgresql: "
            "install the Debian package postgresql (scripts/install-deps.sh)";
        return false;
    }
    std::string pattern = (fs::temp_directory_path() / "telikon-postgres-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        why = "cannot make a folder for the server";
        return false;
    }
    folder_ = pattern;
    if (::geteuid() == 0) {
        // The server will not run as root: its folder belongs to nobody, who runs it.
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr || ::chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            why = "cannot give the server's folder to the user nobody";
            return false;
        }
        runAs_ = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    }
    const fs::path data = folder_ / "data";
    // The server's log is made by pg_ctl, as the server's user; initdb's by the test.
    const fs::path initdbLog = folder_ / "initdb.log";
    const fs::path serverLog = folder_ / "server.log";
    if (!RunProgram(As({bin_ + "/initdb", "-D", data.string(), "-U", "postgres", "-A", "trust",
                        "-E", "UTF8", "--locale=C", "--no-sync"}),
                    initdbLog)) {
        why = "initdb failed: " + TextOf(initdbLog);
        return false;
    }
    // Only the socket in our folder, no TCP; the superuser trusted there, everyone else with a
    // password. Written into the files initdb made, so they stay the server user's.
    Append(data / "postgresql.conf",
           "listen_addresses = ''\nunix_socket_directories = '" + folder_.string() +
               "'\nfsync = off\nmax_connections = 50\n" + settings,
           false);
    Append(data / "pg_hba.conf", "local all postgres trust\nlocal all all scram-sha-256\n", true);
    if (!RunProgram(As({bin_ + "/pg_ctl", "-D", data.string(), "-l", serverLog.string(), "-w", "-t",
                        "60", "start"}),
                    {})) {
        why = "the server would not start: " + TextOf(serverLog);
        return false;
    }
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

std::vector<std::string> PostgresServer::As(std::vector<std::string> command) const {
    command.insert(command.begin(), runAs_.begin(), runAs_.end());
    return command;
}

PostgresServer::~PostgresServer() {
    if (started_) {
        RunProgram(As({bin_ + "/pg_ctl", "-D", (folder_ / "data").string(), "-m", "immediate", "-w",
                       "stop"}),
                   {});
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

bool PostgresServer::Restart(std::string& error, const std::function<void()>& whileDown) {
    const fs::path serverLog = folder_ / "server.log";
    const std::string data = (folder_ / "data").string();
    if (!RunProgram(As({bin_ + "/pg_ctl", "-D", data, "-m", "fast", "-w", "-t", "60", "stop"}),
                    {})) {
        error = "the server would not stop: " + TextOf(serverLog);
        return false;
    }
    if (whileDown) {
        whileDown();
    }
    // -w waits until the server accepts connections, not only until it has started.
    if (!RunProgram(
            As({bin_ + "/pg_ctl", "-D", data, "-l", serverLog.string(), "-w", "-t", "60", "start"}),
            {})) {
        error = "the server would not start again: " + TextOf(serverLog);
        return false;
    }
    return true;
}

std::string PostgresServer::NewDatabase() {
    const std::string name = "journal" + std::to_string(++databases_);
    std::string error;
    // PostgreSQL 15 lets no one but the owner create in the schema public: the station is given
    // the right, the reader not.
    if (!Execute("postgres", "CREATE DATABASE " + name, error) ||
        !Execute(name, "GRANT CREATE ON SCHEMA public TO station", error)) {
        throw std::runtime_error("cannot make a database: " + error);
    }
    return name;
}

std::string PostgresServer::Uri(const std::string& database, const std::string& role,
                                const std::string& password) const {
    return "postgresql://" + role + ":" + password + "@/" + database + "?host=" + folder_.string();
}

int PostgresServer::ProcessId() const {
    std::ifstream pidFile(folder_ / "data" / "postmaster.pid");
    int pid = 0;
    pidFile >> pid;
    return pid;
}

bool PostgresServer::Execute(const std::string& database, const std::string& sql,
                             std::string& error) const {
    std::vector<std::vector<std::string>> rows;
    return Query(database, sql, rows, error);
}

bool PostgresServer::Query(const std::string& database, const std::string& sql,
                           std::vector<std::vector<std::string>>& rows, std::string& error) const {
    const std::string uri = "postgresql://postgres@/" + database + "?host=" + folder_.string();
    PGconn* connection = PQconnectdb(uri.c_str());
    bool ok = PQstatus(connection) == CONNECTION_OK;
    if (ok) {
        PQsetNoticeProcessor(
            connection, [](void*, const char*) {}, nullptr);
        PGresult* result = PQexec(connection, sql.c_str());
        ok =
            PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        rows.clear();
        for (int row = 0; ok && row < PQntuples(result); ++row) {
            std::vector<std::string>& texts = rows.emplace_back();
            for (int column = 0; column < PQnfields(result); ++column) {
                texts.emplace_back(PQgetvalue(result, row, column));
            }
        }
        PQclear(result);
    }
    if (!ok) {
        error = PQerrorMessage(connection);
    }
    PQfinish(connection);
    return ok;
}

}  // namespace telikon::test
