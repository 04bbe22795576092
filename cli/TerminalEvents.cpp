#include "TerminalEvents.h"

#include <cstdio>

namespace telikon::cli {

namespace {

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", value);
    return text;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const bool lineEnd =
            byte == '\n' || (byte == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n');
        const bool c0 = byte < 0x20 && !lineEnd;
        // U+0080..U+009F are C2 80..C2 9F in UTF-8; some terminals act on them as controls.
        const bool c1 = byte == 0xC2 && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (c0 || byte == 0x7F) {
            out += Hex(byte);
        } else if (c1) {
            out += Hex(static_cast<unsigned char>(utf8[++i]));
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

TerminalEvents::TerminalEvents(std::ostream& out, std::ostream& err, bool outIsTerminal,
                               bool showBar)
    : out_(out), err_(err), outIsTerminal_(outIsTerminal), showBar_(showBar) {}

void TerminalEvents::LogText(std::string_view text) {
    WipeBar();
    std::string converted;
    for (const char c : EscapeControlCharacters(text)) {
        if (c != '\r') {  // only the CR of a CR LF is left
            converted += c;
        }
    }
    if (!converted.empty()) {
        atLineStart_ = converted.back() == '\n';
    }
    out_ << converted << std::flush;
    DrawBar();
}

void TerminalEvents::Alert(std::string_view text) {
    WipeBar();
    if (!atLineStart_ && outIsTerminal_) {
        // On a screen, an alert that interrupts a log line ("Weryfikacja ...") starts on a line
        // of its own; into a file or a pipe the log goes exactly as logged.
        out_ << '\n' << std::flush;
        atLineStart_ = true;
    }
    err_ << text << '\n' << std::flush;
    DrawBar();
}

void TerminalEvents::Progress(int done, int total) {
    if (!showBar_) {
        return;
    }
    const int percent = total > 0 ? done * 100 / total : 0;
    if (percent == percent_) {
        return;
    }
    percent_ = percent;
    DrawBar();
}

void TerminalEvents::Finish() {
    WipeBar();
    if (!atLineStart_ && outIsTerminal_) {
        out_ << '\n';
        atLineStart_ = true;
    }
    out_ << std::flush;
}

void TerminalEvents::DrawBar() {
    if (!showBar_ || percent_ < 0 || !atLineStart_) {
        return;
    }
    constexpr int kWidth = 30;
    const int filled = percent_ * kWidth / 100;
    err_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
         << percent_ << " %" << std::flush;
    barShown_ = true;
}

void TerminalEvents::WipeBar() {
    if (barShown_) {
        err_ << "\r\033[K" << std::flush;
        barShown_ = false;
    }
}

}  // namespace telikon::cli
