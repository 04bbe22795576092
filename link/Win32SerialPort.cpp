// The serial port on Windows through the Win32 communications API. The POSIX twin is
// PosixSerialPort.cpp; CMake builds one of the two.

#include <windows.h>

#include <chrono>
#include <string>

#include "SerialPort.h"
#include "Utf8Path.h"

namespace telikon {

namespace {

using Monotonic = std::chrono::steady_clock;

PortOpenError OpenErrorFromWin32(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_NOT_READY:  // a USB adapter unplugged since Windows numbered it
            return PortOpenError::NoSuchDevice;
        case ERROR_ACCESS_DENIED:
            return PortOpenError::PermissionDenied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return PortOpenError::Busy;
        default:
            return PortOpenError::Other;
    }
}

BYTE ParityByte(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return ODDPARITY;
        case Parity::Even:
            return EVENPARITY;
        case Parity::None:
            break;
    }
    return NOPARITY;
}

DWORD WholeMilliseconds(Monotonic::duration duration) {
    // Rounded up: waking a little late is harmless, waking early would only read again.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    return ms <= 0 ? 0 : ms >= MAXDWORD ? MAXDWORD - 1 : static_cast<DWORD>(ms);
}

// A serial device on Windows. Every wait is one driver call bounded by the port's time-outs, so
// each call keeps to its limit without a thread or overlapped I/O.
//
// A line that hung up is not reported as such: writes fail, but reads go on succeeding with no
// bytes after their full time-out. So a failed write, or a port that can no longer report its
// state, marks the device gone, and from then on every call returns at once instead of waiting
// out time-outs on a dead line.
class Win32SerialPort final : public SerialPort {
  public:
    Win32SerialPort() = default;
    ~Win32SerialPort() override { Close(); }
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    PortOpenError Open(const std::string& device) override {
        Close();
        const std::wstring name = PathFromUtf8(device).wstring();
        // A folder opens as nothing useful and fails with "access denied", which would send the
        // user looking for another program on the port.
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return PortOpenError::NotASerialPort;
        }
        // No sharing: Windows keeps every other program off the port until Close.
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return OpenErrorFromWin32(GetLastError());
        }
        DCB state{};
        state.DCBlength = sizeof state;
        if (GetFileType(handle) != FILE_TYPE_CHAR || !GetCommState(handle, &state)) {
            CloseHandle(handle);
            return PortOpenError::NotASerialPort;
        }
        handle_ = handle;
        found_ = state;
        foundValid_ = true;
        gone_ = false;
        timeoutsValid_ = false;
        PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
        return PortOpenError::None;
    }

    bool ReadSettings() override {
        base_ = DCB{};
        base_.DCBlength = sizeof base_;
        if (!GetCommState(handle_, &base_)) {
            base_ = DCB{};
            base_.DCBlength = sizeof base_;
            return false;
        }
        return true;
    }

    bool WriteLineSettings(const LineSettings& settings) override {
        DCB line = base_;
        line.DCBlength = sizeof line;
        line.BaudRate = settings.baudRate;
        line.ByteSize = static_cast<BYTE>(settings.dataBits);
        line.Parity = ParityByte(settings.parity);
        line.StopBits = settings.stopBits == StopBits::Two ? TWOSTOPBITS : ONESTOPBIT;
        line.fBinary = TRUE;
        line.fParity = settings.parity != Parity::None;
        // Raw bytes both ways: no flow control unless asked for, nothing replaced or dropped,
        // and an error does not stop the driver until ClearCommError.
        const bool hardware = settings.flowControl == FlowControl::Hardware;
        const bool software = settings.flowControl == FlowControl::Software;
        line.fOutxCtsFlow = hardware;
        line.fOutxDsrFlow = FALSE;
        line.fDsrSensitivity = FALSE;
        line.fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
        line.fDtrControl = DTR_CONTROL_ENABLE;
        line.fOutX = software;
        line.fInX = software;
        line.fErrorChar = FALSE;
        line.fNull = FALSE;
        line.fAbortOnError = FALSE;
        if (!SetCommState(handle_, &line)) {
            return false;
        }
        timeoutsValid_ = false;
        return true;
    }

    bool SetModemLines(bool dtr, bool rts) override {
        const bool dtrSet = EscapeCommFunction(handle_, dtr ? SETDTR : CLRDTR) != 0;
        const bool rtsSet = EscapeCommFunction(handle_, rts ? SETRTS : CLRRTS) != 0;
        return dtrSet && rtsSet;
    }

    bool WriteByte(std::uint8_t value, std::chrono::milliseconds limit) override {
        if (gone_ || !SetTimeouts(readMs_, WholeMilliseconds(limit))) {
            return false;
        }
        DWORD written = 0;
        if (!WriteFile(handle_, &value, 1, &written, nullptr)) {
            gone_ = true;
            return false;
        }
        return written == 1;  // 0 when flow control held the byte past the limit
    }

    std::size_t Read(std::uint8_t* buffer, std::size_t count,
                     std::chrono::milliseconds timeout) override {
        const auto deadline = Monotonic::now() + timeout;
        std::size_t received = 0;
        while (received < count && !gone_) {
            const DWORD wait = WholeMilliseconds(deadline - Monotonic::now());
            if (wait == 0 || !SetTimeouts(wait, writeMs_)) {
                break;
            }
            DWORD got = 0;
            const DWORD wanted = static_cast<DWORD>(count - received);
            if (!ReadFile(handle_, buffer + received, wanted, &got, nullptr)) {
                gone_ = true;
                break;
            }
            received += got;
            if (got == 0) {
                // The whole time-out passed: a quiet line, or one that hung up, which only a
                // failing state query tells apart.
                DWORD errors = 0;
                COMSTAT status{};
                gone_ = !ClearCommError(handle_, &errors, &status);
                break;
            }
        }
        return received;
    }

    void Close() override {
        if (handle_ == INVALID_HANDLE_VALUE) {
            return;
        }
        // Leave the port as we found it; Windows keeps a port's settings after the last close.
        if (foundValid_ && !gone_) {
            SetCommState(handle_, &found_);
        }
        foundValid_ = false;
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    // Read: wait up to `readMs` in all for the bytes asked for. Write: give up after `writeMs`.
    // Set only when they change: a send writes byte by byte with one limit, a drain reads byte
    // by byte.
    bool SetTimeouts(DWORD readMs, DWORD writeMs) {
        if (timeoutsValid_ && readMs == readMs_ && writeMs == writeMs_) {
            return true;
        }
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = 0;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        // 0 would mean "no limit" to the driver; a read is never meant to wait for ever.
        timeouts.ReadTotalTimeoutConstant = readMs == 0 ? 1 : readMs;
        timeouts.WriteTotalTimeoutMultiplier = 0;
        timeouts.WriteTotalTimeoutConstant = writeMs == 0 ? 1 : writeMs;
        if (!SetCommTimeouts(handle_, &timeouts)) {
            gone_ = true;
            timeoutsValid_ = false;
            return false;
        }
        readMs_ = readMs;
        writeMs_ = writeMs;
        timeoutsValid_ = true;
        return true;
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DCB base_{};
    DCB found_{};  // the settings the port had when we opened it, put back at Close
    bool foundValid_ = false;
    bool gone_ = false;
    bool timeoutsValid_ = false;
    DWORD readMs_ = 0;
    DWORD writeMs_ = 0;
};

}  // namespace

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<Win32SerialPort>();
}

std::string PermissionDeniedReason(const std::string& device) {
    // On Windows a port that another program holds answers "access denied" too.
    return "Brak dostępu do urządzenia " + device +
           ". Zamknij inne programy, które mogą używać tego portu, i spróbuj ponownie.\r\n";
}

}  // namespace telikon
