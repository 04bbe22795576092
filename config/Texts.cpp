/*
 * Translates the program's English texts through catalogues compiled into the program, and writes
 * numbers, dates and times the way the chosen language does. AllCatalogues() builds the list of
 * usable catalogues once, on first use. The atomic `chosen` holds the index of the chosen
 * catalogue and is shared by every call. Current() picks the user's language from UserLanguages()
 * at the first lookup, unless SetTextLanguage() has already stored one. A negative index means
 * English, so every lookup then gives back the English text it was handed. FormatText and
 * TimeFields fill patterns themselves, so a translated format never goes through the C library's
 * locale.
 */
#include "Texts.h"

#include <array>
#include <atomic>
#include <charconv>
#include <memory>

#include "CompiledCatalogues.h"
#include "TextCatalogue.h"
#include "UserLanguage.h"

namespace telikon {

namespace {

// The language and the catalogue at one index belong together. Only catalogues whose Valid() holds
// are kept, so an index here may differ from the same catalogue's index in kCompiledCatalogues.
struct Catalogues {
    std::vector<std::string> languages;
    std::vector<std::unique_ptr<TextCatalogue>> catalogues;
};

const Catalogues& AllCatalogues() {
    // A function-local static is initialised exactly once, even when several threads call this
    // first.
    static const Catalogues all = [] {
        Catalogues made;
        for (std::size_t i = 0; i < kCompiledCatalogueCount; ++i) {
            auto catalogue = std::make_unique<TextCatalogue>(kCompiledCatalogues[i].data,
                                                             kCompiledCatalogues[i].size);
            if (catalogue->Valid()) {
                made.languages.emplace_back(kCompiledCatalogues[i].language);
                made.catalogues.push_back(std::move(catalogue));
            }
        }
        return made;
    }();
    return all;
}

constexpr int kNotChosen = -2;
constexpr int kEnglish = -1;
// kNotChosen means no choice has been made yet, kEnglish means English, and 0 upward indexes
// AllCatalogues().
std::atomic<int> chosen{kNotChosen};

// The catalogue for one locale name, "pl_PL.UTF-8@euro": the name without its code set and
// modifier, then its language alone. kNotChosen if there is none; kEnglish for English.
int CatalogueFor(std::string name) {
    name = name.substr(0, name.find_first_of(".@"));
    const std::string language = name.substr(0, name.find('_'));
    // Any English locale, such as "en_GB", and the C locale return at once without searching. So
    // no catalogue named "en" is ever chosen.
    if (language.empty() || language == "en" || language == "C" || language == "POSIX") {
        return kEnglish;
    }
    const std::vector<std::string>& languages = AllCatalogues().languages;
    // The full name is tried before the bare language, so a "pl_PL" catalogue wins over a "pl"
    // one.
    for (const std::string& wanted : {name, language}) {
        for (std::size_t i = 0; i < languages.size(); ++i) {
            if (languages[i] == wanted) {
                return static_cast<int>(i);
            }
        }
    }
    return kNotChosen;
}

// The first name with a result wins. English counts as a result, so {"en", "pl"} gives English. An
// empty list gives English too.
int ChooseFrom(const std::vector<std::string>& wanted) {
    for (const std::string& name : wanted) {
        if (const int index = CatalogueFor(name); index != kNotChosen) {
            return index;
        }
    }
    return kEnglish;
}

const TextCatalogue* Current() {
    int index = chosen.load(std::memory_order_acquire);
    if (index == kNotChosen) {
        const int fromUser = ChooseFrom(UserLanguages());
        // A language set meanwhile wins over the user's.
        if (chosen.compare_exchange_strong(index, fromUser, std::memory_order_acq_rel)) {
            // When the exchange fails, compare_exchange_strong has already loaded the stored value
            // into index. Both paths therefore end with the value now in `chosen`.
            index = fromUser;
        }
    }
    // ChooseFrom never returns kNotChosen, so every negative index left here is English.
    return index < 0 ? nullptr : AllCatalogues().catalogues[static_cast<std::size_t>(index)].get();
}

std::string Key(const char* context, const char* english) {
    std::string key(context);
    key += '\x04';  // gettext's separator of a context from its text
    key += english;
    return key;
}

// strftime's fields the date and time formats use, written without the C library's locale.
std::string TimeFields(std::string_view format, const std::tm& at) {
    // Pads to two digits: 5 gives "05", 12 stays "12".
    auto two = [](int value) {
        std::string text = std::to_string(value);
        return text.size() < 2 ? "0" + text : text;
    };
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' that ends the format is copied as written.
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        switch (format[++i]) {
            case 'Y':
                text += std::to_string(at.tm_year + 1900);
                break;
            case 'm':
                text += two(at.tm_mon + 1);
                break;
            case 'd':
                text += two(at.tm_mday);
                break;
            case 'e':
                text += std::to_string(at.tm_mday);
                break;
            case 'H':
                text += two(at.tm_hour);
                break;
            case 'I':
                // Turns the hour into a 12-hour clock: hour 0 gives "12", 12 gives "12", 13 gives
                // "01".
                text += two(at.tm_hour % 12 == 0 ? 12 : at.tm_hour % 12);
                break;
            case 'M':
                text += two(at.tm_min);
                break;
            case 'S':
                text += two(at.tm_sec);
                break;
            case 'p':
                text += at.tm_hour < 12 ? "AM" : "PM";
                break;
            // An unknown field keeps only its letter, so "%x" writes "x" and "%%" writes "%".
            default:
                text += format[i];
                break;
        }
    }
    return text;
}

}  // namespace

