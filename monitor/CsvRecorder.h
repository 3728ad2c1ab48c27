// File > Record to CSV: every poll as one row, in the columns of
// `tq735 watch --format csv`, flushed as it is written so that a reader of
// the file, or a crash, finds every poll up to the last one.
#pragma once

#include <QString>
#include <cstdio>

#include "Poll.h"

class CsvRecorder {
public:
    CsvRecorder() = default;
    CsvRecorder(const CsvRecorder &) = delete;
    CsvRecorder &operator=(const CsvRecorder &) = delete;
    ~CsvRecorder();

    // Starts a new file at `path`, replacing what was there, with the header
    // line. On failure gives false and the reason in `error`.
    bool Start(const QString &path, QString &error);
    void Stop();
    bool Recording() const { return file_ != nullptr; }
    const QString &Path() const { return path_; }

    // Writes the poll's row. A write that fails stops the recording and
    // gives false with the reason in `error`.
    bool Record(const Poll &p, QString &error);

private:
    bool WriteLine(const std::string &line, QString &error);

    std::FILE *file_ = nullptr;
    QString path_;
};
