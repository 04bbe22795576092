/*
 * Ties the input lines template to InputLinesForm: loading fills the form from the image and
 * returns its control values, while taking and storing go straight to the form.
 */
#include "CInputLinesDialog.h"

#include "Templates.h"

namespace telikon {

CInputLinesDialog::CInputLinesDialog(ConfigImage& image, QWidget* parent)
    : CEditorDialog(InputLinesTemplate(), image, parent) {}

ControlValues CInputLinesDialog::LoadForm(const ConfigImage& image) {
    form_.Load(image);
    return form_.Show();
}

std::optional<ExchangeFailure> CInputLinesDialog::TakeForm(const ControlValues& values) {
    return form_.Take(values);
}

void CInputLinesDialog::StoreForm(ConfigImage& image) {
    form_.Store(image);
}

}  // namespace telikon
