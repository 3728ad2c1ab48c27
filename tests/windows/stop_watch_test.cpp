// tq735.exe watch, stopped from the console as a user stops it: the control
// handler ends the loop, the board is closed and the program exits 0. Without
// the handler the program ends at once with its board open, which the
// driver double tells on stderr.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

std::wstring ClientPath()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L'\\') + 1) + L"tq735.exe";
}

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr)
        : handle_(handle)
    {
    }
    ~Handle()
    {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE Get() const { return handle_; }
    HANDLE *Out() { return &handle_; }
    void Close()
    {
        CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

// Reads what the client printed until `enough` holds, or the pipe ends.
template <typename Enough> std::string ReadUntil(HANDLE pipe, std::string text, Enough enough)
{
    char buffer[256];
    DWORD got = 0;
    while (!enough(text) && ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

TEST(StopWatch, CtrlCEndsWatchCleanly)
{
    // The client and this test share a console, as a user's shell and the
    // programs it starts do.
    AllocConsole();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle read_end;
    Handle write_end;
    ASSERT_TRUE(CreatePipe(read_end.Out(), write_end.Out(), &inherit, 0));
    SetHandleInformation(read_end.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end.Get();
    startup.hStdError = write_end.Get();
    std::wstring command = L"\"" + ClientPath() + L"\" watch --interval 0.05";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &process));
    // The Ctrl+C goes to every program on the console; this one lets it pass.
    SetConsoleCtrlHandler(nullptr, TRUE);
    Handle process_handle(process.hProcess);
    Handle thread_handle(process.hThread);
    // The client holds the only write end now: the pipe ends with it.
    write_end.Close();

    const auto two_lines = [](const std::string &text) {
        return std::count(text.begin(), text.end(), '\n') >= 2;
    };
    std::string output = ReadUntil(read_end.Get(), "", two_lines);
    ASSERT_TRUE(two_lines(output)) << output;

    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    const bool ended = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    ASSERT_TRUE(ended) << "watch did not stop";
    DWORD exit_code = 1;
    GetExitCodeProcess(process.hProcess, &exit_code);
    EXPECT_EQ(exit_code, 0u);
    output = ReadUntil(read_end.Get(), output, [](const std::string &) { return false; });
    EXPECT_EQ(output.back(), '\n') << "the last line was cut short:\n" << output;
    EXPECT_EQ(output.find("left open"), std::string::npos) << output;
    // Stopping is no error: tq735's only word of its own is the summary.
    const size_t own = output.find("tq735:");
    ASSERT_NE(own, std::string::npos) << output;
    // wine's console may draw blanks as cursor moves, so only words are sought.
    EXPECT_NE(output.find("reconnects", output.find("polls", own)), std::string::npos) << output;
    EXPECT_EQ(output.find("tq735:", own + 1), std::string::npos) << output;
}

} // namespace
