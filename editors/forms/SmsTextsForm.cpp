/*
 * Converts the SMS texts between the image's encoded fields and the editor's edits, and checks
 * that each one fits. Load decodes the five fields into their texts. Take takes every edit and
 * test-encodes each text. Store encodes the texts into the image, and TextOf finds a text by its
 * control id.
 */
#include "SmsTextsForm.h"

#include <algorithm>
#include <cstdint>

#include "Cp1250.h"
#include "SmsText.h"

namespace telikon {

std::string SmsTextsForm::TooLongMessage(std::string_view name) {
    return "Tekst \"" + std::string(name) + "\" za długi.\nMax. 40 znaków !";
}

std::string SmsTextsForm::IncompleteCodeMessage(std::string_view name) {
    return "Tekst \"" + std::string(name) + "\": po znaku $ muszą stać trzy cyfry.";
}

// Converts the UTF-8 text to the bytes that would be stored and counts the space they occupy.
std::size_t SmsTextsForm::StoredLength(std::string_view text) {
    return SmsStoredLength(SmsStorableBytes(text));
}

// Linear search; the id must be one of kControlIds, as every caller here passes a kFields id.
std::string& SmsTextsForm::TextOf(int controlId) {
    const auto it = std::find(kControlIds.begin(), kControlIds.end(), controlId);
    return texts[static_cast<std::size_t>(it - kControlIds.begin())];
}

const std::string& SmsTextsForm::TextOf(int controlId) const {
    // Shares the lookup with the non-const overload; the returned reference is const again.
    return const_cast<SmsTextsForm*>(this)->TextOf(controlId);
}

// For example, 45 stored bytes give "45/40".
std::string SmsTextsForm::LengthText(std::size_t stored) {
    return std::to_string(stored) + "/" + std::to_string(kMaxStoredBytes);
}

void SmsTextsForm::Load(const ConfigImage& image) {
    for (const SmsTextField& f : kFields) {
        TextOf(f.controlId) = Cp1250ToUtf8(DecodeSmsTextForEditing(image.data() + f.offset));
    }
}

ControlValues SmsTextsForm::Show() const {
    return {.texts = ByControl(kControlIds, texts), .checks = {}};
}

std::optional<ExchangeFailure> SmsTextsForm::Take(const ControlValues& values) {
    ExchangeTaker take(values);
    // npos leaves the length of the edits unlimited here; length is judged below on the stored
    // bytes.
    take.Texts(kControlIds, texts, std::string::npos);
    // Every text is tried on a scratch field first, so a failure stores none of them.
    for (const SmsTextField& f : kFields) {
        // A text that overflows is reported as too long even when it also ends in a cut-short
        // code, as the length beside the edit shows.
        const std::string bytes = SmsStorableBytes(TextOf(f.controlId));
        std::array<std::uint8_t, kMaxStoredBytes> scratch{};
        const SmsEncodeResult result = EncodeSmsText(bytes, scratch.data());
        take.Require(
            SmsStoredLength(bytes) <= kMaxStoredBytes && result != SmsEncodeResult::TooLong,
            f.controlId, TooLongMessage(f.name));
        take.Require(result != SmsEncodeResult::IncompleteCode, f.controlId,
                     IncompleteCodeMessage(f.name));
    }
    return take.failure();
}

void SmsTextsForm::Store(ConfigImage& image) const {
    for (const SmsTextField& f : kFields) {
        EncodeSmsText(SmsStorableBytes(TextOf(f.controlId)), image.data() + f.offset);
    }
}

std::string SmsCodesListText() {
    std::string text;
    // Each line, the last included, ends in CR LF, so 12 lines give 12 line ends.
    for (std::string_view line : kSmsCodesListLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace telikon
