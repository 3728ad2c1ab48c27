// Files that live as long as one test needs them.
#ifndef TQ735_TESTS_HARNESS_TEMPORARY_FILES_H
#define TQ735_TESTS_HARNESS_TEMPORARY_FILES_H

#include <string>

namespace tq735test {

// A fresh, empty file in /tmp; empty text when none could be made.
std::string TemporaryFile();

// A fresh directory, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string Path(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace tq735test

#endif
