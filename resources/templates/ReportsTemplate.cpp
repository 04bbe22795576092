#include "Templates.h"

namespace telikon {

// Placeholder until the template's controls are entered.
const DialogTemplate& ReportsTemplate() {
    static const DialogTemplate kTemplate{.id = 133};
    return kTemplate;
}

}  // namespace telikon
