/*
 * Implements the widget-free exchange: the refusal messages, a lenient leading-integer parser and
 * a UTF-8 character count. It also holds ExchangeTaker's per-member takes. Each take does nothing
 * once a failure is recorded, so only the first failure is kept.
 */
#include "DataExchange.h"

#include <limits>

namespace telikon {

namespace message {

std::string EnterIntegerBetween(long long low, long long high) {
    // For low 0 and high 99 the sentence ends with od 0 do 99.
    return "Wprowadź liczbę całkowitą z zakresu od " + std::to_string(low) + " do " +
           std::to_string(high) + ".";
}

std::string EnterNoMoreThan(std::size_t characters) {
    // Polish counts 1 znak, 2 to 4 znaki (not 12 to 14), else znaków: a PIN has 4, a number 14.
    const std::size_t ones = characters % 10;
    // For 14, ones is 4 and tens is 1, giving znaków; for 24, tens is 2, giving znaki; 0 gives
    // znaków.
    const std::size_t tens = characters % 100 / 10;
    const char* noun = characters == 1                       ? "znak"
                       : ones >= 2 && ones <= 4 && tens != 1 ? "znaki"
                                                             : "znaków";
    return "Wprowadź najwyżej " + std::to_string(characters) + " " + noun + ".";
}

}  // namespace message

std::optional<long long> ParseLeadingInteger(std::string_view text) {
    std::size_t i = 0;
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // No digit, including a sign with nothing after it, gives no value.
    if (i == text.size() || text[i] < '0' || text[i] > '9') {
        return std::nullopt;
    }
    // Once value reaches kLimit, further digits are dropped, so value * 10 + 9 never overflows; a
    // longer number stays large and fails any range check.
    constexpr long long kLimit = std::numeric_limits<long long>::max() / 10 - 9;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < kLimit) {
            value = value * 10 + (text[i] - '0');
        }
    }
    // For example, " -12ab" gives -12.
    return negative ? -value : value;
}

std::size_t Utf8Length(std::string_view utf8) {
    std::size_t count = 0;
    for (char c : utf8) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

bool ExchangeTaker::Fail(int controlId, std::string message) {
    failure_ = ExchangeFailure{controlId, std::move(message)};
    // Returns false so callers can return its result directly.
    return false;
}

bool ExchangeTaker::Text(int controlId, std::string& member, std::size_t maxCharacters) {
    if (failed()) {
        return false;
    }
    if (auto it = values_.texts.find(controlId); it != values_.texts.end()) {
        // A control that was not handed over keeps the member as it is, yet its length is still
        // checked.
        member = it->second;
    }
    if (Utf8Length(member) > maxCharacters) {
        return Fail(controlId, message::EnterNoMoreThan(maxCharacters));
    }
    return true;
}

bool ExchangeTaker::Integer(int controlId, int& member, int low, int high) {
    if (failed()) {
        return false;
    }
    auto it = values_.texts.find(controlId);
    // An integer whose control was not handed over leaves the member unchanged and counts as
    // taken.
    if (it == values_.texts.end()) {
        return true;
    }
    const std::optional<long long> value = ParseLeadingInteger(it->second);
    if (!value) {
        return Fail(controlId, std::string(message::kEnterInteger));
    }
    if (*value < low || *value > high) {
        return Fail(controlId, message::EnterIntegerBetween(low, high));
    }
    // The range check above keeps the value within int, so the narrowing is exact.
    member = static_cast<int>(*value);
    return true;
}

bool ExchangeTaker::Check(int controlId, bool& member) {
    if (failed()) {
        return false;
    }
    if (auto it = values_.checks.find(controlId); it != values_.checks.end()) {
        member = it->second;
    }
    return true;
}

bool ExchangeTaker::Require(bool ok, int controlId, std::string_view message) {
    if (failed()) {
        return false;
    }
    // Fail runs only when ok is false.
    return ok || Fail(controlId, std::string(message));
}

}  // namespace telikon
