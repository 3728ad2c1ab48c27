// Frame codec throughput: a 38400 baud line carries about 3.8 kB/s, so the
// codec must stay far below a microsecond per byte to never be the limit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "wake_codec.h"

namespace {

// Fills count bytes from a fixed formula of their index, so every run codes the same varied data.
std::vector<uint8_t> Payload(size_t count)
{
    std::vector<uint8_t> data(count);
    for (size_t i = 0; i < count; ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 0xC0);
    return data;
}

void BmEncode(benchmark::State &state)
{
    const auto data = Payload(static_cast<size_t>(state.range(0)));
    uint8_t out[kWakeMaxFrame];
    for (auto _ : state) {
        // Encodes the same payload into the same buffer each iteration; DoNotOptimize keeps the
        // work from being dropped.
        const size_t length =
            WakeEncodeFrame(0, 12, static_cast<uint8_t>(data.size()), data.data(), out);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations())); // frames
}
BENCHMARK(BmEncode)->Arg(0)->Arg(6)->Arg(200)->Arg(255);

void BmDecode(benchmark::State &state)
{
    const auto data = Payload(static_cast<size_t>(state.range(0)));
    uint8_t frame[kWakeMaxFrame];
    // Encoded once, outside the timed loop, so that only decoding is measured.
    const size_t length =
        WakeEncodeFrame(0, 12, static_cast<uint8_t>(data.size()), data.data(), frame);
    uint8_t decoded[255];
    for (auto _ : state) {
        // A fresh decoder each iteration, started on a 255-byte buffer, so every pass decodes the
        // whole frame from the same state.
        WakeDecoder decoder;
        WakeDecoderStart(&decoder, decoded, sizeof decoded);
        WakeStep step = kWakeNeedMore;
        // Feeds every byte of the frame after the first, one call each.
        for (size_t i = 1; i < length; ++i)
            step = WakeDecodeByte(&decoder, frame[i]);
        benchmark::DoNotOptimize(step);
        benchmark::DoNotOptimize(decoded);
    }
    // Counts payload bytes only, so the size-0 case reports no bytes but still counts frames.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations())); // frames
}
BENCHMARK(BmDecode)->Arg(0)->Arg(6)->Arg(200)->Arg(255);

} // namespace
