#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace telikon::test {

// Sets an environment variable for this process and the programs it starts; nothing unsets it.
// Each system has its own call (PosixEnvironment.cpp, Win32Environment.cpp).
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);

// Sets an environment variable (nothing: unsets it) and puts the old value back at the end.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
        }
        Set(value);
    }
    ~ScopedEnvironment() { Set(old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    void Set(const std::optional<std::string>& value) { SetEnvironment(name_, value); }
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace telikon::test
