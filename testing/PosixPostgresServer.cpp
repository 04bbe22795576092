/*
 * Runs a throwaway PostgreSQL server for tests in a fresh temporary folder, optionally with TLS
 * and certificates it makes itself with openssl. Launch sets things up in order: it finds the
 * binaries, runs initdb, writes the server's settings and access rules, makes certificates for
 * TLS, starts the server, then creates the station, reader and certificate roles. Every later
 * query connects as the trusted superuser over the Unix socket in that folder. The destructor
 * stops a started server and deletes the folder. Shared and SharedTls start one server each per
 * process.
 */
#include "PostgresServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace telikon::test {

namespace {

namespace fs = std::filesystem;

// Debian keeps the server's programs out of PATH, one folder per major version; the newest wins.
std::string ServerBinaries() {
    // A non-empty TELIKON_POSTGRES_BIN overrides the search.
    if (const char* given = std::getenv("TELIKON_POSTGRES_BIN"); given != nullptr && *given) {
        return given;
    }
    std::vector<fs::path> found;
    std::error_code error;
    // The error_code overload makes a missing /usr/lib/postgresql an empty search rather than an
    // exception.
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", error)) {
        if (fs::exists(version.path() / "bin" / "initdb") &&
            fs::exists(version.path() / "bin" / "pg_ctl")) {
            found.push_back(version.path() / "bin");
        }
    }
    // Sorts by the version folder as a number, so "16" comes after "9", which plain text order
    // would reverse. A folder name that is not a number counts as 0.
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
        // execv takes non-const pointers. The strings stay alive in `args` until the wait below
        // returns.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const char* const logPath = log.empty() ? "/dev/null" : log.c_str();
    const pid_t child = ::fork();
    if (child == 0) {
        // O_CLOEXEC closes only this descriptor at exec; the dup2 copies on stdout and stderr stay
        // open. Exit code 127 turns a failed open or exec into a plain failure for the parent.
        const int out = ::open(logPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork (-1), a wait error or a death by signal all count as failure.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::string TextOf(const fs::path& file) {
    std::ifstream in(file);
    // An unreadable or missing file gives an empty text.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Append(const fs::path& file, const std::string& text, bool truncate) {
    std::ofstream out(file, truncate ? std::ios::trunc : std::ios::app);
    out << text;
}

constexpr const char* kOpenssl = "/usr/bin/openssl";
// Where the certificates are made, within the server's folder.
constexpr const char* kTlsFolder = "tls";
// The role that logs in over TCP with its client certificate instead of a password.
constexpr const char* kCertificateRole = "certstation";

// A new key `name`.key and its certificate `name`.crt in `folder` for the common name `subject`,
// signed by the authority `authority` there (its .crt and .key), or by itself when `authority` is
// empty (an authority's own), with the certificate extensions in `extensions`; false with `why`
// set (openssl's words) when openssl fails. Keys are readable by their owner only, as libpq and
// the server demand.
bool MakeCertificate(const fs::path& folder, const std::string& name, const std::string& subject,
                     const std::string& authority, const std::string& extensions,
                     std::string& why) {
    const std::string key = (folder / (name + ".key")).string();
    const std::string certificate = (folder / (name + ".crt")).string();
    const fs::path log = folder / (name + ".log");
    // A new P-256 key with no passphrase (-nodes), so the server and libpq can read it unattended.
    std::vector<std::string> request{kOpenssl,  "req", "-new",     "-nodes",
                                     "-newkey", "ec",  "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                     "-keyout", key,   "-subj",    "/CN=" + subject};
    bool made = false;
    if (authority.empty()) {
        // A self-signed certificate for an authority, valid for 3650 days.
        request.insert(request.end(), {"-x509", "-days", "3650", "-out", certificate});
        made = RunProgram(request, log);
    } else {
        const std::string signingRequest = (folder / (name + ".csr")).string();
        request.insert(request.end(), {"-out", signingRequest});
        // -CAcreateserial makes the authority's serial file beside it on its first signing.
        std::vector<std::string> sign{kOpenssl,
                                      "x509",
                                      "-req",
                                      "-in",
                                      signingRequest,
                                      "-CA",
                                      (folder / (authority + ".crt")).string(),
                                      "-CAkey",
                                      (folder / (authority + ".key")).string(),
                                      "-CAcreateserial",
                                      "-days",
                                      "3650",
                                      "-out",
                                      certificate};
        if (!extensions.empty()) {
            const fs::path extensionFile = folder / (name + ".ext");
            Append(extensionFile, extensions + "\n", true);
            sign.insert(sign.end(), {"-extfile", extensionFile.string()});
        }
        // Signing runs only if the request succeeded. Each run truncates the shared log, so `why`
        // shows the last step's output.
        made = RunProgram(request, log) && RunProgram(sign, log);
    }
    // A failed chmod is reported like an openssl failure.
    if (!made || ::chmod(key.c_str(), 0600) != 0) {
        why = "openssl could not make the certificate " + name + ": " + TextOf(log);
        return false;
    }
    return true;
}

// A server with TLS names its socket by its TCP port; one without, by the default port.
std::string PortParameter(int port) {
    // Port 0 adds nothing; port 5433 adds "&port=5433", which picks the socket file named after
    // that port.
    return port != 0 ? "&port=" + std::to_string(port) : std::string();
}

// A port of the loopback that no one listens on now.
int FreePort() {
    // Binding to port 0 lets the system pick a free loopback port, and getsockname reads which
    // one. The probe is closed before returning, so the port is only known free at that moment.
    // Any failure gives 0.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (probe >= 0 &&
        ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (probe >= 0) {
        ::close(probe);
    }
    return port;
}

}  // namespace

bool PostgresServer::BinariesInstalled() {
    return !ServerBinaries().empty();
}

// Started on the first call only. A function-local static is initialized once even with threads.
// Later calls get the same server, or nullptr with the first failure's text.
PostgresServer* PostgresServer::Shared(std::string& why) {
    static std::string failure;
    static std::unique_ptr<PostgresServer> server = Start(failure);
    why = failure;
    return server.get();
}

PostgresServer* PostgresServer::SharedTls(std::string& why) {
    static std::string failure;
    static std::unique_ptr<PostgresServer> server = Start(failure, "", true);
    why = failure;
    return server.get();
}

std::unique_ptr<PostgresServer> PostgresServer::Start(std::string& why, const std::string& settings,
                                                      bool tls) {
    std::unique_ptr<PostgresServer> server(new PostgresServer());
    if (!server->Launch(settings, tls, why)) {
        // Resetting runs the destructor, which removes whatever folder Launch had made and stops
        // the server if it had started.
        server.reset();
    }
    return server;
}

bool PostgresServer::Launch(const std::string& settings, bool tls, std::string& why) {
    bin_ = ServerBinaries();
    if (bin_.empty()) {
        why =
            "no PostgreSQL server binaries (initdb, pg_ctl) under /usr/lib/postgresql: "
            "install the Debian package postgresql (scripts/install-deps.sh)";
        return false;
    }
    std::string pattern = (fs::temp_directory_path() / "telikon-postgres-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` becomes the folder's path.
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
        // As() prefixes every server command with this, so initdb and pg_ctl run as nobody.
        runAs_ = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    }
    const fs::path data = folder_ / "data";
    const fs::path initdbLog = folder_ / "initdb.log";
    // Only the superuser postgres exists at first, trusted; the C locale and --no-sync keep setup
    // fast.
    if (!RunProgram(As({bin_ + "/initdb", "-D", data.string(), "-U", "postgres", "-A", "trust",
                        "-E", "UTF8", "--locale=C", "--no-sync"}),
                    initdbLog)) {
        why = "initdb failed: " + TextOf(initdbLog);
        return false;
    }
    // The socket in our folder, the superuser trusted there, everyone else with a password.
    // Written into the files initdb made, so they stay the server user's.
    std::string conf =
        "unix_socket_directories = '" + folder_.string() + "'\nfsync = off\nmax_connections = 50\n";
    // The server takes the first line that matches a connection: the superuser over the socket
    // needs nothing, and every other role needs a password.
    std::string hba = "local all postgres trust\nlocal all all scram-sha-256\n";
    if (tls) {
        if (!MakeCertificates(why)) {
            return false;
        }
        // On TCP, the loopback only and TLS only: a plain connection is refused by the server
        // itself, as a floor's administrator would have it.
        const fs::path certificates = folder_ / kTlsFolder;
        conf += "listen_addresses = '127.0.0.1'\nssl = on\nssl_cert_file = '" +
                (certificates / "server.crt").string() + "'\nssl_key_file = '" +
                (certificates / "server.key").string() + "'\nssl_ca_file = '" +
                (certificates / "ca.crt").string() + "'\n";
        // The reject line comes first, so no plain TCP connection reaches the lines below it.
        // certstation proves itself by its client certificate, and the other roles by password.
        hba += "hostnossl all all all reject\nhostssl all " + std::string(kCertificateRole) +
               " 127.0.0.1/32 cert\nhostssl all all 127.0.0.1/32 scram-sha-256\n";
    } else {
        conf += "listen_addresses = ''\n";
    }
    // `settings` follows the defaults, so a caller's setting of the same name wins. pg_hba.conf is
    // replaced, not appended to.
    Append(data / "postgresql.conf", conf + settings, false);
    Append(data / "pg_hba.conf", hba, true);
    if (!StartListening(tls, why)) {
        return false;
    }
    // Set before the roles are made, so a failure from here on still stops the server in the
    // destructor.
    started_ = true;
    std::string error;
    std::string roles = "CREATE ROLE station LOGIN PASSWORD '" + std::string(kStationPassword) +
                        "'; CREATE ROLE reader LOGIN PASSWORD '" + kReaderPassword + "'";
    if (tls) {
        roles += "; CREATE ROLE " + std::string(kCertificateRole) + " LOGIN";
    }
    if (!Execute("postgres", roles, error)) {
        why = "cannot make the roles: " + error;
        return false;
    }
    return true;
}

bool PostgresServer::MakeCertificates(std::string& why) {
    const fs::path certificates = folder_ / kTlsFolder;
    std::error_code error;
    fs::create_directory(certificates, error);
    if (error) {
        why = "cannot make a folder for the certificates: " + error.message();
        return false;
    }
    if (!MakeCertificate(certificates, "ca", "Telikon test authority", "", "", why) ||
        !MakeCertificate(certificates, "other-ca", "Another floor's authority", "", "", why) ||
        !MakeCertificate(certificates, "server", "localhost", "ca",
                         "subjectAltName = DNS:localhost, IP:127.0.0.1", why)) {
        return false;
    }
    // The server reads its key as its own user, and only a key no one else may read.
    if (!runAs_.empty()) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr ||
            ::chown((certificates / "server.key").c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            why = "cannot give the server's key to the user nobody";
            return false;
        }
    }
    return true;
}

bool PostgresServer::StartListening(bool tls, std::string& why) {
    const fs::path data = folder_ / "data";
    // The server's log is made by pg_ctl, as the server's user.
    const fs::path serverLog = folder_ / "server.log";
    // Up to five tries. Only a TLS start that failed because the port was already taken tries
    // again, with a new port; any other failure, and any failure without TLS, returns at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (tls) {
            port_ = FreePort();
            // The last setting of a name wins: each attempt's port after the one before.
            Append(data / "postgresql.conf", "port = " + std::to_string(port_) + "\n", false);
        }
        if (RunProgram(As({bin_ + "/pg_ctl", "-D", data.string(), "-l", serverLog.string(), "-w",
                           "-t", "60", "start"}),
                       {})) {
            return true;
        }
        why = "the server would not start: " + TextOf(serverLog);
        if (!tls || why.find("Address already in use") == std::string::npos) {
            return false;
        }
    }
    return false;
}

