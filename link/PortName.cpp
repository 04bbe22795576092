#include "PortName.h"

#include <cstdlib>

namespace telikon {

PortName PortForNumber(int number) {
    const std::string label = "COM" + std::to_string(number);
    const std::string variable = "TELIKON_" + label;
    if (const char* device = std::getenv(variable.c_str()); device != nullptr && *device != '\0') {
        return {label, device};
    }
    return {label, DefaultPortDevice(number)};
}

PortName PortForDevice(const std::string& path) {
    return {path, path};
}

}  // namespace telikon
