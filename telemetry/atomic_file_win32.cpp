/*
 * Replaces a file on Windows by writing the new text to a temporary file in the same directory,
 * flushing it, and moving it over the target with replace and write-through. If any step fails,
 * the temporary is deleted and the error carries the system's message for the step that failed.
 */
#include "atomic_file.h"

#include <windows.h>

namespace tq735 {

namespace {

std::string SystemReason(DWORD error)
{
    char text[256];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    // FormatMessageA returns 0 when it has no text, so the reason is then empty and the error
    // number is used instead.
    std::string reason(text, length);
    // The trailing line break and final period are dropped so the reason can sit inside a longer
    // sentence.
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(error) : reason;
}

// Beside the file, starting with a dot and not ending in its suffix.
std::string TemporaryName(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For example, "C:\data\state.json" written by process 412 gives "C:\data\.state.json.tmp412".
    return dir + "." + name + ".tmp" + std::to_string(GetCurrentProcessId());
}

} // namespace

Result<void> WriteWholeFile(const std::string &path, const std::string &text)
{
    const std::string temporary = TemporaryName(path);
    const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Error{"cannot write " + path + ": " + SystemReason(GetLastError())};
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) &&
              written == text.size() && FlushFileBuffers(file);
    // Taken before CloseHandle, which may change the last error.
    DWORD error = GetLastError();
    CloseHandle(file);
    if (ok && !MoveFileExA(temporary.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        DeleteFileA(temporary.c_str());
        return Error{"cannot write " + path + ": " + SystemReason(error)};
    }
    return {};
}

} // namespace tq735
