#include "PostgresFloor.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "PostgresSupport.h"
#include "SocketWait.h"
#include "Texts.h"
#include "UtcClock.h"

namespace telikon::station {

namespace {

using postgres::Result;
using std::chrono::milliseconds;

// Stations joining at once queue on this lock: one sets the batch up, the others join it.
constexpr const char* kJoinLock = "SELECT pg_advisory_xact_lock(7425307612894115)";

// The first unit to program that nobody holds a live claim on, claimed for this station. Rows
// another station is claiming at this moment are passed over, not waited for. A claim of this
// station's own on a unit it has not in hand ($4) is one whose reply was lost: the station's
// renewals keep every other station off it, so it is taken again here or never.
const std::string kClaim = postgres::Spelled(
    "UPDATE telikon_units SET station = $1, lease_until = $3"
    " WHERE unit = (SELECT unit FROM telikon_units"
    "  WHERE state = {waiting} AND (station IS NULL OR lease_until < $2"
    "   OR (station = $1 AND unit <> ALL ($4::text[])))"
    "  ORDER BY turn LIMIT 1 FOR UPDATE SKIP LOCKED)"
    " RETURNING unit");

// The channel every station of the floor listens on. A notice with nothing in it asks each to
// count the floor again (a station joined or left); one from a record says how the batch and
// its station stand after it (Heard).
constexpr const char* kChannel = "telikon_floor";
const std::string kListen = std::string("LISTEN ") + kChannel;
// The others hear of a station joining when it commits.
const std::string kJoined = postgres::Spelled(
    "WITH joined AS (INSERT INTO telikon_stations (name, lease_until) VALUES ($1, $2))"
    " SELECT pg_notify('{channel}', '')",
    {{"channel", kChannel}});

// A unit of the batch under a live claim, in a statement that has the time as {now}.
constexpr const char* kHeld =
    "(state = {waiting} AND station IS NOT NULL AND lease_until >= {now})";

// Records a finished attempt and passes its unit on, in one statement, and tells the station
// and the others how the batch stands after it. After the attempt's parameters ({station} and
// {unit} among them): {counts} the state the attempt asks for (programmed, failed, or waiting
// for one that was interrupted), {limit} the failures a unit may have, {now} the time. The unit
// is passed on, and the attempt counted in its station's tally, only when the attempt was new:
// an attempt written before, whose reply was lost, did both then.
//
// It returns the units still to program (exact: counted under the batch's row, see
// telikon_batch.units_waiting), those under a live claim, programmed and failed for good, and
// all, the last four as this statement's snapshot has them and its own change. A new record
// sends the same with its station's tally and claims to the other stations (kChannel), as it
// commits.
const std::string kPassOn = postgres::Spelled(
    postgres::Spelled(
        "WITH recorded AS ({insert} RETURNING 1),"
        " tallied AS (INSERT INTO telikon_tallies (station, programmed, failed)"
        "  SELECT {station}, CASE WHEN {counts} = {programmed} THEN 1 ELSE 0 END,"
        "   CASE WHEN {counts} = {failed} THEN 1 ELSE 0 END FROM recorded"
        "  ON CONFLICT (station) DO UPDATE SET"
        "   programmed = telikon_tallies.programmed + EXCLUDED.programmed,"
        "   failed = telikon_tallies.failed + EXCLUDED.failed"
        "  RETURNING programmed, failed),"
        " was AS (SELECT state, {held} AS held,"
        "  state = {waiting} AND station = {station} AND lease_until >= {now} AS mine"
        "  FROM telikon_units WHERE unit = {unit}),"
        " passed AS (UPDATE telikon_units SET"
        "  state = CASE WHEN {counts} = {programmed} THEN {programmed} WHEN state <> {waiting}"
        "   THEN state WHEN {counts} = {failed} AND failures + 1 >= {limit} THEN {failed}"
        "   ELSE {waiting} END,"
        "  failures = failures + CASE WHEN {counts} = {failed} THEN 1 ELSE 0 END,"
        "  turn = CASE WHEN {counts} = {programmed} THEN turn"
        "   ELSE (SELECT max(turn) + 1 FROM telikon_units) END,"
        // A claim that lapsed and was taken by another station stays theirs.
        "  station = CASE WHEN station = {station} THEN NULL ELSE station END,"
        "  lease_until = CASE WHEN station = {station} THEN NULL ELSE lease_until END"
        " WHERE unit = {unit} AND EXISTS (SELECT 1 FROM recorded)"
        "  RETURNING state, {held} AS held),"
        " change AS (SELECT"
        "  (p.state = {programmed})::int - (w.state = {programmed})::int AS programmed,"
        "  (p.state = {failed})::int - (w.state = {failed})::int AS failed,"
        "  p.held::int - w.held::int AS held,"
        "  (w.state = {waiting})::int - (p.state = {waiting})::int AS ended,"
        "  w.mine::int AS mine"
        "  FROM was w, passed p),"
        " still AS (UPDATE telikon_batch"
        "  SET units_waiting = units_waiting - coalesce((SELECT ended FROM change), 0)"
        "  RETURNING units_waiting),"
        " counted AS (SELECT count(*) FILTER (WHERE state = {programmed}) AS programmed,"
        "  count(*) FILTER (WHERE state = {failed}) AS failed,"
        "  count(*) FILTER (WHERE {held}) AS held,"
        "  count(*) FILTER (WHERE {held} AND station = {station}) AS mine,"
        "  count(*) AS total FROM telikon_units),"
        " after AS (SELECT s.units_waiting AS waiting, c.held + coalesce(h.held, 0) AS held,"
        "  c.programmed + coalesce(h.programmed, 0) AS programmed,"
        "  c.failed + coalesce(h.failed, 0) AS failed, c.total,"
        "  c.mine - coalesce(h.mine, 0) AS mine"
        "  FROM still s CROSS JOIN counted c LEFT JOIN change h ON true)"
        " SELECT a.waiting, a.held, a.programmed, a.failed, a.total,"
        "  (SELECT pg_notify('{channel}', concat_ws(' ', a.waiting, a.held, a.programmed,"
        "    a.failed, a.total, t.programmed, t.failed, a.mine, {station}::text))"
        "   FROM tallied t)"
        " FROM after a",
        {{"held", kHeld}, {"channel", kChannel}}),
    {{"insert", postgres::InsertAttemptStatement()},
     {"station", postgres::AttemptParameter("station")},
     {"unit", postgres::AttemptParameter("unit")},
     {"counts", postgres::ParameterAfterAttempt(1) + "::int"},
     {"limit", postgres::ParameterAfterAttempt(2) + "::int"},
     {"now", postgres::ParameterAfterAttempt(3) + "::bigint"}});

const std::string kRenew = postgres::Spelled(
    "WITH renewed AS (INSERT INTO telikon_stations (name, lease_until) VALUES ($1, $2)"
    "  ON CONFLICT (name) DO UPDATE SET lease_until = EXCLUDED.lease_until)"
    " UPDATE telikon_units SET lease_until = $2 WHERE station = $1 AND state = {waiting}");

// The units it held go back to the others, who hear of it.
const std::string kLeaveSpelled = postgres::Spelled(
    "WITH gone AS (DELETE FROM telikon_stations WHERE name = $1),"
    " freed AS (UPDATE telikon_units SET station = NULL, lease_until = NULL"
    " WHERE station = $1 AND state = {waiting})"
    " SELECT pg_notify('{channel}', '')",
    {{"channel", kChannel}});
const char* const kLeave = kLeaveSpelled.c_str();

// The first station of a batch: the units the journal holds as programmed are so already.
const std::string kProgrammedBefore = postgres::Spelled(
    "UPDATE telikon_units SET state = {programmed} WHERE unit IN (SELECT unit FROM "
    "telikon_attempts WHERE outcome = $1)");

// The batch's counts in the row without a name, then one row for each other station at work
// ($2 is this one): its tally and the units it holds a live claim on. One round trip a round.
const std::string kCounts = postgres::Spelled(
    "SELECT NULL, count(*) FILTER (WHERE state = {programmed}),"
    " count(*) FILTER (WHERE state = {failed}),"
    " count(*) FILTER (WHERE state = {waiting} AND station IS NOT NULL AND lease_until >= $1),"
    " count(*) FILTER (WHERE state = {waiting}), count(*) FROM telikon_units"
    " UNION ALL SELECT s.name, coalesce(t.programmed, 0), coalesce(t.failed, 0),"
    "  (SELECT count(*) FROM telikon_units u WHERE u.station = s.name"
    "   AND u.state = {waiting} AND u.lease_until >= $1), 0, 0"
    " FROM telikon_stations s LEFT JOIN telikon_tallies t ON t.station = s.name"
    " WHERE s.name <> $2 AND s.lease_until >= $1"
    " ORDER BY 1 NULLS FIRST");

// A station joining a batch at work to retry it: the units that failed for good wait again, at
// the end of the line in the order they had, with no failures.
const std::string kRetryFailed = postgres::Spelled(
    "WITH retried AS (UPDATE telikon_units SET state = {waiting}, failures = 0, station = NULL,"
    " lease_until = NULL, turn = last.turn + again.place"
    " FROM (SELECT max(turn) AS turn FROM telikon_units) last,"
    "  (SELECT unit, row_number() OVER (ORDER BY turn) AS place FROM telikon_units"
    "   WHERE state = {failed}) again"
    " WHERE telikon_units.unit = again.unit RETURNING 1)"
    " UPDATE telikon_batch SET units_waiting = units_waiting + (SELECT count(*) FROM retried)");

// The units still to program, counted through: by the first station of a batch, alone at work,
// or by one joining a batch that tables of an earlier version set up.
const std::string kCountWaiting = postgres::Spelled(
    "UPDATE telikon_batch SET units_waiting ="
    " (SELECT count(*) FROM telikon_units WHERE state = {waiting})"
    " WHERE $1 OR units_waiting IS NULL");

// The first station of a batch that retries: of the table's units, only those the journal holds
// as failed ($1: the outcomes that are no failure) and never programmed ($2) are the batch. The
// failed units are found once, as a set: two tests of the attempts joined by OR would be run
// unit by unit, each reading the attempts through.
constexpr const char* kOnlyFailedBefore =
    "WITH failed AS (SELECT unit FROM telikon_attempts WHERE outcome <> ALL ($1::text[])"
    "  EXCEPT SELECT unit FROM telikon_attempts WHERE outcome = $2)"
    " DELETE FROM telikon_units u WHERE NOT EXISTS (SELECT 1 FROM failed f WHERE f.unit = u.unit)";

constexpr milliseconds kFirstRetry{500};
constexpr milliseconds kLastRetry{16000};
// Only while the database is away: otherwise the floor sleeps until it hears from it.
constexpr milliseconds kUpkeepPause{1000};

// COPY's text form: the four characters it gives a meaning to, escaped.
void AppendCopyText(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
                break;
        }
    }
}

