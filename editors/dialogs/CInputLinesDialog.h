#pragma once

#include "CEditorDialog.h"
#include "InputLinesForm.h"

namespace telikon {

// The input lines editor: which reports lines L1 and L2 send and which numbers they notify.
class CInputLinesDialog : public CEditorDialog {
    Q_OBJECT

  public:
    CInputLinesDialog(ConfigImage& image, QWidget* parent);

  protected:
    ControlValues LoadForm(const ConfigImage& image) override;
    std::optional<ExchangeFailure> TakeForm(const ControlValues& values) override;
    void StoreForm(ConfigImage& image) override;

  private:
    InputLinesForm form_;
};

}  // namespace telikon