const char* Tr(const char* english) {
    const TextCatalogue* catalogue = Current();
    // A null or empty text is returned as it is, without a lookup.
    if (catalogue == nullptr || english == nullptr || *english == '\0') {
        return english;
    }
    const char* found = catalogue->Find(english);
    return found != nullptr ? found : english;
}

const char* TrContext(const char* context, const char* english) {
    const TextCatalogue* catalogue = Current();
    if (catalogue == nullptr) {
        return english;
    }
    const char* found = catalogue->Find(Key(context, english));
    return found != nullptr ? found : english;
}

const char* TrPlural(const char* singular, const char* plural, std::uint64_t count) {
    if (const TextCatalogue* catalogue = Current(); catalogue != nullptr) {
        if (const char* found = catalogue->FindPlural(singular, count); found != nullptr) {
            return found;
        }
    }
    // The English fallback: a count of 1 takes the singular, while 0 and 2 take the plural.
    return count == 1 ? singular : plural;
}

std::string TextLanguage() {
    // Calling Current() first makes the first-use choice, so `chosen` no longer holds kNotChosen
    // when it is read here.
    const int index = Current() == nullptr ? kEnglish : chosen.load(std::memory_order_acquire);
    return index < 0 ? std::string() : AllCatalogues().languages[static_cast<std::size_t>(index)];
}

void SetTextLanguage(std::string_view language) {
    const int index = CatalogueFor(std::string(language));
    // An unknown code stores English instead of leaving the choice open, so the user's system
    // language is not consulted later.
    chosen.store(index == kNotChosen ? kEnglish : index, std::memory_order_release);
}

std::vector<std::string> CatalogueLanguages() {
    return AllCatalogues().languages;
}

std::vector<std::string> LanguagesFromEnvironment(
    const std::function<const char*(const char*)>& variable) {
    auto set = [&variable](const char* name) {
        const char* value = variable(name);
        return value != nullptr && *value != '\0' ? std::string(value) : std::string();
    };
    std::string locale = set("LC_ALL");
    if (locale.empty()) {
        locale = set("LC_MESSAGES");
    }
    if (locale.empty()) {
        locale = set("LANG");
    }
    const std::string base = locale.substr(0, locale.find_first_of(".@"));
    // A locale such as "C.UTF-8" has the base "C" and yields an empty list, whatever LANGUAGE
    // says.
    if (base.empty() || base == "C" || base == "POSIX") {
        return {};
    }
    std::vector<std::string> languages;
    const std::string list = set("LANGUAGE");
    // Splits LANGUAGE at ':' and skips empty parts: "pl::de" gives {"pl", "de"}. At the last part
    // end equals size, so start passes size and the loop ends.
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) {
            languages.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    if (languages.empty()) {
        languages.push_back(locale);
    }
    return languages;
}

std::string FormatText(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            text += pattern[i];
            continue;
        }
        if (pattern[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        // "%s", "%d", or "%2$s": a place, with or without its number.
        std::size_t at = i + 1;
        std::size_t number = 0;
        while (at < pattern.size() && pattern[at] >= '0' && pattern[at] <= '9') {
            number = number * 10 + static_cast<std::size_t>(pattern[at] - '0');
            ++at;
        }
        std::size_t index = next;
        if (number > 0 && at < pattern.size() && pattern[at] == '$') {
            index = number - 1;
            ++at;
        } else if (number > 0) {
            // For "%5d" the '%' is copied and the loop goes on, so "5d" follows as plain text.
            text += pattern[i];  // not a place this function fills: kept as written
            continue;
        } else {
            ++next;
        }
        if (at < pattern.size() && (pattern[at] == 's' || pattern[at] == 'd')) {
            // A place with no argument left writes nothing.
            text += index < arguments.size() ? arguments[index] : std::string();
            i = at;
        } else {
            // The '%' is kept, and the characters after it are copied by later turns of the loop.
            text += pattern[i];
        }
    }
    return text;
}

std::string DecimalText(double value, int decimals) {
    // to_chars, not printf: a window's toolkit may have set the C library's numeric locale.
    std::array<char, 64> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    // to_chars fails when the fixed digits exceed 64 characters, as for 1e300, and "?" is shown
    // instead. For 12.5 with 1 decimal, "12.5" has its point swapped for the catalogue's sign, for
    // example "12,5".
    std::string text = error == std::errc() ? std::string(digits.data(), end) : "?";
    if (const std::size_t point = text.find('.'); point != std::string::npos) {
        // TRANSLATORS: the sign between a number's whole part and its fraction.
        text.replace(point, 1, TrContext("decimal sign", "."));
    }
    return text;
}

std::string DateText(const std::tm& at) {
    // TRANSLATORS: strftime's fields %Y, %m, %d (%e: the day without a leading zero).
    // xgettext:no-c-format
    return TimeFields(TrContext("date format", "%Y-%m-%d"), at);
}

std::string TimeText(const std::tm& at) {
    // TRANSLATORS: strftime's fields %H, %M, %S (%I and %p for a 12-hour clock).
    // xgettext:no-c-format
    return TimeFields(TrContext("time format", "%H:%M:%S"), at);
}

std::string DateTimeText(const std::tm& at) {
    // The date and the time are always joined by one space, whatever the language.
    return DateText(at) + ' ' + TimeText(at);
}

}  // namespace telikon