// The texts as a PostgreSQL array literal, each element quoted.
std::string ArrayLiteral(const std::set<std::string>& texts) {
    std::string literal = "{";
    for (const std::string& text : texts) {
        literal += literal.size() > 1 ? ",\"" : "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                literal += '\\';
            }
            literal += c;
        }
        literal += '"';
    }
    return literal + "}";
}

// Unique across stations and restarts: a station's attempt keys never meet another's.
std::string NewKeyPrefix() {
    std::random_device random;
    char text[40];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x-", random(), random(), random(), random());
    return text;
}

class PostgresFloor final : public SharedFloor {
  public:
    PostgresFloor(const FloorSetup& setup, PGconn* connection)
        : setup_(setup), connection_(connection), keyPrefix_(NewKeyPrefix()) {
        for (const UnitRow& row : *setup.units) {
            rows_.emplace(row.unit, &row);
        }
        if (!setup_.now) {
            setup_.now = WallClockMs;
        }
        lease_ = std::chrono::duration_cast<milliseconds>(setup_.lease).count();
    }

    ~PostgresFloor() override {
        StopUpkeep();
        PQfinish(connection_);
    }

    JournalStatus Join() {
        std::lock_guard lock(connectionMutex_);
        if (!Run(kListen.c_str()) || !Run("BEGIN")) {
            return Failure(Tr("cannot join the other stations"));
        }
        JournalStatus status = JoinInTransaction();
        if (status.ok() && !Run("COMMIT")) {
            status = Failure(Tr("cannot join the other stations"));
        }
        if (!status.ok()) {
            Run("ROLLBACK");
            return status;
        }
        nextRenewal_ = setup_.now() + lease_ / 3;
        RefreshCountsLocked();
        return {};
    }

