#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace telikon::test {

// A PostgreSQL server of the program's own (a test program's or the benchmark's), in a temporary
// folder and reached only through a Unix socket there, made with initdb and started with pg_ctl as
// an unprivileged user (initdb refuses root), and stopped and removed when the program ends. Its
// roles:
//   postgres  the superuser, trusted on the socket, making the databases;
//   station   password kStationPassword, with the right to create tables in each database;
//   reader    password kReaderPassword, with no right to create anything;
//   certstation  on a server with TLS, logging in over TCP by its client certificate alone, with
//             the station's right to create tables.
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
    // A server of the caller's own, with `settings` added to its postgresql.conf (such as
    // "shared_preload_libraries = 'pg_stat_statements'\n"); nullptr with `why` set as above.
    // With `tls`, it also listens on TCP on the loopback (a free port) and takes connections
    // there only over TLS (see TlsUri).
    static std::unique_ptr<PostgresServer> Start(std::string& why, const std::string& settings = "",
                                                 bool tls = false);
    // The program's server with TLS, started at the first call; as Shared otherwise.
    static PostgresServer* SharedTls(std::string& why);

    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // A new empty database for one test; its name.
    std::string NewDatabase();
    // A URI for `role` with `password` on `database`, through the server's socket.
    std::string Uri(const std::string& database, const std::string& role = "station",
                    const std::string& password = kStationPassword) const;
    // A server started with TLS: a URI for `role` with `password` on `database` over TCP on the
    // loopback, checking the server as a floor's station should (sslmode=verify-full against the
    // test's own authority), with `more` ("name=value&…") appended to its parameters. An empty
    // password leaves it out. The server's certificate, signed by the test's authority, names
    // localhost and 127.0.0.1; on the TCP port it takes only TLS (hostssl), with a password
    // (scram-sha-256) or a client certificate (ClientCertificate) for the role.
    std::string TlsUri(const std::string& database, const std::string& role = "station",
                       const std::string& password = kStationPassword,
                       const std::string& more = "") const;
    // Files the test made in the server's folder: the authority's certificate, and a client
    // certificate and key for `role` (its common name), signed by that authority.
    std::filesystem::path AuthorityCertificate() const;
    std::filesystem::path ClientCertificate(const std::string& role) const;
    std::filesystem::path ClientKey(const std::string& role) const;
    // An authority of the test's that signed nothing of this server's: a station trusting only it
    // must refuse the server.
    std::filesystem::path OtherAuthorityCertificate() const;
    // Runs `sql` on `database` as the superuser; false with `error` set when it fails.
    bool Execute(const std::string& database, const std::string& sql, std::string& error) const;
    // Runs `sql` on `database` as the superuser; its rows in `rows`, each a list of texts (NULL
    // as empty); false with `error` set when it fails.
    bool Query(const std::string& database, const std::string& sql,
               std::vector<std::vector<std::string>>& rows, std::string& error) const;
    const std::filesystem::path& SocketFolder() const { return folder_; }
    // The server's first process, whose children serve the connections; 0 when not known.
    int ProcessId() const;
    // Restarts the server as an administrator does (fast: every session is cut off at once),
    // running `whileDown` between the stop and the start, and waits until it accepts
    // connections again; false with `error` set when it would not come back.
    bool Restart(std::string& error, const std::function<void()>& whileDown = {});

  private:
    PostgresServer() = default;
    bool Launch(const std::string& settings, bool tls, std::string& why);
    bool MakeCertificates(std::string& why);
    // Starts the server, with TLS on a free port of the loopback; a port taken meanwhile by
    // another program is tried again with another.
    bool StartListening(bool tls, std::string& why);

    std::filesystem::path folder_;  // made by Launch, removed with everything in it at the end
    std::string bin_;               // the folder of initdb and pg_ctl
    // The command put in front of the server's programs: runuser to nobody when run as root.
    std::vector<std::string> runAs_;
    std::vector<std::string> As(std::vector<std::string> command) const;
    bool started_ = false;
    int databases_ = 0;
    int port_ = 0;  // the TCP port of a server with TLS; 0 for a server reached only by its socket
};

}  // namespace telikon::test
