#pragma once

#include <string>
#include <vector>

#include "PortDescription.h"
#include "PortName.h"

namespace telikon {

// "/dev/ttyUSB0 – FTDI FT232R USB UART (A10K1234)": a port as the window lists it.
std::string PortChoiceText(const PortDescription& port);

// What port `port` (COM`number`) is now, among the detected `ports`: "COM3: /dev/ttyUSB0 – FTDI
// FT232R USB UART (A10K1234)", or that its device is absent. Each port radio button's tooltip
// and accessible description.
std::string PortText(int number, const PortName& port, const std::vector<PortDescription>& ports);

}  // namespace telikon