    void StartUpkeep() {
        if (setup_.keepUpInBackground) {
            upkeep_ = std::jthread([this](std::stop_token stop) {
                const std::stop_callback stopped(stop, [this] { upkeepWait_.Wake(); });
                while (!stop.stop_requested()) {
                    KeepUpRound(/*countAlways=*/false);
                    Listen();
                }
            });
        }
    }

    const UnitRow* Take() override {
        {
            std::lock_guard lock(stateMutex_);
            if (away_ || !kept_.empty()) {
                return nullptr;
            }
        }
        std::lock_guard lock(connectionMutex_);
        const std::int64_t now = setup_.now();
        const std::string nowText = std::to_string(now);
        const std::string until = std::to_string(now + lease_);
        const std::string inHand = ArrayLiteral(inHand_);
        const Result claimed = postgres::Execute(
            connection_, kClaim.c_str(),
            {setup_.station.c_str(), nowText.c_str(), until.c_str(), inHand.c_str()});
        if (!claimed.ok()) {
            GoneAway();
            return nullptr;
        }
        HearNotices();
        if (claimed.rows() == 0) {
            return nullptr;
        }
        const auto row = rows_.find(std::string(claimed.Text(0)));
        Changed();
        if (row == rows_.end()) {
            return nullptr;
        }
        inHand_.insert(row->first);
        return row->second;
    }

