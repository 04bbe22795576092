#pragma once

#include "StationWindowView.h"

struct ca_context;

namespace telikon {

// The station window's sounds through libcanberra: the desktop theme's "complete" for a
// programmed module and "dialog-error" for a failure. A sound is handed to the sound server and
// never waited for; no server, no theme or no such sound is silence, never an error.
class StationSoundPlayer {
  public:
    StationSoundPlayer() = default;
    ~StationSoundPlayer();
    StationSoundPlayer(const StationSoundPlayer&) = delete;
    StationSoundPlayer& operator=(const StationSoundPlayer&) = delete;

    void Play(StationSound sound);

  private:
    // Made at the first sound: a window that never sounds opens no connection.
    ca_context* context_ = nullptr;
    bool unavailable_ = false;
};

}  // namespace telikon
