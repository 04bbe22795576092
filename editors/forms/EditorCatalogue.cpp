/*
 * Keeps one table that pairs each editor kind with its dialog template and a factory for its form,
 * and looks entries up by kind for the front ends.
 */
#include "EditorCatalogue.h"

#include <stdexcept>

#include "GeneralSettingsForm.h"
#include "InputLinesForm.h"
#include "ReportsForm.h"
#include "SmsTextsForm.h"
#include "Templates.h"

namespace telikon {

namespace {

constexpr EditorDefinition kEditors[] = {
    {EditorKind::GeneralSettings, GeneralSettingsTemplate, MakeEditorForm<GeneralSettingsForm>},
    {EditorKind::InputLines, InputLinesTemplate, MakeEditorForm<InputLinesForm>},
    {EditorKind::SmsTexts, SmsTextsTemplate, MakeEditorForm<SmsTextsForm>},
    {EditorKind::Reports, ReportsTemplate, MakeEditorForm<ReportsForm>},
};

}  // namespace

// Searches the table in order and returns the entry of that kind; a value with no entry, such as
// one cast from an integer, throws.
const EditorDefinition& EditorDefinitionOf(EditorKind kind) {
    for (const EditorDefinition& editor : kEditors) {
        if (editor.kind == kind) {
            return editor;
        }
    }
    throw std::invalid_argument("no such editor");
}

}  // namespace telikon