    bool Finish(const UnitRow& row, const Attempt& attempt) override {
        Kept kept{&row, attempt, keyPrefix_ + std::to_string(++sequence_)};
        kept.attempt.station = setup_.station;
        {
            std::lock_guard lock(stateMutex_);
            if (away_ || !kept_.empty()) {
                kept_.push_back(std::move(kept));  // after those kept before it, in order
                WakeUpkeep();
                return false;
            }
        }
        std::lock_guard lock(connectionMutex_);
        if (!Write(kept)) {
            GoneAway();
            std::lock_guard state(stateMutex_);
            kept_.push_back(std::move(kept));
            WakeUpkeep();
            return false;
        }
        return true;
    }

    bool AllDone() override {
        std::lock_guard lock(stateMutex_);
        return AllDoneHeld();
    }

    void WaitForChange(milliseconds limit) override {
        std::unique_lock lock(stateMutex_);
        // Work that ended before the wait began has already told its change.
        changed_.wait_for(lock, limit, [this] { return AllDoneHeld(); });
    }

    UnitQueue::Counts Tally() override {
        std::lock_guard lock(stateMutex_);
        return counts_;
    }

    std::vector<StationAtWork> OtherStations() override {
        std::lock_guard lock(stateMutex_);
        return others_;
    }

    std::optional<WorkHoldup> Holdup() override {
        std::lock_guard lock(stateMutex_);
        if (!away_ && kept_.empty()) {
            return std::nullopt;
        }
        return WorkHoldup{away_, away_ ? awayReason_ : std::string(), kept_.size()};
    }

    JournalStatus Close() override {
        StopUpkeep();
        // Kept attempts are recorded before the station leaves; the second Ctrl-C gives them up.
        // KeepUp itself waits out the back-off; a second's pause lets the Ctrl-C be seen.
        while (true) {
            KeepUp();
            std::unique_lock lock(stateMutex_);
            if (kept_.empty() || Interrupts() >= 2) {
                break;
            }
            changed_.wait_for(lock, kUpkeepPause);
        }
        std::lock_guard connection(connectionMutex_);
        std::lock_guard lock(stateMutex_);
        if (!kept_.empty()) {
            std::string lost;
            for (const Kept& kept : kept_) {
                lost += (lost.empty() ? "" : "; ") + Format(Tr("%s %s at %s"), kept.attempt.unit,
                                                            UnitOutcomeName(kept.attempt.outcome),
                                                            kept.attempt.finishedAt);
            }
            return {JournalError::Failed,
                    Format(TrPlural("%s attempt could not be recorded: %s",
                                    "%s attempts could not be recorded: %s", kept_.size()),
                           kept_.size(), lost)};
        }
        postgres::Execute(connection_, kLeave, {setup_.station.c_str()});
        return {};
    }

