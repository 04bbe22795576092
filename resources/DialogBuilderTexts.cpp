#include "DialogBuilderTexts.h"

#include "Texts.h"

namespace telikon {

namespace {

// An empty text stays empty: the catalogue's empty entry is its header.
std::string Shown(const std::string& english, const std::string& place) {
    if (english.empty()) {
        return english;
    }
    return place.empty() ? std::string(Tr(english.c_str())) : Format(Tr(english.c_str()), place);
}

}  // namespace

DialogTemplate ShownTemplate(const DialogTemplate& dialogTemplate) {
    DialogTemplate shown = dialogTemplate;
    if (!shown.translated) {
        return shown;
    }
    shown.translated = false;
    shown.caption = Shown(shown.caption, {});
    for (ControlTemplate& control : shown.controls) {
        // An icon's text names its resource.
        if (control.kind != ControlKind::Icon) {
            control.text = Shown(control.text, control.place);
        }
        control.accessibleName = Shown(control.accessibleName, control.place);
    }
    return shown;
}

}  // namespace telikon
