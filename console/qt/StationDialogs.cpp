#include "StationDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <iterator>

#include "MessageBox.h"
#include "Texts.h"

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

PageFileDialogHandler& PageHandler() {
    static PageFileDialogHandler handler;
    return handler;
}

// What a file dialog lists and takes.
struct FileShape {
    const char* filter;
    const char* suffix;
    QFileDialog::AcceptMode accept;
    QFileDialog::FileMode files;
};

struct FileKind {
    StationFileDialog kind;
    FileShape shape;
};

// The station's kinds are named in the operator's language; the console's pages keep their Polish.
constexpr const char* kJobs = TrNoop("Station jobs (*.tkj)");
const FileKind kFileKinds[] = {
    {StationFileDialog::OpenJob,
     {kJobs, "tkj", QFileDialog::AcceptOpen, QFileDialog::ExistingFile}},
    {StationFileDialog::SaveJob, {kJobs, "tkj", QFileDialog::AcceptSave, QFileDialog::AnyFile}},
    {StationFileDialog::Template,
     {TrNoop("Configurations (*.tkn)"), "tkn", QFileDialog::AcceptOpen, QFileDialog::ExistingFile}},
    {StationFileDialog::Table,
     {TrNoop("Units tables (*.csv)"), "csv", QFileDialog::AcceptOpen, QFileDialog::ExistingFile}},
    // A new journal is made at the first start.
    {StationFileDialog::Journal,
     {TrNoop("Journals (*.sqlite *.db)"), "sqlite", QFileDialog::AcceptOpen, QFileDialog::AnyFile}},
};

constexpr FileShape kPages = {"Strony HTML (*.html *.htm)", "html", QFileDialog::AcceptSave,
                              QFileDialog::AnyFile};

// Qt's own file dialog of that shape, starting at `suggested` when given: the chosen full path.
std::optional<QString> AskFile(QWidget* parent, const FileShape& file, const QString& suggested) {
    QFileDialog dialog(parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(file.accept);
    dialog.setFileMode(file.files);
    dialog.setNameFilter(QString::fromUtf8(file.filter));
    dialog.setDefaultSuffix(QString::fromLatin1(file.suffix));
    // As the console's own file dialogs: Qt's dialog lists "A.TKN" beside "b.tkn".
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!suggested.isEmpty()) {
        dialog.selectFile(suggested);
    }
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    return chosen ? std::optional(dialog.selectedFiles().first()) : std::nullopt;
}

}  // namespace

std::optional<QString> AskStationFileName(QWidget* parent, StationFileDialog kind) {
    if (FileHandler()) {
        return FileHandler()(parent, kind);
    }
    const FileKind& file = *std::find_if(std::begin(kFileKinds), std::end(kFileKinds),
                                         [kind](const FileKind& k) { return k.kind == kind; });
    FileShape shape = file.shape;
    shape.filter = Tr(shape.filter);
    return AskFile(parent, shape, {});
}

std::optional<QString> AskPageFileName(QWidget* parent, const QString& suggested) {
    if (PageHandler()) {
        return PageHandler()(parent, suggested);
    }
    return AskFile(parent, kPages, suggested);
}

bool AskYesNo(QWidget* parent, const QString& question) {
    if (QuestionHandler()) {
        return QuestionHandler()(parent, question);
    }
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // The station's own words on its buttons, as in its other boxes: Qt's would follow Qt's
    // catalogue, which the console loads in Polish whatever the operator reads.
    box.button(QMessageBox::Yes)->setText(QString::fromUtf8(Tr("&Yes")));
    box.button(QMessageBox::No)->setText(QString::fromUtf8(Tr("&No")));
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

StationFileDialogHandler SetStationFileDialogHandler(StationFileDialogHandler handler) {
    StationFileDialogHandler previous = std::move(FileHandler());
    FileHandler() = std::move(handler);
    return previous;
}

PageFileDialogHandler SetPageFileDialogHandler(PageFileDialogHandler handler) {
    PageFileDialogHandler previous = std::move(PageHandler());
    PageHandler() = std::move(handler);
    return previous;
}

YesNoHandler SetYesNoHandler(YesNoHandler handler) {
    YesNoHandler previous = std::move(QuestionHandler());
    QuestionHandler() = std::move(handler);
    return previous;
}

}  // namespace telikon::ui