    void KeepUp() override { KeepUpRound(/*countAlways=*/true); }

  private:
    // AllDone with stateMutex_ held.
    bool AllDoneHeld() const { return allDone_ && kept_.empty(); }

    struct Kept {
        const UnitRow* row;
        Attempt attempt;
        std::string key;
    };

    // Counts the floor through only when asked to (`countAlways`), when a notice asked for it,
    // after the database was away (what was missed meanwhile is not told again) and with each
    // renewal (other stations' leases lapse without a word).
    void KeepUpRound(bool countAlways) {
        std::lock_guard connection(connectionMutex_);
        const std::int64_t now = setup_.now();
        bool count = countAlways;
        {
            std::lock_guard lock(stateMutex_);
            if (away_ && now < retryAt_) {
                return;
            }
            count = count || away_ || recount_ || now >= nextRenewal_;
        }
        if (PQstatus(connection_) != CONNECTION_OK) {
            PQreset(connection_);
            if (PQstatus(connection_) != CONNECTION_OK || !Run(kListen.c_str())) {
                GoneAway();
                return;
            }
            postgres::SilenceNotices(connection_);
        }
        while (true) {
            std::unique_lock lock(stateMutex_);
            if (kept_.empty()) {
                break;
            }
            Kept& next = kept_.front();
            lock.unlock();
            if (!Write(next)) {
                GoneAway();
                return;
            }
            lock.lock();
            kept_.pop_front();
        }
        if (now >= nextRenewal_) {
            const std::string until = std::to_string(now + lease_);
            if (!postgres::Execute(connection_, kRenew.c_str(),
                                   {setup_.station.c_str(), until.c_str()})
                     .ok()) {
                GoneAway();
                return;
            }
            nextRenewal_ = now + lease_ / 3;
        }
        // What was told before the count is older than it.
        if (PQconsumeInput(connection_) == 0) {
            GoneAway();
            return;
        }
        HearNotices();
        if (count && !RefreshCountsLocked()) {
            GoneAway();
            return;
        }
        HearNotices();
        std::lock_guard lock(stateMutex_);
        if (away_) {
            away_ = false;
            retryPause_ = kFirstRetry;
            Changed();
        }
    }

    // Sleeps until the database tells something, the next round of upkeep is due, or the floor
    // wakes the upkeep (a kept attempt, a recount asked for, Close); then takes what was told.
    void Listen() {
        int socket = -1;
        std::int64_t waitMs = 0;
        {
            std::lock_guard connection(connectionMutex_);
            std::lock_guard lock(stateMutex_);
            const std::int64_t now = setup_.now();
            if (away_) {
                waitMs = std::min<std::int64_t>(retryAt_ - now, kUpkeepPause.count());
            } else if (kept_.empty() && !recount_) {
                socket = PQsocket(connection_);
                waitMs = nextRenewal_ - now;
            }
        }
        if (upkeepWait_.Wait(socket, milliseconds(std::max<std::int64_t>(waitMs, 0))) !=
            SocketWait::Woke::Readable) {
            return;
        }
        std::lock_guard connection(connectionMutex_);
        if (PQconsumeInput(connection_) == 0) {
            GoneAway();
            return;
        }
        HearNotices();
    }

    // Takes the notices libpq has read, whichever statement read them. Under connectionMutex_.
    void HearNotices() {
        const int self = PQbackendPID(connection_);
        while (PGnotify* notice = PQnotifies(connection_)) {
            if (notice->be_pid != self) {
                Heard(notice->extra != nullptr ? notice->extra : "");
            }
            PQfreemem(notice);
        }
    }

