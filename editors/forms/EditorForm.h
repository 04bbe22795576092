#pragma once

// The form behind an editor dialog, whatever its members: the dialog only loads it from the
// image, hands it the controls and has it store.

#include <memory>
#include <optional>

#include "ConfigImage.h"
#include "DataExchange.h"

namespace telikon {

class EditorForm {
  public:
    virtual ~EditorForm() = default;

    // The controls the form binds, with what a form without data shows in them.
    virtual ControlValues Bound() const = 0;
    // Loads the members from the image and returns what the controls show.
    virtual ControlValues Load(const ConfigImage& image) = 0;
    // Takes the controls; the first failing member stops and is returned.
    virtual std::optional<ExchangeFailure> Take(const ControlValues& values) = 0;
    // Writes the members into the image; called only after a Take without failure.
    virtual void Store(ConfigImage& image) const = 0;
};

template <class Form>
class EditorFormOf final : public EditorForm {
  public:
    ControlValues Bound() const override { return Form{}.Show(); }
    ControlValues Load(const ConfigImage& image) override {
        form_.Load(image);
        return form_.Show();
    }
    std::optional<ExchangeFailure> Take(const ControlValues& values) override {
        return form_.Take(values);
    }
    void Store(ConfigImage& image) const override { form_.Store(image); }

  private:
    Form form_;
};

template <class Form>
std::unique_ptr<EditorForm> MakeEditorForm() {
    return std::make_unique<EditorFormOf<Form>>();
}

}  // namespace telikon
