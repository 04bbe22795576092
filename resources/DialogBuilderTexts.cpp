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
        const auto place = shown.places.find(control.id);
        const std::string& filling = place != shown.places.end() ? place->second : std::string();
        // An icon's text names its resource.
        if (control.kind != ControlKind::Icon) {
            control.text = Shown(control.text, filling);
        }
        control.accessibleName = Shown(control.accessibleName, filling);
    }
    return shown;
}

}  // namespace telikon
