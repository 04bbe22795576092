#include "Editors.h"

#include <stdexcept>

#include "CEditorDialog.h"
#include "CSmsCodesDialog.h"
#include "EditorAdditions.h"
#include "GeneralSettingsForm.h"
#include "InputLinesForm.h"
#include "ReportsForm.h"
#include "SmsTextsForm.h"
#include "Templates.h"

namespace telikon {

namespace {

struct EditorDefinition {
    EditorKind kind;
    const DialogTemplate& (*dialogTemplate)();
    std::unique_ptr<EditorForm> (*form)();
    void (*addControls)(CEditorDialog&);  // null for an editor that is only its form
};

constexpr EditorDefinition kEditors[] = {
    {EditorKind::GeneralSettings, GeneralSettingsTemplate, MakeEditorForm<GeneralSettingsForm>,
     AddGeneralSettingsControls},
    {EditorKind::InputLines, InputLinesTemplate, MakeEditorForm<InputLinesForm>, nullptr},
    {EditorKind::SmsTexts, SmsTextsTemplate, MakeEditorForm<SmsTextsForm>, AddSmsTextsControls},
    {EditorKind::Reports, ReportsTemplate, MakeEditorForm<ReportsForm>, nullptr},
};

}  // namespace

std::unique_ptr<CEditorDialog> MakeEditor(EditorKind kind, ConfigImage& image, QWidget* parent) {
    for (const EditorDefinition& editor : kEditors) {
        if (editor.kind != kind) {
            continue;
        }
        auto dialog =
            std::make_unique<CEditorDialog>(editor.dialogTemplate(), editor.form(), image, parent);
        if (editor.addControls != nullptr) {
            editor.addControls(*dialog);
        }
        return dialog;
    }
    throw std::invalid_argument("no such editor");
}

void RunEditor(EditorKind kind, ConfigImage& image, QWidget* parent) {
    MakeEditor(kind, image, parent)->exec();
}

void RunSmsCodesList(QWidget* parent) {
    CSmsCodesDialog dialog(parent);
    dialog.exec();
}

}  // namespace telikon
