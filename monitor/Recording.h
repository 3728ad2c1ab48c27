// File > Open Recording: reads back a CSV that the monitor's recorder or
// `tq735 watch --format csv` wrote, as the polls it holds.
//
// The file is read in pieces and each poll handed on as it is read, so that
// a day's recording never lies in memory twice. A line that is no poll is
// skipped and counted, and reading goes on with the next.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "Poll.h"

struct RecordingRead {
    // Polls handed on, and lines skipped as no poll.
    size_t poll_count = 0;
    size_t skipped = 0;
    // Empty when every line was a poll; otherwise what is wrong with the
    // first bad line and where: "PATH:LINE: ..." (or the operating
    // system's reason when the file cannot be read at all).
    QString error;
};

// Reads the recording at `path`, handing `on_poll` its polls in the file's
// order; their times never go back.
RecordingRead ReadRecording(const QString &path, const std::function<void(const Poll &)> &on_poll);

// The same, keeping the polls.
struct Recording : RecordingRead {
    std::vector<Poll> polls;
};
Recording ReadRecording(const QString &path);
// The same over a file's text; `path` only names it in the error.
Recording ParseRecording(const QByteArray &text, const QString &path);
