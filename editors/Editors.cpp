/*
 * Builds and runs the settings editors: MakeEditor takes the kind's template and form from the
 * catalogue, makes the common editor dialog over the image, then lets kAdditions add that kind's
 * own controls.
 */
#include "Editors.h"

#include "CEditorDialog.h"
#include "CSmsCodesDialog.h"
#include "EditorAdditions.h"

namespace telikon {

namespace {

// What the Qt windows of single editors have beyond the common dialog.
constexpr EditorAdditions<CEditorDialog> kAdditions{AddGeneralSettingsControls,
                                                    AddSmsTextsControls};

}  // namespace

std::unique_ptr<CEditorDialog> MakeEditor(EditorKind kind, ConfigImage& image, QWidget* parent) {
    const EditorDefinition& editor = EditorDefinitionOf(kind);
    auto dialog =
        std::make_unique<CEditorDialog>(editor.dialogTemplate(), editor.form(), image, parent);
    // Kinds with no additions get an empty callable and keep the common dialog as it is.
    if (const auto addControls = kAdditions.For(kind)) {
        addControls(*dialog);
    }
    return dialog;
}

void RunEditor(EditorKind kind, ConfigImage& image, QWidget* parent) {
    // The temporary editor is destroyed once exec returns.
    MakeEditor(kind, image, parent)->exec();
}

void RunSmsCodesList(QWidget* parent) {
    CSmsCodesDialog dialog(parent);
    dialog.exec();
}

}  // namespace telikon
