/*
 * Reads and writes the PIN in a configuration image at the place field::kPin gives. Decoding stops
 * at the first byte that is not an ASCII digit, or at the end of the field.
 */
#include "Pin.h"

#include <algorithm>

#include "ImageLayout.h"

namespace telikon {

std::string DecodePin(const ConfigImage& image) {
    std::string pin;
    for (std::size_t i = 0; i < field::kPin.length; ++i) {
        const std::uint8_t byte = image[field::kPin.offset + i];
        if (byte < '0' || byte > '9') {
            break;
        }
        pin.push_back(static_cast<char>(byte));
    }
    return pin;
}

void StorePin(ConfigImage& image, std::string_view digits) {
    const std::size_t length = std::min(digits.size(), field::kPin.length);
    std::copy_n(digits.begin(), length, image.begin() + field::kPin.offset);
    // A PIN that fills the whole field has no room left for the 0 end byte, so the field's length
    // alone ends it.
    if (length < field::kPin.length) {
        image[field::kPin.offset + length] = 0;
    }
}

}  // namespace telikon
