#include "Templates.h"

namespace telikon {

// Placeholder until the template's controls are entered.
const DialogTemplate& AboutDialogTemplate() {
    static const DialogTemplate kTemplate{.id = 100};
    return kTemplate;
}

}  // namespace telikon
