#pragma once

#include <string>
#include <utility>

namespace telikon {

// The outcome of a fallible call in config/ and link/: a code that says which failure, for the
// program to act on, and apart from it the reason in plain words, for the person who reads the
// message. Each caller's enum documents its own codes; its first value is success, and a
// successful status carries no reason.
template <typename Code>
class [[nodiscard]] Status {
  public:
    Status() = default;
    Status(Code code, std::string reason) : code_(code), reason_(std::move(reason)) {}

    bool ok() const { return code_ == Code{}; }
    Code code() const { return code_; }
    const std::string& reason() const { return reason_; }

  private:
    Code code_{};
    std::string reason_;
};

}  // namespace telikon
