#pragma once

// A umockdev test bed with the serial hardware an installer meets: an FTDI adapter and a PL2303
// adapter on USB, a built-in port with a UART behind it, a built-in port name without one, and a
// virtual console. Only works in a process started through umockdev-wrapper.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <umockdev.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace telikon::test {

inline constexpr const char* kFtdiById =
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
inline constexpr const char* kProlificById =
    "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";

class AdapterTestbed {
  public:
    AdapterTestbed() : bed_(umockdev_testbed_new()) {
        if (!umockdev_in_mock_environment()) {
            throw std::runtime_error("not started through umockdev-wrapper");
        }
        root_ = Owned(umockdev_testbed_get_root_dir(bed_));
        // A PC's first port has a 16550A behind it, its second name is kept for hardware that
        // is not there (type 0), and tty1 is a virtual console.
        Add("P: /devices/pnp0/00:01\nE: SUBSYSTEM=pnp\nE: DRIVER=serial\n"
            "L: driver=../../../bus/pnp/drivers/serial\n\n"
            "P: /devices/pnp0/00:01/tty/ttyS0\n"
            "N: ttyS0\nE: DEVNAME=/dev/ttyS0\nE: SUBSYSTEM=tty\nA: dev=4:64\nA: type=4\n\n"
            "P: /devices/platform/serial8250\nE: SUBSYSTEM=platform\nE: DRIVER=serial8250\n"
            "L: driver=../../../bus/platform/drivers/serial8250\n\n"
            "P: /devices/platform/serial8250/tty/ttyS1\n"
            "N: ttyS1\nE: DEVNAME=/dev/ttyS1\nE: SUBSYSTEM=tty\nA: dev=4:65\nA: type=0\n\n"
            "P: /devices/virtual/tty/tty1\n"
            "N: tty1\nE: DEVNAME=/dev/tty1\nE: SUBSYSTEM=tty\nA: dev=4:1\n\n");
        ftdiSysPath_ = AddFtdi();
    }
    ~AdapterTestbed() { g_object_unref(bed_); }
    AdapterTestbed(const AdapterTestbed&) = delete;
    AdapterTestbed& operator=(const AdapterTestbed&) = delete;

    UMockdevTestbed* bed() const { return bed_; }
    const std::string& root() const { return root_; }
    const std::string& ftdiSysPath() const { return ftdiSysPath_; }

    // The FTDI adapter at /dev/ttyUSB0, its by-id link in the udev database (DEVLINKS) and in
    // /dev; present from the start. Returns its tty's sysfs path.
    std::string AddFtdi() {
        Add("P: /devices/pci0000:00/0000:00:14.0/usb1/1-2\n"
            "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n"
            "A: idVendor=0403\nA: idProduct=6001\nA: manufacturer=FTDI\n"
            "A: product=FT232R USB UART\nA: serial=A10K1234\n\n"
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0\n"
            "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=ftdi_sio\n\n"
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0\n"
            "E: SUBSYSTEM=usb-serial\nE: DRIVER=ftdi_sio\n"
            "L: driver=../../../../../../../bus/usb-serial/drivers/ftdi_sio\n\n"
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0\n"
            "N: ttyUSB0\nE: DEVNAME=/dev/ttyUSB0\nE: SUBSYSTEM=tty\n"
            "E: DEVLINKS=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0 " +
            std::string(kFtdiById) + "\nA: dev=188:0\n\n");
        Link(kFtdiById, "../../ttyUSB0");
        return "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0";
    }

    // A PL2303 adapter at /dev/ttyUSB1 without a serial number, as those come; its by-id link
    // exists only in /dev, as in a system without a udev database. Returns its tty's sysfs path.
    std::string AddProlific() {
        Add("P: /devices/pci0000:00/0000:00:14.0/usb1/1-3\n"
            "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n"
            "A: idVendor=067B\nA: idProduct=2303\nA: manufacturer=Prolific Technology Inc.\n"
            "A: product=USB-Serial Controller\n\n"
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0\n"
            "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=pl2303\n\n"
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB1\n"
            "E: SUBSYSTEM=usb-serial\nE: DRIVER=pl2303\n"
            "L: driver=../../../../../../../bus/usb-serial/drivers/pl2303\n\n"
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB1/tty/ttyUSB1\n"
            "N: ttyUSB1\nE: DEVNAME=/dev/ttyUSB1\nE: SUBSYSTEM=tty\nA: dev=188:1\n\n");
        Link(kProlificById, "../../ttyUSB1");
        return "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB1/tty/ttyUSB1";
    }

    // Takes an adapter out as the kernel does: its link goes, then the device with a uevent.
    void Unplug(const std::string& ttySysPath, const std::string& byId) {
        std::filesystem::remove(root_ + byId);
        umockdev_testbed_uevent(bed_, ttySysPath.c_str(), "remove");
        umockdev_testbed_remove_device(bed_, ttySysPath.c_str());
    }
    // Pulls out an adapter whose far end FarEnd() gave: the pseudo-terminal hangs up as a USB
    // serial port does when its adapter goes, and the device goes. The far end's descriptor
    // number stays valid (on /dev/null), for umockdev closes it at the end.
    void PullOut(int farEnd, const std::string& ttySysPath, const std::string& byId) {
        const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ::dup2(nothing, farEnd);
        ::close(nothing);
        Unplug(ttySysPath, byId);
    }
    void Announce(const std::string& ttySysPath) {
        umockdev_testbed_uevent(bed_, ttySysPath.c_str(), "add");
    }

    // umockdev backs each tty node with a pseudo-terminal but reports the adapter's own numbers
    // for it, and calls anything outside major 4 no terminal: the port's checks would refuse it.
    // Makes the node answer as the pseudo-terminal it is, and returns the far end to play the
    // module on.
    int FarEnd(const std::string& node) {
        const std::string name = std::filesystem::path(node).filename();
        const std::filesystem::path link = root_ + "/dev/" + name;
        const std::string pty = std::filesystem::read_symlink(link).string();
        struct stat info {};
        if (::stat(pty.c_str(), &info) != 0) {
            throw std::runtime_error("no pseudo-terminal behind " + node);
        }
        std::string mangled = pty;
        for (char& c : mangled) {
            c = c == '/' ? '_' : c;
        }
        std::filesystem::remove(root_ + "/dev/.ptymap/" + mangled);
        const std::filesystem::path numbers = root_ + "/dev/.node/" + name;
        std::filesystem::remove(numbers);
        std::filesystem::create_symlink(
            std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)),
            numbers);
        return umockdev_testbed_get_dev_fd(bed_, node.c_str());
    }

  private:
    static std::string Owned(gchar* text) {
        std::string copy(text);
        g_free(text);
        return copy;
    }

    void Add(const std::string& description) {
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(bed_, description.c_str(), &error)) {
            const std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error("umockdev: " + message);
        }
    }

    void Link(const std::string& byId, const std::string& target) {
        const std::filesystem::path link = root_ + byId;
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(target, link);
    }

    UMockdevTestbed* bed_;
    std::string root_;
    std::string ftdiSysPath_;
};

}  // namespace telikon::test
