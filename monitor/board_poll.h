// One poll of the board as the worker reports it to the window.
#ifndef TQ735_MONITOR_BOARD_POLL_H
#define TQ735_MONITOR_BOARD_POLL_H

#include <QMetaType>
#include <QString>
#include <chrono>

#include "board_state.h"

namespace tq735 {

struct Poll {
    std::chrono::system_clock::time_point when;
    // False when the board did not answer; `error` then says why.
    bool ok = false;
    Reading reading;
    quint8 outputs = 0;
    QString error;
};

} // namespace tq735

Q_DECLARE_METATYPE(tq735::Poll)
Q_DECLARE_METATYPE(tq735::Thresholds)

#endif
