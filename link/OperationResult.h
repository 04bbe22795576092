#pragma once

#include <string>
#include <utility>

#include "SerialPort.h"

namespace telikon {

// Which step of a module operation failed.
enum class OperationFailure {
    None,
    PortNotOpened,        // the port did not open; `openError` says why
    NoConnection,         // no module answered the version request
    Verification,         // block `block` was written but never read back equal
    BlockRead,            // block `block` could not be read
    WriteError,           // bytes could not be written to the line (the device went away) and
                          // block `block` failed because of it
    RestartNotDelivered,  // the configuration is written, but the restart frame did not go out
};

// What a module operation ended with. The log and the boxes have told the user already; this is
// for the caller that acts on it (an exit status, a journal, the window's image).
struct OperationResult {
    OperationFailure failure = OperationFailure::None;
    int block = 0;                                  // 1..3 for the block failures, else 0
    PortOpenError openError = PortOpenError::None;  // for PortNotOpened
    std::string message;      // the failure as the user was told it (UTF-8); empty on success
    std::string moduleReply;  // the version reply of the module that answered (its own bytes)

    bool ok() const { return failure == OperationFailure::None; }

    static OperationResult Failed(OperationFailure failure, std::string message, int block = 0) {
        OperationResult result;
        result.failure = failure;
        result.block = block;
        result.message = std::move(message);
        return result;
    }
};

}  // namespace telikon
