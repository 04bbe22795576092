/*
 * Keeps a cached list of serial ports and emits portsChanged only when a fresh listing differs
 * from it. Discovery, when there is one, supplies the listings. A system monitor, when there is
 * one, wakes the object through a socket notifier on its handle. PortText turns a port number and
 * its device into the label shown for that port.
 */
#include "PortWatch.h"

#include <QSocketNotifier>
#include <filesystem>

namespace telikon {

namespace {

bool SamePorts(const std::vector<PortDescription>& a, const std::vector<PortDescription>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PortDescription& x, const PortDescription& y) {
                          // Ports are compared field by field and in order. Because std::equal is
                          // given both ranges, lists of different length also count as different,
                          // so an adapter that is added or removed is a change.
                          return x.device == y.device && x.byId == y.byId && x.serial == y.serial &&
                                 x.product == y.product && x.accessible == y.accessible;
                      });
}

}  // namespace

PortWatch::PortWatch(QObject* parent)
    : QObject(parent), discovery_(MakeSystemPortDiscovery()), monitor_(MakeSystemPortMonitor()) {
    if (monitor_) {
        // Without a monitor no notifier is made, and the list changes only when Refresh is called.
        notifier_ = new QSocketNotifier(monitor_->Handle(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &PortWatch::OnMonitor);
    }
    if (discovery_)
        ports_ = discovery_->ListPorts();
}

PortWatch::~PortWatch() {
    // The notifier must let go of the descriptor before the monitor closes it.
    delete notifier_;
}

void PortWatch::Refresh() {
    if (!discovery_)
        return;
    std::vector<PortDescription> ports = discovery_->ListPorts();
    if (SamePorts(ports, ports_))
        return;
    ports_ = std::move(ports);
    emit portsChanged();
}

void PortWatch::OnMonitor() {
    // The list is re-read only when TakeChanges reports a change.
    if (monitor_->TakeChanges())
        Refresh();
}

const PortDescription* PortWatch::Find(const std::string& device) const {
    return FindPort(ports_, device);
}

QString PortWatch::PortText(int number, const PortName& port) const {
    const QString label = QStringLiteral("COM%1: ").arg(number);
    // A listed device gets its adapter text: port 3 on /dev/ttyUSB0 reads "COM3: /dev/ttyUSB0 – "
    // followed by the adapter description.
    if (const PortDescription* found = Find(port.device))
        return label + PortChoiceText(*found);
    // A pseudo-terminal (the emulator) is no hardware that discovery lists, and is there.
    std::error_code error;
    // The error_code form of exists does not throw; a failed check counts as absent and falls
    // through to the "not present" text.
    if (port.device.starts_with("/dev/pts/") && std::filesystem::exists(port.device, error))
        return label + QString::fromStdString(port.device);
    return label + QString::fromStdString(port.device) + QStringLiteral(" – urządzenie nieobecne");
}

QString PortChoiceText(const PortDescription& port) {
    return QString::fromStdString(port.device) + QStringLiteral(" – ") +
           QString::fromStdString(DescribeAdapter(port));
}

}  // namespace telikon
