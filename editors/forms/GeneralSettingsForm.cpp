/*
 * Moves the general settings between the configuration image and the editor's controls. Load
 * decodes the phone numbers, range-checked numbers, the two function bytes and the PIN into
 * members. Show turns them into control texts and check states. Take reads the controls back,
 * checking lengths, encodability, digits and ranges, and stops at the first failure. Store encodes
 * the members into the image and is meant to follow a Take that returned no failure.
 */
#include "GeneralSettingsForm.h"

#include <algorithm>
#include <cstdint>

#include "Cp1250.h"
#include "FieldCatalogue.h"
#include "ImageLayout.h"
#include "PhoneNumber.h"
#include "Pin.h"

namespace telikon {

namespace {

// Only ASCII digits pass, so any byte of a multi-byte UTF-8 character fails the PIN check.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gives the mask when the flag is on and 0 when it is off, so ORing the results rebuilds a whole
// function byte.
std::uint8_t Bit(bool on, std::uint8_t mask) {
    return on ? mask : 0;
}

}  // namespace

// Each of the four operator buttons maps to one fixed number; any other id gives nullopt.
std::optional<std::string_view> GeneralSettingsForm::OperatorSmscNumber(int buttonId) {
    switch (buttonId) {
        case general_id::kTMobile:
            return "+48602951111";
        case general_id::kOrange:
            return "+48501200777";
        case general_id::kPlus:
            return "+48601000310";
        case general_id::kPlay:
            return "+48790998250";
        default:
            return std::nullopt;
    }
}

void GeneralSettingsForm::Load(const ConfigImage& image) {
    // Reads the encoded number at the given offset of the image and converts it with Cp1250ToUtf8
    // to the UTF-8 text the edits hold.
    auto phone = [&](std::size_t offset) {
        return Cp1250ToUtf8(DecodePhoneNumber(image.data() + offset));
    };
    smsc = phone(field::kSmsc);
    phone1 = phone(field::kPhone1);
    phone2 = phone(field::kPhone2);
    phone3 = phone(field::kPhone3);

    // A stored number outside the range the edit takes is shown as the field's default.
    t1Low = NumberAsEdited(image, catalogue::kT1Low);
    t1High = NumberAsEdited(image, catalogue::kT1High);
    t2Low = NumberAsEdited(image, catalogue::kT2Low);
    t2High = NumberAsEdited(image, catalogue::kT2High);

    reportPeriod = NumberAsEdited(image, catalogue::kReportPeriod);
    smsLimit = NumberAsEdited(image, catalogue::kSmsLimit);

    // Each flag is the masked bit converted to bool, so any nonzero result reads as checked.
    const std::uint8_t a = image[field::kFunctionsA];
    smsLimitActive = a & mask::kSmsLimitActive;
    periodicReportActive = a & mask::kPeriodicReportActive;
    thermostatT1Active = a & mask::kThermostatT1Active;
    thermostatT2Active = a & mask::kThermostatT2Active;

    const std::uint8_t b = image[field::kFunctionsB];
    outputRetention = b & mask::kOutputRetention;
    p1BlockedByL1 = b & mask::kP1BlockedByL1;
    carriedThrough = b & mask::kCarriedThrough;
    p1PulseAfterClip = b & mask::kP1PulseAfterClip;
    reportT1Crossings = b & mask::kReportT1Crossings;
    reportT2Crossings = b & mask::kReportT2Crossings;

    gsmNetwork = NumberAsEdited(image, catalogue::kGsmNetwork);
    pin = DecodePin(image);
}

ControlValues GeneralSettingsForm::Show() const {
    using namespace general_id;
    // Text edits get numbers as decimal text, so an SMS limit of 5 becomes "5"; check boxes get
    // the flags as loaded.
    ControlValues v;
    v.texts = {
        {kPhone1, phone1},
        {kPhone2, phone2},
        {kPhone3, phone3},
        {kSmsc, smsc},
        {kSmsLimit, std::to_string(smsLimit)},
        {kReportPeriod, std::to_string(reportPeriod)},
        {kT1High, std::to_string(t1High)},
        {kT1Low, std::to_string(t1Low)},
        {kPin, pin},
        {kT2Low, std::to_string(t2Low)},
        {kT2High, std::to_string(t2High)},
        {kGsmNetwork, std::to_string(gsmNetwork)},
    };
    v.checks = {
        {kSmsLimitActive, smsLimitActive},         {kPeriodicReportActive, periodicReportActive},
        {kThermostatT1Active, thermostatT1Active}, {kThermostatT2Active, thermostatT2Active},
        {kOutputRetention, outputRetention},       {kP1BlockedByL1, p1BlockedByL1},
        {kP1PulseAfterClip, p1PulseAfterClip},     {kCarriedThrough, carriedThrough},
        {kReportT1Crossings, reportT1Crossings},   {kReportT2Crossings, reportT2Crossings},
    };
    return v;
}

std::optional<ExchangeFailure> GeneralSettingsForm::Take(const ControlValues& values) {
    using namespace general_id;
    ExchangeTaker take(values);
    // A number is checked for what it would store right after its length, so the user meets
    // the problems in the order of the fields.
    auto phoneNumber = [&](int id, std::string& member) {
        // The && skips the encodability check when the text step has already failed, so a number
        // that is too long is reported as such and is never also checked for encoding.
        take.Text(id, member, kPhoneLength) &&
            take.Require(IsEncodablePhoneNumber(Utf8ToCp1250(member)), id, kBadPhoneNumber);
    };
    phoneNumber(kPhone1, phone1);
    phoneNumber(kPhone2, phone2);
    phoneNumber(kPhone3, phone3);
    phoneNumber(kSmsc, smsc);
    auto number = [&](int id, int& member, const FieldEntry& entry) {
        // Each number is taken against the min and max of its catalogue entry, the same entry
        // Store later writes through.
        take.Integer(id, member, entry.min, entry.max);
    };
    number(kSmsLimit, smsLimit, catalogue::kSmsLimit);
    // Checks and numbers are interleaved to follow the member order, which decides which failure
    // the user sees first.
    take.Check(kSmsLimitActive, smsLimitActive);
    number(kReportPeriod, reportPeriod, catalogue::kReportPeriod);
    take.Check(kPeriodicReportActive, periodicReportActive);
    take.Check(kThermostatT1Active, thermostatT1Active);
    take.Check(kThermostatT2Active, thermostatT2Active);
    number(kT1High, t1High, catalogue::kT1High);
    number(kT1Low, t1Low, catalogue::kT1Low);
    // An empty PIN passes, since all_of is true on an empty range; a PIN longer than kPinLength
    // fails in Text before its digits are checked.
    take.Text(kPin, pin, kPinLength) &&
        take.Require(std::all_of(pin.begin(), pin.end(), IsDigit), kPin, kBadPin);
    number(kT2Low, t2Low, catalogue::kT2Low);
    number(kT2High, t2High, catalogue::kT2High);
    take.Check(kOutputRetention, outputRetention);
    take.Check(kP1BlockedByL1, p1BlockedByL1);
    take.Check(kP1PulseAfterClip, p1PulseAfterClip);
    take.Check(kCarriedThrough, carriedThrough);
    take.Check(kReportT1Crossings, reportT1Crossings);
    take.Check(kReportT2Crossings, reportT2Crossings);
    number(kGsmNetwork, gsmNetwork, catalogue::kGsmNetwork);
    return take.failure();
}

void GeneralSettingsForm::Store(ConfigImage& image) const {
    // Take has already checked that each number encodes, so these writes assume encodable text.
    EncodePhoneNumber(Utf8ToCp1250(smsc), image.data() + field::kSmsc);
    EncodePhoneNumber(Utf8ToCp1250(phone1), image.data() + field::kPhone1);
    EncodePhoneNumber(Utf8ToCp1250(phone2), image.data() + field::kPhone2);
    EncodePhoneNumber(Utf8ToCp1250(phone3), image.data() + field::kPhone3);

    StorePin(image, pin);  // digits only, once taken

    // Numbers are written through their catalogue entries, which give where and how each one is
    // stored.
    StoreNumber(image, catalogue::kReportPeriod, reportPeriod);
    StoreNumber(image, catalogue::kT1Low, t1Low);
    StoreNumber(image, catalogue::kT1High, t1High);
    StoreNumber(image, catalogue::kT2Low, t2Low);
    StoreNumber(image, catalogue::kT2High, t2High);
    StoreNumber(image, catalogue::kSmsLimit, smsLimit);

    // Both function bytes are replaced whole, so any bit outside the listed masks is written as 0,
    // whatever the image held.
    image[field::kFunctionsA] = Bit(smsLimitActive, mask::kSmsLimitActive) |
                                Bit(periodicReportActive, mask::kPeriodicReportActive) |
                                Bit(thermostatT1Active, mask::kThermostatT1Active) |
                                Bit(thermostatT2Active, mask::kThermostatT2Active);
    image[field::kFunctionsB] = Bit(outputRetention, mask::kOutputRetention) |
                                Bit(p1BlockedByL1, mask::kP1BlockedByL1) |
                                Bit(carriedThrough, mask::kCarriedThrough) |
                                Bit(p1PulseAfterClip, mask::kP1PulseAfterClip) |
                                Bit(reportT1Crossings, mask::kReportT1Crossings) |
                                Bit(reportT2Crossings, mask::kReportT2Crossings);
    StoreNumber(image, catalogue::kGsmNetwork, gsmNetwork);
}

}  // namespace telikon
