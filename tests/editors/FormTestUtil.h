#pragma once

#include <functional>
#include <optional>

#include "ConfigImage.h"
#include "DataExchange.h"

namespace telikon::test {

// Opens a form over `image`, lets `edit` change the controls and presses OK. Returns the failure,
// if any; the image is written only when there is none.
template <typename Form>
std::optional<ExchangeFailure> EditAndConfirm(ConfigImage& image,
                                              const std::function<void(ControlValues&)>& edit) {
    Form form;
    form.Load(image);
    ControlValues values = form.Show();
    edit(values);
    auto failure = form.Take(values);
    if (!failure) {
        form.Store(image);
    }
    return failure;
}

// What a form shows when it is opened over `image`.
template <typename Form>
ControlValues Reopen(const ConfigImage& image) {
    Form form;
    form.Load(image);
    return form.Show();
}

}  // namespace telikon::test
