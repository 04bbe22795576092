#include "StationDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <algorithm>
#include <iterator>

#include "MessageBox.h"

namespace telikon::ui {

namespace {

StationFileDialogHandler& FileHandler() {
    static StationFileDialogHandler handler;
    return handler;
}

YesNoHandler& QuestionHandler() {
    static YesNoHandler handler;
    return handler;
}

// What each of the window's file dialogs lists and takes.
struct FileKind {
    StationFileDialog kind;
    const char* filter;
    const char* suffix;
    QFileDialog::AcceptMode accept;
    QFileDialog::FileMode files;
};

constexpr const char* kJobs = "Zadania stanowiska (*.tkj)";
const FileKind kFileKinds[] = {
    {StationFileDialog::OpenJob, kJobs, "tkj", QFileDialog::AcceptOpen, QFileDialog::ExistingFile},
    {StationFileDialog::SaveJob, kJobs, "tkj", QFileDialog::AcceptSave, QFileDialog::AnyFile},
    {StationFileDialog::Template, "Konfiguracje (*.tkn)", "tkn", QFileDialog::AcceptOpen,
     QFileDialog::ExistingFile},
    {StationFileDialog::Table, "Tabele modułów (*.csv)", "csv", QFileDialog::AcceptOpen,
     QFileDialog::ExistingFile},
    // A new journal is made at the first start.
    {StationFileDialog::Journal, "Dzienniki (*.sqlite *.db)", "sqlite", QFileDialog::AcceptOpen,
     QFileDialog::AnyFile},
};

}  // namespace

std::optional<QString> AskStationFileName(QWidget* parent, StationFileDialog kind) {
    if (FileHandler()) {
        return FileHandler()(parent, kind);
    }
    const FileKind& file = *std::find_if(std::begin(kFileKinds), std::end(kFileKinds),
                                         [kind](const FileKind& k) { return k.kind == kind; });
    QFileDialog dialog(parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(file.accept);
    dialog.setFileMode(file.files);
    dialog.setNameFilter(QString::fromUtf8(file.filter));
    dialog.setDefaultSuffix(QString::fromLatin1(file.suffix));
    // As the console's own file dialogs: Qt's dialog lists "A.TKN" beside "b.tkn".
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    return chosen ? std::optional(dialog.selectedFiles().first()) : std::nullopt;
}

bool AskYesNo(QWidget* parent, const QString& question) {
    if (QuestionHandler()) {
        return QuestionHandler()(parent, question);
    }
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

StationFileDialogHandler SetStationFileDialogHandler(StationFileDialogHandler handler) {
    StationFileDialogHandler previous = std::move(FileHandler());
    FileHandler() = std::move(handler);
    return previous;
}

YesNoHandler SetYesNoHandler(YesNoHandler handler) {
    YesNoHandler previous = std::move(QuestionHandler());
    QuestionHandler() = std::move(handler);
    return previous;
}

}  // namespace telikon::ui
