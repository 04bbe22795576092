#include "BatchReportPage.h"

#include <memory>
#include <span>

#include "AtomicFile.h"
#include "HtmlPage.h"
#include "JournalLocation.h"

namespace telikon::report {

std::string BatchReportHtml(const station::BatchFigures& figures,
                            const BatchReportHeading& heading) {
    (void)figures;
    std::string page = PageStart("en", "Batch report");
    page += "<h1>Batch report</h1>\n<p>" + EscapeHtml(heading.journal) + "</p>\n";
    return page + PageEnd();
}

ReportStatus WriteBatchReport(const std::string& location, const station::ReportFilter& filter,
                              const std::vector<station::UnitRow>* table,
                              const std::filesystem::path& path) {
    std::unique_ptr<station::Journal> journal;
    station::JournalStatus read = station::OpenJournalForReading(location, journal);
    station::BatchFigures figures;
    if (read.ok()) {
        read = station::ReadBatchFigures(*journal, filter, table, figures);
    }
    if (!read.ok()) {
        return {ReportError::Journal,
                station::ShownJournalLocation(location) + ": " + read.reason()};
    }
    const std::string page =
        BatchReportHtml(figures, {station::ShownJournalLocation(location), {}, filter});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.data());
    const WriteStatus written = WriteFileAtomically(path, std::span(bytes, page.size()));
    if (!written.ok()) {
        return {ReportError::Write, written.reason()};
    }
    return {};
}

}  // namespace telikon::report
