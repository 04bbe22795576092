#pragma once

// The four settings editors as every front end opens them: the template a window is built from
// and the form that binds its controls. What a front end adds to single editors stays with it.

#include <array>
#include <memory>

#include "DialogTemplate.h"
#include "EditorForm.h"

namespace telikon {

enum class EditorKind { GeneralSettings, InputLines, SmsTexts, Reports };

inline constexpr std::array kEditorKinds = {EditorKind::GeneralSettings, EditorKind::InputLines,
                                            EditorKind::SmsTexts, EditorKind::Reports};

struct EditorDefinition {
    EditorKind kind;
    const DialogTemplate& (*dialogTemplate)();
    std::unique_ptr<EditorForm> (*form)();
};

// Throws std::invalid_argument for a kind without an editor.
const EditorDefinition& EditorDefinitionOf(EditorKind kind);

}  // namespace telikon
