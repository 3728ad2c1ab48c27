/*
 * Writes polls to a CSV file, one line each. Start truncates the file and writes the header, and
 * Record adds a reading row or an error row. Every line goes through WriteLine, which flushes at
 * once and closes the file on any failure, after which Record writes nothing.
 */
#include "CsvRecorder.h"

#include <cerrno>
#include <cstring>

#include "formatting.h"

namespace {

QString SystemError(const QString& What, int Code)
{
    return What + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(Code));
}

}  // namespace

CsvRecorder::~CsvRecorder()
{
    Stop();
}

bool CsvRecorder::Start(const QString& Path, QString& Error)
{
    // Any earlier file is closed first, so starting again does not keep two handles.
    Stop();
    std::FILE* File = std::fopen(Path.toLocal8Bit().constData(), "we");
    if (File == nullptr) {
        Error = SystemError(QStringLiteral("cannot write ") + Path, errno);
        return false;
    }
    FFile = File;
    FPath = Path;
    return WriteLine(tq735::WatchCsvHeader(), Error);
}

void CsvRecorder::Stop()
{
    if (FFile != nullptr)
        std::fclose(FFile);
    FFile = nullptr;
}

bool CsvRecorder::Record(const Poll& P, QString& Error)
{
    // Not recording is no error: the poll is simply not written.
    if (FFile == nullptr)
        return true;
    const std::string Time = tq735::Timestamp(P.When);
    return WriteLine(P.Ok ? tq735::WatchCsv(Time, P.Reading)
                          : tq735::WatchErrorCsv(Time, P.Error.toStdString()),
                     Error);
}

bool CsvRecorder::WriteLine(const std::string& Line, QString& Error)
{
    if (std::fwrite(Line.data(), 1, Line.size(), FFile) == Line.size() && std::fflush(FFile) == 0)
        return true;
    Error = SystemError(QStringLiteral("cannot write ") + FPath, errno);
    Stop();
    return false;
}
