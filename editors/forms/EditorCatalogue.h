#pragma once

// The four settings editors as every front end opens them: the template a window is built from
// and the form that binds its controls. What a front end adds to single editors stays with it;
// which editors add something is said here.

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

// The controls single editors add to the common dialog, in a front end whose dialog is `Dialog`:
// the front end names its two adders, and which editor has which is said here once.
template <typename Dialog>
struct EditorAdditions {
    using Add = void (*)(Dialog&);

    Add generalSettings;
    Add smsTexts;

    // Null for an editor that adds nothing: the input lines' and the reports' editors.
    Add For(EditorKind kind) const {
        if (kind == EditorKind::GeneralSettings) {
            return generalSettings;
        }
        return kind == EditorKind::SmsTexts ? smsTexts : nullptr;
    }
};

}  // namespace telikon
