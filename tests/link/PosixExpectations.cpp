#include <string>

#include "SystemExpectations.h"

namespace telikon::testing {

// The kernel's first serial port, ttyS0, is COM1.
std::string ExpectedDefaultDevice(int number) {
    return "/dev/ttyS" + std::to_string(number - 1);
}

std::string ExpectedPermissionDeniedReason(std::string_view device) {
    return "Brak uprawnień do urządzenia " + std::string(device) +
           ". Dodaj użytkownika do grupy dialout i zaloguj się ponownie.\r\n";
}

}  // namespace telikon::testing
