#include "PortName.h"

namespace telikon {

// The first serial ports of a PC: COM1 is the kernel's ttyS0.
std::string DefaultPortDevice(int number) {
    return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace telikon
