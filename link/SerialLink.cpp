#include "SerialLink.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

namespace telikon {

namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kModuleBaudRate = 1200;
constexpr double kBitsPerCharacter = 10.0;  // start, 8 data, stop
constexpr double kPacingCharacters = 1.2;
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
// The line counts as quiet after this many character times without a byte: well above the gaps
// inside one reply, well below the shortest time-out.
constexpr double kQuietCharacters = 4.0;
// A reply is taken only when no further byte comes within this many character times.
constexpr double kTrailingCharacters = 1.0;

constexpr milliseconds kWriteLimit{100};
constexpr milliseconds kReadConstant{100};
constexpr milliseconds kReadPerByte{10};
constexpr milliseconds kBytePause{20};

// A drain lasts at least what reading 64 bytes may take, as the module has always been given.
constexpr milliseconds kDrainTime = kReadConstant + kReadPerByte * 64;
// A line that never falls quiet (noise, a babbling device) ends a drain after this much longer.
constexpr milliseconds kDrainOverrunLimit{3000};
constexpr int kBlockReadTries = 8;
constexpr int kConnectAttempts = 4;

constexpr std::uint8_t kEndOfFrame = 0x0D;
constexpr std::uint8_t kWriteCommand = 'w';
constexpr std::uint8_t kReadCommand = 'r';
constexpr std::uint8_t kVersionCommand = 'v';
constexpr std::array<std::uint8_t, 5> kRestartFrame{'x', '!', '!', '!', kEndOfFrame};
constexpr std::array<std::uint8_t, 6> kModulePrefix{'T', 'E', 'L', 'I', 'K', 'v'};

}  // namespace

std::string DescribeOpenError(PortOpenError error, const std::string& device) {
    switch (error) {
        case PortOpenError::None:
            return {};
        case PortOpenError::NoSuchDevice:
            return "Urządzenie " + device + " nie istnieje.\r\n";
        case PortOpenError::PermissionDenied:
            return PermissionDeniedReason(device);
        case PortOpenError::Busy:
            return "Port " + device + " jest zajęty przez inny program.\r\n";
        case PortOpenError::NotASerialPort:
            return "Urządzenie " + device + " nie jest portem szeregowym.\r\n";
        case PortOpenError::Other:
            break;
    }
    return "Nie można otworzyć urządzenia " + device + ".\r\n";
}

SerialLink::SerialLink() : SerialLink(MakeSystemSerialPort, SystemClock()) {}

SerialLink::SerialLink(SerialPortFactory factory, Clock& clock)
    : factory_(std::move(factory)), clock_(clock) {}

SerialLink::~SerialLink() {
    Close();
}

OpenStatus SerialLink::Open(const PortName& port, OperationEvents& events) {
    Close();
    std::unique_ptr<SerialPort> candidate = factory_ ? factory_() : nullptr;
    const PortOpenError error = candidate ? candidate->Open(port.device) : PortOpenError::Other;
    if (error != PortOpenError::None) {
        return {error, DescribeOpenError(error, port.device)};
    }
    port_ = std::move(candidate);
    events_ = &events;
    writeErrorShown_ = false;
    writeFailed_ = false;
    characterTime = kBitsPerCharacter / kModuleBaudRate * kMicrosecondsPerSecond;
    Configure(kModuleBaudRate);
    port_->SetModemLines(/*dtr=*/true, /*rts=*/false);  // none on a pseudo-terminal: fine
    return {};
}

void SerialLink::Configure(std::uint32_t baudRate) {
    if (port_ == nullptr) {
        return;
    }
    if (!port_->ReadSettings()) {
        Alert("Getcommstate ERROR");
    }
    LineSettings settings;
    settings.baudRate = baudRate;
    if (!port_->WriteLineSettings(settings)) {
        Alert("Błąd ustawienia portu !");
    }
}

bool SerialLink::DrainInput() {
    const bool quiet =
        DiscardUntilQuiet(clock_.NowUs() + std::chrono::microseconds(kDrainTime).count());
    pending = 0;
    return quiet;
}

