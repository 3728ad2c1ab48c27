// The Telnet layer of RFC 2217 ports against whatever a server sends.
//
// An input is a piece size byte, then the server's bytes, fed to the codec
// in pieces of that size (0 stands for all at once). The line's data never
// outgrows what came, and comes out the same in pieces of any size as at
// once; only BINARY, SUPPRESS-GO-AHEAD and COM-PORT-OPTION are ever agreed
// to, every other option refused at most once on each side; what waits for
// the server stays within its bound; the line's data escaped and sent back
// through a fresh codec comes out unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "telnet_codec.h"

namespace {

using d2xx::TelnetCodec;
using namespace d2xx::telnet;

struct Decoded {
    std::vector<uint8_t> data;
    std::vector<uint8_t> sent; // everything queued for the server
    bool overflowed = false;
};

Decoded Decode(const uint8_t *bytes, size_t size, size_t piece)
{
    TelnetCodec codec;
    codec.StartNegotiation();
    Decoded decoded;
    for (size_t at = 0; at < size; at += piece) {
        const size_t length = std::min(piece, size - at);
        std::vector<uint8_t> data(length);
        const size_t count = codec.Receive(bytes + at, length, data.data());
        FUZZ_CHECK(count <= length);
        decoded.data.insert(decoded.data.end(), data.begin(), data.begin() + count);
        FUZZ_CHECK(codec.Queued().size() <= TelnetCodec::kMaxQueued);
        decoded.sent.insert(decoded.sent.end(), codec.Queued().begin(), codec.Queued().end());
        codec.DropSent(codec.Queued().size());
    }
    decoded.overflowed = codec.Overflowed();
    return decoded;
}

bool Accepted(uint8_t verb, uint8_t option)
{
    const bool ours = verb == kWill || verb == kWont;
    return option == kBinary || option == kSuppressGoAhead || (ours && option == kComPortOption);
}

// What we send on our own is three-byte commands only, offers and answers.
void CheckAnswers(const std::vector<uint8_t> &sent)
{
    FUZZ_CHECK(sent.size() % 3 == 0);
    std::array<int, 256> wont{}, dont{};
    for (size_t at = 0; at + 2 < sent.size(); at += 3) {
        FUZZ_CHECK(sent[at] == kIac);
        const uint8_t verb = sent[at + 1];
        const uint8_t option = sent[at + 2];
        FUZZ_CHECK(verb >= kWill && verb <= kDont);
        if (verb == kWill || verb == kDo)
            FUZZ_CHECK(Accepted(verb, option));
        if (!Accepted(verb, option)) {
            FUZZ_CHECK((verb == kWont ? ++wont[option] : ++dont[option]) <= 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = input[0] == 0 ? size : input[0];
    const uint8_t *bytes = input + 1;
    const size_t length = size - 1;

    const Decoded whole = Decode(bytes, length, length == 0 ? 1 : length);
    const Decoded pieces = Decode(bytes, length, piece);
    FUZZ_CHECK(pieces.data == whole.data);
    FUZZ_CHECK(pieces.sent == whole.sent);
    FUZZ_CHECK(whole.data.size() <= length);
    if (!whole.overflowed)
        CheckAnswers(whole.sent);

    // The input itself as the line's data: escaped, it crosses unchanged.
    std::vector<uint8_t> escaped(2 * length);
    escaped.resize(TelnetCodec::Escape(bytes, length, escaped.data()));
    TelnetCodec fresh;
    std::vector<uint8_t> back(escaped.size());
    back.resize(fresh.Receive(escaped.data(), escaped.size(), back.data()));
    FUZZ_CHECK(back == std::vector<uint8_t>(bytes, bytes + length));
    FUZZ_CHECK(fresh.Queued().empty());
    return 0;
}
