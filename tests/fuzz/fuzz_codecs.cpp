// The field codecs and text conversions on arbitrary bytes: no fault, no write outside a field,
// and what is decoded encodes back to the same.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "ConfigFile.h"
#include "Cp1250.h"
#include "PhoneNumber.h"
#include "SmsText.h"

namespace {

using namespace telikon;

constexpr std::size_t kPhoneField = 10;
constexpr std::size_t kSmsField = 40;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// A field on the heap of exactly its size, so that the address sanitizer sees any write past it.
std::unique_ptr<std::uint8_t[]> Field(std::size_t size, std::string_view from) {
    auto field = std::make_unique<std::uint8_t[]>(size);
    std::memset(field.get(), 0xEE, size);
    if (!from.empty()) {
        std::memcpy(field.get(), from.data(), std::min(size, from.size()));
    }
    return field;
}

void PhoneNumbers(std::string_view input) {
    const auto stored = Field(kPhoneField, input);
    const std::string decoded = DecodePhoneNumber(stored.get());
    Require(decoded.size() <= 17, "decoded number too long");

    const auto field = Field(kPhoneField, {});
    EncodePhoneNumber(input, field.get());
    if (IsEncodablePhoneNumber(input)) {
        std::string expected;
        for (const char c : input) {
            if (c >= '0' && c <= '9') {
                expected.push_back(c);
            }
        }
        if (!expected.empty() && (input[0] == '+' || input[0] == '*')) {
            expected.insert(expected.begin(), input[0]);
        }
        Require(DecodePhoneNumber(field.get()) == expected, "encodable number not kept");
    }
}

void SmsTexts(std::string_view input) {
    const auto stored = Field(kSmsField, input);
    const std::string decoded = DecodeSmsText(stored.get());
    Require(decoded.size() <= 160, "decoded text too long");
    // The editing form always stores back the same bytes, up to the end of the text.
    {
        const std::string editing = DecodeSmsTextForEditing(stored.get());
        const auto again = Field(kSmsField, {});
        Require(EncodeSmsText(editing, again.get()) == SmsEncodeResult::Stored,
                "editing form does not fit");
        Require(DecodeSmsTextForEditing(again.get()) == editing,
                "editing form does not encode back");
    }
    // In the plain display form a stored "$" character reads back as the start of a code: the
    // one thing that cannot round-trip, by the design of that form.
    bool storedDollar = false;
    for (std::size_t k = 0; k < kSmsField && stored[k] != 0 && stored[k] != 255; ++k) {
        storedDollar = storedDollar || stored[k] == '$';
    }
    if (!storedDollar) {
        const auto again = Field(kSmsField, {});
        Require(EncodeSmsText(decoded, again.get()) == SmsEncodeResult::Stored,
                "decoded text does not fit");
        Require(DecodeSmsText(again.get()) == decoded, "decoded text does not encode back");
    }

    const auto field = Field(kSmsField, {});
    const SmsEncodeResult result = EncodeSmsText(input, field.get());
    const std::size_t length = SmsStoredLength(input);
    switch (result) {
        case SmsEncodeResult::IncompleteCode:
            Require(std::all_of(field.get(), field.get() + kSmsField,
                                [](std::uint8_t b) { return b == 0xEE; }),
                    "an incomplete code stored something");
            break;
        case SmsEncodeResult::Stored:
            Require(length <= kSmsField, "stored a text longer than the field");
            break;
        case SmsEncodeResult::TooLong:
            Require(length > kSmsField, "refused a text that fits");
            break;
    }
}

void Texts(std::string_view input) {
    const std::string utf8 = Cp1250ToUtf8(input);
    const std::string back = Utf8ToCp1250(utf8);
    Require(back.size() == input.size(), "code page round trip changed the length");
    for (std::size_t i = 0; i < input.size(); ++i) {
        Require(back[i] == input[i] || back[i] == '?', "code page round trip changed a byte");
    }
    Require(Utf8ToCp1250(input).size() <= input.size(), "conversion grew");
    Require(StripPolishDiacritics(input).size() == input.size(), "stripping changed the length");
    const std::string name = StartupFileName(input);
    Require(name.size() <= 1023 && name.find('"') == std::string::npos, "bad start-up name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    PhoneNumbers(input);
    SmsTexts(input);
    Texts(input);
    return 0;
}
