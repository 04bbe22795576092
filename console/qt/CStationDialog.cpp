/*
 * Builds the station window from its template, collects its controls and serves as the
 * StationWindowView through which a StationWindowLogic shows itself. Every operator input goes
 * through Pass, which runs it on the logic and then enables each run button by the logic's
 * matching Can predicate. The run's threads call wake, which queues a Drain back to this thread.
 * The one-second ticker calls Tick only while ShowMode reports a mode other than setup. The Show
 * methods copy the logic's state into the controls, and leave any text that has not changed, so
 * carets and scroll positions stay.
 */
#include "CStationDialog.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "AppIcon.h"
#include "CPasswordDialog.h"
#include "DialogBuilder.h"
#include "MessageBox.h"
#include "PaneText.h"
#include "PortWatch.h"
#include "StationDialogs.h"
#include "StationTiles.h"
#include "Templates.h"

namespace telikon {

namespace ids = station_ids;

namespace {

QString FromUtf8(std::string_view text) {
    // The view is passed with its explicit length, so it need not end in a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An edit the operator may be typing in keeps its caret unless its text really changed.
void SetTextKeepingCaret(QLineEdit* edit, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (edit->text() != shown) {
        edit->setText(shown);
    }
}

void SetPaneText(QPlainTextEdit* pane, const QStringList& lines) {
    const QString text = lines.join(QLatin1Char('\n'));
    // The same text is left alone, so the pane keeps its scroll position and caret.
    if (pane->toPlainText() != text) {
        pane->setPlainText(text);
    }
}

// A tile's frame and verdict by verdict: the colour for a glance from the bench, the verdict's
// words and mark for everyone else. Dark text on a light ground keeps its contrast.
struct VerdictLook {
    const char* border;
    const char* ground;
    const char* text;
};

VerdictLook LookOf(TileVerdict verdict) {
    switch (verdict) {
        case TileVerdict::Working:
            return {"#1565c0", "#e3f2fd", "#0d47a1"};
        case TileVerdict::Programmed:
            return {"#2e7d32", "#e8f5e9", "#1b5e20"};
        case TileVerdict::Failed:
            return {"#c62828", "#ffebee", "#b71c1c"};
        case TileVerdict::Waiting:
            break;
    }
    // Waiting gets a grey frame on a transparent ground. palette(window-text) is the style sheet's
    // reference to the system palette, so the text follows the desktop's theme.
    return {"#9e9e9e", "transparent", "palette(window-text)"};
}

QString FrameStyle(TileVerdict verdict) {
    const VerdictLook look = LookOf(verdict);
    // %1 is the border and %2 the ground; the verdict text's colour is set on its label in
    // ShowTile.
    return QStringLiteral(
               "QGroupBox { border: 3px solid %1; border-radius: 4px; margin-top: 0.6em;"
               " background-color: %2; }"
               "QGroupBox:focus { border-style: dashed; }"
               "QGroupBox::title { subcontrol-origin: margin; left: 8px;"
               " padding: 0 3px; }")
        .arg(QLatin1String(look.border), QLatin1String(look.ground));
}

QFont Enlarged(QFont font, double scale) {
    // Example: a 10-point font at scale 2.0 becomes 20-point bold; at scale 1.0 it only turns
    // bold.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(true);
    return font;
}

}  // namespace

std::vector<QWidget*> CStationDialog::TileControls::All() const {
    return {frame, device, unit, phase, progress, verdict};
}

CStationDialog::CStationDialog(const std::string& jobFile, QWidget* parent, Options options)
    : QDialog(parent), options_(std::move(options)) {
    const DialogTemplate& dialogTemplate = StationDialogTemplate();
    ui::BuildDialog(dialogTemplate, this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(ui::IconResource(ui::kApplicationIconId));
    // TakeControls fills the pointer members that SetLargeType and everything after it use.
    TakeControls();
    SetLargeType();

    // With listPorts given there is no PortWatch: RefreshedPorts calls listPorts instead, and no
    // hot-plug connection is made.
    if (!options_.listPorts) {
        ports_ = new PortWatch(this);
    }
    ticker_ = new QTimer(this);
    ticker_->setInterval(1000);
    // Each tick goes through Pass, so the run buttons follow the time-driven state.
    connect(ticker_, &QTimer::timeout, this, [this] { Pass([this] { logic_->Tick(); }); });

    StationWindowLogic::Options logicOptions = options_.logic;
    // Called on the run's threads: only a queued call comes back to this thread. One still
    // queued when the window goes is dropped with it.
    logicOptions.wake = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                Pass([this] { logic_->Drain(); });
                // drained is emitted after every queued drain, once the buttons have been
                // refreshed.
                emit drained();
            },
            Qt::QueuedConnection);
    };
    // The reference picks out this window's StationWindowView base to hand to the logic.
    StationWindowView& view = *this;
    logic_ = std::make_unique<StationWindowLogic>(view, std::move(logicOptions));
    ConnectControls();
    if (ports_ != nullptr) {
        // An adapter plugged in or out while the job is set up shows in the list at once.
        connect(ports_, &PortWatch::portsChanged, this, [this] {
            // Outside setup, a change in the ports does not reach the logic.
            if (logic_->InSetup()) {
                Pass([this] { logic_->RefreshPorts(); });
            }
        });
    }
    soundCheck_->setChecked(logic_->SoundOn());
    // jobFile is captured by reference: Pass runs the call at once, while the reference is still
    // valid. An empty text begins without a job.
    Pass([this, &jobFile] { logic_->Begin(jobFile); });
    templateEdit_->setFocus();
}

