// Stations and the journal tool reaching the floor's database as a network administrator would
// have it: over TLS only, the server checked against the floor's authority, each station known by
// its password or its client certificate. A server they cannot verify, a machine the server does
// not know and a plain connection end the start in one line, before a port is opened or anything
// recorded, the password shown nowhere. Every case goes over TCP, so that with
// TELIKON_WINDOWS_TOOL the same table runs telikon.exe under Wine, which reaches no Unix socket.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PostgresServer.h"
#include "StationBench.h"
#include "ToolRun.h"

namespace telikon::emulator {
namespace {

using test::PostgresServer;

// Distinctive, so that it is found wherever it leaks.
constexpr const char* kWrongPassword = "Wr0ng-Pa55-q7Zx";

class FloorConnection : public StationBench {
  protected:
    void SetUp() override {
        StationBench::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        std::string why;
        server_ = PostgresServer::SharedTls(why);
        if (server_ == nullptr) {
            if (PostgresServer::BinariesInstalled()) {
                FAIL() << why;
            }
            GTEST_SKIP() << why;
        }
        database_ = server_->NewDatabase();
        WriteUnits("unit;pin\nC-01;1001\n");
    }

    // The journal's tables in the test's database; none until a station has opened it.
    int JournalTables() {
        std::vector<std::vector<std::string>> rows;
        std::string error;
        EXPECT_TRUE(server_->Query(database_,
                                   "SELECT count(*) FROM pg_tables WHERE tablename LIKE 'telikon%'",
                                   rows, error))
            << error;
        return rows.empty() ? -1 : std::stoi(rows[0][0]);
    }

    // The tool with the journal `uri` and `environment` ("NAME=value ") set for it.
    test::ToolRun Run(std::vector<std::string> args, const std::string& environment = "") {
        return Tool(args, environment + "timeout 150");
    }

    std::vector<std::string> StationOn(const std::string& uri, const std::string& port) {
        journal_ = uri;
        return StationArgs({port});
    }

    PostgresServer* server_ = nullptr;
    std::string database_;
};

// One line on standard error saying `reason`, exit 2, neither password anywhere.
void ExpectRefused(const test::ToolRun& run, const std::string& reason) {
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n') + 1, run.err.size()) << run.err;
    for (const std::string& output : {run.out, run.err}) {
        EXPECT_EQ(output.find(PostgresServer::kStationPassword), std::string::npos) << output;
        EXPECT_EQ(output.find(kWrongPassword), std::string::npos) << output;
    }
}

TEST_F(FloorConnection, RefusesWhatItCannotTrustBeforeAnythingIsSent) {
    const std::string password = PostgresServer::kStationPassword;
    const std::string certificateOf = "sslcert=" + server_->ClientCertificate("station").string() +
                                      "&sslkey=" + server_->ClientKey("station").string();
    struct Refusal {
        const char* name;
        std::string uri;
        std::string reason;
    };
    const Refusal refusals[] = {
        {"the server's certificate names another host",
         server_->TlsUri(database_, "station", password, "host=floor-db.example"),
         "does not match host name \"floor-db.example\""},
        {"the server's certificate signed by an authority the station does not trust",
         server_->TlsUri(database_, "station", password,
                         "sslrootcert=" + server_->OtherAuthorityCertificate().string()),
         "certificate verify failed (the server's certificate is not signed by an authority in "
         "the station's sslrootcert, or is out of date)"},
        {"no authority to check the server against",
         server_->TlsUri(database_, "station", password,
                         "sslrootcert=" + (dir_ / "missing.crt").string()),
         "root certificate file \"" + (dir_ / "missing.crt").string() + "\" does not exist"},
        {"no client certificate where the server asks for one",
         server_->TlsUri(database_, "certstation", ""),
         "connection requires a valid client certificate"},
        {"another station's client certificate",
         server_->TlsUri(database_, "certstation", "", certificateOf),
         "certificate authentication failed for user \"certstation\""},
        {"a wrong password", server_->TlsUri(database_, "station", kWrongPassword),
         "password authentication failed for user \"station\""},
        {"a plain connection to a server that takes only TLS",
         server_->TlsUri(database_, "station", password, "sslmode=disable"),
         "rejects connection for host \"127.0.0.1\", user \"station\", database \"" + database_ +
             "\", no encryption"},
    };
    const std::string port = AddBench();
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        ExpectRefused(Run(StationOn(refusal.uri, port)), refusal.reason);
        ExpectRefused(Run({"journal", refusal.uri}), refusal.reason);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "bench-1"));
    EXPECT_EQ(JournalTables(), 0);
}

// A job file may travel: it never keeps the journal's password.
TEST_F(FloorConnection, SavesNoJobWithThePassword) {
    std::vector<std::string> args = StationOn(server_->TlsUri(database_), AddBench());
    args.insert(args.end(), {"--save-job", "job.tkj"});
    ExpectRefused(Run(args), "a job keeps no password of its journal");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "job.tkj"));
    EXPECT_EQ(JournalTables(), 0);
}

// How a station proves who it is, each accepted over TLS: the URI, the file for it, the extra
// parameters and environment.
struct Credentials {
    const char* name;
    std::string role;
    std::string password;  // in the URI
    bool passwordFile;     // the password in a pgpass file named by PGPASSFILE
    bool certificate;      // the role's client certificate and key

    friend void PrintTo(const Credentials& credentials, std::ostream* out) {
        *out << credentials.name;
    }
};

class FloorConnectionAccepts : public FloorConnection,
                               public ::testing::WithParamInterface<Credentials> {};

// The station programs the unit, and the journal tool reads it back the same way.
TEST_P(FloorConnectionAccepts, AStationThatProvesItself) {
    const Credentials& credentials = GetParam();
    std::string more;
    if (credentials.certificate) {
        more = "sslcert=" + server_->ClientCertificate(credentials.role).string() +
               "&sslkey=" + server_->ClientKey(credentials.role).string();
    }
    std::string environment;
    if (credentials.passwordFile) {
        const std::filesystem::path file = dir_ / "pgpass";
        const std::string line = "localhost:*:" + database_ + ":" + credentials.role + ":" +
                                 PostgresServer::kStationPassword + "\n";
        test::WriteBytes(file, {line.begin(), line.end()});
        // libpq ignores a password file that others may read.
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        environment = "PGPASSFILE=" + test::ShellQuoted(file.string()) + " ";
    }
    const std::string uri =
        server_->TlsUri(database_, credentials.role, credentials.password, more);

    const test::ToolRun station = Run(StationOn(uri, AddBench()), environment);
    EXPECT_EQ(station.code, 0) << station.out << station.err;
    EXPECT_EQ(station.err, "");
    const test::ToolRun journal = Run({"journal", "--json", uri}, environment);
    ASSERT_EQ(journal.code, 0) << journal.err;
    const std::map<std::string, int> once{{"C-01", 1}};
    EXPECT_EQ(Outcomes(nlohmann::json::parse(journal.out, nullptr, false), "programmed"), once)
        << journal.out;
}

INSTANTIATE_TEST_SUITE_P(
    Tls, FloorConnectionAccepts,
    ::testing::Values(Credentials{"PasswordOverTls", "station", PostgresServer::kStationPassword,
                                  false, false},
                      Credentials{"ClientCertificate", "certstation", "", false, true},
                      Credentials{"PasswordFile", "station", "", true, false}),
    [](const ::testing::TestParamInfo<Credentials>& info) { return info.param.name; });

}  // namespace
}  // namespace telikon::emulator
