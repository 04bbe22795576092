// Discovery, the tool's port commands and a module answering through a USB adapter, all in a
// umockdev test bed (run through umockdev-wrapper).

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "AdapterTestbed.h"
#include "FarEndModule.h"
#include "ModuleOperations.h"
#include "PortAssignments.h"
#include "PortDiscovery.h"
#include "PortName.h"
#include "RecordingEvents.h"
#include "ScopedEnvironment.h"
#include "SerialLink.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace telikon {
namespace {

using test::AdapterTestbed;
using test::kFtdiById;
using test::kProlificById;

// What discovery must report for the test bed's FTDI adapter, which is present from the start of
// every test.
const PortDescription kFtdi{
    .device = "/dev/ttyUSB0",
    .byId = kFtdiById,
    .driver = "ftdi_sio",
    .vid = "0403",
    .pid = "6001",
    .manufacturer = "FTDI",
    .product = "FT232R USB UART",
    .serial = "A10K1234",
    .accessible = true,
};
// This adapter has no serial number, so its description below carries no parentheses.
const PortDescription kProlific{
    .device = "/dev/ttyUSB1",
    .byId = kProlificById,
    .driver = "pl2303",
    .vid = "067b",  // the device says 067B
    .pid = "2303",
    .manufacturer = "Prolific Technology Inc.",
    .product = "USB-Serial Controller",
    .serial = std::nullopt,
    .accessible = true,
};
// The built-in UART has no USB details at all; only its driver is known.
const PortDescription kBuiltIn{
    .device = "/dev/ttyS0",
    .byId = std::nullopt,
    .driver = "serial",
    .vid = std::nullopt,
    .pid = std::nullopt,
    .manufacturer = std::nullopt,
    .product = std::nullopt,
    .serial = std::nullopt,
    .accessible = true,
};

// Compares field by field, so a failure names the differing field, and the trace names the port.
void ExpectSame(const PortDescription& actual, const PortDescription& expected) {
    SCOPED_TRACE(expected.device);
    EXPECT_EQ(actual.device, expected.device);
    EXPECT_EQ(actual.byId, expected.byId);
    EXPECT_EQ(actual.driver, expected.driver);
    EXPECT_EQ(actual.vid, expected.vid);
    EXPECT_EQ(actual.pid, expected.pid);
    EXPECT_EQ(actual.manufacturer, expected.manufacturer);
    EXPECT_EQ(actual.product, expected.product);
    EXPECT_EQ(actual.serial, expected.serial);
    // The test bed's nodes belong to whoever runs the test, with mode 0600.
    EXPECT_EQ(actual.accessible, expected.accessible);
}

// Each test gets a fresh test bed holding the built-in port and the FTDI adapter.
class PortDiscoveryTest : public ::testing::Test {
  protected:
    AdapterTestbed bed;
};

TEST_F(PortDiscoveryTest, ListsRealPortsWithTheirDetailsAndLeavesOutTheRest) {
    bed.AddProlific();
    // The test expects the ports in the order ttyS0, ttyUSB0, ttyUSB1.
    const std::vector<PortDescription> ports = MakeSystemPortDiscovery()->ListPorts();
    // Not ttyS1 (no UART behind it), not tty1 (a virtual console).
    ASSERT_EQ(ports.size(), 3u);
    ExpectSame(ports[0], kBuiltIn);
    ExpectSame(ports[1], kFtdi);
    ExpectSame(ports[2], kProlific);
    // Builds a description from manufacturer, product and, if known, serial in parentheses. With
    // neither manufacturer nor product, the driver name is used.
    EXPECT_EQ(DescribeAdapter(ports[1]), "FTDI FT232R USB UART (A10K1234)");
    EXPECT_EQ(DescribeAdapter(ports[2]), "Prolific Technology Inc. USB-Serial Controller");
    EXPECT_EQ(DescribeAdapter(ports[0]), "serial");
}

// The same adapter must be found by node, by stable link, by COM label in either case (COM2
// assigned through the environment) and by a chain of links.
TEST_F(PortDiscoveryTest, DescribesAPortByItsNumberItsNodeOrALinkToItOnly) {
    // A link of the user's own to the stable link: a chain of two.
    test::TempDir dir;
    std::filesystem::create_symlink(kFtdiById, dir / "modem");
    test::ScopedEnvironment com2("TELIKON_COM2", "/dev/ttyUSB0");
    for (const std::string& name : std::vector<std::string>{"/dev/ttyUSB0", kFtdiById, "COM2",
                                                            "com2", (dir / "modem").string()}) {
        const auto port = DescribePort(name);
        ASSERT_TRUE(port) << name;
        ExpectSame(*port, kFtdi);
    }
    const auto first = DescribePort("COM1");  // nothing assigned: the first built-in port
    ASSERT_TRUE(first);
    ExpectSame(*first, kBuiltIn);
    // Refused: a port with no UART, a virtual console, a non-serial node, an absent node and an
    // empty name.
    for (const char* name : {"/dev/ttyS1", "/dev/tty1", "/dev/null", "/dev/ttyUSB7", ""}) {
        EXPECT_FALSE(DescribePort(name)) << name;
    }
}

TEST_F(PortDiscoveryTest, MonitorReportsAnAdapterComingAndGoing) {
    const auto monitor = MakeSystemPortMonitor();
    ASSERT_TRUE(monitor);
    // Waits up to 2000 ms; poll returns 1 only when the handle becomes readable, and 0 on timeout.
    const auto readable = [&monitor] {
        pollfd watched{monitor->Handle(), POLLIN, 0};
        return ::poll(&watched, 1, 2000) == 1;
    };
    const std::string prolific = bed.AddProlific();
    // The adapter's node is added first and announced separately; the name returned by AddProlific
    // identifies it for Announce and Unplug.
    bed.Announce(prolific);
    ASSERT_TRUE(readable());
    EXPECT_TRUE(monitor->TakeChanges());
    EXPECT_FALSE(monitor->TakeChanges());  // nothing left: the call never waits

    // The stable link is passed as well, so it disappears together with the node.
    bed.Unplug(prolific, kProlificById);
    ASSERT_TRUE(readable());
    EXPECT_TRUE(monitor->TakeChanges());
    // Only the built-in port and the FTDI adapter remain.
    EXPECT_EQ(MakeSystemPortDiscovery()->ListPorts().size(), 2u);
}

TEST_F(PortDiscoveryTest, AModuleAnswersThroughTheAdapter) {
    // A descriptor for the other side of the adapter's line; FarEndModule answers on it as a
    // module would.
    const int farEnd = bed.FarEnd("/dev/ttyUSB0");
    ASSERT_GE(farEnd, 0);
    test::FarEndModule module(farEnd);
    SerialLink link;
    testing::RecordingEvents events;
    const OperationResult result = QueryModuleVersion(link, PortForDevice("/dev/ttyUSB0"), events);
    EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.moduleReply, "TELIKv2.07");
}

