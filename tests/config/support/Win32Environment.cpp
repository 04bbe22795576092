#include <cstdlib>

#include "ScopedEnvironment.h"

namespace telikon::test {

// The C library's copy of the environment, which getenv reads; an empty value removes the
// variable, as Windows cannot hold an empty one.
void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

}  // namespace telikon::test
