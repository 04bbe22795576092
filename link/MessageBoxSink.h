#pragma once

#include <string_view>

namespace telikon {

// Shows one OK message box (UTF-8 text) and returns only when the user has dismissed it.
class MessageBoxSink {
  public:
    virtual ~MessageBoxSink() = default;
    virtual void ShowMessage(std::string_view text) = 0;
};

}  // namespace telikon
