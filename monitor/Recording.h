// File > Open Recording: reads back a CSV that the monitor's recorder or
// `tq735 watch --format csv` wrote, as the polls it holds.
#pragma once

#include <QString>
#include <vector>

#include "Poll.h"

struct Recording {
    // Every poll up to the first line that is not one, in the file's order.
    std::vector<Poll> polls;
    // Empty when the whole file was read; otherwise what is wrong and
    // where: "PATH:LINE: ..." (or the operating system's reason when the
    // file cannot be read at all).
    QString error;
};

Recording ReadRecording(const QString &path);
// The same over a file's text; Path only names it in the error.
Recording ParseRecording(const QByteArray &text, const QString &path);
