// Faults on demand: each kind strikes a reply with its own probability,
// drawn from a seeded generator so that a run can be repeated exactly.
#ifndef TQ735_SIM_FAULTS_H
#define TQ735_SIM_FAULTS_H

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "board.h"

namespace tq735sim {

enum Fault {
    kSilent,     // no reply at all; the command is still carried out
    kNoise,      // line noise (no FEND among it) before the reply
    kBadCrc,     // the reply's CRC is wrong
    kDropByte,   // the reply's last byte goes missing
    kStall,      // the reply stops halfway for a while
    kOversize,   // the reply is padded to 255 data bytes
    kBusy,       // the board answers busy and does not carry out the command
    kExtraFrame, // a copy of the reply follows it
    kFaultKinds
};

// Option and statistics names, in the order of Fault.
extern const std::array<const char *, kFaultKinds> kFaultNames;

using Faults = std::bitset<kFaultKinds>;

struct FaultSettings {
    std::array<double, kFaultKinds> rates{}; // probability per reply, 0 to 1
    unsigned noise_bytes = 0;                // 0: a random count the host still skips
    unsigned stall_ms = 0;                   // a stall strikes only when this is set
    uint64_t clean_replies = 0;              // the first replies are never struck
    std::optional<uint64_t> faults_until;    // no reply after this many is struck
    std::optional<uint64_t> fault_limit;     // at most this many replies are struck
    uint32_t seed = 735;
};

// The bytes of one reply as they go on the line, with a pause between the
// two parts (the whole reply is in head when it does not stall).
struct Transmission {
    std::vector<uint8_t> head;
    unsigned pause_ms = 0;
    std::vector<uint8_t> tail;
};

// Encodes a frame as it goes on the wire.
std::vector<uint8_t> EncodeFrame(const Frame &frame);

class FaultInjector {
public:
    explicit FaultInjector(const FaultSettings &settings);

    // Decides which faults strike the next reply. Every kind is drawn every
    // time, so switching one kind on, or a fault limit, does not change when
    // another strikes.
    Faults Roll();

    // Builds the wire bytes of a reply with the given faults; kBusy is the
    // caller's to apply, since it changes what the board does.
    Transmission Shape(const Frame &reply, const Faults &faults);

    // Starts (rate above 0) or stops a kind while the board serves.
    void SetRate(Fault kind, double rate) { settings_.rates[kind] = rate; }
    // How often each kind struck, in the order of Fault.
    const std::array<uint64_t, kFaultKinds> &Counts() const { return counts_; }

private:
    std::vector<uint8_t> Noise();

    FaultSettings settings_;
    std::mt19937 dice_;
    std::mt19937 filler_;
    uint64_t rolls_ = 0;
    uint64_t struck_replies_ = 0;
    std::array<uint64_t, kFaultKinds> counts_{};
};

} // namespace tq735sim

#endif
