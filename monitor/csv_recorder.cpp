/*
 * Writes the polls to a CSV file while a recording is on. Start opens the file afresh and writes
 * the header; Record then adds one line per poll, the reading or the error, flushing each line.
 * When a write fails, the file is closed, so later Record calls do nothing and report success
 * until Start is called again.
 */
#include "csv_recorder.h"

#include <cerrno>
#include <cstring>

#include "formatting.h"

namespace tq735 {

namespace {

QString SystemError(const QString &what, int code)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

CsvRecorder::~CsvRecorder()
{
    Stop();
}

bool CsvRecorder::Start(const QString &path, QString &error)
{
    Stop();
    // Mode "w" empties a file that already exists.
    std::FILE *file = std::fopen(path.toLocal8Bit().constData(), "we");
    if (file == nullptr) {
        error = SystemError(QStringLiteral("cannot write ") + path, errno);
        return false;
    }
    file_ = file;
    path_ = path;
    // A failed header leaves the recorder stopped, as any failed write does.
    return WriteLine(tq735::WatchCsvHeader(), error);
}

void CsvRecorder::Stop()
{
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
}

bool CsvRecorder::Record(const Poll &p, QString &error)
{
    // Not recording counts as success.
    if (file_ == nullptr)
        return true;
    const std::string time = tq735::Timestamp(p.when);
    return WriteLine(p.ok ? tq735::WatchCsv(time, p.reading)
                          : tq735::WatchErrorCsv(time, p.error.toStdString()),
                     error);
}

bool CsvRecorder::WriteLine(const std::string &line, QString &error)
{
    // Each line is flushed at once, so the file is current after every poll.
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0)
        return true;
    // errno still holds the reason of the call that failed.
    error = SystemError(QStringLiteral("cannot write ") + path_, errno);
    Stop();
    return false;
}

} // namespace tq735
