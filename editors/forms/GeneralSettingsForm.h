#pragma once

// The general settings editor without its window: numbers, PIN, network, report period,
// SMS limit, thermostats and output functions.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ConfigImage.h"
#include "DataExchange.h"
#include "EditorIds.h"
#include "FieldCatalogue.h"

namespace telikon {

class GeneralSettingsForm {
  public:
    static constexpr std::size_t kPhoneLength = CatalogueField("phone1").maxLength;
    static constexpr std::size_t kPinLength = CatalogueField("pin").maxLength;

    static constexpr std::string_view kBadPhoneNumber = "Niewłaściwy numer telefonu !";
    static constexpr std::string_view kBadPin = "PIN może zawierać tylko cyfry !";

    // The edits whose text the window limits, and to how many characters.
    struct TextLimit {
        int id;
        std::size_t length;
    };
    static constexpr std::array<TextLimit, 5> kTextLimits{{{general_id::kSmsc, kPhoneLength},
                                                           {general_id::kPhone1, kPhoneLength},
                                                           {general_id::kPhone2, kPhoneLength},
                                                           {general_id::kPhone3, kPhoneLength},
                                                           {general_id::kPin, kPinLength}}};

    // Limits the edits' texts in whichever window shows the form.
    template <typename Dialog>
    static void LimitTexts(Dialog& dialog) {
        for (const auto& [id, length] : kTextLimits) {
            dialog.LimitText(id, length);
        }
    }

    // The buttons that put an operator's service-centre number into the SMSC edit.
    static constexpr std::array<int, 4> kOperatorButtons{general_id::kTMobile, general_id::kOrange,
                                                         general_id::kPlus, general_id::kPlay};
    // The service-centre number an operator button puts into the SMSC edit; empty for any
    // other control.
    static std::optional<std::string_view> OperatorSmscNumber(int buttonId);

    // Members in the order in which the controls are taken.
    std::string phone1;
    std::string phone2;
    std::string phone3;
    std::string smsc;
    int smsLimit = 0;
    bool smsLimitActive = false;
    int reportPeriod = 0;
    bool periodicReportActive = false;
    bool thermostatT1Active = false;
    bool thermostatT2Active = false;
    int t1High = 0;
    int t1Low = 0;
    std::string pin;
    int t2Low = 0;
    int t2High = 0;
    bool outputRetention = false;
    bool p1BlockedByL1 = false;
    bool p1PulseAfterClip = false;
    bool carriedThrough = false;  // the bit of the hidden check box, kept as loaded
    bool reportT1Crossings = false;
    bool reportT2Crossings = false;
    int gsmNetwork = 0;

    void Load(const ConfigImage& image);
    ControlValues Show() const;
    // Takes the controls in member order; the first failure stops and is returned.
    std::optional<ExchangeFailure> Take(const ControlValues& values);
    // Writes the members into the image; call only after a Take without failure.
    void Store(ConfigImage& image) const;
};

}  // namespace telikon