// The tool, started from inside the test bed, sees the same devices.
class PortsToolTest : public PortDiscoveryTest {
  protected:
    // Points the tool's configuration at the fixture's folder, so its assignment file is the one
    // Assignments() names. `extra` adds further environment settings in the same shell-quoted
    // form.
    test::ToolRun Run(const std::vector<std::string>& args, const std::string& extra = "") {
        return test::RunTool(TELIKON_EXECUTABLE, dir, args,
                             "XDG_CONFIG_HOME=" + test::ShellQuoted(dir.path()) + " " + extra);
    }
    std::filesystem::path Assignments() const { return dir / "telikon/ports.json"; }

    test::TempDir dir;
};

// COM3 is assigned first, so ttyUSB0 must show COM3. ttyS0 shows COM1 by default, and the
// unassigned Prolific adapter shows null.
TEST_F(PortsToolTest, JsonDescribesEveryPortWithNullsWhereUnknown) {
    bed.AddProlific();
    ASSERT_EQ(Run({"ports", "assign", "COM3", "/dev/ttyUSB0"}).code, 0);
    const test::ToolRun run = Run({"ports", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json expected = nlohmann::json::parse(R"([
      {"device": "/dev/ttyS0", "by_id": null, "com": "COM1", "driver": "serial", "vid": null,
       "pid": null, "manufacturer": null, "product": null, "serial": null, "accessible": true},
      {"device": "/dev/ttyUSB0",
       "by_id": "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0",
       "com": "COM3", "driver": "ftdi_sio", "vid": "0403", "pid": "6001", "manufacturer": "FTDI",
       "product": "FT232R USB UART", "serial": "A10K1234", "accessible": true},
      {"device": "/dev/ttyUSB1",
       "by_id": "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
       "com": null, "driver": "pl2303", "vid": "067b", "pid": "2303",
       "manufacturer": "Prolific Technology Inc.", "product": "USB-Serial Controller",
       "serial": null, "accessible": true}
    ])");
    EXPECT_EQ(nlohmann::json::parse(run.out), expected) << run.out;
}

TEST_F(PortsToolTest, AssignStoresTheStableLinkAndUnassignTakesItBack) {
    // Lowercase labels are accepted, and the stored value is the stable by-id link, not
    // /dev/ttyUSB0.
    const test::ToolRun assigned = Run({"ports", "assign", "com3", "/dev/ttyUSB0"});
    ASSERT_EQ(assigned.code, 0) << assigned.err;
    PortAssignments stored;
    ASSERT_TRUE(LoadPortAssignments(Assignments(), stored).ok());
    EXPECT_EQ(stored.For(3), kFtdiById);

    const test::ToolRun listed = Run({"ports"});
    EXPECT_NE(listed.out.find("COM3  /dev/ttyUSB0  " + std::string(kFtdiById) +
                              "  FTDI FT232R USB UART (A10K1234)  may open"),
              std::string::npos)
        << listed.out;
    // The environment variable still wins, for a single run.
    const auto overridden =
        nlohmann::json::parse(Run({"ports", "--json"}, "TELIKON_COM3=/dev/ttyUSB1").out);
    // Pointing COM3 at ttyUSB1 for this run takes the label away from ttyUSB0, the second entry.
    EXPECT_TRUE(overridden.at(1).at("com").is_null());

    // Unassigning the only entry leaves a file that still loads, with nothing in it.
    ASSERT_EQ(Run({"ports", "unassign", "COM3"}).code, 0);
    ASSERT_TRUE(LoadPortAssignments(Assignments(), stored).ok());
    EXPECT_EQ(stored, PortAssignments{});
}

// Covers numbers outside COM1 to COM9, labels that are not COM, devices without serial hardware
// and a missing argument. Each must fail with status 2, empty stdout and exactly one stderr line,
// and no file may be created.
TEST_F(PortsToolTest, BadInputIsOneLineWithStatusTwoAndStoresNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"ports", "assign", "COM0", "/dev/ttyUSB0"},
        {"ports", "assign", "COM10", "/dev/ttyUSB0"},
        {"ports", "assign", "LPT1", "/dev/ttyUSB0"},
        {"ports", "assign", "COM3", "/dev/ttyS1"},  // a name without hardware
        {"ports", "assign", "COM3", "/dev/tty1"},   // a virtual console
        {"ports", "assign", "COM3", "/dev/null"},
        {"ports", "assign", "COM3"},
        {"ports", "unassign", "COM10"},
    };
    for (const auto& args : cases) {
        const test::ToolRun run = Run(args);
        SCOPED_TRACE(args[2] + " " + (args.size() > 3 ? args[3] : ""));
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(Assignments()));
    }
}

