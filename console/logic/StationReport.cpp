#include "StationReport.h"

#include <string_view>
#include <utility>

#include "JournalLocation.h"
#include "Utf8Path.h"

namespace telikon {

namespace {

// A station's name as part of a file name: whatever a folder's or a drive's separator or a
// character Windows refuses in names would make of it becomes "_".
std::string FileNamePart(const std::string& name) {
    std::string part = name.empty() ? "stanowisko" : name;
    for (char& c : part) {
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return part;
}

}  // namespace

std::filesystem::path StationReportPath(const station::StationChoice& choice,
                                        const std::string& jobFile) {
    if (!station::IsJournalUri(choice.journal)) {
        const std::filesystem::path journal = PathFromUtf8(choice.journal);
        std::filesystem::path name = journal.stem();
        name += "-raport.html";
        return journal.parent_path() / name;
    }
    const std::string& beside = jobFile.empty() ? choice.templateFile : jobFile;
    return PathFromUtf8(beside).parent_path() /
           PathFromUtf8("raport-" + FileNamePart(choice.stationName) + ".html");
}

StationReport::StationReport(std::string journal, std::filesystem::path path,
                             std::function<void()> wake)
    : path_(std::move(path)) {
    thread_ = std::thread([this, journal = std::move(journal), wake = std::move(wake)] {
        report::ReportStatus written = report::WriteBatchReport(journal, {}, nullptr, path_);
        // Under the lock: the destructor cannot slip in between the check and the wake.
        std::lock_guard lock(mutex_);
        outcome_ = std::move(written);
        if (!abandoned_) {
            wake();
        }
    });
}

StationReport::~StationReport() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::optional<report::ReportStatus> StationReport::Outcome() {
    std::lock_guard lock(mutex_);
    return outcome_;
}

}  // namespace telikon