CStationDialog::~CStationDialog() {
    // The ticker stops first, so no Tick reaches the logic while it is being destroyed.
    ticker_->stop();
    // A run still going is cut off and waited for while the controls it reports to are here.
    logic_.reset();
}

void CStationDialog::TakeControls() {
    templateEdit_ = ui::RequireControl<QLineEdit>(this, ids::kTemplateEdit);
    tableEdit_ = ui::RequireControl<QLineEdit>(this, ids::kTableEdit);
    encodingLabel_ = ui::RequireControl<QLabel>(this, ids::kEncodingLabel);
    unitCountLabel_ = ui::RequireControl<QLabel>(this, ids::kUnitCountLabel);
    journalEdit_ = ui::RequireControl<QLineEdit>(this, ids::kJournalEdit);
    stationNameEdit_ = ui::RequireControl<QLineEdit>(this, ids::kStationNameEdit);
    problemsPane_ = ui::RequireControl<QPlainTextEdit>(this, ids::kProblemsPane);
    otherStationsPane_ = ui::RequireControl<QPlainTextEdit>(this, ids::kOtherStationsPane);
    // setupControls_ gathers every control that ShowMode enables only during setup.
    for (std::size_t row = 0; row < ids::kMaxPorts; ++row) {
        portChecks_[row] = ui::RequireControl<QCheckBox>(this, ids::kPortChecks[row]);
        slotEdits_[row] = ui::RequireControl<QLineEdit>(this, ids::kSlotEdits[row]);
        setupControls_.push_back(portChecks_[row]);
        setupControls_.push_back(slotEdits_[row]);
    }
    for (const int id : {ids::kOpenJobButton, ids::kSaveJobButton, ids::kTemplateButton,
                         ids::kTableButton, ids::kJournalButton, ids::kRefreshPortsButton}) {
        setupControls_.push_back(ui::RequireControl<QPushButton>(this, id));
    }
    setupControls_.push_back(journalEdit_);
    setupControls_.push_back(stationNameEdit_);
    // Each run button is paired with the logic predicate that ShowButtons calls to enable it.
    runButtons_ = {
        RunButton{ui::RequireControl<QPushButton>(this, ids::kStartButton),
                  &StationWindowLogic::CanStart},
        RunButton{ui::RequireControl<QPushButton>(this, ids::kFinishCurrentButton),
                  &StationWindowLogic::CanFinishCurrent},
        RunButton{ui::RequireControl<QPushButton>(this, ids::kInterruptButton),
                  &StationWindowLogic::CanInterrupt},
        RunButton{ui::RequireControl<QPushButton>(this, ids::kRetryFailedButton),
                  &StationWindowLogic::CanRetryFailed},
        RunButton{ui::RequireControl<QPushButton>(this, ids::kReportButton),
                  &StationWindowLogic::CanWriteReport},
    };
    auto* status = ui::RequireControl<QLabel>(this, ids::kReportStatusLabel);
    reportStatus_ = ui::ValueLabel(status, status->accessibleName());
    soundCheck_ = ui::RequireControl<QCheckBox>(this, ids::kSoundCheck);

    // These orders must match ShowTallies: programmed, failed, left, in hand; then rate, elapsed,
    // expected end.
    const int tallyIds[] = {ids::kProgrammedTally, ids::kFailedTally, ids::kLeftTally,
                            ids::kInHandTally};
    const int timeIds[] = {ids::kRateLabel, ids::kElapsedLabel, ids::kExpectedEndLabel};
    for (std::size_t i = 0; i < tallies_.size(); ++i) {
        auto* label = ui::RequireControl<QLabel>(this, tallyIds[i]);
        tallies_[i] = ui::ValueLabel(label, label->accessibleName());
    }
    for (std::size_t i = 0; i < times_.size(); ++i) {
        auto* label = ui::RequireControl<QLabel>(this, timeIds[i]);
        times_[i] = ui::ValueLabel(label, label->accessibleName());
    }
    for (std::size_t n = 0; n < ids::kMaxPorts; ++n) {
        TileControls& tile = tiles_[n];
        tile.frame = ui::RequireControl<QGroupBox>(this, ids::kTileFrames[n]);
        tile.device = ui::RequireControl<QLabel>(this, ids::kTileDevices[n]);
        tile.unit = ui::RequireControl<QLabel>(this, ids::kTileUnits[n]);
        tile.phase = ui::RequireControl<QLabel>(this, ids::kTilePhases[n]);
        tile.progress = ui::RequireControl<QProgressBar>(this, ids::kTileProgress[n]);
        tile.verdict = ui::RequireControl<QLabel>(this, ids::kTileVerdicts[n]);
        // A screen reader's user reaches each tile by Tab and hears its slot and its state.
        tile.frame->setFocusPolicy(Qt::TabFocus);
        // Every tile shows the waiting look until its first ShowTile.
        tile.frame->setStyleSheet(FrameStyle(TileVerdict::Waiting));
    }
    std::vector<std::vector<QWidget*>> grid;
    for (const TileControls& tile : tiles_) {
        grid.push_back(tile.All());
    }
    // The grid receives each tile's widgets in tiles_ order, and ShowTileCount lays them out.
    grid_ = std::make_unique<StationTileGrid>(std::move(grid));
}

