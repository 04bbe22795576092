/*
 * Keeps a copy of the system's serial port list, listed again when the monitor's descriptor turns
 * readable and reports changes, or when Refresh is called. portsChanged is emitted only when the
 * new list differs from the copy. Without a discovery the list stays empty; without a monitor no
 * notifier is made and only Refresh updates it.
 */
#include "PortWatch.h"

#include <QSocketNotifier>

#include "PortTexts.h"

namespace telikon {

namespace {

bool SamePorts(const std::vector<PortDescription>& a, const std::vector<PortDescription>& b) {
    // The four-iterator std::equal also compares lengths, and order counts: the same ports listed
    // in another order count as a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PortDescription& x, const PortDescription& y) {
                          return x.device == y.device && x.byId == y.byId && x.serial == y.serial &&
                                 x.product == y.product && x.accessible == y.accessible;
                      });
}

}  // namespace

PortWatch::PortWatch(QObject* parent)
    : QObject(parent), discovery_(MakeSystemPortDiscovery()), monitor_(MakeSystemPortMonitor()) {
    if (monitor_) {
        // Parented to this, so Qt would delete it too; the destructor deletes it earlier.
        notifier_ = new QSocketNotifier(monitor_->Handle(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &PortWatch::OnMonitor);
    }
    if (discovery_) {
        ports_ = discovery_->ListPorts();
    }
}

PortWatch::~PortWatch() {
    // The notifier must let go of the descriptor before the monitor closes it.
    delete notifier_;
}

void PortWatch::Refresh() {
    if (!discovery_) {
        return;
    }
    std::vector<PortDescription> ports = discovery_->ListPorts();
    if (SamePorts(ports, ports_)) {
        return;
    }
    ports_ = std::move(ports);
    emit portsChanged();
}

void PortWatch::OnMonitor() {
    // Connected only when monitor_ exists, so it is never null here.
    if (monitor_->TakeChanges()) {
        Refresh();
    }
}

const PortDescription* PortWatch::Find(const std::string& device) const {
    return FindPort(ports_, device);
}

QString PortWatch::PortText(int number, const PortName& port) const {
    // Uses the current list, so the text follows ports that have come or gone.
    return QString::fromStdString(telikon::PortText(number, port, ports_));
}

}  // namespace telikon
