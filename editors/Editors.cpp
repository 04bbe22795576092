#include "Editors.h"

#include "CEditorDialog.h"
#include "CSmsCodesDialog.h"
#include "EditorAdditions.h"

namespace telikon {

namespace {

// What the Qt windows of single editors have beyond the common dialog; null for none.
using AddControls = void (*)(CEditorDialog&);

AddControls AdditionsOf(EditorKind kind) {
    switch (kind) {
        case EditorKind::GeneralSettings:
            return AddGeneralSettingsControls;
        case EditorKind::SmsTexts:
            return AddSmsTextsControls;
        case EditorKind::InputLines:
        case EditorKind::Reports:
            break;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<CEditorDialog> MakeEditor(EditorKind kind, ConfigImage& image, QWidget* parent) {
    const EditorDefinition& editor = EditorDefinitionOf(kind);
    auto dialog =
        std::make_unique<CEditorDialog>(editor.dialogTemplate(), editor.form(), image, parent);
    if (const AddControls addControls = AdditionsOf(kind)) {
        addControls(*dialog);
    }
    return dialog;
}

void RunEditor(EditorKind kind, ConfigImage& image, QWidget* parent) {
    MakeEditor(kind, image, parent)->exec();
}

void RunSmsCodesList(QWidget* parent) {
    CSmsCodesDialog dialog(parent);
    dialog.exec();
}

}  // namespace telikon
