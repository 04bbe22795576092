/*
 * Builds the Windows forms the tests expect: the device path for a COM number and the message
 * shown when a device refuses access.
 */
#include <string>

#include "SystemExpectations.h"

namespace telikon::testing {

std::string ExpectedDefaultDevice(int number) {
    // For 3 this gives \\.\COM3, the device-namespace path to the port.
    return "\\\\.\\COM" + std::to_string(number);
}

std::string ExpectedPermissionDeniedReason(std::string_view device) {
    return "Brak dostępu do urządzenia " + std::string(device) +
           ". Zamknij inne programy, które mogą używać tego portu, i spróbuj ponownie.\r\n";
}

}  // namespace telikon::testing
