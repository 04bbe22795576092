#include "Editors.h"

namespace telikon {

// Placeholder until the editors exist: opening one does nothing.
void RunEditor(EditorKind, ConfigImage&, QWidget*) {}

}  // namespace telikon
