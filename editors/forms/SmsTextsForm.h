#pragma once

// The SMS texts editor without its window: five 40-byte texts with "$ddd" variable codes.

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

struct SmsTextField {
    std::size_t offset;
    int controlId;
    std::string_view name;  // as the messages name the text
};

class SmsTextsForm {
  public:
    static constexpr std::size_t kMaxStoredBytes = CatalogueField("sms_report").maxLength;

    // The five texts in the order of their offsets, which is the order they are checked in.
    static constexpr std::array<SmsTextField, 5> kFields{{
        {CatalogueField("sms_l1_off").bytes.offset, sms_id::kL1Off, "L1-wyłączenie"},
        {CatalogueField("sms_l1_on").bytes.offset, sms_id::kL1On, "L1-WŁĄCZENIE"},
        {CatalogueField("sms_l2_off").bytes.offset, sms_id::kL2Off, "L2-wyłączenie"},
        {CatalogueField("sms_l2_on").bytes.offset, sms_id::kL2On, "L2-WŁĄCZENIE"},
        {CatalogueField("sms_report").bytes.offset, sms_id::kReport, "RAPORT"},
    }};

    // Every bound edit in the order of the exchange; the hidden ones stay empty.
    static constexpr std::array<int, 11> kControlIds{
        sms_id::kL1Off,       sms_id::kHiddenLine10, sms_id::kHiddenReport, sms_id::kL1On,
        sms_id::kL2Off,       sms_id::kL2On,         sms_id::kReport,       sms_id::kHiddenLine6,
        sms_id::kHiddenLine7, sms_id::kHiddenLine8,  sms_id::kHiddenLine9};

    static std::string TooLongMessage(std::string_view name);
    static std::string IncompleteCodeMessage(std::string_view name);

    // How many of the 40 bytes the typed `text` (UTF-8) needs once stored.
    static std::size_t StoredLength(std::string_view text);

    // The counter beside a text: how much of the 40 bytes it needs ("12/40"), and the remark
    // for one that does not fit.
    static std::string LengthText(std::size_t stored);
    static constexpr std::string_view kTooLongRemark = "za długi";

    // Member k belongs to control kControlIds[k].
    std::array<std::string, kControlIds.size()> texts;

    void Load(const ConfigImage& image);
    ControlValues Show() const;
    // Takes the edits and checks that all five texts can be stored, in offset order.
    std::optional<ExchangeFailure> Take(const ControlValues& values);
    // Writes the five texts; call only after a Take without failure.
    void Store(ConfigImage& image) const;

    std::string& TextOf(int controlId);
    const std::string& TextOf(int controlId) const;
};

// The lines of the list of the variable codes the module knows.
inline constexpr std::array<std::string_view, 12> kSmsCodesListLines{
    "Kody zmiennych w tekstach SMS:",
    "=====================================",
    "$170 - numer pobudzonej linii (00..10)",
    "$171 - stan pobudzonej linii (WL..WYL)",
    "$172 - czas [min] od ostatniej zmiany stanu linii",
    "$174 - temperatura T1 [st.C]",
    "$175 - temperatura T2 [st.C]",
    "$176 - stan baterii [%] GSM ",
    "$177 - poziom odb.sygnalu [dBm] GSM ",
    "$178 - stan wszystkich linii wejsciowych (12345-6789A)",
    "$181 - stan wszystkich linii analogowych ",
    "$184 - licznik wysłanych wiadomosci SMS ",
};

// The list as one text, each line ended by CR LF.
std::string SmsCodesListText();

}  // namespace telikon
