/*
 * Sets up the general settings editor over GeneralSettingsForm. Phone and PIN edits get their
 * stored lengths as limits, and each operator button fills the SMSC edit. LoadForm, TakeForm and
 * StoreForm pass straight to the form.
 */
#include "CGeneralSettingsDialog.h"

#include <QPushButton>

#include "Templates.h"

namespace telikon {

CGeneralSettingsDialog::CGeneralSettingsDialog(ConfigImage& image, QWidget* parent)
    : CEditorDialog(GeneralSettingsTemplate(), image, parent) {
    using namespace general_id;
    for (int id : {kSmsc, kPhone1, kPhone2, kPhone3}) {
        LimitText(id, GeneralSettingsForm::kPhoneLength);
    }
    LimitText(kPin, GeneralSettingsForm::kPinLength);

    for (int id : {kTMobile, kOrange, kPlus, kPlay}) {
        const auto number = GeneralSettingsForm::OperatorSmscNumber(id);
        // A button is wired only when it exists and the form knows a number for it; the number's
        // text is copied into the handler.
        if (auto* button = ui::Control<QPushButton>(this, id); button && number) {
            const QString text = QString::fromUtf8(number->data(), number->size());
            connect(button, &QPushButton::clicked, this,
                    [this, text] { SetEditText(general_id::kSmsc, text); });
        }
    }
}

ControlValues CGeneralSettingsDialog::LoadForm(const ConfigImage& image) {
    form_.Load(image);
    return form_.Show();
}

std::optional<ExchangeFailure> CGeneralSettingsDialog::TakeForm(const ControlValues& values) {
    return form_.Take(values);
}

void CGeneralSettingsDialog::StoreForm(ConfigImage& image) {
    form_.Store(image);
}

}  // namespace telikon
