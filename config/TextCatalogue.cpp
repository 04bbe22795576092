/*
 * Reads a compiled gettext catalogue in place, without copying it. The constructor finds the byte
 * order from the magic word, checks the header counts and table offsets, and checks that every
 * entry lies inside the data and ends with a NUL. Any failure leaves count_ at 0, and then every
 * lookup finds nothing. Lookup binary-searches the sorted originals. FindPlural runs the header's
 * plural rule through RuleReader, a recursive-descent evaluator over n, to pick one of the
 * NUL-separated forms.
 */
#include "TextCatalogue.h"

#include <cstring>

namespace telikon {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
// This is the magic word read in the other byte order; seeing it sets swapped_, so that Word
// reverses every value.
constexpr std::uint32_t kSwappedMagic = 0xde120495;

// Reads a plural rule, working it out as it goes: the rules are a few dozen characters of C's
// arithmetic, comparison, logic and ?:, over the one variable n.
class RuleReader {
  public:
    RuleReader(std::string_view text, std::uint64_t n) : text_(text), n_(n) {}

    // Returns -1 when parsing failed, when text is left over, or when the form is above 1000.
    // Example: "n != 1" with n = 5 gives 1.
    long Read() {
        const std::uint64_t value = Choice();
        Skip();
        if (!ok_ || at_ != text_.size() || value > 1000) {
            return -1;
        }
        return static_cast<long>(value);
    }

  private:
    void Skip() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) {
            ++at_;
        }
    }
    bool Take(std::string_view token) {
        Skip();
        if (text_.substr(at_, token.size()) != token) {
            return false;
        }
        // "<" is not the start of "<=", nor "=" of "==" written wrong.
        if ((token == "<" || token == ">" || token == "!") && at_ + 1 < text_.size() &&
            text_[at_ + 1] == '=') {
            return false;
        }
        at_ += token.size();
        return true;
    }

    // Choice has the lowest precedence, and it nests to the right because both branches recurse
    // into Choice. Both branches are always evaluated, so a division by zero in the branch that is
    // not chosen still makes the rule unreadable.
    std::uint64_t Choice() {
        const std::uint64_t condition = Or();
        if (!Take("?")) {
            return condition;
        }
        const std::uint64_t yes = Choice();
        if (!Take(":")) {
            ok_ = false;
            return 0;
        }
        const std::uint64_t no = Choice();
        return condition != 0 ? yes : no;
    }
    // Each binary level calls the next tighter one, which gives C's order of precedence: ||, &&,
    // equality, relations, + and -, then * / %, then unary. Logic and comparison results are
    // always 0 or 1.
    std::uint64_t Or() {
        std::uint64_t value = And();
        while (Take("||")) {
            const std::uint64_t right = And();
            value = (value != 0 || right != 0) ? 1 : 0;
        }
        return value;
    }
    std::uint64_t And() {
        std::uint64_t value = Equality();
        while (Take("&&")) {
            const std::uint64_t right = Equality();
            value = (value != 0 && right != 0) ? 1 : 0;
        }
        return value;
    }
    std::uint64_t Equality() {
        std::uint64_t value = Relation();
        for (;;) {
            if (Take("==")) {
                value = value == Relation() ? 1 : 0;
            } else if (Take("!=")) {
                value = value != Relation() ? 1 : 0;
            } else {
                return value;
            }
        }
    }
    std::uint64_t Relation() {
        std::uint64_t value = Sum();
        for (;;) {
            if (Take("<=")) {
                value = value <= Sum() ? 1 : 0;
            } else if (Take(">=")) {
                value = value >= Sum() ? 1 : 0;
            } else if (Take("<")) {
                value = value < Sum() ? 1 : 0;
            } else if (Take(">")) {
                value = value > Sum() ? 1 : 0;
            } else {
                return value;
            }
        }
    }
    std::uint64_t Sum() {
        std::uint64_t value = Product();
        for (;;) {
            if (Take("+")) {
                value += Product();
            } else if (Take("-")) {
                // The arithmetic is unsigned and wraps: with n = 1, "n - 2" gives 2^64 - 1.
                value -= Product();
            } else {
                return value;
            }
        }
    }
    std::uint64_t Product() {
        std::uint64_t value = Unary();
        for (;;) {
            const bool times = Take("*");
            const bool divide = !times && Take("/");
            const bool remainder = !times && !divide && Take("%");
            if (!times && !divide && !remainder) {
                return value;
            }
            const std::uint64_t right = Unary();
            if (times) {
                value *= right;
            } else if (right == 0) {
                ok_ = false;
                return 0;
            } else {
                value = divide ? value / right : value % right;
            }
        }
    }
    std::uint64_t Unary() {
        // Gives 1 for 0 and 0 for anything else, so "!!n" gives 1 for any nonzero n.
        if (Take("!")) {
            return Unary() == 0 ? 1 : 0;
        }
        Skip();
        if (Take("(")) {
            const std::uint64_t value = Choice();
            if (!Take(")")) {
                ok_ = false;
            }
            return value;
        }
        if (at_ < text_.size() && text_[at_] == 'n') {
            ++at_;
            return n_;
        }
        if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            std::uint64_t value = 0;
            // Reading digits stops once the value reaches 1000000000, so the number cannot
            // overflow; any digits left unread make the rule fail.
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' &&
                   value < 1000000000) {
                value = value * 10 + static_cast<std::uint64_t>(text_[at_] - '0');
                ++at_;
            }
            return value;
        }
        ok_ = false;
        return 0;
    }

    std::string_view text_;
    std::uint64_t n_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The "plural=" expression of a catalogue's header, without its closing ';'.
