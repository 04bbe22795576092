#pragma once

// The least time the protocol itself allows for each operation on a module that answers at once,
// in ms: what no port, adapter or program can beat. The benchmark measures against it and the
// batch report marks it on the attempts' times.

namespace telikon {

// A send of the three blocks, each verified, and the restart.
double SendMinimumMs();

// A read of the three blocks.
double ReadMinimumMs();

// One unit as the station programs it: a send and its read-back.
double UnitMinimumMs();

}  // namespace telikon
