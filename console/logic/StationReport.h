#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "BatchReportPage.h"
#include "StationJob.h"

namespace telikon {

// Where "Raport" writes a batch's page: beside a SQLite journal as "<journal>-raport.html"; for
// a database, beside the job file, or the template's folder while the job is not saved, as
// "raport-<station>.html".
std::filesystem::path StationReportPath(const station::StationChoice& choice,
                                        const std::string& jobFile);

// One batch report written on a thread of its own: a journal of a million attempts takes
// seconds to read, which the window's thread must not wait for. The whole journal is read, every
// station's attempts in it. When the page is written (or not), `wake` is called on that thread,
// which must only ask the window's thread to come back; the window takes the outcome there.
class StationReport {
  public:
    StationReport(std::string journal, std::filesystem::path path, std::function<void()> wake);
    // Waits for the page: the atomic writer leaves no half-written file behind.
    ~StationReport();

    StationReport(const StationReport&) = delete;
    StationReport& operator=(const StationReport&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // On the window's thread: how the writing ended, or nothing while it goes on.
    std::optional<report::ReportStatus> Outcome();

  private:
    const std::filesystem::path path_;
    std::mutex mutex_;
    std::optional<report::ReportStatus> outcome_;
    bool abandoned_ = false;  // the window is going: nothing more is woken for
    std::thread thread_;      // last: it starts once everything it uses is there
};

}  // namespace telikon
