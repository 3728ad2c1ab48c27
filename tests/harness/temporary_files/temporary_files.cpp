/*
 * Makes uniquely named temporary files and directories with mkstemp and mkdtemp; a ScratchDir
 * removes its whole tree when destroyed.
 */
#include "temporary_files.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace tq735test {

std::string TemporaryFile()
{
    char path[] = "/tmp/tq735-test-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    // The file stays on disk; only the descriptor is closed.
    close(fd);
    return path;
}

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tq735-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // Errors are ignored so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

} // namespace tq735test
