#include "PortName.h"

namespace telikon {

// COMn in the device namespace: the plain name "COM10" and above would be taken for a file.
std::string DefaultPortDevice(int number) {
    return "\\\\.\\COM" + std::to_string(number);
}

}  // namespace telikon
