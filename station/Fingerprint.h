#pragma once

#include <string>
#include <vector>

#include "ConfigImage.h"
#include "UnitsTable.h"

namespace telikon::station {

// What stations sharing a journal compare to know they work on the same batch: sixteen hex
// digits of a 64-bit FNV-1a hash. The template as it is sent (the bytes a send clears do not
// count), and every unit with every field, in the table's order.
std::string TemplateFingerprint(const ConfigImage& templateImage);
std::string TableFingerprint(const std::vector<UnitRow>& rows);

}  // namespace telikon::station
