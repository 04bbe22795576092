#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace telikon {

// An enum's value with its stable name, as journals, command lines and scripts spell it. A table
// of these is the one place each name is written; both directions read it.
template <typename Value>
struct NamedValue {
    Value value;
    std::string_view name;
};

// The name `value` has in `table`; nothing for a value the table lacks.
template <typename Value>
constexpr std::optional<std::string_view> NameOf(std::span<const NamedValue<Value>> table,
                                                 Value value) {
    for (const NamedValue<Value>& entry : table) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return std::nullopt;
}

// The value `name` stands for in `table`; nothing for a name the table lacks.
template <typename Value>
constexpr std::optional<Value> ValueNamed(std::span<const NamedValue<Value>> table,
                                          std::string_view name) {
    for (const NamedValue<Value>& entry : table) {
        if (entry.name == name) {
            return entry.value;
        }
    }
    return std::nullopt;
}

}  // namespace telikon
