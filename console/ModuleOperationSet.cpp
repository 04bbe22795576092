/*
 * Builds the default set of module operations. Each of read, send and version makes its own
 * SerialLink inside its lambda and passes it to the matching routine, so a link lives for one call
 * only and is never shared between operations.
 */
#include "ModuleOperationSet.h"

#include "SerialLink.h"

namespace telikon {

ModuleOperationSet SerialModuleOperations() {
    return {
        .read =
            [](ConfigImage& image, const PortName& port, OperationUi ui,
               std::string_view commandLine) {
                SerialLink link;
                return ReadConfiguration(link, image, port, ui, commandLine);
            },
        .send =
            [](ConfigImage& image, const PortName& port, OperationUi ui) {
                SerialLink link;
                return SendConfiguration(link, image, port, ui);
            },
        .version =
            [](const PortName& port, OperationUi ui) {
                SerialLink link;
                return QueryModuleVersion(link, port, ui);
            },
    };
}

}  // namespace telikon
