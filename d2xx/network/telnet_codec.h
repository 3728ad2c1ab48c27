// The Telnet layer of a serial port served with RFC 2217's COM port
// control: the server's bytes are split into the line's data and Telnet
// commands, negotiation is answered, and what goes to the server is
// escaped. No I/O here; the bytes to send wait in a bounded queue.
//
// Accepted options: BINARY and SUPPRESS-GO-AHEAD both ways, COM-PORT-OPTION
// on our side; BINARY both ways is required. Every other option is refused, each at most once per
// side, so that no server can make us answer without end.
#ifndef D2XX_TELNET_CODEC_H
#define D2XX_TELNET_CODEC_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace d2xx {

namespace telnet {
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kBinary = 0;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPortOption = 44;

// COM-PORT-OPTION commands, client to server.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kPurgeData = 12;

// Values of those commands.
constexpr uint8_t kParityNone = 1, kParityOdd = 2, kParityEven = 3, kParityMark = 4,
                  kParitySpace = 5;
constexpr uint8_t kStopSize1 = 1, kStopSize2 = 2;
constexpr uint8_t kNoFlowControl = 1;
constexpr uint8_t kPurgeReceive = 1, kPurgeTransmit = 2, kPurgeBoth = 3;
} // namespace telnet

class TelnetCodec {
public:
    // More queued for the server than this means it keeps talking without
    // reading: the connection is given up.
    static constexpr size_t kMaxQueued = 4096;

    // Queues our offers: BINARY and SUPPRESS-GO-AHEAD both ways, and
    // COM-PORT-OPTION.
    void StartNegotiation();

    // Takes `size` bytes from the server. The line's data among them goes
    // to `data`, which must have room for `size` bytes; the count put there.
    size_t Receive(const uint8_t *bytes, size_t size, uint8_t *data);

    // Whether the server agreed to COM port control, or refused it.
    bool ComPortAccepted() const { return us_[telnet::kComPortOption].enabled; }
    bool ComPortRefused() const { return com_port_refused_; }

    // Whether the server agreed to all the line needs: COM port control and
    // BINARY both ways, so that every byte value crosses unchanged.
    bool Agreed() const;
    // Why the server's answers on BINARY leave the line not 8-bit clean;
    // nullptr while it agreed or has yet to answer.
    const char *BinaryRefusal() const;

    // COM-PORT-OPTION requests, queued for the server.
    void RequestBaudRate(uint32_t baud);
    void Request(uint8_t command, uint8_t value);

    // The line's bytes as Telnet sends them: each 0xFF doubled. `out` has
    // room for 2 * size bytes; the count put there.
    static size_t Escape(const uint8_t *data, size_t size, uint8_t *out);

    // What waits to go to the server, oldest first.
    const std::vector<uint8_t> &Queued() const { return queued_; }
    void DropSent(size_t count);
    bool Overflowed() const { return overflowed_; }

private:
    struct OptionState {
        bool enabled = false;
        bool asked = false;   // we sent WILL or DO and wait for the answer
        bool refused = false; // we sent our one refusal
    };
    enum class State { kData, kIac, kCommand, kSubOption, kSubData, kSubIac };

    void Take(uint8_t byte, uint8_t *data, size_t &count);
    void Command(uint8_t verb, uint8_t option);
    void AnswerDo(uint8_t option, bool positive);
    void AnswerWill(uint8_t option, bool positive);
    void Queue(std::initializer_list<uint8_t> bytes);
    void QueueEscaped(uint8_t byte);

    State state_ = State::kData;
    uint8_t verb_ = 0;
    std::array<OptionState, 256> us_{};  // options on our side (WILL/DO from the server)
    std::array<OptionState, 256> him_{}; // options on the server's side
    bool com_port_refused_ = false;
    std::vector<uint8_t> queued_;
    bool overflowed_ = false;
};

} // namespace d2xx

#endif
