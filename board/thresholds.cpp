#include "thresholds.h"

namespace tq735 {

Result<void> ThresholdPairAllowed(const Thresholds &thresholds)
{
    // A pair that switches off above where it switches on would never
    // switch off; the board refuses it too.
    if (thresholds.t_off > thresholds.t_on)
        return Error{"T_OFF (" + std::to_string(thresholds.t_off) + ") must not be above T_ON (" +
                     std::to_string(thresholds.t_on) + ")"};
    return {};
}

} // namespace tq735
