// Under systemd, stderr may be the journal's stream, which stamps every
// line itself.
#ifndef TQ735_TOOLS_JOURNAL_STREAM_H
#define TQ735_TOOLS_JOURNAL_STREAM_H

#include <string>

namespace tq735 {

// Whether stderr is the stream JOURNAL_STREAM names ("DEVICE:INODE").
bool StderrIsJournal();

// The timestamp a message starts with, and its space; nothing when the
// journal stamps the message.
std::string MessageStamp(const std::string &timestamp);

} // namespace tq735

#endif
