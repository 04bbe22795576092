/*
 * Checks two pieces of the editors' data exchange: ParseLeadingInteger, which reads an optional
 * sign and digits from the start of a text, and ExchangeTaker, which moves control values into
 * members. A take checks ranges and character limits, records the first failure with its Polish
 * message, and leaves every later member untouched. The last test checks the message's noun
 * against Polish counting rules.
 */
#include "DataExchange.h"

#include <gtest/gtest.h>

namespace telikon {
namespace {

// The table's rules: white space before the number is skipped, one sign may stand directly before
// the digits, leading zeros are dropped, and reading stops at the first non-digit. Without a digit
// right after the optional sign the result is nothing, so "+ 5" and " x1" both fail.
TEST(ParseLeadingInteger, ReadsSignAndDigitsAfterWhiteSpaceAndIgnoresTheRest) {
    struct Case {
        const char* text;
        std::optional<long long> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"  42", 42},
        {"\t-40", -40},
        {"+7", 7},
        {"007", 7},
        {"12abc", 12},
        {"3 4", 3},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"+ 5", std::nullopt},
        {" x1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseLeadingInteger(c.text), c.value) << '"' << c.text << '"';
    }
}

// Only the side is checked: a value that wrapped could land inside a range such as 0..255 and pass
// a range check.
TEST(ParseLeadingInteger, HugeValuesStayHugeInsteadOfWrapping) {
    EXPECT_GT(*ParseLeadingInteger("99999999999999999999999999"), 65535);
    EXPECT_LT(*ParseLeadingInteger("-99999999999999999999999999"), -40);
}

// "300" is outside 0..255, so the second take fails with id 2. The fourth take would succeed on
// its own, yet `fourth` stays false because takes after a failure change nothing.
TEST(ExchangeTaker, StopsAtTheFirstFailureAndLeavesLaterMembersAlone) {
    ControlValues values;
    values.texts = {{1, "5"}, {2, "300"}, {3, "abcdef"}};
    values.checks = {{4, true}};
    int first = 0, second = 0;
    std::string third = "old";
    bool fourth = false;

    ExchangeTaker take(values);
    EXPECT_TRUE(take.Integer(1, first, 0, 255));
    EXPECT_FALSE(take.Integer(2, second, 0, 255));
    EXPECT_FALSE(take.Text(3, third, 4));
    EXPECT_FALSE(take.Check(4, fourth));

    EXPECT_EQ(first, 5);
    EXPECT_EQ(third, "old");
    EXPECT_FALSE(fourth);
    EXPECT_EQ(take.failure(),
              (ExchangeFailure{2, "Wprowadź liczbę całkowitą z zakresu od 0 do 255."}));
}

// "ąęłó" is four characters but eight UTF-8 bytes, so a byte count would refuse the first text as
// well.
TEST(ExchangeTaker, CountsCharactersNotBytes) {
    ControlValues values;
    values.texts = {{1, "ąęłó"}, {2, "ąęłóź"}};
    std::string member;
    ExchangeTaker take(values);
    EXPECT_TRUE(take.Text(1, member, 4));
    EXPECT_FALSE(take.Text(2, member, 4));
    EXPECT_EQ(take.failure()->message, "Wprowadź najwyżej 4 znaki.");
}

// The limit's noun agrees with its number as Polish counts: a PIN's 4 and a number's 14 differ.
TEST(ExchangeTaker, SaysTheLimitInPolishCounting) {
    const std::pair<std::size_t, const char*> cases[] = {
        {1, "Wprowadź najwyżej 1 znak."},     {4, "Wprowadź najwyżej 4 znaki."},
        {12, "Wprowadź najwyżej 12 znaków."}, {14, "Wprowadź najwyżej 14 znaków."},
        {22, "Wprowadź najwyżej 22 znaki."},  {40, "Wprowadź najwyżej 40 znaków."},
    };
    // Polish uses "znak" for 1, "znaki" for 2–4 and for 22 (it ends in 2 and is not in the teens),
    // and "znaków" for 12, 14 and 40.
    for (const auto& [limit, message] : cases) {
        EXPECT_EQ(message::EnterNoMoreThan(limit), message);
    }
}

}  // namespace
}  // namespace telikon
