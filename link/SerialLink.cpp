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

constexpr milliseconds kWriteLimit{100};
constexpr milliseconds kReadConstant{100};
constexpr milliseconds kReadPerByte{10};
constexpr milliseconds kBytePause{20};

constexpr std::size_t kDrainBytes = 64;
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
            return "Brak uprawnień do urządzenia " + device +
                   ". Dodaj użytkownika do grupy dialout i zaloguj się ponownie.\r\n";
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

bool SerialLink::Open(const PortName& port, MessageBoxSink& messages) {
    Close();
    counterFrequency = kMicrosecondsPerSecond;
    std::unique_ptr<SerialPort> candidate = factory_ ? factory_() : nullptr;
    lastOpenError_ = candidate ? candidate->Open(port.device) : PortOpenError::Other;
    if (lastOpenError_ != PortOpenError::None) {
        return false;
    }
    port_ = std::move(candidate);
    messages_ = &messages;
    writeErrorShown_ = false;
    Configure(kModuleBaudRate);
    characterTime = kBitsPerCharacter / kModuleBaudRate * kMicrosecondsPerSecond;
    // The driver's queues are the system's own here; nothing to size.
    port_->SetModemLines(/*dtr=*/true, /*rts=*/false);  // none on a pseudo-terminal: fine
    return true;
}

bool SerialLink::Configure(std::uint32_t baudRate) {
    if (port_ == nullptr) {
        return true;
    }
    if (!port_->ReadSettings()) {
        ShowMessage("Getcommstate ERROR");
    }
    LineSettings settings;
    settings.baudRate = baudRate;
    if (!port_->WriteLineSettings(settings)) {
        ShowMessage("Błąd ustawienia portu !");
    }
    // The read and write time-outs are kept by ReadBytes and WriteOneByte; nothing to install.
    return true;
}

void SerialLink::DrainInput() {
    std::array<std::uint8_t, kDrainBytes> scratch{};
    ReadBytes(scratch.data(), scratch.size());
    pending = 0;
}

bool SerialLink::SendPacedByte(std::uint8_t value) {
    byteStart = clock_.NowUs();
    const bool written = WriteOneByte(value);
    if (counterFrequency != 0) {
        // Sleep to an absolute deadline rather than poll the counter: the wait costs no CPU and
        // the write's own time counts towards it.
        const double spacingUs = kPacingCharacters * characterTime;
        const std::int64_t deadline = byteStart + static_cast<std::int64_t>(spacingUs + 0.5);
        while (clock_.NowUs() < deadline) {
            clock_.SleepUntilUs(deadline);
        }
        elapsed = ElapsedUs(byteStart);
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

double SerialLink::ElapsedUs(std::int64_t start) {
    if (counterFrequency == 0) {
        return 1'000'000'000.0;
    }
    return static_cast<double>(clock_.NowUs() - start) / static_cast<double>(counterFrequency) *
           kMicrosecondsPerSecond;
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
    messages_ = nullptr;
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
    for (int attempt = 0; attempt < kBlockReadTries; ++attempt) {
        for (const std::uint8_t byte : frame) {
            if (!SendPacedByte(byte) && !writeErrorShown_) {
                writeErrorShown_ = true;
                ShowMessage("Write error");
            }
        }
        const std::size_t received = ReadBytes(reply.data(), expected);
        const auto sum = std::accumulate(
            reply.begin(), reply.begin() + received, std::uint8_t{0},
            [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a + b); });
        if (received == expected && sum == 0) {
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

void SerialLink::SendRestart() {
    for (const std::uint8_t byte : kRestartFrame) {
        SendByteAndPause(byte);
    }
}

bool SerialLink::IsModuleReply(const VersionReply& reply) {
    // A shorter reply fails at its closing 0 byte, which differs from every prefix letter.
    return std::equal(kModulePrefix.begin(), kModulePrefix.end(), reply.begin());
}

bool SerialLink::ConnectToModule(const PortName& port, ConsoleLog& log, MessageBoxSink& messages,
                                 VersionReply& reply) {
    log.AppendToLogPane("Otwarcie portu " + port.label);
    log.AppendToLogPane("\r\n");
    if (!Open(port, messages)) {
        const std::string failure = "Błąd otwarcia portu " + port.label + " !";
        log.AppendToLogPane(failure);
        log.AppendToLogPane("\r\n");
        log.AppendToLogPane(DescribeOpenError(lastOpenError_, port.device));
        messages.ShowMessage(failure);
        return false;
    }
    log.AppendToLogPane("Nawiązywanie połączenia...\r\n");
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        DrainInput();
        RequestVersion(reply);
        if (pending == 0 && IsModuleReply(reply)) {
            return true;
        }
    }
    messages.ShowMessage("Brak połączenia.");
    log.AppendToLogPane("Brak połączenia z modułem.\r\n");
    Close();
    return false;
}

bool SerialLink::WriteOneByte(std::uint8_t value) {
    return port_ != nullptr && port_->WriteByte(value, kWriteLimit);
}

void SerialLink::ShowMessage(const char* text) {
    if (messages_ != nullptr) {
        messages_->ShowMessage(text);
    }
}

}  // namespace telikon
