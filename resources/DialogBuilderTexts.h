#pragma once

#include "DialogTemplate.h"

namespace telikon {

// The template with the texts its dialog shows. The console's and the editors' templates are
// the product's own Polish whatever the user's language, and come back as they are; a template
// marked `translated` (the station window's, written in English) comes back in the user's
// language, its numbered texts filled in, and no longer marked, so a second call changes nothing.
// Both builders call it: one place for both systems.
DialogTemplate ShownTemplate(const DialogTemplate& dialogTemplate);

}  // namespace telikon