bool SerialLink::DiscardUntilQuiet(std::int64_t notBeforeUs) {
    if (port_ == nullptr) {
        return true;
    }
    const auto quietUs = static_cast<std::int64_t>(kQuietCharacters * characterTime + 0.5);
    std::int64_t quietSinceUs = clock_.NowUs();
    const std::int64_t giveUpUs =
        std::max(notBeforeUs, quietSinceUs) + std::chrono::microseconds(kDrainOverrunLimit).count();
    // One byte at a time, so that the moment the line went quiet is known.
    std::uint8_t scratch = 0;
    for (;;) {
        const std::int64_t quietAtUs = std::max(notBeforeUs, quietSinceUs + quietUs);
        const std::int64_t endUs = std::min(quietAtUs, giveUpUs);
        if (clock_.NowUs() >= endUs) {
            return endUs == quietAtUs;
        }
        // A read that got nothing has waited its whole time, or the device is gone and every
        // further read would return at once: either way the drain is over.
        if (ReadUntil(&scratch, 1, endUs) == 0) {
            return endUs == quietAtUs;
        }
        quietSinceUs = clock_.NowUs();
    }
}

bool SerialLink::SendPacedByte(std::uint8_t value) {
    byteStart = clock_.NowUs();
    const bool written = WriteOneByte(value);
    // Sleep to an absolute deadline rather than poll the clock: the wait costs no CPU and the
    // write's own time counts towards it.
    const double spacingUs = kPacingCharacters * characterTime;
    const std::int64_t deadline = byteStart + static_cast<std::int64_t>(spacingUs + 0.5);
    while (clock_.NowUs() < deadline) {
        clock_.SleepUntilUs(deadline);
    }
    return written;
}

bool SerialLink::SendByteAndPause(std::uint8_t value) {
    const bool written = WriteOneByte(value);
    Pause(kBytePause);
    return written;
}

std::size_t SerialLink::ReadBytes(std::uint8_t* buffer, std::size_t maxBytes) {
    if (port_ == nullptr || maxBytes == 0) {
        return 0;
    }
    const milliseconds timeout = kReadConstant + kReadPerByte * static_cast<int>(maxBytes);
    return std::min(port_->Read(buffer, maxBytes, timeout), maxBytes);
}

std::size_t SerialLink::ReadUntil(std::uint8_t* buffer, std::size_t count,
                                  std::int64_t deadlineUs) {
    const std::int64_t remainingUs = deadlineUs - clock_.NowUs();
    if (port_ == nullptr || remainingUs <= 0) {
        return 0;
    }
    // Rounded up: a read that ends a little late is harmless, one that ends early reads again.
    const milliseconds timeout{(remainingUs + 999) / 1000};
    return std::min(port_->Read(buffer, count, timeout), count);
}

void SerialLink::Pause(milliseconds duration) {
    const std::int64_t deadline = clock_.NowUs() + duration.count() * 1000;
    while (clock_.NowUs() < deadline) {
        clock_.SleepUntilUs(deadline);
    }
}

void SerialLink::Close() {
    if (port_ != nullptr) {
        port_->Close();
        port_.reset();
    }
    events_ = nullptr;
}

void SerialLink::WriteBlock(const std::uint8_t* data, std::uint8_t count, std::uint16_t address) {
    pending = 1;
    const std::array<std::uint8_t, 5> frame{kWriteCommand, static_cast<std::uint8_t>(address >> 8),
                                            static_cast<std::uint8_t>(address & 0xFF), count,
                                            kEndOfFrame};
    for (const std::uint8_t byte : frame) {
        if (!SendPacedByte(byte)) {
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!SendPacedByte(data[i])) {
            return;
        }
    }
    pending = 0;
}

bool SerialLink::ReadBlock(std::uint8_t* destination, std::uint8_t count, std::uint16_t address) {
    pending = 1;
    const std::array<std::uint8_t, 5> frame{kReadCommand, static_cast<std::uint8_t>(address >> 8),
                                            static_cast<std::uint8_t>(address & 0xFF), count,
                                            kEndOfFrame};
    std::array<std::uint8_t, 256> reply{};
    const std::size_t expected = std::size_t{count} + 1;
    const auto trailingUs = static_cast<std::int64_t>(kTrailingCharacters * characterTime + 0.5);
    for (int attempt = 0; attempt < kBlockReadTries; ++attempt) {
        if (attempt > 0) {
            // What a failed try left on the line (a late reply, the rest of a long one) must not
            // be read as the start of the next reply: a rotated copy of a valid reply still sums
            // to 0.
            DiscardUntilQuiet(clock_.NowUs());
        }
        for (const std::uint8_t byte : frame) {
            if (!SendPacedByte(byte)) {
                ShowWriteErrorOnce();
            }
        }
        const std::size_t received = ReadBytes(reply.data(), expected);
        if (received != expected) {
            continue;
        }
        const auto sum = std::accumulate(
            reply.begin(), reply.begin() + received, std::uint8_t{0},
            [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a + b); });
        std::uint8_t following = 0;
        if (sum == 0 && ReadUntil(&following, 1, clock_.NowUs() + trailingUs) == 0) {
            std::copy_n(reply.begin(), count, destination);
            pending = 0;
            return true;
        }
    }
    return false;
}

