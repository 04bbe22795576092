#pragma once

#include <functional>
#include <string_view>

#include "ConfigImage.h"
#include "ModuleOperations.h"

namespace telikon {

// The three module operations as the main window starts them. Each runs on a worker thread and
// speaks to its own serial link; tests put scripted operations in their place.
struct ModuleOperationSet {
    std::function<bool(ConfigImage& image, const PortName& port, OperationUi ui,
                       std::string_view commandLine)>
        read;
    std::function<bool(ConfigImage& image, const PortName& port, OperationUi ui)> send;
    std::function<bool(const PortName& port, OperationUi ui)> version;
};

// The operations over the machine's serial ports.
ModuleOperationSet SerialModuleOperations();

}  // namespace telikon
