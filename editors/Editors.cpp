#include "Editors.h"

#include "CGeneralSettingsDialog.h"
#include "CInputLinesDialog.h"
#include "CReportsDialog.h"
#include "CSmsCodesDialog.h"
#include "CSmsTextsDialog.h"

namespace telikon {

void RunEditor(EditorKind kind, ConfigImage& image, QWidget* parent) {
    switch (kind) {
        case EditorKind::GeneralSettings: {
            CGeneralSettingsDialog dialog(image, parent);
            dialog.exec();
            break;
        }
        case EditorKind::InputLines: {
            CInputLinesDialog dialog(image, parent);
            dialog.exec();
            break;
        }
        case EditorKind::SmsTexts: {
            CSmsTextsDialog dialog(image, parent);
            dialog.exec();
            break;
        }
        case EditorKind::Reports: {
            CReportsDialog dialog(image, parent);
            dialog.exec();
            break;
        }
    }
}

void RunSmsCodesList(QWidget* parent) {
    CSmsCodesDialog dialog(parent);
    dialog.exec();
}

}  // namespace telikon
