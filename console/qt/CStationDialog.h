#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Accessibility.h"
#include "PosixStationSound.h"
#include "StationIds.h"
#include "StationTileGrid.h"
#include "StationWindowLogic.h"
#include "StationWindowView.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace telikon {

class PortWatch;

// The station window "Stanowisko programowania TELIKON": a job set up on the left, its run on
// the right. What it does is the StationWindowLogic's; the window builds the controls from the
// template, shows the logic through its StationWindowView and passes the operator's input on.
// The run reports from threads of its own: a wake comes back to this window through a queued
// call, and the window drains the logic on its own thread.
class CStationDialog : public QDialog, private StationWindowView {
    Q_OBJECT

  public:
    struct Options {
        // The ports, time and clock the logic runs on (the system's unless a test gives others);
        // the window sets the wake itself.
        StationWindowLogic::Options logic;
        // The machine's serial ports: the system's, watched for hot-plug, unless given.
        std::function<std::vector<PortDescription>()> listPorts;
    };

    // `jobFile` is opened at once when given (the command line's --station JOB.tkj).
    explicit CStationDialog(const std::string& jobFile, QWidget* parent = nullptr,
                            Options options = {});
    ~CStationDialog() override;

    StationWindowLogic& Logic() { return *logic_; }
    // What the logic shows the window through: the screenshots show made-up runs through it.
    StationWindowView& View() { return *this; }

  signals:
    // The logic has been shown what the run queued (after each wake).
    void drained();
    void modeShown(telikon::StationMode mode);

  public slots:
    // Escape, "Zamknij" and the close box: the logic says whether the window may close now.
    void reject() override;

  private:
    // The StationWindowView the logic is shown through.
    void ShowSetup(const StationSetupView& setup) override;
    void ShowTileCount(std::size_t count) override;
    void ShowTile(std::size_t index, const StationTile& tile) override;
    void ShowTallies(const StationTallies& tallies) override;
    void ShowOtherStations(const std::vector<station::StationAtWork>& stations) override;
    void ShowMode(StationMode mode) override;
    void ShowMessage(std::string_view text) override;
    bool Confirm(std::string_view question) override;
    std::optional<std::string> AskPassword(std::string_view prompt) override;
    std::optional<std::string> AskFileName(StationFileDialog kind) override;
    void PlaySound(StationSound sound) override;
    std::vector<PortDescription> RefreshedPorts() override;
    void Close() override;
    void ShowReportStatus(std::string_view text) override;
    bool OpenDocument(const std::string& path) override;

    struct TileControls {
        QGroupBox* frame = nullptr;
        QProgressBar* progress = nullptr;
        QLabel *device = nullptr, *unit = nullptr, *phase = nullptr, *verdict = nullptr;
        std::vector<QWidget*> All() const;  // the frame first, the verdict last
    };
    // A button of the run, enabled when the logic says it may be used.
    struct RunButton {
        QPushButton* button = nullptr;
        bool (StationWindowLogic::*usable)() const = nullptr;
    };

    void TakeControls();
    void ConnectControls();
    void SetLargeType();
    void FitVerdict(std::size_t index);
    // Runs an input of the operator through the logic, then enables the buttons by what it says.
    void Pass(const std::function<void()>& input);
    void ShowButtons();

    Options options_;
    std::unique_ptr<StationWindowLogic> logic_;
    PortWatch* ports_ = nullptr;
    QTimer* ticker_ = nullptr;
    StationSoundPlayer sounds_;

    // The controls, taken from the template once when the window is built.
    QLineEdit *templateEdit_ = nullptr, *tableEdit_ = nullptr;
    QLabel *encodingLabel_ = nullptr, *unitCountLabel_ = nullptr;
    QLineEdit *journalEdit_ = nullptr, *stationNameEdit_ = nullptr;
    QPlainTextEdit *problemsPane_ = nullptr, *otherStationsPane_ = nullptr;
    std::array<QCheckBox*, station_ids::kMaxPorts> portChecks_{};
    std::array<QLineEdit*, station_ids::kMaxPorts> slotEdits_{};
    std::vector<QWidget*> setupControls_;
    std::array<RunButton, 5> runButtons_;  // "Raport" too, usable while a run goes
    QCheckBox* soundCheck_ = nullptr;
    std::array<ui::ValueLabel, 4> tallies_;
    std::array<ui::ValueLabel, 3> times_;
    ui::ValueLabel reportStatus_;
    std::array<TileControls, station_ids::kMaxPorts> tiles_;
    std::unique_ptr<StationTileGrid> grid_;
};

}  // namespace telikon
