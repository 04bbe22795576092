#include "StationDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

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

struct FileKind {
    const char* filter;
    const char* suffix;
    QFileDialog::AcceptMode accept;
    QFileDialog::FileMode files;
};

FileKind KindOf(StationFileDialog kind) {
    switch (kind) {
        case StationFileDialog::OpenJob:
            return {"Zadania stanowiska (*.tkj)", "tkj", QFileDialog::AcceptOpen,
                    QFileDialog::ExistingFile};
        case StationFileDialog::SaveJob:
            return {"Zadania stanowiska (*.tkj)", "tkj", QFileDialog::AcceptSave,
                    QFileDialog::AnyFile};
        case StationFileDialog::Template:
            return {"Konfiguracje (*.tkn)", "tkn", QFileDialog::AcceptOpen,
                    QFileDialog::ExistingFile};
        case StationFileDialog::Table:
            return {"Tabele modułów (*.csv)", "csv", QFileDialog::AcceptOpen,
                    QFileDialog::ExistingFile};
        case StationFileDialog::Journal:
            // A new journal is made at the first start.
            return {"Dzienniki (*.sqlite *.db)", "sqlite", QFileDialog::AcceptOpen,
                    QFileDialog::AnyFile};
    }
    return {"", "", QFileDialog::AcceptOpen, QFileDialog::AnyFile};
}

}  // namespace

std::optional<QString> AskStationFileName(QWidget* parent, StationFileDialog kind) {
    if (FileHandler()) {
        return FileHandler()(parent, kind);
    }
    const FileKind file = KindOf(kind);
    QFileDialog dialog(parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(file.accept);
    dialog.setFileMode(file.files);
    dialog.setNameFilter(QString::fromUtf8(file.filter));
    dialog.setDefaultSuffix(QString::fromLatin1(file.suffix));
    // As the console's own file dialogs: Qt's dialog lists "A.TKN" beside "b.tkn".
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    return files.first();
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