// Readable from arm's length at the bench: the counts and the verdicts in large bold type.
void CStationDialog::SetLargeType() {
    for (const ui::ValueLabel& tally : tallies_) {
        tally.label()->setFont(Enlarged(font(), 2.0));
    }
    for (const TileControls& tile : tiles_) {
        tile.unit->setFont(Enlarged(font(), 1.0));
    }
}

// The verdict as large as its tile lets it be: larger tiles for fewer ports, smaller type for a
// failure's long reason.
void CStationDialog::FitVerdict(std::size_t index) {
    // The scales run from largest to smallest, relative to the window's font.
    FitLargestFont(tiles_[index].verdict, font(), {2.0, 1.6, 1.3, 1.1, 1.0});
}

void CStationDialog::ConnectControls() {
    // Maps each button's id to the logic member its click calls.
    const struct {
        int id;
        void (StationWindowLogic::*input)();
    } kButtons[] = {
        {ids::kOpenJobButton, &StationWindowLogic::OpenJob},
        {ids::kSaveJobButton, &StationWindowLogic::SaveJob},
        {ids::kTemplateButton, &StationWindowLogic::ChooseTemplate},
        {ids::kTableButton, &StationWindowLogic::ChooseTable},
        {ids::kJournalButton, &StationWindowLogic::ChooseJournal},
        {ids::kRefreshPortsButton, &StationWindowLogic::RefreshPorts},
        {ids::kStartButton, &StationWindowLogic::Start},
        {ids::kFinishCurrentButton, &StationWindowLogic::FinishCurrent},
        {ids::kInterruptButton, &StationWindowLogic::Interrupt},
        {ids::kRetryFailedButton, &StationWindowLogic::RetryFailed},
        {ids::kReportButton, &StationWindowLogic::WriteReport},
    };
    for (const auto& button : kButtons) {
        connect(ui::RequireControl<QPushButton>(this, button.id), &QPushButton::clicked, this,
                [this, input = button.input] { Pass([this, input] { (*logic_.*input)(); }); });
    }
    connect(journalEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { Pass([&] { logic_->EditJournal(ToUtf8(text)); }); });
    connect(stationNameEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { Pass([&] { logic_->EditStationName(ToUtf8(text)); }); });
    for (std::size_t row = 0; row < ids::kMaxPorts; ++row) {
        connect(portChecks_[row], &QCheckBox::clicked, this,
                [this, row](bool chosen) { Pass([&] { logic_->ChoosePort(row, chosen); }); });
        connect(slotEdits_[row], &QLineEdit::textEdited, this, [this, row](const QString& text) {
            Pass([&] { logic_->EditSlotLabel(row, ToUtf8(text)); });
        });
    }
    // Goes straight to the logic, without Pass, so the run buttons are not refreshed here.
    connect(soundCheck_, &QCheckBox::toggled, this, [this](bool on) { logic_->SetSound(on); });
    // The Cancel button ends in the reject override, which asks the logic first.
    connect(ui::RequireControl<QPushButton>(this, kIdCancel), &QPushButton::clicked, this,
            &CStationDialog::reject);
}

