#include "PosixStationSound.h"

#include <canberra.h>

namespace telikon {

void StationSoundPlayer::ContextEnd::operator()(ca_context* context) const {
    ca_context_destroy(context);
}

void StationSoundPlayer::Play(StationSound sound) {
    if (unavailable_) {
        return;
    }
    if (!context_) {
        ca_context* made = nullptr;
        if (ca_context_create(&made) != CA_SUCCESS) {
            unavailable_ = true;  // no use asking again at every module
            return;
        }
        context_.reset(made);
    }
    const bool programmed = sound == StationSound::Programmed;
    // ca_context_play hands the sound over and returns; what it returns (no driver, no such sound
    // in the theme) leaves the window silent, as it should.
    ca_context_play(context_.get(), 0, CA_PROP_EVENT_ID, programmed ? "complete" : "dialog-error",
                    CA_PROP_EVENT_DESCRIPTION,
                    programmed ? "Moduł zaprogramowany" : "Moduł nieudany", nullptr);
}

}  // namespace telikon
