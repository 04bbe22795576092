/*
 * Builds without PostgreSQL support. Each of the three entry points returns CannotOpen with one
 * message and leaves its output pointer untouched.
 */
#include "PostgresFloor.h"
#include "PostgresJournal.h"

namespace telikon::station {

namespace {

JournalStatus NotInThisBuild() {
    return {JournalError::CannotOpen, "PostgreSQL journals are not available in this build"};
}

}  // namespace

JournalStatus OpenPostgresJournalForStation(const std::string&, const std::string&,
                                            std::unique_ptr<Journal>&) {
    return NotInThisBuild();
}

JournalStatus OpenPostgresJournalForReading(const std::string&, std::unique_ptr<Journal>&) {
    return NotInThisBuild();
}

JournalStatus JoinPostgresFloor(const FloorSetup&, std::unique_ptr<SharedFloor>&) {
    return NotInThisBuild();
}

}  // namespace telikon::station