void CStationDialog::Pass(const std::function<void()>& input) {
    // The buttons are refreshed after every input, whether or not it changed anything.
    input();
    ShowButtons();
}

void CStationDialog::ShowButtons() {
    for (const RunButton& run : runButtons_) {
        run.button->setEnabled((*logic_.*run.usable)());
    }
}

void CStationDialog::reject() {
    // The window closes only when the logic agrees. Otherwise it stays open, and the buttons are
    // refreshed because the logic's state may have changed while it answered.
    if (logic_->CloseRequested()) {
        QDialog::reject();
        return;
    }
    ShowButtons();
}

void CStationDialog::Close() {
    // The logic's own close calls the base reject directly, bypassing CloseRequested.
    ticker_->stop();
    QDialog::reject();
}

void CStationDialog::ShowSetup(const StationSetupView& setup) {
    templateEdit_->setText(QString::fromStdString(setup.templateFile));
    tableEdit_->setText(QString::fromStdString(setup.unitsFile));
    encodingLabel_->setText(QString::fromStdString(setup.encoding));
    unitCountLabel_->setText(QString::fromStdString(setup.unitCount));
    SetTextKeepingCaret(journalEdit_, setup.journal);
    SetTextKeepingCaret(stationNameEdit_, setup.stationName);
    for (std::size_t row = 0; row < ids::kMaxPorts; ++row) {
        // Rows beyond setup.ports are hidden, and at most kMaxPorts ports are shown.
        const bool shown = row < setup.ports.size();
        portChecks_[row]->setVisible(shown);
        slotEdits_[row]->setVisible(shown);
        if (!shown) {
            continue;
        }
        const StationPortRow& port = setup.ports[row];
        portChecks_[row]->setText(QString::fromStdString(port.port));
        portChecks_[row]->setChecked(port.chosen);
        const QString description = QString::fromStdString(port.description);
        portChecks_[row]->setToolTip(description);
        portChecks_[row]->setAccessibleDescription(description);
        // A port the job names that is not there is shown struck through as well as listed
        // among the problems.
        QFont font = portChecks_[row]->font();
        font.setStrikeOut(!port.present);
        portChecks_[row]->setFont(font);
        SetTextKeepingCaret(slotEdits_[row], port.slotLabel);
    }
    QStringList problems;
    for (const std::string& problem : setup.problems) {
        problems << QString::fromStdString(problem);
    }
    SetPaneText(problemsPane_, problems);
}