    // Another station's notice: how the batch and that station stand after its record, as
    // kPassOn sends them; anything else asks for a count.
    void Heard(const std::string& notice) {
        std::istringstream fields(notice);
        std::size_t number[8] = {};
        bool read = true;
        for (std::size_t& field : number) {
            read = read && static_cast<bool>(fields >> field);
        }
        std::string station;
        fields.get();
        std::getline(fields, station);
        std::lock_guard lock(stateMutex_);
        if (!read || station.empty()) {
            recount_ = true;
            WakeUpkeep();
            return;
        }
        LearnCounts(number[0], number[1], number[2], number[3], number[4]);
        const auto other = std::find_if(others_.begin(), others_.end(),
                                        [&](const StationAtWork& s) { return s.name == station; });
        if (other == others_.end()) {
            recount_ = true;  // one that joined since the last count
            WakeUpkeep();
            return;
        }
        *other = StationAtWork{station, number[5], number[6], number[7]};
    }

    // How the batch stands after a record, this station's or another's. Notices and replies may
    // come out of the order of their commits; the units still to program only ever fall between
    // two counts, so the least wins. Under stateMutex_.
    void LearnCounts(std::size_t waiting, std::size_t held, std::size_t programmed,
                     std::size_t failed, std::size_t total) {
        waiting_ = std::min(waiting_, waiting);
        counts_.programmed = programmed;
        counts_.failed = failed;
        counts_.underWay = held;
        counts_.waiting = waiting_ > held ? waiting_ - held : 0;
        counts_.total = total;
        allDone_ = waiting_ == 0;
        // A port without a unit tries again only when there may be one for it, or none ever.
        if (allDone_ || counts_.waiting > 0) {
            Changed();
        }
    }

    int Interrupts() const { return setup_.interrupts != nullptr ? setup_.interrupts->load() : 0; }

    bool Run(const char* statement) { return Result(PQexec(connection_, statement)).ok(); }

    JournalStatus Failure(const std::string& what) {
        return postgres::Failure(connection_, JournalError::CannotOpen, what);
    }

    // Under connectionMutex_.
    JournalStatus JoinInTransaction() {
        if (!Run(kJoinLock)) {
            return Failure(Tr("cannot join the other stations"));
        }
        const std::int64_t now = setup_.now();
        const Result server(
            PQexec(connection_, "SELECT (extract(epoch FROM clock_timestamp()) * 1000)::bigint"));
        if (!server.ok()) {
            return Failure(Tr("cannot join the other stations"));
        }
        const std::int64_t skew = now - std::stoll(std::string(server.Text(0)));
        if (std::llabs(skew) > lease_ / 4) {
            return {JournalError::CannotOpen,
                    Format(skew > 0 ? Tr("this machine's clock is %s s ahead of the database "
                                         "server's; stations sharing a journal need clocks that "
                                         "agree within a quarter of the lease (%s s)")
                                    : Tr("this machine's clock is %s s behind the database "
                                         "server's; stations sharing a journal need clocks that "
                                         "agree within a quarter of the lease (%s s)"),
                           std::llabs(skew) / 1000, lease_ / 4000)};
        }
        const std::string nowText = std::to_string(now);
        if (!postgres::Execute(connection_, "DELETE FROM telikon_stations WHERE lease_until < $1",
                               {nowText.c_str()})
                 .ok()) {
            return Failure(Tr("cannot join the other stations"));
        }
        const Result same =
            postgres::Execute(connection_, "SELECT 1 FROM telikon_stations WHERE name = $1",
                              {setup_.station.c_str()});
        const Result atWork(PQexec(connection_, "SELECT count(*) FROM telikon_stations"));
        const Result batch(PQexec(
            connection_, "SELECT template_fingerprint, table_fingerprint FROM telikon_batch"));
        if (!same.ok() || !atWork.ok() || !batch.ok()) {
            return Failure(Tr("cannot join the other stations"));
        }
        if (same.rows() > 0) {
            return {JournalError::CannotOpen,
                    Format(Tr("a station named '%s' is at work on this journal; give this one "
                              "another --station name"),
                           setup_.station)};
        }
        const bool sameBatch = batch.rows() == 1 && batch.Text(0) == setup_.templateFingerprint &&
                               batch.Text(1) == setup_.tableFingerprint;
        const bool first = atWork.Text(0) == "0";
        if (!first) {
            if (!sameBatch) {
                return {JournalError::CannotOpen,
                        Tr("the stations at work on this journal have a different template or "
                           "units table; start this one with theirs, or once they have ended")};
            }
            if (setup_.retryFailed && !Run(kRetryFailed.c_str())) {
                return Failure(Tr("cannot retry the failed units"));
            }
        } else if (JournalStatus set = SetUpBatch(); !set.ok()) {
            return set;
        }
        const std::string until = std::to_string(now + lease_);
        if (!postgres::Execute(connection_, kCountWaiting.c_str(), {first ? "true" : "false"})
                 .ok() ||
            !postgres::Execute(connection_, kJoined.c_str(),
                               {setup_.station.c_str(), until.c_str()})
                 .ok()) {
            return Failure(Tr("cannot join the other stations"));
        }
        return {};
    }

