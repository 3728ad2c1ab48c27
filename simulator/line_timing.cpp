/*
 * Turns line and converter behaviour into times. ReceiveClock queues the host's bytes one after
 * another, and DeliverySchedule splits a reply into the parts the host gets and says when each
 * arrives.
 */
#include "line_timing.h"

#include <algorithm>

namespace tq735sim {

SteadyTime ReceiveClock::ByteIn(SteadyTime handed)
{
    // Bytes handed over together at t come in at t+260.4 us, t+520.8 us, and so on.
    line_free_ = std::max(line_free_, handed) + kByteTime;
    return line_free_;
}

namespace {

// When the converter has byte `index` whole from the line.
std::chrono::nanoseconds ByteDone(size_t index, const LineTiming &timing)
{
    return timing.baud_pace ? kByteTime * static_cast<int64_t>(index + 1)
                            : std::chrono::nanoseconds::zero();
}

std::vector<Delivery> ThroughConverter(size_t count, const LineTiming &timing)
{
    std::vector<Delivery> deliveries;
    size_t first = 0;
    while (first < count) {
        const auto timer_out = ByteDone(first, timing) + timing.converter_latency;
        size_t end = first + 1;
        while (end < count && end - first < kConverterPacket && ByteDone(end, timing) <= timer_out)
            ++end;
        const bool full = end - first == kConverterPacket;
        // With pacing and 16 ms latency, 100 bytes go in two parts. The first 62 fill a packet,
        // which goes at 16.15 ms. The other 38 go when byte 62's timer runs out, at 32.41 ms.
        deliveries.push_back({full ? ByteDone(end - 1, timing) : timer_out, end});
        first = end;
    }
    return deliveries;
}

} // namespace

std::vector<Delivery> DeliverySchedule(size_t count, const LineTiming &timing)
{
    if (count == 0)
        return {};
    if (timing.converter_latency.count() > 0)
        return ThroughConverter(count, timing);
    if (!timing.baud_pace)
        return {{std::chrono::nanoseconds::zero(), count}};
    std::vector<Delivery> deliveries;
    deliveries.reserve(count);
    for (size_t i = 0; i < count; ++i)
        deliveries.push_back({ByteDone(i, timing), i + 1});
    return deliveries;
}

} // namespace tq735sim
