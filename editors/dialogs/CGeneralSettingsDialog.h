#pragma once

#include "CEditorDialog.h"
#include "GeneralSettingsForm.h"

namespace telikon {

// The general settings editor: numbers, PIN, network, report period, SMS limit, thermostats and
// output functions. The operator buttons fill in the SMSC number and touch nothing else.
class CGeneralSettingsDialog : public CEditorDialog {
    Q_OBJECT

  public:
    CGeneralSettingsDialog(ConfigImage& image, QWidget* parent);

  protected:
    ControlValues LoadForm(const ConfigImage& image) override;
    std::optional<ExchangeFailure> TakeForm(const ControlValues& values) override;
    void StoreForm(ConfigImage& image) override;

  private:
    GeneralSettingsForm form_;
};

}  // namespace telikon
