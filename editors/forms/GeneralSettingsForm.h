#pragma once

// The general settings editor without its window: numbers, PIN, network, report period,
// SMS limit, thermostats and output functions.

#include <optional>
#include <string>
#include <string_view>

#include "ConfigImage.h"
#include "DataExchange.h"
#include "ImageLayout.h"

namespace telikon {

namespace general_id {
inline constexpr int kSmsc = 1000;
inline constexpr int kPhone3 = 1001;
inline constexpr int kPhone1 = 1002;
inline constexpr int kPhone2 = 1003;
inline constexpr int kOrange = 1005;
inline constexpr int kSmsLimitActive = 1006;
inline constexpr int kTMobile = 1007;
inline constexpr int kPlus = 1008;
inline constexpr int kPeriodicReportActive = 1009;
inline constexpr int kThermostatT1Active = 1010;
inline constexpr int kSmsLimit = 1011;
inline constexpr int kReportPeriod = 1012;
inline constexpr int kT1Low = 1013;
inline constexpr int kT1High = 1014;
inline constexpr int kPin = 1021;
inline constexpr int kThermostatT2Active = 1022;
inline constexpr int kOutputRetention = 1024;
inline constexpr int kPlay = 1025;
inline constexpr int kT2Low = 1026;
inline constexpr int kT2High = 1028;
inline constexpr int kP1BlockedByL1 = 1029;
inline constexpr int kCarriedThrough = 1030;  // hidden
inline constexpr int kP1PulseAfterClip = 1031;
inline constexpr int kReportT1Crossings = 1032;
inline constexpr int kReportT2Crossings = 1034;
inline constexpr int kGsmNetwork = 1037;
}  // namespace general_id

class GeneralSettingsForm {
  public:
    static constexpr std::size_t kPhoneLength = 14;
    static constexpr std::size_t kPinLength = 4;
    static constexpr int kThresholdLow = limit::kThresholdMin;
    static constexpr int kThresholdHigh = limit::kThresholdMax;  // the highest value shown again

    static constexpr std::string_view kBadPhoneNumber = "Niewłaściwy numer telefonu !";
    static constexpr std::string_view kBadPin = "PIN może zawierać tylko cyfry !";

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
