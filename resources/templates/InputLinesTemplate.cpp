#include "Templates.h"

namespace telikon {

// Placeholder until the template's controls are entered.
const DialogTemplate& InputLinesTemplate() {
    static const DialogTemplate kTemplate{.id = 134};
    return kTemplate;
}

}  // namespace telikon
