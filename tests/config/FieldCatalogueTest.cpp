#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldCatalogue.h"

namespace telikon {
namespace {

// Each way a typed value is turned away has a code of its own, and a refused value leaves
// every byte of the image as it was; the exact reasons are checked through the units table.
TEST(StoreTypedValue, RefusesWithTheCodeOfTheRuleBrokenAndChangesNothing) {
    struct Case {
        const char* key;
        std::string text;
        StoreError code;
    };
    const std::vector<Case> cases{
        {"t1_low", "-40", StoreError::None},
        {"t1_low", "-41", StoreError::NotANumber},
        {"report_period", "1.5", StoreError::NotANumber},
        {"phone1", "+48 600", StoreError::NotAPhoneNumber},
        {"pin", "12a", StoreError::NotAPin},
        {"pin", "12345", StoreError::NotAPin},
        {"sms_report", std::string(200, 'x'), StoreError::SmsTooLong},
        {"sms_report", "$12", StoreError::SmsIncompleteCode},
        {"checksum", "1", StoreError::NotSettable},
        {"input_lines", "1", StoreError::NotSettable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        const FieldEntry* entry = FindField(c.key);
        ASSERT_NE(entry, nullptr);
        ConfigImage image{};
        image.fill(0x5A);
        const ConfigImage before = image;
        const StoreStatus stored = StoreTypedValue(image, *entry, c.text);
        EXPECT_EQ(stored.code(), c.code);
        EXPECT_EQ(stored.ok(), stored.reason().empty());
        if (!stored.ok()) {
            EXPECT_EQ(image, before);
        } else {
            EXPECT_NE(image, before);
        }
    }
}

}  // namespace
}  // namespace telikon
