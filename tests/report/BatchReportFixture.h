#pragma once

// The report of a batch of known attempts: from a journal in memory, where the attempts name their
// stations, or as the tool and the station window make it, from a SQLite journal the station
// wrote, through the atomic writer into a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "BatchAttempts.h"
#include "BatchReportPage.h"
#include "MemoryJournal.h"
#include "SqliteJournal.h"
#include "TempDir.h"
#include "Utf8Path.h"

namespace telikon::report::test {

inline std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The figures of `attempts` in a journal, all of them counted.
inline station::BatchFigures FiguresOf(std::vector<station::Attempt> attempts) {
    station::MemoryJournal journal;
    journal.attempts = std::move(attempts);
    station::BatchFigures figures;
    EXPECT_TRUE(station::ReadBatchFigures(journal, {}, nullptr, figures).ok());
    return figures;
}

// A journal in `dir` holding `attempts`, and the report of it as written to "report.html".
inline std::string ReportOfJournal(const telikon::test::TempDir& dir,
                                   const std::vector<station::Attempt>& attempts) {
    const std::filesystem::path journalPath = dir / "journal.sqlite";
    {
        std::unique_ptr<station::Journal> journal;
        EXPECT_TRUE(station::OpenSqliteJournalForStation(journalPath, journal).ok());
        for (const station::Attempt& attempt : attempts) {
            EXPECT_TRUE(journal->Record(attempt).ok());
        }
    }
    const ReportStatus written =
        WriteBatchReport(Utf8FromPath(journalPath), {}, nullptr, dir / "report.html");
    EXPECT_TRUE(written.ok()) << written.reason();
    return FileText(dir / "report.html");
}

}  // namespace telikon::report::test
