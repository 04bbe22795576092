#include "Templates.h"

namespace telikon {

// Placeholder until the template's controls are entered.
const DialogTemplate& SmsTextsTemplate() {
    static const DialogTemplate kTemplate{.id = 131};
    return kTemplate;
}

}  // namespace telikon
