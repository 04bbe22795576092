/*
 * Declares the reports and control editor, which keeps a ReportsForm of its own and passes
 * loading, taking and storing of the image to it.
 */
#pragma once

#include "CEditorDialog.h"
#include "ReportsForm.h"

namespace telikon {

// The reports and control editor.
class CReportsDialog : public CEditorDialog {
    Q_OBJECT

  public:
    CReportsDialog(ConfigImage& image, QWidget* parent);

  protected:
    ControlValues LoadForm(const ConfigImage& image) override;
    std::optional<ExchangeFailure> TakeForm(const ControlValues& values) override;
    void StoreForm(ConfigImage& image) override;

  private:
    ReportsForm form_;
};

}  // namespace telikon
