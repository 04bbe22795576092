#include "Templates.h"

namespace telikon {

// Placeholder until the template's controls are entered.
const DialogTemplate& ConsoleDialogTemplate() {
    static const DialogTemplate kTemplate{.id = 102};
    return kTemplate;
}

}  // namespace telikon
