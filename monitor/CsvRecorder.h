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
    CsvRecorder(const CsvRecorder&) = delete;
    CsvRecorder& operator=(const CsvRecorder&) = delete;
    ~CsvRecorder();

    // Starts a new file at Path, replacing what was there, with the header
    // line. On failure gives false and the reason in Error.
    bool Start(const QString& Path, QString& Error);
    void Stop();
    bool Recording() const { return FFile != nullptr; }
    const QString& Path() const { return FPath; }

    // Writes the poll's row. A write that fails stops the recording and
    // gives false with the reason in Error.
    bool Record(const Poll& P, QString& Error);

private:
    bool WriteLine(const std::string& Line, QString& Error);

    std::FILE* FFile = nullptr;
    QString FPath;
};
