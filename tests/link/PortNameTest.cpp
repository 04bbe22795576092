// What the user types for a port, resolved to the port it names.

#include <gtest/gtest.h>

#include <string>

#include "PortName.h"
#include "ScopedEnvironment.h"

namespace telikon {
namespace {

// The environment variable set here decides which device a numbered name opens, so all three
// spellings of COM3 must resolve to /dev/pts/3.
TEST(ResolvePort, NumberedPortsInAnyCaseAndPathsResolveAndOtherTextIsRefused) {
    const test::ScopedEnvironment com3("TELIKON_COM3", "/dev/pts/3");
    struct Case {
        std::string text;
        std::string label;  // empty: refused
        std::string device;
    };
    // Only COM1 to COM9 count as numbered names, in any letter case, and the label is upper-cased.
    // Every accepted case that is not a numbered name contains a slash or backslash and is kept
    // exactly as typed. COM0, COM10, a trailing space, LPT1 and a bare ttyS0 are refused.
    const Case cases[] = {
        {"COM3", "COM3", "/dev/pts/3"},
        {"com3", "COM3", "/dev/pts/3"},
        {"cOm3", "COM3", "/dev/pts/3"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"\\\\.\\COM12", "\\\\.\\COM12", "\\\\.\\COM12"},
        {"ttyUSB0/", "ttyUSB0/", "ttyUSB0/"},
        {"COM0", "", ""},
        {"COM10", "", ""},
        {"COM3 ", "", ""},
        {"LPT1", "", ""},
        {"ttyS0", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The output is preset so a refusal can be shown to leave it unchanged.
        PortName port{"untouched", "untouched"};
        const PortTextStatus resolved = ResolvePort(c.text, port);
        if (c.label.empty()) {
            EXPECT_EQ(resolved.code(), PortTextError::NotAPort);
            // The reason quotes the text exactly as typed, for example 'COM10' is not a port: give
            // COM1 to COM9 or a device path.
            EXPECT_EQ(resolved.reason(),
                      "'" + c.text + "' is not a port: give COM1 to COM9 or a device path");
            EXPECT_EQ(port.label, "untouched");
        } else {
            EXPECT_TRUE(resolved.ok());
            EXPECT_EQ(port.label, c.label);
            EXPECT_EQ(port.device, c.device);
        }
    }
}

}  // namespace
}  // namespace telikon
