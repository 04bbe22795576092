#pragma once

#include "ConfigImage.h"

class QWidget;

namespace telikon {

enum class EditorKind { GeneralSettings, InputLines, SmsTexts, Reports };

// Runs one settings editor modally over `image`. The editor writes its fields on OK only.
void RunEditor(EditorKind kind, ConfigImage& image, QWidget* parent);

// Shows the list of the variable codes that SMS texts may hold, modally.
void RunSmsCodesList(QWidget* parent);

}  // namespace telikon
