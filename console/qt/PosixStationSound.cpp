#include "PosixStationSound.h"

#include <canberra.h>

namespace telikon {

StationSoundPlayer::~StationSoundPlayer() {
    if (context_ != nullptr) {
        ca_context_destroy(context_);
    }
}

void StationSoundPlayer::Play(StationSound sound) {
    if (unavailable_) {
        return;
    }
    if (context_ == nullptr && ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        unavailable_ = true;  // no use asking again at every module
        return;
    }
    const bool programmed = sound == StationSound::Programmed;
    // ca_context_play only queues the sound; what it returns (no driver, no such sound in the
    // theme) leaves the window silent, as it should.
    ca_context_play(context_, 0, CA_PROP_EVENT_ID, programmed ? "complete" : "dialog-error",
                    CA_PROP_EVENT_DESCRIPTION,
                    programmed ? "Moduł zaprogramowany" : "Moduł nieudany", nullptr);
}

}  // namespace telikon
