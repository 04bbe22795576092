#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "PortDescription.h"
#include "PortDiscovery.h"
#include "PortName.h"

class QSocketNotifier;

namespace telikon {

// The machine's serial ports as the window shows them, kept current as adapters come and go: a
// udev monitor on the GUI thread's event loop (a socket notifier; no polling, no thread) makes
// it list them again and say so.
class PortWatch : public QObject {
    Q_OBJECT

  public:
    explicit PortWatch(QObject* parent = nullptr);
    ~PortWatch() override;

    const std::vector<PortDescription>& Ports() const { return ports_; }
    // Lists the ports again and tells portsChanged when the list differs.
    void Refresh();

    // The detected port that `device` names (its node or its stable link), or null.
    const PortDescription* Find(const std::string& device) const;

    // What port `port` (COM`number`) is now: "COM3: /dev/ttyUSB0 – FTDI FT232R USB UART
    // (A10K1234)", or that its device is absent.
    QString PortText(int number, const PortName& port) const;

  signals:
    void portsChanged();

  private:
    void OnMonitor();

    std::unique_ptr<PortDiscovery> discovery_;
    std::unique_ptr<PortMonitor> monitor_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<PortDescription> ports_;
};

}  // namespace telikon
