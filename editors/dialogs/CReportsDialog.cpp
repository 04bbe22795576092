/*
 * Ties the reports template to ReportsForm: loading fills the form from the image and returns its
 * control values, while taking and storing go straight to it.
 */
#include "CReportsDialog.h"

#include "Templates.h"

namespace telikon {

CReportsDialog::CReportsDialog(ConfigImage& image, QWidget* parent)
    : CEditorDialog(ReportsTemplate(), image, parent) {}

ControlValues CReportsDialog::LoadForm(const ConfigImage& image) {
    form_.Load(image);
    return form_.Show();
}

std::optional<ExchangeFailure> CReportsDialog::TakeForm(const ControlValues& values) {
    return form_.Take(values);
}

void CReportsDialog::StoreForm(ConfigImage& image) {
    form_.Store(image);
}

}  // namespace telikon
