/*
 * Builds the default operation set over serial ports: each lambda creates its own SerialLink for
 * that one call and hands it, with the port and the events, to the matching module routine, so
 * every call works on a fresh link that ends with the call.
 */
#include "ModuleOperationSet.h"

#include "SerialLink.h"

namespace telikon {

ModuleOperationSet SerialModuleOperations() {
    return {
        .read =
            [](const ConfigImage& base, const PortName& port, OperationEvents& events) {
                SerialLink link;
                return ReadConfiguration(link, base, port, events);
            },
        .send =
            [](ConfigImage& image, const PortName& port, OperationEvents& events) {
                SerialLink link;
                return SendConfiguration(link, image, port, events);
            },
        .version =
            [](const PortName& port, OperationEvents& events) {
                SerialLink link;
                return QueryModuleVersion(link, port, events);
            },
    };
}

}  // namespace telikon
