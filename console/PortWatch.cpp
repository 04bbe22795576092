#include "PortWatch.h"

#include <QSocketNotifier>
#include <filesystem>

namespace telikon {

namespace {

bool SamePorts(const std::vector<PortDescription>& a, const std::vector<PortDescription>& b) {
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
    if (monitor_->TakeChanges())
        Refresh();
}

const PortDescription* PortWatch::Find(const std::string& device) const {
    for (const PortDescription& port : ports_) {
        if (port.device == device || port.byId == device)
            return &port;
    }
    // A link of another name (by-path, a link of the user's own) to a detected node.
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(device, error))) {
        std::filesystem::path target = std::filesystem::read_symlink(device, error);
        if (!error) {
            if (target.is_relative())
                target = std::filesystem::path(device).parent_path() / target;
            const std::string resolved = target.lexically_normal().string();
            for (const PortDescription& port : ports_) {
                if (port.device == resolved)
                    return &port;
            }
        }
    }
    return nullptr;
}

QString PortWatch::PortText(int number, const PortName& port) const {
    const QString label = QStringLiteral("COM%1: ").arg(number);
    if (const PortDescription* found = Find(port.device))
        return label + PortChoiceText(*found);
    // A pseudo-terminal (the emulator) is no hardware that discovery lists, and is there.
    std::error_code error;
    if (port.device.starts_with("/dev/pts/") && std::filesystem::exists(port.device, error))
        return label + QString::fromStdString(port.device);
    return label + QString::fromStdString(port.device) + QStringLiteral(" – urządzenie nieobecne");
}

QString PortChoiceText(const PortDescription& port) {
    return QString::fromStdString(port.device) + QStringLiteral(" – ") +
           QString::fromStdString(DescribeAdapter(port));
}

}  // namespace telikon
