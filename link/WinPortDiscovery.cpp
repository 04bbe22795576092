// Port discovery and lasting COM assignments on Windows: not there yet. COMn is Windows' own
// \\.\COMn (or TELIKON_COMn); no port is listed and nothing is assigned.

#include "PortAssignments.h"
#include "PortDiscovery.h"

namespace telikon {

namespace {

class NoPortDiscovery final : public PortDiscovery {
  public:
    std::vector<PortDescription> ListPorts() override { return {}; }
};

}  // namespace

std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery() {
    return std::make_unique<NoPortDiscovery>();
}

std::unique_ptr<PortMonitor> MakeSystemPortMonitor() {
    return nullptr;
}

std::filesystem::path PortAssignmentsPath() {
    return {};
}

AssignmentsStatus LoadPortAssignments(const std::filesystem::path&, PortAssignments& assignments) {
    assignments = {};
    return {};
}

WriteStatus SavePortAssignments(const std::filesystem::path&, const PortAssignments&) {
    return {WriteError::BadTarget, "COM assignments are not kept on Windows yet"};
}

void SetAssignmentsProblemReceiver(AssignmentsProblemReceiver) {}

PortAssignments CurrentPortAssignments() {
    return {};
}

}  // namespace telikon