void CStationDialog::ShowTileCount(std::size_t count) {
    grid_->LayOut(count);
    // A count above the number of tiles is clamped for the fitting.
    for (std::size_t n = 0; n < count && n < tiles_.size(); ++n) {
        FitVerdict(n);
    }
}

void CStationDialog::ShowTile(std::size_t index, const StationTile& tile) {
    // An index out of range is ignored.
    if (index >= tiles_.size()) {
        return;
    }
    const TileControls& controls = tiles_[index];
    const QString slot = QString::fromStdString(tile.slot);
    controls.frame->setTitle(slot);
    controls.frame->setAccessibleName(slot);
    controls.frame->setAccessibleDescription(QString::fromStdString(tile.description));
    controls.frame->setStyleSheet(FrameStyle(tile.verdict));
    controls.device->setText(QString::fromStdString(tile.device));
    controls.unit->setText(QString::fromStdString(tile.unit));
    controls.phase->setText(QString::fromStdString(tile.phase));
    controls.progress->setValue(tile.progress);
    const QString verdict = QString::fromStdString(tile.verdictText);
    controls.verdict->setText(verdict);
    // Fitted after setText, because the size that fits depends on the text.
    FitVerdict(index);
    controls.verdict->setToolTip(verdict);  // a long reason may not fit its two lines
    controls.verdict->setStyleSheet(
        QStringLiteral("color: %1;").arg(QLatin1String(LookOf(tile.verdict).text)));
}

void CStationDialog::ShowTallies(const StationTallies& tallies) {
    // The same order as the tally ids in TakeControls.
    const std::size_t counts[] = {tallies.programmed, tallies.failed, tallies.left, tallies.inHand};
    for (std::size_t i = 0; i < tallies_.size(); ++i) {
        tallies_[i].Show(QString::number(counts[i]));
    }
    const std::string* times[] = {&tallies.rate, &tallies.elapsed, &tallies.expectedEnd};
    for (std::size_t i = 0; i < times_.size(); ++i) {
        times_[i].Show(QString::fromStdString(*times[i]));
    }
}

void CStationDialog::ShowOtherStations(const std::vector<station::StationAtWork>& stations) {
    QStringList lines;
    for (const station::StationAtWork& other : stations) {
        lines << QString::fromStdString(OtherStationLine(other));
    }
    SetPaneText(otherStationsPane_, lines);
}

void CStationDialog::ShowMode(StationMode mode) {
    const bool settingUp = SettingUp(mode);
    for (QWidget* control : setupControls_) {
        control->setEnabled(settingUp);
    }
    if (settingUp) {
        // start() would restart a running timer, so it is called only when the ticker is stopped.
        ticker_->stop();
    } else if (!ticker_->isActive()) {
        ticker_->start();
    }
    // The buttons follow once the logic has come back (Pass): it may be between two states now.
    emit modeShown(mode);
}

void CStationDialog::ShowMessage(std::string_view text) {
    ui::ShowMessageBox(this, FromUtf8(text));
}

bool CStationDialog::Confirm(std::string_view question) {
    return ui::AskYesNo(this, FromUtf8(question));
}

std::optional<std::string> CStationDialog::AskPassword(std::string_view prompt) {
    const std::optional<QString> password = ui::AskPassword(this, FromUtf8(prompt));
    if (!password) {
        return std::nullopt;
    }
    return ToUtf8(*password);
}

std::optional<std::string> CStationDialog::AskFileName(StationFileDialog kind) {
    const std::optional<QString> path = ui::AskStationFileName(this, kind);
    if (!path) {
        return std::nullopt;
    }
    return ToUtf8(*path);
}

void CStationDialog::PlaySound(StationSound sound) {
    sounds_.Play(sound);
}

void CStationDialog::ShowReportStatus(std::string_view text) {
    reportStatus_.Show(FromUtf8(text));
}

bool CStationDialog::OpenDocument(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

std::vector<PortDescription> CStationDialog::RefreshedPorts() {
    // A given listPorts replaces the PortWatch entirely.
    if (options_.listPorts) {
        return options_.listPorts();
    }
    ports_->Refresh();
    return ports_->Ports();
}

}  // namespace telikon
