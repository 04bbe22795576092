#pragma once

#include <QDialog>

class QPlainTextEdit;
class QShowEvent;

namespace telikon {

// The list of the variable codes the module replaces in SMS texts, as read-only text.
class CSmsCodesDialog : public QDialog {
    Q_OBJECT

  public:
    explicit CSmsCodesDialog(QWidget* parent);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QPlainTextEdit* list_ = nullptr;
};

}  // namespace telikon
