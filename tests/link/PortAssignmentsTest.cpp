/*
 * Checks how port assignments are saved, loaded, located and turned into devices. Each test works
 * in its own TempDir, and ScopedEnvironment sets or clears a variable for the span of a block.
 * Saved assignments must load back equal, and a missing file must yield none. A damaged file must
 * be moved to ports.json.bad and reported once. A file that is not regular or cannot be read must
 * be refused. The folder must follow XDG_CONFIG_HOME or HOME, and lookup order must be
 * environment, then saved assignment, then built-in default.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "PortAssignments.h"
#include "PortName.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"

namespace telikon {
namespace {

using test::ScopedEnvironment;
using test::TempDir;

// Reads the whole file byte for byte, so a comparison shows whether the content was kept exactly.
std::string Text(const std::filesystem::path& file) {
    const auto bytes = test::ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
    test::WriteBytes(file, {text.begin(), text.end()});
}

// A missing file, and even a missing folder, counts as success with no assignments, not as an
// error.
TEST(PortAssignmentsTest, SavedAssignmentsComeBackAndAMissingFileAssignsNothing) {
    TempDir dir;
    const auto path = dir / "telikon/ports.json";  // the folder does not exist yet
    PortAssignments loaded;
    // Fills the target first, so the following check proves that Load resets it instead of leaving
    // old entries behind.
    loaded.For(1) = "left over";
    ASSERT_TRUE(LoadPortAssignments(path, loaded).ok());
    EXPECT_EQ(loaded, PortAssignments{});

    PortAssignments saved;
    saved.For(3) = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
    saved.For(9) = "/dev/ttyACM0";
    // Save has to create the missing telikon folder itself before the file can be written.
    ASSERT_TRUE(SavePortAssignments(path, saved).ok());
    ASSERT_TRUE(LoadPortAssignments(path, loaded).ok());
    EXPECT_EQ(loaded, saved);
}

TEST(PortAssignmentsTest, ADamagedFileIsKeptAsideAndIgnored) {
    // Each text must be refused: empty, truncated JSON, a non-object, a non-string value, a
    // relative name, an empty name and an oversized file.
    const std::vector<std::string> damaged = {
        "",
        "{\"COM3\": \"/dev/ttyUSB0\"",       // cut short
        "[\"/dev/ttyUSB0\"]",                // no object
        "{\"COM3\": 3}",                     // no path
        "{\"COM3\": \"ttyUSB0\"}",           // a relative name would depend on the folder
        "{\"COM3\": \"\"}",                  //
        std::string(70 * 1024, ' ') + "{}",  // far larger than any file of ours
    };
    for (const std::string& text : damaged) {
        // Only the first 40 characters go into the trace, which keeps the 70 KiB case readable.
        SCOPED_TRACE(text.substr(0, 40));
        // A fresh folder per case, so a ports.json.bad from one case cannot affect the next.
        TempDir dir;
        const auto path = dir / "ports.json";
        WriteText(path, text);
        PortAssignments loaded;
        const AssignmentsStatus status = LoadPortAssignments(path, loaded);
        EXPECT_EQ(status.code(), AssignmentsError::Damaged);
        // The reason must name where the damaged copy went.
        EXPECT_NE(status.reason().find("ports.json.bad"), std::string::npos) << status.reason();
        EXPECT_EQ(loaded, PortAssignments{});
        // Moved aside, not deleted: the original path is gone and the .bad copy holds the exact
        // text.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(Text(dir / "ports.json.bad"), text);
        // Told once: the next reader finds nothing.
        EXPECT_TRUE(LoadPortAssignments(path, loaded).ok());
    }
}

// A FIFO must be refused as Damaged without being read. An unreadable regular file must give
// Unreadable and stay in place, unlike a damaged one.
TEST(PortAssignmentsTest, NoRegularFileIsReadAndAnUnreadableOneStaysWhereItIs) {
    TempDir dir;
    const auto fifo = dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PortAssignments loaded;
    // Would block forever if it were opened for a plain read.
    EXPECT_EQ(LoadPortAssignments(fifo, loaded).code(), AssignmentsError::Damaged);

    // Permission bits do not stop root, so the unreadable case runs only for other users.
    if (::geteuid() != 0) {  // root reads anything
        const auto locked = dir / "locked.json";
        WriteText(locked, "{}");
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        EXPECT_EQ(LoadPortAssignments(locked, loaded).code(), AssignmentsError::Unreadable);
        EXPECT_TRUE(std::filesystem::exists(locked));
    }
}

// An absolute XDG_CONFIG_HOME is used as given. Unset, empty or relative values all fall back to
// HOME/.config.
TEST(PortAssignmentsTest, ComesFromTheConfigurationFolderOfTheUser) {
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/srv/conf");
        EXPECT_EQ(PortAssignmentsPath(), "/srv/conf/telikon/ports.json");
    }
    ScopedEnvironment home("HOME", "/home/installer");
    for (const std::optional<std::string>& config :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"relative/conf"}}) {
        ScopedEnvironment set("XDG_CONFIG_HOME", config);
        EXPECT_EQ(PortAssignmentsPath(), "/home/installer/.config/telikon/ports.json");
    }
}

// COM2 comes from the environment over the saved entry. COM3 has no variable, so the saved link
// wins. COM4 has an empty variable and nothing saved, so it gets the default, /dev/ttyS3 (COM n
// becomes ttyS n-1, as COM1 becomes ttyS0 below).
TEST(PortAssignmentsTest, EnvironmentThenAssignmentThenDefault) {
    TempDir dir;
    ScopedEnvironment config("XDG_CONFIG_HOME", dir.path().string());
    ScopedEnvironment com2("TELIKON_COM2", "/dev/pts/7");
    ScopedEnvironment com3("TELIKON_COM3", std::nullopt);
    ScopedEnvironment com4("TELIKON_COM4", "");  // set but empty: as if not set
    PortAssignments assignments;
    assignments.For(2) = "/dev/ttyUSB1";
    assignments.For(3) = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
    // Saved where PortForNumber will look, because XDG_CONFIG_HOME points into the temporary
    // folder.
    ASSERT_TRUE(SavePortAssignments(PortAssignmentsPath(), assignments).ok());

    struct Case {
        int number;
        std::string device;
    };
    for (const Case& expected : std::initializer_list<Case>{
             {2, "/dev/pts/7"},
             {3, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"},
             {4, "/dev/ttyS3"},
         }) {
        const PortName port = PortForNumber(expected.number);
        EXPECT_EQ(port.label, "COM" + std::to_string(expected.number));
        EXPECT_EQ(port.device, expected.device);
    }
}

// Two lookups against a truncated file must give the default device both times, but only one
// report. The file must end up renamed to ports.json.bad.
TEST(PortAssignmentsTest, PortForNumberTellsADamagedFileOnceThroughTheReceiver) {
    TempDir dir;
    ScopedEnvironment config("XDG_CONFIG_HOME", dir.path().string());
    ScopedEnvironment com1("TELIKON_COM1", std::nullopt);
    std::filesystem::create_directories(dir / "telikon");
    WriteText(dir / "telikon/ports.json", "{\"COM1\": ");
    std::vector<std::string> told;
    SetAssignmentsProblemReceiver(
        [&told](const std::filesystem::path&, const AssignmentsStatus& status) {
            told.push_back(status.reason());
        });
    EXPECT_EQ(PortForNumber(1).device, "/dev/ttyS0");
    EXPECT_EQ(PortForNumber(1).device, "/dev/ttyS0");
    // Clears the receiver before `told` goes out of scope, so later lookups cannot push into a
    // dead vector.
    SetAssignmentsProblemReceiver(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("damaged"), std::string::npos) << told[0];
    EXPECT_TRUE(std::filesystem::exists(dir / "telikon/ports.json.bad"));
}

}  // namespace
}  // namespace telikon
