#pragma once

#include <memory>

#include "ConfigImage.h"
#include "EditorCatalogue.h"

class QWidget;

namespace telikon {

class CEditorDialog;

// Builds one settings editor over `image`, not yet shown. The editor writes its fields on OK
// only.
std::unique_ptr<CEditorDialog> MakeEditor(EditorKind kind, ConfigImage& image, QWidget* parent);

// Runs one settings editor modally over `image`.
void RunEditor(EditorKind kind, ConfigImage& image, QWidget* parent);

// Shows the list of the variable codes that SMS texts may hold, modally.
void RunSmsCodesList(QWidget* parent);

}  // namespace telikon
