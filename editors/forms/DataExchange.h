#pragma once

// The data exchange between an editor's controls and its members, without any widget: the
// dialog hands over the controls' texts and check states, the form takes them member by member
// with the dialog framework's rules and reports the first member that fails.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace telikon {

// What the controls hold (or are to show), keyed by control id.
struct ControlValues {
    std::map<int, std::string> texts;  // edits, UTF-8
    std::map<int, bool> checks;        // check boxes, true when ticked
};

// The first member that failed its check: the control that gets the focus with its text
// selected, and the message shown in the box.
struct ExchangeFailure {
    int controlId = 0;
    std::string message;  // UTF-8

    bool operator==(const ExchangeFailure&) const = default;
};

// What the editors say of a value they refuse, in both front ends' boxes: in Polish whatever the
// user's language, as every other text of the editors.
namespace message {
inline constexpr std::string_view kEnterInteger = "Wprowadź liczbę całkowitą.";
std::string EnterIntegerBetween(long long low, long long high);
std::string EnterNoMoreThan(std::size_t characters);
}  // namespace message

// Members kept beside their controls, keyed by control: member k goes to control ids[k].
template <typename Value, std::size_t N>
std::map<int, Value> ByControl(const std::array<int, N>& ids, const std::array<Value, N>& members) {
    std::map<int, Value> shown;
    for (std::size_t k = 0; k < N; ++k) {
        shown[ids[k]] = members[k];
    }
    return shown;
}

// Reads an integer from the start of `text`: white space is skipped, then an optional sign and
// the decimal digits after it; anything that follows is ignored. Empty when no digit is found.
// Values beyond the range of long long are clamped, so they fail any range check.
std::optional<long long> ParseLeadingInteger(std::string_view text);

// The number of characters (code points) of UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

// Takes controls into members in the order of the calls. After the first failure every later
// call leaves its member alone, as the framework stops at the first failing member.
class ExchangeTaker {
  public:
    explicit ExchangeTaker(const ControlValues& values) : values_(values) {}

    bool Text(int controlId, std::string& member, std::size_t maxCharacters);
    bool Integer(int controlId, int& member, int low, int high);
    bool Check(int controlId, bool& member);
    // Members kept beside their controls, member k for control ids[k], taken in that order.
    template <std::size_t N>
    void Checks(const std::array<int, N>& ids, std::array<bool, N>& members) {
        for (std::size_t k = 0; k < N; ++k) {
            Check(ids[k], members[k]);
        }
    }
    template <std::size_t N>
    void Texts(const std::array<int, N>& ids, std::array<std::string, N>& members,
               std::size_t maxCharacters) {
        for (std::size_t k = 0; k < N; ++k) {
            Text(ids[k], members[k], maxCharacters);
        }
    }
    // Records a failure of the editor's own when `ok` is false.
    bool Require(bool ok, int controlId, std::string_view message);

    bool failed() const { return failure_.has_value(); }
    const std::optional<ExchangeFailure>& failure() const { return failure_; }

  private:
    bool Fail(int controlId, std::string message);

    const ControlValues& values_;
    std::optional<ExchangeFailure> failure_;
};

}  // namespace telikon
