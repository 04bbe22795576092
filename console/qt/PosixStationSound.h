#pragma once

#include <memory>

#include "StationWindowView.h"

struct ca_context;

namespace telikon {

// The station window's sounds through libcanberra: the desktop theme's "complete" for a
// programmed module and "dialog-error" for a failure. A sound is handed to the sound system and
// never waited for; no sound server, no theme or no such sound is silence, never an error.
class StationSoundPlayer {
  public:
    void Play(StationSound sound);

  private:
    struct ContextEnd {
        void operator()(ca_context* context) const;
    };
    // Made at the first sound: a window that never sounds opens nothing.
    std::unique_ptr<ca_context, ContextEnd> context_;
    bool unavailable_ = false;
};

}  // namespace telikon