    // The first station of a batch: every unit of its table waits in the table's order, but
    // those the journal holds as programmed (or, retrying, all but those it holds as failed and
    // never programmed). Failures, claims and the stations' tallies of an earlier run are
    // forgotten, as a station on its own forgets them when it starts again.
    JournalStatus SetUpBatch() {
        if (!Run("DELETE FROM telikon_units; DELETE FROM telikon_tallies") ||
            !postgres::Execute(
                 connection_,
                 "INSERT INTO telikon_batch (id, template_fingerprint, "
                 "table_fingerprint) VALUES (1, $1, $2) ON CONFLICT (id) DO "
                 "UPDATE SET template_fingerprint = EXCLUDED.template_fingerprint,"
                 " table_fingerprint = EXCLUDED.table_fingerprint",
                 {setup_.templateFingerprint.c_str(), setup_.tableFingerprint.c_str()})
                 .ok()) {
            return Failure(Tr("cannot set the batch up"));
        }
        if (Result(PQexec(connection_, "COPY telikon_units (unit, turn) FROM STDIN")).status() !=
            PGRES_COPY_IN) {
            return Failure(Tr("cannot set the batch up"));
        }
        std::string chunk;
        std::size_t turn = 0;
        bool sent = true;
        for (const UnitRow& row : *setup_.units) {
            AppendCopyText(chunk, row.unit);
            chunk += '\t' + std::to_string(turn++) + '\n';
            if (chunk.size() > 60000) {
                sent = sent && PQputCopyData(connection_, chunk.data(),
                                             static_cast<int>(chunk.size())) == 1;
                chunk.clear();
            }
        }
        sent =
            sent && PQputCopyData(connection_, chunk.data(), static_cast<int>(chunk.size())) == 1;
        PQputCopyEnd(connection_, sent ? nullptr : "the station stopped sending units");
        const Result copied(PQgetResult(connection_));
        while (PGresult* rest = PQgetResult(connection_)) {
            PQclear(rest);
        }
        if (!copied.ok()) {
            return Failure(Tr("cannot set the batch up"));
        }
        const std::string programmed(UnitOutcomeName(UnitOutcome::Programmed));
        const std::string noFailure =
            ArrayLiteral({programmed, std::string(UnitOutcomeName(UnitOutcome::Interrupted))});
        const Result left =
            setup_.retryFailed
                ? postgres::Execute(connection_, kOnlyFailedBefore,
                                    {noFailure.c_str(), programmed.c_str()})
                : postgres::Execute(connection_, kProgrammedBefore.c_str(), {programmed.c_str()});
        if (!left.ok()) {
            return Failure(Tr("cannot set the batch up"));
        }
        return {};
    }

    // Records a finished attempt and passes its unit on (kPassOn). Under connectionMutex_.
    bool Write(const Kept& kept) {
        postgres::AttemptParameters parameters(kept.attempt, kept.key);
        const postgres::UnitState asked =
            kept.attempt.outcome == UnitOutcome::Programmed    ? postgres::UnitState::Programmed
            : kept.attempt.outcome == UnitOutcome::Interrupted ? postgres::UnitState::Waiting
                                                               : postgres::UnitState::Failed;
        parameters.Add(std::to_string(static_cast<int>(asked)));
        parameters.Add(std::to_string(setup_.maxFailures));
        parameters.Add(std::to_string(setup_.now()));
        const Result written = parameters.Execute(connection_, kPassOn);
        if (!written.ok() || written.rows() != 1) {
            return false;
        }
        inHand_.erase(kept.row->unit);
        const auto number = [&](int column) {
            return static_cast<std::size_t>(std::stoull(std::string(written.Text(column))));
        };
        {
            std::lock_guard lock(stateMutex_);
            LearnCounts(number(0), number(1), number(2), number(3), number(4));
        }
        HearNotices();
        return true;
    }