std::vector<std::string> PostgresServer::As(std::vector<std::string> command) const {
    // For example, as root initdb runs as {"/usr/sbin/runuser", "-u", "nobody", "--",
    // ".../initdb", ...}.
    command.insert(command.begin(), runAs_.begin(), runAs_.end());
    return command;
}

PostgresServer::~PostgresServer() {
    if (started_) {
        // Immediate mode stops at once without waiting for clients to leave.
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
    // A fast stop, then `whileDown` runs while the server is down. It restarts on the same folder
    // and port.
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
    // The first database is journal1, the next journal2, and so on, one per call.
    const std::string name = "journal" + std::to_string(++databases_);
    std::string error;
    // PostgreSQL 15 lets no one but the owner create in the schema public: the station is given
    // the right, the reader not.
    const std::string creators =
        port_ != 0 ? "station, " + std::string(kCertificateRole) : std::string("station");
    if (!Execute("postgres", "CREATE DATABASE " + name, error) ||
        !Execute(name, "GRANT CREATE ON SCHEMA public TO " + creators, error)) {
        throw std::runtime_error("cannot make a database: " + error);
    }
    return name;
}

std::string PostgresServer::Uri(const std::string& database, const std::string& role,
                                const std::string& password) const {
    return "postgresql://" + role + ":" + password + "@/" + database + "?host=" + folder_.string() +
           PortParameter(port_);
}

std::string PostgresServer::TlsUri(const std::string& database, const std::string& role,
                                   const std::string& password, const std::string& more) const {
    // The host name localhost is what verify-full checks against the server certificate, and
    // hostaddr skips name lookup. An empty password leaves out the ':' so certificate login can
    // work.
    return "postgresql://" + role + (password.empty() ? "" : ":" + password) +
           "@localhost:" + std::to_string(port_) + "/" + database +
           "?hostaddr=127.0.0.1&sslmode=verify-full&sslrootcert=" +
           AuthorityCertificate().string() + (more.empty() ? "" : "&" + more);
}

std::filesystem::path PostgresServer::AuthorityCertificate() const {
    return folder_ / kTlsFolder / "ca.crt";
}

std::filesystem::path PostgresServer::OtherAuthorityCertificate() const {
    return folder_ / kTlsFolder / "other-ca.crt";
}

std::filesystem::path PostgresServer::ClientCertificate(const std::string& role) const {
    const fs::path certificates = folder_ / kTlsFolder;
    const fs::path certificate = certificates / ("client-" + role + ".crt");
    std::string why;
    // The certificate is made on first request, signed by "ca", with the role as its common name,
    // which certificate login compares to the role. Later calls reuse the file.
    if (!fs::exists(certificate) &&
        !MakeCertificate(certificates, "client-" + role, role, "ca", "", why)) {
        throw std::runtime_error(why);
    }
    return certificate;
}

std::filesystem::path PostgresServer::ClientKey(const std::string& role) const {
    // MakeCertificate writes the key beside the certificate as client-ROLE.key.
    return ClientCertificate(role).replace_extension(".key");
}

int PostgresServer::ProcessId() const {
    std::ifstream pidFile(folder_ / "data" / "postmaster.pid");
    int pid = 0;
    // The first value in postmaster.pid is the server's process id. It stays 0 when the file is
    // missing, as with a stopped server.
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
    // Always the superuser over the Unix socket; the port parameter only picks which socket file.
    const std::string uri =
        "postgresql://postgres@/" + database + "?host=" + folder_.string() + PortParameter(port_);
    PGconn* connection = PQconnectdb(uri.c_str());
    bool ok = PQstatus(connection) == CONNECTION_OK;
    if (ok) {
        // Notices are discarded so they do not print in the tests' output.
        PQsetNoticeProcessor(
            connection, [](void*, const char*) {}, nullptr);
        PGresult* result = PQexec(connection, sql.c_str());
        ok =
            PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        // Rows are cleared whenever the connection worked, so a failed statement leaves none.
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
        // Both connection and statement errors come from the connection's last message.
        error = PQerrorMessage(connection);
    }
    // Called even when the connection failed, so the connection object is still freed.
    PQfinish(connection);
    return ok;
}

}  // namespace telikon::test