void SerialLink::RequestVersion(VersionReply& reply) {
    pending = 1;
    SendByteAndPause(kVersionCommand);
    reply[0] = 0;
    const std::size_t received = ReadBytes(reply.data(), kVersionReplyMax);
    reply[received] = 0;
    if (received > 0) {
        pending = 0;
    }
}

bool SerialLink::SendRestart() {
    for (const std::uint8_t byte : kRestartFrame) {
        if (!SendByteAndPause(byte)) {
            // The rest of the frame alone would mean nothing to the module.
            ShowWriteErrorOnce();
            return false;
        }
    }
    return true;
}

bool SerialLink::IsModuleReply(const VersionReply& reply) {
    // A shorter reply fails at its closing 0 byte, which differs from every prefix letter.
    return std::equal(kModulePrefix.begin(), kModulePrefix.end(), reply.begin());
}

OperationResult SerialLink::ConnectToModule(const PortName& port, OperationEvents& events,
                                            VersionReply& reply) {
    events.LogText("Otwarcie portu " + port.label);
    events.LogText("\r\n");
    if (const OpenStatus opened = Open(port, events); !opened.ok()) {
        const std::string failure = "Błąd otwarcia portu " + port.label + " !";
        events.LogText(failure);
        events.LogText("\r\n");
        events.LogText(opened.reason());
        events.Alert(failure);
        OperationResult result = OperationResult::Failed(OperationFailure::PortNotOpened, failure);
        result.openError = opened.code();
        return result;
    }
    events.LogText("Nawiązywanie połączenia...\r\n");
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        // After its first 740 ms a drain ends at the first pause of a few character times, so
        // one that gave up has met 3 s of bytes without one: no reply of ours lasts half as long
        // (129 bytes at 1200 baud take 1.1 s), and the next attempts would only wait as long.
        if (!DrainInput()) {
            break;
        }
        RequestVersion(reply);
        if (pending == 0 && IsModuleReply(reply)) {
            return Connected(reply);
        }
    }
    events.Alert("Brak połączenia.");
    events.LogText("Brak połączenia z modułem.\r\n");
    Close();
    return OperationResult::Failed(OperationFailure::NoConnection, "Brak połączenia.");
}

OperationResult SerialLink::TakeAnsweringModule(const PortName& port, OperationEvents& events,
                                                const VersionReply& reply) {
    if (!IsOpen() || pending != 0 || !IsModuleReply(reply)) {
        VersionReply fresh{};
        return ConnectToModule(port, events, fresh);
    }
    events_ = &events;
    // What went wrong on the line before belongs to the requests before: the operation starts
    // afresh, as after an Open.
    writeErrorShown_ = false;
    writeFailed_ = false;
    events.LogText("Otwarcie portu " + port.label);
    events.LogText("\r\n");
    events.LogText("Nawiązywanie połączenia...\r\n");
    return Connected(reply);
}

OperationResult SerialLink::Connected(const VersionReply& reply) {
    OperationResult connected;
    connected.moduleReply.assign(reply.begin(), std::find(reply.begin(), reply.end(), 0));
    return connected;
}

bool SerialLink::WriteOneByte(std::uint8_t value) {
    const bool written = port_ != nullptr && port_->WriteByte(value, kWriteLimit);
    writeFailed_ = writeFailed_ || !written;
    return written;
}

void SerialLink::Alert(const char* text) {
    if (events_ != nullptr) {
        events_->Alert(text);
    }
}

void SerialLink::ShowWriteErrorOnce() {
    if (!writeErrorShown_) {
        writeErrorShown_ = true;
        Alert("Write error");
    }
}

}  // namespace telikon