std::string_view PluralRuleOf(std::string_view header) {
    // Takes the Plural-Forms line up to its newline, or to the header's end when no newline
    // follows, and then the text after "plural=". Example: "nplurals=2; plural=n != 1;" gives "n
    // != 1".
    const std::size_t line = header.find("Plural-Forms:");
    if (line == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = header.substr(line, header.find('\n', line) - line);
    const std::size_t start = rest.find("plural=");
    if (start == std::string_view::npos) {
        return {};
    }
    std::string_view rule = rest.substr(start + 7);
    while (!rule.empty() && (rule.back() == ';' || rule.back() == ' ' || rule.back() == '\r')) {
        rule.remove_suffix(1);
    }
    return rule;
}

}  // namespace

long PluralForm(std::string_view rule, std::uint64_t count) {
    return RuleReader(rule, count).Read();
}

struct TextCatalogue::PluralRule {
    std::string rule;
};

TextCatalogue::TextCatalogue(const unsigned char* data, std::size_t size)
    : data_(data), size_(size) {
    // Fewer than 28 bytes cannot hold the header words read below, so count_ stays 0.
    if (data_ == nullptr || size_ < 28) {
        return;
    }
    const std::uint32_t magic = Word(0);
    if (magic != kMagic && magic != kSwappedMagic) {
        return;
    }
    swapped_ = magic == kSwappedMagic;
    if (Word(4) >> 16 != 0) {  // a major revision this reader does not know
        return;
    }
    const std::uint32_t count = Word(8);
    originals_ = Word(12);
    translations_ = Word(16);
    // Requiring count <= size_ / 16 makes room for the two tables of 8 bytes per entry. Each table
    // offset must also leave 8 * count bytes after it, and that product is computed in 64 bits.
    if (count == 0 || count > (size_ / 16) || originals_ > size_ - 8ull * count ||
        translations_ > size_ - 8ull * count) {
        return;
    }
    count_ = count;
    // Every entry must lie inside the bytes and end with its NUL, before anything is looked up.
    for (std::uint32_t i = 0; i < count_ * 2; ++i) {
        const std::size_t table = i < count_ ? originals_ : translations_;
        const std::size_t index = i < count_ ? i : i - count_;
        const std::uint64_t length = Word(table + 8 * index);
        const std::uint64_t offset = Word(table + 8 * index + 4);
        // Using >= makes offset + length an index inside the data, where the NUL must sit.
        // Example: length 3 at offset 10 needs data_[13] == 0 and a size_ of at least 14.
        if (offset + length >= size_ || data_[offset + length] != 0) {
            count_ = 0;
            return;
        }
    }
    std::string_view header;
    // The empty original is the header entry. Without it plural_ stays null, and an empty rule
    // fails to parse; in both cases FindPlural returns nullptr.
    if (Lookup("", &header) != nullptr) {
        plural_ = std::make_unique<PluralRule>(PluralRule{std::string(PluralRuleOf(header))});
    }
}

TextCatalogue::~TextCatalogue() = default;

std::uint32_t TextCatalogue::Word(std::size_t offset) const {
    std::uint32_t value = 0;
    std::memcpy(&value, data_ + offset, sizeof value);
    if (swapped_) {
        // Reverses the four bytes: 0x11223344 becomes 0x44332211.
        value = (value >> 24) | ((value >> 8) & 0xff00) | ((value << 8) & 0xff0000) | (value << 24);
    }
    return value;
}

std::string_view TextCatalogue::Entry(std::uint32_t table, std::uint32_t index) const {
    const std::uint32_t length = Word(table + 8ull * index);
    const std::uint32_t offset = Word(table + 8ull * index + 4);
    return {reinterpret_cast<const char*>(data_ + offset), length};
}

std::string_view TextCatalogue::Original(std::uint32_t index) const {
    // A plural entry's original is "singular\0plural": it is found by its singular.
    const std::string_view entry = Entry(originals_, index);
    return entry.substr(0, entry.find('\0'));
}

std::string_view TextCatalogue::Translation(std::uint32_t index) const {
    return Entry(translations_, index);
}

// Returns the start of the translation and sets *translation. An empty translation is still found
// here; it is Find that treats an empty one as missing.
const char* TextCatalogue::Lookup(std::string_view key, std::string_view* translation) const {
    // msgfmt writes the originals in byte order.
    std::uint32_t low = 0;
    std::uint32_t high = count_;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const int order = Original(middle).compare(key);
        if (order == 0) {
            *translation = Translation(middle);
            return translation->data();
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

const char* TextCatalogue::Find(std::string_view key) const {
    std::string_view translation;
    const char* found = Lookup(key, &translation);
    return found == nullptr || translation.empty() ? nullptr : found;
}

const char* TextCatalogue::FindPlural(std::string_view key, std::uint64_t count) const {
    std::string_view forms;
    if (Lookup(key, &forms) == nullptr || forms.empty() || plural_ == nullptr) {
        return nullptr;
    }
    long form = PluralForm(plural_->rule, count);
    if (form < 0) {
        return nullptr;
    }
    // Skips `form` NUL separators. Example: forms "one\0two\0three" with form 2 skip two NULs and
    // give "three".
    std::size_t start = 0;
    for (; form > 0; --form) {
        const std::size_t end = forms.find('\0', start);
        if (end == std::string_view::npos) {
            return nullptr;
        }
        start = end + 1;
    }
    // A form beyond the last one, or an empty form, gives nullptr.
    return start < forms.size() && forms[start] != '\0' ? forms.data() + start : nullptr;
}

}  // namespace telikon
