// What Windows' device installer says of a serial port, made into the port's description.

#include <gtest/gtest.h>

#include "Win32DeviceRecord.h"

namespace telikon {
namespace {

TEST(Win32DeviceRecord, InstanceIdsOfRealAdaptersAndOthers) {
    struct Case {
        const char* id;
        InstanceIdUsb expected;
    };
    const Case cases[] = {
        {R"(USB\VID_0403&PID_6001\A10K1234)", {"0403", "6001", "A10K1234"}},
        // FTDI's own driver: '+' between the ids, the channel letter after the serial number.
        {R"(FTDIBUS\VID_0403+PID_6001+A10K1234A\0000)", {"0403", "6001", "A10K1234"}},
        {R"(FTDIBUS\VID_0403+PID_6011+FT5X9Q2ZD\0000)", {"0403", "6011", "FT5X9Q2Z"}},
        // Without a serial number of its own the FTDI driver names the socket.
        {R"(FTDIBUS\VID_0403+PID_6001+5&2A3B4C5D&0&2\0000)", {"0403", "6001", std::nullopt}},
        // Prolific and CH340 have no serial number: Windows makes up the last part.
        {R"(USB\VID_067B&PID_2303\5&2A3B4C5D&0&2)", {"067b", "2303", std::nullopt}},
        {R"(USB\VID_1A86&PID_7523\5&12B1B2C3&0&1)", {"1a86", "7523", std::nullopt}},
        {R"(USB\VID_10C4&PID_EA60\0001)", {"10c4", "ea60", "0001"}},
        {R"(usb\vid_10c4&pid_ea60\0123abcd)", {"10c4", "ea60", "0123abcd"}},
        // One interface of a composite device: the instance part is Windows' own.
        {R"(USB\VID_2341&PID_0043&MI_00\6&3A757EEC&0&0000)", {"2341", "0043", std::nullopt}},
        {R"(USB\VID_2341&PID_0043&MI_00\0001)", {"2341", "0043", std::nullopt}},
        // No USB device, or not well formed.
        {R"(ACPI\PNP0501\1)", {}},
        {R"(BTHENUM\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0000\7&1B2C3D4E&0&000000000000_00000000)",
         {}},
        {R"(USB\VID_0403&PID_6001)", {}},
        {R"(USB\VID_0403&PID_6001\)", {}},
        {R"(USB\VID_0403&PID_6001\A1\B2)", {}},
        {R"(USB\VID_403&PID_6001\A10K1234)", {}},
        {R"(USB\VID_04G3&PID_6001\A10K1234)", {}},
        {R"(USB\PID_6001&VID_0403\A10K1234)", {}},
        {R"(USBSTOR\VID_0403&PID_6001\A10K1234)", {}},
        {R"(FTDIBUS\VID_0403&PID_6001&A10K1234A\0000)", {}},
        {"", {}},
        {R"(\\\)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const InstanceIdUsb usb = ParseInstanceId(c.id);
        EXPECT_EQ(usb.vid, c.expected.vid);
        EXPECT_EQ(usb.pid, c.expected.pid);
        EXPECT_EQ(usb.serial, c.expected.serial);
    }
}

TEST(Win32DeviceRecord, DescribesAnAdapterAsLinuxDoes) {
    const DeviceRecord ftdi{
        .portName = "COM4",
        .instanceId = R"(FTDIBUS\VID_0403+PID_6001+A10K1234A\0000)",
        .friendlyName = "USB Serial Port (COM4)",
        .description = "USB Serial Port",
        .busProduct = "FT232R USB UART",
        .manufacturer = "FTDI",
        .service = "FTSER2K",
    };
    const std::optional<PortDescription> port = DescribeRecord(ftdi);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->device, R"(\\.\COM4)");
    EXPECT_EQ(port->byId, std::nullopt);
    EXPECT_EQ(port->driver, "FTSER2K");
    EXPECT_EQ(port->vid, "0403");
    EXPECT_EQ(port->pid, "6001");
    EXPECT_EQ(port->manufacturer, "FTDI");
    EXPECT_EQ(port->product, "FT232R USB UART");
    EXPECT_EQ(port->serial, "A10K1234");
    EXPECT_TRUE(port->accessible);
}

TEST(Win32DeviceRecord, FillsWhatTheRecordLacksOrLeavesItOut) {
    // A built-in port: a group of drivers for a maker, the friendly name without its "(COM1)".
    const auto builtIn = DescribeRecord({.portName = "COM1",
                                         .instanceId = R"(ACPI\PNP0501\1)",
                                         .friendlyName = "Communications Port (COM1)",
                                         .manufacturer = "(Standard port types)",
                                         .service = "Serial"});
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->device, R"(\\.\COM1)");
    EXPECT_EQ(builtIn->manufacturer, std::nullopt);
    EXPECT_EQ(builtIn->product, "Communications Port");
    EXPECT_EQ(builtIn->vid, std::nullopt);

    // A Prolific chip whose driver refused to start it; the friendly name names an older number.
    const auto stopped = DescribeRecord({.portName = " COM12 ",
                                         .instanceId = R"(USB\VID_067B&PID_2303\5&2A3B4C5D&0&2)",
                                         .friendlyName = "Prolific USB-to-Serial Comm Port (COM3)",
                                         .description = "Prolific USB-to-Serial Comm Port",
                                         .manufacturer = "Prolific",
                                         .service = "Ser2pl",
                                         .started = false});
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->device, R"(\\.\COM12)");
    EXPECT_EQ(stopped->product, "Prolific USB-to-Serial Comm Port");
    EXPECT_EQ(stopped->serial, std::nullopt);
    EXPECT_FALSE(stopped->accessible);

    const auto bare = DescribeRecord({.portName = "COM7"});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->product, std::nullopt);
    EXPECT_EQ(bare->manufacturer, std::nullopt);
    EXPECT_EQ(bare->driver, "");

    // The Ports class holds printer ports too.
    for (const char* name : {"LPT1", "", "COM", "COM0", "COM04", "COM1x", "COM-1", "COM99999"}) {
        EXPECT_FALSE(DescribeRecord({.portName = name})) << name;
    }
}

}  // namespace
}  // namespace telikon
