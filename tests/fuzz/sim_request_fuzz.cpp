// The simulated board against whatever byte stream a host sends: the
// request reader cuts it into frames, and the board answers each frame that
// is meant for it, as the server does. Afterwards a clean request must still
// come through.
#include <cstdint>
#include <vector>

#include "board.h"
#include "faults.h"
#include "fuzz_check.h"
#include "request_reader.h"
#include "wake_codec.h"

using namespace tq735sim;

namespace {

constexpr size_t kMaxData = 255;
constexpr double kSecondsPerRequest = 0.5;

bool HasStatus(uint8_t command)
{
    return command != CmdGetEcho && command != CmdGetInfo;
}

// The reply goes on the line whole, and a host decodes it back unchanged.
void CheckOnTheWire(const Frame &reply)
{
    const std::vector<uint8_t> wire = EncodeFrame(reply);
    FUZZ_CHECK(wire.size() <= kWakeMaxFrame && wire[0] == kWakeFend);
    uint8_t data[kMaxData];
    WakeDecoder decoder;
    WakeDecoderStart(&decoder, data, sizeof data);
    WakeStep step = kWakeNeedMore;
    for (size_t i = 1; i < wire.size(); ++i) {
        FUZZ_CHECK(step == kWakeNeedMore);
        step = WakeDecodeByte(&decoder, wire[i]);
    }
    FUZZ_CHECK(step == kWakeFrameDone);
    FUZZ_CHECK(decoder.address == reply.address && decoder.command == reply.command);
    FUZZ_CHECK(std::vector<uint8_t>(data, data + decoder.count) == reply.data);
}

void Serve(Board &board, const Frame &request)
{
    FUZZ_CHECK(request.address <= kMaxAddress && request.command <= 0x7F);
    FUZZ_CHECK(request.data.size() <= kMaxData);
    if (!IsForBoard(board, request))
        return;
    board.thermal.Advance(kSecondsPerRequest, board.Inputs());

    const Frame busy = BusyReply(request);
    FUZZ_CHECK(busy.data == std::vector<uint8_t>{StatusBusy});
    CheckOnTheWire(busy);

    const Frame reply = HandleRequest(board, request);
    FUZZ_CHECK(reply.address == request.address && reply.command == request.command);
    FUZZ_CHECK(reply.data.size() <= kMaxData);
    if (HasStatus(request.command))
        FUZZ_CHECK(!reply.data.empty() && reply.data[0] <= StatusInvalidParameters);
    CheckOnTheWire(reply);

    FUZZ_CHECK(board.address <= kMaxAddress);
    FUZZ_CHECK(board.fan.t_off <= board.fan.t_on && board.alarm.t_off <= board.alarm.t_on);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Board board("TQ-735 simulated board", 22.0);
    RequestReader reader;
    for (size_t i = 0; i < size; ++i)
        if (reader.Feed(data[i]) == RequestReader::Event::kRequest)
            Serve(board, reader.Request());

    // Whatever came before, the next whole frame is a request.
    uint8_t wire[kWakeMaxFrame];
    const size_t length = WakeEncodeFrame(0, CmdGetOuts, 0, nullptr, wire);
    RequestReader::Event event = RequestReader::Event::kNone;
    for (size_t i = 0; i < length; ++i) {
        FUZZ_CHECK(event != RequestReader::Event::kRequest);
        event = reader.Feed(wire[i]);
    }
    FUZZ_CHECK(event == RequestReader::Event::kRequest);
    FUZZ_CHECK(reader.Request().command == CmdGetOuts && reader.Request().address == 0 &&
               reader.Request().data.empty());
    return 0;
}
