/*
 * Provides two station displays behind MakeStationDisplay. The plain one appends a line whenever a
 * port's text or the tally changes. The terminal one redraws every port line and the tally in
 * place with ANSI cursor sequences. Both lock a mutex around their state, so concurrent Show and
 * Tally calls are serialised, and both index ports into the label list given at creation.
 */
#include "StationDisplay.h"

#include <mutex>

#include "Texts.h"

namespace telikon::cli {

using station::PortState;
using station::StationDisplay;
using station::UnitQueue;

namespace {

std::string TallyText(const UnitQueue::Counts& c) {
    return Format(Tr("programmed %s of %s, failed %s, under way %s"), c.programmed, c.total,
                  c.failed, c.underWay);
}

class PlainDisplay final : public StationDisplay {
  public:
    // There is one stored state per label, so `port` must be below the number of labels.
    PlainDisplay(std::ostream& out, std::vector<std::string> labels)
        : out_(out), labels_(std::move(labels)), states_(labels_.size()) {}

    void Show(std::size_t port, const PortState& state) override {
        // The text is formatted before the lock is taken, which keeps the locked part short.
        std::string text = PortStateText(state);
        std::lock_guard lock(mutex_);
        // Repeated identical states are dropped, so a file or pipe receives only changes.
        if (states_[port] == text) {
            return;
        }
        states_[port] = std::move(text);
        out_ << labels_[port] << ": " << states_[port] << '\n' << std::flush;
    }
    void Tally(const UnitQueue::Counts& counts) override {
        std::lock_guard lock(mutex_);
        const std::string text = TallyText(counts);
        if (text != tally_) {
            tally_ = text;
            out_ << text << '\n' << std::flush;
        }
    }

  private:
    std::mutex mutex_;
    std::ostream& out_;
    std::vector<std::string> labels_;
    std::vector<std::string> states_;
    std::string tally_;
};

class TerminalDisplay final : public StationDisplay {
  public:
    TerminalDisplay(std::ostream& out, std::vector<std::string> labels)
        : out_(out), labels_(std::move(labels)), states_(labels_.size()) {}

    void Show(std::size_t port, const PortState& state) override {
        std::string text = PortStateText(state);
        std::lock_guard lock(mutex_);
        // Unlike the plain display, every call redraws, even when the text is unchanged.
        states_[port] = std::move(text);
        Draw();
    }
    void Tally(const UnitQueue::Counts& counts) override {
        std::lock_guard lock(mutex_);
        tally_ = TallyText(counts);
        Draw();
    }

  private:
    void Draw() {
        if (drawn_) {
            // ESC[nF moves up n lines to column one, covering the port lines plus the tally line:
            // three ports move up four lines.
            out_ << "\033[" << labels_.size() + 1 << 'F';  // back to the first port's line
        }
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            // ESC[2K erases the whole line first, so a shorter state leaves no trailing remnant of
            // the longer one.
            out_ << "\033[2K" << labels_[i] << ": " << states_[i] << '\n';
        }
        out_ << "\033[2K" << tally_ << '\n' << std::flush;
        drawn_ = true;
    }

    std::mutex mutex_;
    std::ostream& out_;
    std::vector<std::string> labels_;
    std::vector<std::string> states_;
    std::string tally_;
    // False until the first draw, which must not move the cursor up over lines it never wrote.
    bool drawn_ = false;
};

}  // namespace

std::unique_ptr<StationDisplay> MakeStationDisplay(std::ostream& out, bool terminal,
                                                   std::vector<std::string> portLabels) {
    if (terminal) {
        return std::make_unique<TerminalDisplay>(out, std::move(portLabels));
    }
    return std::make_unique<PlainDisplay>(out, std::move(portLabels));
}

}  // namespace telikon::cli
