#pragma once

// What the link does differently on each system, as the shared tests expect it
// (PosixExpectations.cpp, Win32Expectations.cpp).

#include <string>
#include <string_view>

namespace telikon::testing {

// The device COMn opens when TELIKON_COMn does not name one.
std::string ExpectedDefaultDevice(int number);

// The reason logged when `device` may not be opened: the remedy is the system's.
std::string ExpectedPermissionDeniedReason(std::string_view device);

}  // namespace telikon::testing
