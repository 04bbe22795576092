#pragma once

#include "FakeClock.h"
#include "FakeModule.h"
#include "FakeSerialLine.h"
#include "PortName.h"
#include "RecordingEvents.h"
#include "SerialLink.h"

namespace telikon::testing {

// The console's side of a fake line on simulated time: the link the code under test drives and
// the events it reports to. Nothing answers on the line but what the test serves.
struct LinkRig {
    LinkRig() = default;
    LinkRig(const LinkRig&) = delete;
    LinkRig& operator=(const LinkRig&) = delete;

    FakeClock clock;
    FakeSerialLine line{clock};
    SerialLink link{line.Factory(), clock};
    RecordingEvents events;
    PortName port{"COM1", "/dev/fake"};
};

// The same with a module on the far end that answers every frame.
struct ModuleRig : LinkRig {
    FakeModule module{line};
};

}  // namespace telikon::testing
