/*
 * Decides whether messages need their own timestamp by matching stderr's device and inode against
 * JOURNAL_STREAM.
 */
#include "journal_stream.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

namespace tq735 {

bool StderrIsJournal()
{
    const char *stream = std::getenv("JOURNAL_STREAM");
    if (!stream)
        return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    char rest = 0;
    // %c catches any trailing character, making the count 3 and rejecting the setting.
    if (std::sscanf(stream, "%llu:%llu%c", &device, &inode, &rest) != 2)
        return false;
    struct stat status {};
    if (fstat(2, &status) != 0)
        return false;
    return static_cast<unsigned long long>(status.st_dev) == device &&
           static_cast<unsigned long long>(status.st_ino) == inode;
}

std::string MessageStamp(const std::string &timestamp)
{
    // Checked once, on the first message.
    static const bool journal = StderrIsJournal();
    return journal ? std::string() : timestamp + " ";
}

} // namespace tq735
