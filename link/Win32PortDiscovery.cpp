// Port discovery on Windows through SetupAPI: the present devices of the Ports class and those
// that offer the COM port interface (a modem's port, a multi-port card's), each described from its
// installer record (Win32DeviceRecord.h). Lasting COM assignments do not exist here: COMn is
// Windows' own \\.\COMn (or TELIKON_COMn), renumbered in Device Manager.

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <cfgmgr32.h>
#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>
#include <winioctl.h>
// clang-format on

#include <algorithm>
#include <set>
#include <vector>

#include "PortAssignments.h"
#include "PortDiscovery.h"
#include "Texts.h"
#include "Win32DeviceRecord.h"

namespace telikon {

namespace {

std::string Utf8(const wchar_t* text, std::size_t length) {
    if (length == 0) {
        return {};
    }
    const int wide = static_cast<int>(length);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, wide, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wide, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// A string property as SetupAPI hands it over: bytes of UTF-16, with or without the final null.
std::string TextOf(const std::vector<BYTE>& bytes) {
    const auto* text = reinterpret_cast<const wchar_t*>(bytes.data());
    std::size_t length = bytes.size() / sizeof(wchar_t);
    length = std::find(text, text + length, L'\0') - text;
    return Utf8(text, length);
}

// Asks `get` with a buffer until it fits; empty when the property is absent or not text.
template <class Get>
std::string Property(Get get) {
    std::vector<BYTE> buffer(256);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD needed = 0;
        if (get(buffer, needed)) {
            buffer.resize(std::min<std::size_t>(buffer.size(), needed));
            return TextOf(buffer);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) {
            return {};
        }
        buffer.resize(needed);
    }
    return {};
}

std::string RegistryText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    return Property([&](std::vector<BYTE>& buffer, DWORD& needed) {
        DWORD type = 0;
        return SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), &needed) &&
               (type == REG_SZ || type == REG_EXPAND_SZ);
    });
}

// The product name the device itself reports, where the system keeps it.
std::string BusProduct(HDEVINFO set, SP_DEVINFO_DATA& device) {
    return Property([&](std::vector<BYTE>& buffer, DWORD& needed) {
        DEVPROPTYPE type = 0;
        return SetupDiGetDevicePropertyW(set, &device, &DEVPKEY_Device_BusReportedDeviceDesc, &type,
                                         buffer.data(), static_cast<DWORD>(buffer.size()), &needed,
                                         0) &&
               type == DEVPROP_TYPE_STRING;
    });
}

std::string InstanceId(HDEVINFO set, SP_DEVINFO_DATA& device) {
    std::vector<wchar_t> id(MAX_DEVICE_ID_LEN + 1);
    DWORD needed = 0;
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id.data(), static_cast<DWORD>(id.size()),
                                     &needed)) {
        return {};
    }
    return Utf8(id.data(), std::find(id.begin(), id.end(), L'\0') - id.begin());
}

// "COM4" from the device's hardware key, where the port driver keeps the name it was given.
std::string PortName(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::vector<BYTE> buffer(64);
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(buffer.size());
    const LSTATUS status = RegQueryValueExW(key, L"PortName", nullptr, &type, buffer.data(), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        return {};
    }
    buffer.resize(std::min<std::size_t>(size, buffer.size()));
    return TextOf(buffer);
}

// False only when the system says the driver does not run the device (a problem code in Device
// Manager): such a port cannot be opened. Whether another program holds it only an open tells.
bool Started(DEVINST instance) {
    ULONG status = 0;
    ULONG problem = 0;
    if (CM_Get_DevNode_Status(&status, &problem, instance, 0) != CR_SUCCESS) {
        return true;
    }
    return (status & DN_STARTED) != 0 && (status & DN_HAS_PROBLEM) == 0;
}

DeviceRecord RecordOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    DeviceRecord record;
    record.portName = PortName(set, device);
    record.instanceId = InstanceId(set, device);
    record.friendlyName = RegistryText(set, device, SPDRP_FRIENDLYNAME);
    record.description = RegistryText(set, device, SPDRP_DEVICEDESC);
    record.busProduct = BusProduct(set, device);
    record.manufacturer = RegistryText(set, device, SPDRP_MFG);
    record.service = RegistryText(set, device, SPDRP_SERVICE);
    record.started = Started(device.DevInst);
    return record;
}

// The present devices of one set, each port once however many sets hold it.
void AddPorts(HDEVINFO set, std::set<std::string>& seen, std::vector<PortDescription>& ports) {
    if (set == INVALID_HANDLE_VALUE) {
        return;
    }
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        std::optional<PortDescription> port = DescribeRecord(RecordOf(set, device));
        if (port && seen.insert(port->device).second) {
            ports.push_back(std::move(*port));
        }
    }
    SetupDiDestroyDeviceInfoList(set);
}

class SetupApiPortDiscovery final : public PortDiscovery {
  public:
    std::vector<PortDescription> ListPorts() override {
        std::vector<PortDescription> ports;
        std::set<std::string> seen;
        AddPorts(SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT), seen,
                 ports);
        AddPorts(SetupDiGetClassDevsW(&GUID_DEVINTERFACE_COMPORT, nullptr, nullptr,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE),
                 seen, ports);
        SortByDeviceName(ports);
        return ports;
    }
};

}  // namespace

std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery() {
    return std::make_unique<SetupApiPortDiscovery>();
}

// Windows tells of arriving devices through window messages, which the window would have to
// receive itself; the port list is read anew where it is shown.
std::unique_ptr<PortMonitor> MakeSystemPortMonitor() {
    return nullptr;
}

bool ComNumbersAssignable() {
    return false;
}

std::filesystem::path PortAssignmentsPath() {
    return {};
}

AssignmentsStatus LoadPortAssignments(const std::filesystem::path&, PortAssignments& assignments) {
    assignments = {};
    return {};
}

WriteStatus SavePortAssignments(const std::filesystem::path&, const PortAssignments&) {
    return {WriteError::BadTarget,
            Tr("COM numbers are Windows' own: change them in Device Manager")};
}

void SetAssignmentsProblemReceiver(AssignmentsProblemReceiver) {}

PortAssignments CurrentPortAssignments() {
    return {};
}

}  // namespace telikon
