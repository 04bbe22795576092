#include "UtcClock.h"

namespace telikon::station {

// Microsoft's gmtime_s takes the result first, then the time.
void UtcTime(std::time_t time, std::tm& utc) {
    gmtime_s(&utc, &time);
}

}  // namespace telikon::station
