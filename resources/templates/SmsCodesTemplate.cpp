#include "Templates.h"

namespace telikon {

// Placeholder until the template's controls are entered.
const DialogTemplate& SmsCodesTemplate() {
    static const DialogTemplate kTemplate{.id = 132};
    return kTemplate;
}

}  // namespace telikon
