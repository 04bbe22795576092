#pragma once

// How a screen reader names a label that shows a value (a version, a count): its fixed name with
// the value shown now, and a remark (a broken limit) when there is one, never the bare name nor
// the bare value. One wording for the Qt and the native windows.

#include <string>
#include <string_view>

namespace telikon {

inline std::string ValueName(std::string_view name, std::string_view value,
                             std::string_view remark) {
    std::string text(name);
    if (!value.empty()) {
        text.append(": ").append(value);
    }
    if (!remark.empty()) {
        text.append(", ").append(remark);
    }
    return text;
}

}  // namespace telikon
