#include "faults.h"

#include <algorithm>

#include "wake_codec.h"

namespace tq735sim {

const std::array<const char *, kFaultKinds> kFaultNames = {
    "silent", "noise", "bad-crc", "drop-byte", "stall", "oversize", "busy", "extra-frame",
};

namespace {

constexpr size_t kMaxData = 255;

// True with the given probability; a rate of 1 always strikes, 0 never.
bool Strikes(std::mt19937 &dice, double rate)
{
    const uint32_t draw = static_cast<uint32_t>(dice());
    return static_cast<double>(draw) < rate * 4294967296.0;
}

// Replaces the CRC, stuffed or not, with a wrong one that needs no escape:
// flipping bit 0 gives a different byte, and where that would be FEND or
// FESC flipping bit 1 does.
void SpoilCrc(std::vector<uint8_t> &wire)
{
    const bool stuffed = wire[wire.size() - 2] == kWakeFesc;
    uint8_t crc = wire.back();
    if (stuffed)
        crc = crc == kWakeTfend ? kWakeFend : kWakeFesc;
    wire.resize(wire.size() - (stuffed ? 2 : 1));
    uint8_t wrong = static_cast<uint8_t>(crc ^ 0x01u);
    if (wrong == kWakeFend || wrong == kWakeFesc)
        wrong = static_cast<uint8_t>(crc ^ 0x02u);
    wire.push_back(wrong);
}

} // namespace

std::vector<uint8_t> EncodeFrame(const Frame &frame)
{
    uint8_t wire[kWakeMaxFrame];
    const size_t count = std::min(frame.data.size(), kMaxData);
    const size_t length = WakeEncodeFrame(frame.address, frame.command, static_cast<uint8_t>(count),
                                          frame.data.data(), wire);
    return {wire, wire + length};
}

FaultInjector::FaultInjector(const FaultSettings &settings)
    : settings_(settings),
      dice_(settings.seed),
      filler_(settings.seed ^ 0x5A5A5A5Au)
{
}

Faults FaultInjector::Roll()
{
    Faults faults;
    for (int kind = 0; kind < kFaultKinds; ++kind)
        faults[kind] = Strikes(dice_, settings_.rates[kind]);
    if (settings_.stall_ms == 0)
        faults[kStall] = false;
    const uint64_t reply = rolls_++;
    if (reply < settings_.clean_replies ||
        (settings_.faults_until && reply >= *settings_.faults_until))
        faults.reset();
    if (settings_.fault_limit && struck_replies_ >= *settings_.fault_limit)
        faults.reset();
    struck_replies_ += faults.any();
    for (int kind = 0; kind < kFaultKinds; ++kind)
        counts_[kind] += faults[kind];
    return faults;
}

std::vector<uint8_t> FaultInjector::Noise()
{
    unsigned count = settings_.noise_bytes;
    if (count == 0)
        count = 1 + filler_() % (kWakeMaxHunt - 1);
    std::vector<uint8_t> noise(count);
    for (uint8_t &byte : noise) {
        do
            byte = static_cast<uint8_t>(filler_());
        while (byte == kWakeFend);
    }
    return noise;
}

Transmission FaultInjector::Shape(const Frame &reply, const Faults &faults)
{
    Transmission out;
    if (faults[kSilent])
        return out;

    Frame sent = reply;
    if (faults[kOversize]) {
        while (sent.data.size() < kMaxData)
            sent.data.push_back(static_cast<uint8_t>(filler_()));
    }
    std::vector<uint8_t> frame = EncodeFrame(sent);
    if (faults[kBadCrc])
        SpoilCrc(frame);
    if (faults[kDropByte])
        frame.pop_back();

    // A stall stops the reply halfway; anything else goes out in one write,
    // the extra copy back to back with the reply as a UART would send it.
    const size_t reply_size = frame.size();
    if (faults[kExtraFrame]) {
        const std::vector<uint8_t> copy = EncodeFrame(sent);
        frame.insert(frame.end(), copy.begin(), copy.end());
    }
    size_t split = frame.size();
    if (faults[kStall]) {
        split = reply_size / 2;
        out.pause_ms = settings_.stall_ms;
    }
    if (faults[kNoise])
        out.head = Noise();
    out.head.insert(out.head.end(), frame.begin(), frame.begin() + split);
    out.tail.assign(frame.begin() + split, frame.end());
    return out;
}

} // namespace tq735sim
