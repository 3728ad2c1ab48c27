// The simulated board behind ser2net with RFC 2217, its one port in
// D2XX_PORTS: the library's network path alone.
#include <optional>

#include "board_session.h"
#include "ser2net_process.h"

namespace e2e {

namespace {

// The server of the board opened last; it goes when the next one comes.
std::optional<tq735test::Ser2netProcess> &Server()
{
    static std::optional<tq735test::Ser2netProcess> server;
    return server;
}

} // namespace

void BoardTest::OpenBoard(const std::vector<std::string> &options)
{
    StartBoard(options);
    if (HasFatalFailure())
        return;
    Server().reset();
    Server().emplace(
        std::vector<tq735test::ServedDevice>{{tq735test::Served::kRfc2217, board_->Pty()}});
    ASSERT_TRUE(Server()->Serving()) << Server()->StandardError();
    UsePorts({Server()->Url(0)});
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
}

} // namespace e2e
