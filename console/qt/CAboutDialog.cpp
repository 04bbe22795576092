/*
 * Builds the about box from its template and connects OK to accept. Each time the box shows, it
 * writes the program version into the version label.
 */
#include "CAboutDialog.h"

#include <QLabel>
#include <QPushButton>

#include "ConsoleIds.h"
#include "DialogBuilder.h"
#include "ProgramVersion.h"
#include "Templates.h"

namespace telikon {

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
    ui::BuildDialog(AboutDialogTemplate(), this);
    QLabel* version = ui::RequireControl<QLabel>(this, console_ids::kVersionLabel);
    // The label is wrapped together with the accessible name set on it by the template.
    versionLabel_ = ui::ValueLabel(version, version->accessibleName());
    connect(ui::RequireControl<QPushButton>(this, kIdOk), &QPushButton::clicked, this,
            &QDialog::accept);
}

void CAboutDialog::showEvent(QShowEvent* event) {
    // The version is put in afresh each time the box is shown.
    versionText_.clear();
    // The version constant is read as Latin-1 text.
    versionText_ = QString::fromLatin1(kProgramVersion);
    versionLabel_.Show(versionText_);
    QDialog::showEvent(event);
}

}  // namespace telikon
