#pragma once

#include <functional>

#include "ConfigImage.h"
#include "ModuleOperations.h"

namespace telikon {

// The three module operations as the main window starts them. Each runs on a worker thread and
// speaks to its own serial link; tests put scripted operations in their place.
struct ModuleOperationSet {
    std::function<ModuleRead(const ConfigImage& base, const PortName& port,
                             OperationEvents& events)>
        read;
    std::function<OperationResult(ConfigImage& image, const PortName& port,
                                  OperationEvents& events)>
        send;
    std::function<OperationResult(const PortName& port, OperationEvents& events)> version;
};

// The operations over the machine's serial ports.
ModuleOperationSet SerialModuleOperations();

}  // namespace telikon