    // Under connectionMutex_.
    bool RefreshCountsLocked() {
        const std::string now = std::to_string(setup_.now());
        const Result counted =
            postgres::Execute(connection_, kCounts.c_str(), {now.c_str(), setup_.station.c_str()});
        if (!counted.ok() || counted.rows() == 0 || !counted.IsNull(0)) {
            return false;
        }
        const auto number = [&](int column, int row = 0) {
            return static_cast<std::size_t>(std::stoull(std::string(counted.Text(column, row))));
        };
        UnitQueue::Counts counts;
        counts.programmed = number(1);
        counts.failed = number(2);
        counts.underWay = number(3);
        counts.waiting = number(4) - counts.underWay;
        counts.total = number(5);
        std::vector<StationAtWork> others;
        for (int row = 1; row < counted.rows(); ++row) {
            others.push_back(StationAtWork{std::string(counted.Text(0, row)), number(1, row),
                                           number(2, row), number(3, row)});
        }
        std::lock_guard lock(stateMutex_);
        counts_ = counts;
        others_ = std::move(others);
        waiting_ = number(4);
        allDone_ = waiting_ == 0;
        recount_ = false;
        Changed();
        return true;
    }

    // A statement failed: the database is taken as away until a round of upkeep succeeds.
    // Under connectionMutex_, whose last error says why.
    void GoneAway() {
        const std::string reason = postgres::FirstLine(PQerrorMessage(connection_));
        std::lock_guard lock(stateMutex_);
        awayReason_ = reason;
        if (away_) {
            retryPause_ = std::min(retryPause_ * 2, kLastRetry);
        }
        away_ = true;
        retryAt_ = setup_.now() + retryPause_.count();
        Changed();
    }

    void Changed() { changed_.notify_all(); }
    void WakeUpkeep() { upkeepWait_.Wake(); }

    void StopUpkeep() {
        if (upkeep_.joinable()) {
            upkeep_.request_stop();
            upkeep_.join();
        }
    }

    FloorSetup setup_;
    std::int64_t lease_ = 0;  // ms
    std::unordered_map<std::string, const UnitRow*> rows_;

    std::mutex connectionMutex_;  // taken before stateMutex_ where both are
    PGconn* connection_;
    std::int64_t nextRenewal_ = 0;
    // Units taken whose attempts are not yet recorded: their claims are not lost ones.
    std::set<std::string> inHand_;

    std::mutex stateMutex_;
    std::condition_variable changed_;
    SocketWait upkeepWait_;
    std::deque<Kept> kept_;
    bool away_ = false;
    std::string awayReason_;
    std::int64_t retryAt_ = 0;
    milliseconds retryPause_ = kFirstRetry;
    UnitQueue::Counts counts_;
    std::vector<StationAtWork> others_;
    std::size_t waiting_ = SIZE_MAX;  // units still to program, as last learnt
    bool recount_ = false;            // a notice asked the upkeep to count the floor through
    bool allDone_ = false;

    std::string keyPrefix_;
    std::atomic<std::uint64_t> sequence_{0};
    std::jthread upkeep_;
};

}  // namespace

JournalStatus JoinPostgresFloor(const FloorSetup& setup, std::unique_ptr<SharedFloor>& floor) {
    PGconn* connection = nullptr;
    if (JournalStatus connected = postgres::Connect(setup.uri, connection, setup.password);
        !connected.ok()) {
        return connected;
    }
    if (JournalStatus prepared = postgres::PrepareTables(connection); !prepared.ok()) {
        PQfinish(connection);
        return prepared;
    }
    auto joined = std::make_unique<PostgresFloor>(setup, connection);
    if (JournalStatus status = joined->Join(); !status.ok()) {
        return status;
    }
    joined->StartUpkeep();
    floor = std::move(joined);
    return {};
}

}  // namespace telikon::station
