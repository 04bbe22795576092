// SetupAPI's view of the ports, from devices written into the installer's registry for the
// test. Wine takes them for present devices; a real Windows keeps its Enum key to itself, and
// there the test is skipped.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PortDiscovery.h"

namespace telikon {
namespace {

// Every fake device is created below this key of HKEY_LOCAL_MACHINE, one subkey per part of its
// instance path.
const wchar_t kEnum[] = L"System\\CurrentControlSet\\Enum";
// Written as each fake device's ClassGUID, which places it in the Ports class the discovery lists.
const wchar_t kPortsClass[] = L"{4d36e978-e325-11ce-bfc1-08002be10318}";

// One device as the test writes it into the registry; the instance is split at backslashes into
// nested keys.
struct FakeDevice {
    std::wstring instance;  // below Enum
    std::wstring portName;
    std::wstring friendlyName;
    std::wstring manufacturer;
    std::wstring service;
};

// Fixture that writes fake devices into the registry and removes, after each test, only the keys
// it created itself.
class Win32PortDiscoveryTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Only what the test made: a key that was there before is left as it was.
        for (const std::wstring& key : created_) {
            // created_ holds the topmost key each Add made, so removing it takes away that
            // device's whole new branch.
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
        }
    }

    // False when the registry refuses, or holds such a device already.
    bool Add(const FakeDevice& device) {
        // Walks the instance path one part at a time: for FTDIBUS\X\0000 it creates Enum\FTDIBUS,
        // then Enum\FTDIBUS\X, then Enum\FTDIBUS\X\0000.
        std::wstring path = kEnum;
        std::wstring rest = device.instance;
        bool made = false;
        while (!rest.empty()) {
            const std::size_t at = rest.find(L'\\');
            path += L"\\" + rest.substr(0, at);
            // At the last part find returns npos, which empties rest and ends the loop.
            rest = at == std::wstring::npos ? std::wstring() : rest.substr(at + 1);
            HKEY key = nullptr;
            DWORD disposition = 0;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, &disposition) != ERROR_SUCCESS) {
                // A key created before the failure is already in created_, so TearDown still
                // removes it.
                return false;
            }
            RegCloseKey(key);
            // Only the first key that did not exist yet is recorded; keys below it go with it, and
            // a key that was there before is never recorded.
            if (disposition == REG_CREATED_NEW_KEY && !made) {
                created_.push_back(path);
                made = true;
            }
        }
        // No new key means the whole path existed already, so a device of that instance is taken
        // to be present. An empty instance also ends here.
        if (!made) {
            return false;
        }
        // The values are written to the instance key itself, and PortName goes into its Device
        // Parameters subkey, which Set creates.
        return Set(path, L"ClassGUID", kPortsClass) &&
               Set(path, L"FriendlyName", device.friendlyName) &&
               Set(path, L"Mfg", device.manufacturer) && Set(path, L"Service", device.service) &&
               Set(path + L"\\Device Parameters", L"PortName", device.portName);
    }

  private:
    // Opens the key, creating it when it is missing, and writes one REG_SZ value.
    static bool Set(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        const LSTATUS status =
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

    // Topmost keys made by Add, in the order they were made.
    std::vector<std::wstring> created_;
};

// The devices are added in the order COM12, COM3, COM2, yet the ports are expected as COM2, COM3,
// COM12: sorted by number, which neither the insertion order nor a text sort (COM12 before COM2)
// would give.
TEST_F(Win32PortDiscoveryTest, ListsTheComPortsOfTheInstallerByNumber) {
    const FakeDevice devices[] = {
        {L"FTDIBUS\\VID_0403+PID_6001+TK7E57A1A\\0000", L"COM12", L"USB Serial Port (COM12)",
         L"FTDI", L"FTSER2K"},
        {L"USB\\VID_067B&PID_2303\\7&7E57A1&0&2", L"COM3",
         L"Prolific USB-to-Serial Comm Port (COM3)", L"Prolific", L"Ser2pl"},
        {L"ACPI\\PNP0501\\7E57", L"COM2", L"Communications Port (COM2)", L"(Standard port types)",
         L"Serial"},
        // The Ports class holds printer ports too.
        {L"ACPI\\PNP0400\\7E57", L"LPT1", L"Printer Port (LPT1)", L"(Standard port types)",
         L"Parport"},
    };
    for (const FakeDevice& device : devices) {
        if (!Add(device)) {
            // Keys made before the refusal are still removed by TearDown.
            GTEST_SKIP() << "the installer's registry takes no test devices here";
        }
    }
    std::vector<PortDescription> ours;
    // Real ports of the machine may be listed as well, so only the three fake COM devices are
    // kept.
    for (PortDescription& port : MakeSystemPortDiscovery()->ListPorts()) {
        if (port.device == R"(\\.\COM2)" || port.device == R"(\\.\COM3)" ||
            port.device == R"(\\.\COM12)") {
            ours.push_back(std::move(port));
        }
    }
    ASSERT_EQ(ours.size(), 3u);
    EXPECT_EQ(ours[0].device, R"(\\.\COM2)");
    EXPECT_EQ(ours[0].driver, "Serial");
    // An ACPI instance carries no vendor id, and the standard-port-types manufacturer is expected
    // to be dropped.
    EXPECT_EQ(ours[0].vid, std::nullopt);
    EXPECT_EQ(ours[0].manufacturer, std::nullopt);
    // The product is the friendly name without its trailing port in parentheses.
    EXPECT_EQ(ours[0].product, "Communications Port");

    EXPECT_EQ(ours[1].device, R"(\\.\COM3)");
    // The vendor id is expected in lower case, though the instance path spells it VID_067B.
    EXPECT_EQ(ours[1].vid, "067b");
    EXPECT_EQ(ours[1].pid, "2303");
    // The last part of this instance path holds ampersands, and no serial is expected from it.
    EXPECT_EQ(ours[1].serial, std::nullopt);
    EXPECT_EQ(ours[1].product, "Prolific USB-to-Serial Comm Port");

    EXPECT_EQ(ours[2].device, R"(\\.\COM12)");
    EXPECT_EQ(ours[2].driver, "FTSER2K");
    EXPECT_EQ(ours[2].vid, "0403");
    EXPECT_EQ(ours[2].pid, "6001");
    EXPECT_EQ(ours[2].manufacturer, "FTDI");
    EXPECT_EQ(ours[2].product, "USB Serial Port");
    // The serial is expected from the third plus-separated part, TK7E57A1A, without its last
    // character.
    EXPECT_EQ(ours[2].serial, "TK7E57A1");
    // Manufacturer, product and serial in parentheses make the adapter's description.
    EXPECT_EQ(DescribeAdapter(ours[2]), "FTDI USB Serial Port (TK7E57A1)");

    // The number Windows gave a port is the one that opens it, up to COM9.
    EXPECT_EQ(DescribePort("COM3")->vid, "067b");
}

}  // namespace
}  // namespace telikon
