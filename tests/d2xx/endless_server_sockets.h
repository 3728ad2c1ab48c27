// The socket calls of a network port over one scripted RFC 2217 server
// whose bytes never stop (endless_server_sockets.cpp).
#ifndef TQ735_TESTS_D2XX_ENDLESS_SERVER_SOCKETS_H
#define TQ735_TESTS_D2XX_ENDLESS_SERVER_SOCKETS_H

#include <cstdint>

#include "socket_calls.h"

namespace d2xx::sockets {

// How long the noise lasts at most: past it, a port that waited for its end
// returns too, late.
constexpr uint32_t kNoiseLimitMs = 3000;

// The next connection goes to a server that starts its noise at once; with
// `agrees`, after agreeing to every option first.
void StartEndlessServer(bool agrees);

} // namespace d2xx::sockets

#endif
