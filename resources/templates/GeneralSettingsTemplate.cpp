#include "Templates.h"

namespace telikon {

// Placeholder until the template's controls are entered.
const DialogTemplate& GeneralSettingsTemplate() {
    static const DialogTemplate kTemplate{.id = 129};
    return kTemplate;
}

}  // namespace telikon
