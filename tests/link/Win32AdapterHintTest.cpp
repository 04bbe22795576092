// The adapter hint where Windows numbers the ports: the number that opens the adapter, else its
// own device name, never an assignment (there is none).

#include <gtest/gtest.h>

#include "AdapterHint.h"
#include "PortAssignments.h"

namespace telikon {
namespace {

TEST(Win32AdapterHint, NamesWhatOpensTheAdapterAndNoAssignment) {
    const PortName tried{"COM2", R"(\\.\COM2)"};
    PortDescription builtIn;
    builtIn.device = R"(\\.\COM1)";
    builtIn.driver = "Serial";
    PortDescription ftdi;
    ftdi.device = R"(\\.\COM12)";
    ftdi.driver = "FTSER2K";
    ftdi.vid = "0403";
    ftdi.pid = "6001";
    ftdi.manufacturer = "FTDI";
    ftdi.product = "FT232R USB UART";
    ftdi.serial = "A10K1234";
    EXPECT_FALSE(ComNumbersAssignable());
    EXPECT_EQ(AdapterHint(tried, {builtIn, ftdi}, {}, HintAudience::Tool),
              R"(Wykryto adapter \\.\COM12 (FTDI FT232R USB UART, A10K1234): to port \\.\COM12 )"
              R"((-p \\.\COM12).)"
              "\r\n");
    ftdi.device = R"(\\.\COM4)";
    EXPECT_EQ(
        AdapterHint(tried, {builtIn, ftdi}, {}, HintAudience::Tool),
        R"(Wykryto adapter \\.\COM4 (FTDI FT232R USB UART, A10K1234): to port COM4 (-p COM4).)"
        "\r\n");
}

}  // namespace
}  // namespace telikon
