/*
 * Gives the Windows build every member of PostgresServer while starting nothing. BinariesInstalled
 * is false, the factories return nullptr with kNoServer in `why`, and Restart fails with the same
 * text. The remaining members return empty strings, empty paths, zero or false. By the header's
 * rule, tests that need a server are therefore skipped here rather than failed.
 */
#include "PostgresServer.h"

namespace telikon::test {

namespace {
constexpr const char* kNoServer = "the Windows tests start no PostgreSQL server";
}  // namespace

// The Windows test programs start no PostgreSQL server of their own: telikon.exe meets the Linux
// tests' server over TLS instead (scripts/test-windows.sh).

bool PostgresServer::BinariesInstalled() {
    return false;
}

// `why` holds the reason a caller reports when it gets nullptr instead of a server.
PostgresServer* PostgresServer::Shared(std::string& why) {
    why = kNoServer;
    return nullptr;
}

std::unique_ptr<PostgresServer> PostgresServer::Start(std::string& why, const std::string&, bool) {
    why = kNoServer;
    return nullptr;
}

// The TLS server gives the same refusal as Shared, text included.
PostgresServer* PostgresServer::SharedTls(std::string& why) {
    return Shared(why);
}

// Nothing to stop or remove, since no folder or server is ever made here.
PostgresServer::~PostgresServer() = default;

std::string PostgresServer::NewDatabase() {
    return {};
}

std::string PostgresServer::Uri(const std::string&, const std::string&, const std::string&) const {
    return {};
}

std::string PostgresServer::TlsUri(const std::string&, const std::string&, const std::string&,
                                   const std::string&) const {
    return {};
}

std::filesystem::path PostgresServer::AuthorityCertificate() const {
    return {};
}

std::filesystem::path PostgresServer::OtherAuthorityCertificate() const {
    return {};
}

std::filesystem::path PostgresServer::ClientCertificate(const std::string&) const {
    return {};
}

std::filesystem::path PostgresServer::ClientKey(const std::string&) const {
    return {};
}

// Only Restart fills `error`; Execute and Query below return false without touching it, and no
// server object is made here to call them on.
bool PostgresServer::Restart(std::string& error, const std::function<void()>&) {
    error = kNoServer;
    return false;
}

int PostgresServer::ProcessId() const {
    return 0;
}

bool PostgresServer::Execute(const std::string&, const std::string&, std::string&) const {
    return false;
}

bool PostgresServer::Query(const std::string&, const std::string&,
                           std::vector<std::vector<std::string>>&, std::string&) const {
    return false;
}

}  // namespace telikon::test
