#pragma once

#include <QDialog>
#include <QString>

#include "Accessibility.h"

namespace telikon {

// The about box: the program's name, its version and who made it.
class CAboutDialog : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDialog(QWidget* parent = nullptr);

    const QString& VersionText() const { return versionText_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QString versionText_;
    ui::ValueLabel versionLabel_;
};

}  // namespace telikon
