#pragma once

// A batch's report: its figures as one printable HTML page with charts, for the people who run
// a floor. The tool writes it (`telikon report`) and the station window opens it ("Raport").

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "BatchFigures.h"
#include "Status.h"
#include "UnitsTable.h"

namespace telikon::report {

// What the page says about where its figures come from.
struct BatchReportHeading {
    std::string journal;           // the journal as shown to people (no password)
    std::string madeAt;            // when the report was made, UTC ISO 8601
    station::ReportFilter filter;  // what the figures cover
};

// The whole page: the batch in numbers, then each chart as SVG with its numbers in a table
// below it, then the units that failed for good or were programmed more than once. A journal
// with no attempts gives a page that says there is nothing yet.
std::string BatchReportHtml(const station::BatchFigures& figures,
                            const BatchReportHeading& heading);

enum class ReportError {
    None,
    Journal,  // the journal could not be opened or read
    Write,    // the page could not be written
};
using ReportStatus = Status<ReportError>;

// Reads the figures of the journal at `location` (a SQLite file or a postgresql:// URI,
// read-only) that `filter` lets through. The reason names the journal as it may be shown.
ReportStatus ReadReportFigures(const std::string& location, const station::ReportFilter& filter,
                               const std::vector<station::UnitRow>* table,
                               station::BatchFigures& figures);

// Writes a report's `text` to `path` through the atomic writer: a reader never sees half a page.
// The reason names the file.
ReportStatus WriteReportFile(const std::filesystem::path& path, std::string_view text);

// Reads the journal at `location` (a SQLite file or a postgresql:// URI, read-only) and writes
// its report to `path` through the atomic writer. `table`, where given, is the batch's units
// table, for the units in it and those left. The reason names the journal or the file.
ReportStatus WriteBatchReport(const std::string& location, const station::ReportFilter& filter,
                              const std::vector<station::UnitRow>* table,
                              const std::filesystem::path& path);

}  // namespace telikon::report
