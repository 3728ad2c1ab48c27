// One poll of the board as the worker reports it to the window.
#pragma once

#include <QMetaType>
#include <QString>
#include <chrono>

#include "board_state.h"

struct Poll {
    std::chrono::system_clock::time_point when;
    // False when the board did not answer; `error` then says why.
    bool ok = false;
    tq735::Reading reading;
    quint8 outputs = 0;
    QString error;
};

Q_DECLARE_METATYPE(Poll)
Q_DECLARE_METATYPE(tq735::Thresholds)
