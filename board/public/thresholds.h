// The rule the board holds a fan or alarm pair to, in words for a user.
#ifndef TQ735_BOARD_THRESHOLDS_H
#define TQ735_BOARD_THRESHOLDS_H

#include <string>

#include "board_state.h"
#include "result.h"

namespace tq735 {

// Fails with why a fan or alarm pair cannot be set.
Result<void> ThresholdPairAllowed(const Thresholds &thresholds);

} // namespace tq735

#endif