// After a port that did not open, the tool's log points at the adapter that is plugged in, with
// the command that makes it the port tried, or the number that opens it already.
TEST_F(PortsToolTest, FailedOpenEndsWithTheAdapterHint) {
    // The log is matched literally, so any change to the tool's wording breaks this test.
    const std::string adapter = "Wykryto adapter /dev/ttyUSB0 (FTDI FT232R USB UART, A10K1234): ";
    test::TempDir files;
    // Creates a.tkn, which the send and verify cases need.
    ASSERT_EQ(Run({"new", (files / "a.tkn").string()}).code, 0);
    struct Case {
        std::vector<std::string> args;
        bool assignedToCom3;
        std::string tail;
    };
    // Order matters: the assignment made for a case stays in the shared folder. The two cases
    // without COM3 must run first, while their hint can still offer an assign command.
    const std::vector<Case> cases{
        {{"version", "-p", "COM2"},
         false,
         "przypisz go poleceniem telikon ports assign COM2 /dev/ttyUSB0"},
        // A device path names no number: the first free one is offered.
        {{"read", "-p", "/dev/ttyUSB7", "-o", (files / "b.tkn").string()},
         false,
         "przypisz go poleceniem telikon ports assign COM1 /dev/ttyUSB0"},
        {{"send", "-p", "COM2", (files / "a.tkn").string()}, true, "to port COM3 (-p COM3)."},
        {{"verify", "-p", "COM2", (files / "a.tkn").string()}, true, "to port COM3 (-p COM3)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        if (c.assignedToCom3) {
            ASSERT_EQ(Run({"ports", "assign", "COM3", "/dev/ttyUSB0"}).code, 0);
        }
        // COM2 points at an absent node, so every command fails to open with status 1 while the
        // FTDI adapter stays plugged in.
        const test::ToolRun run = Run(c.args, "TELIKON_COM2=/dev/ttyUSB7");
        EXPECT_EQ(run.code, 1) << run.err;
        // The log must end with the missing-node line, the detected-adapter line and the case's
        // tail.
        EXPECT_TRUE(run.out.ends_with("/dev/ttyUSB7 nie istnieje.\n" + adapter + c.tail + "\n"))
            << run.out;
    }
}

}  // namespace
}  // namespace telikon
