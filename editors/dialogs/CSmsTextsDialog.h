#pragma once

#include <QLabel>
#include <map>

#include "CEditorDialog.h"
#include "SmsTextsForm.h"

namespace telikon {

// The SMS texts editor: the on and off texts of lines L1 and L2 and the report text. Beside each
// text its stored length shows how much of the 40 bytes it needs.
class CSmsTextsDialog : public CEditorDialog {
    Q_OBJECT

  public:
    CSmsTextsDialog(ConfigImage& image, QWidget* parent);

    // The object name of the length label beside a text's edit.
    static QString LengthLabelName(int editId);

  protected:
    ControlValues LoadForm(const ConfigImage& image) override;
    std::optional<ExchangeFailure> TakeForm(const ControlValues& values) override;
    void StoreForm(ConfigImage& image) override;

  private:
    void UpdateLength(int editId, const QString& text);

    SmsTextsForm form_;
    std::map<int, QLabel*> lengths_;
};

}  // namespace telikon
