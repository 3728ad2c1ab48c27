// The Telnet layer of RFC 2217 ports on its own: what it takes for the
// line's data, what it answers, and what it refuses.
#include <gtest/gtest.h>
#include <vector>

#include "telnet_codec.h"

namespace d2xx {
namespace {

using namespace telnet;
using Bytes = std::vector<uint8_t>;

// The data `codec` finds in `bytes`, fed in pieces of `piece` bytes.
Bytes Received(TelnetCodec &codec, const Bytes &bytes, size_t piece)
{
    Bytes data;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        // The last piece may be shorter: nine wire bytes in pieces of 2 go in as 2, 2, 2, 2 and 1.
        const size_t size = std::min(piece, bytes.size() - at);
        Bytes out(size);
        // Each output buffer is only as large as its piece, so Receive is taken to yield at most
        // one data byte per wire byte; the resize keeps just the count it returns.
        out.resize(codec.Receive(bytes.data() + at, size, out.data()));
        data.insert(data.end(), out.begin(), out.end());
    }
    return data;
}

// Hands back what the codec has queued for the server and marks all of it sent, so a later Queued
// shows only answers queued after this call.
Bytes TakeQueued(TelnetCodec &codec)
{
    Bytes queued = codec.Queued();
    codec.DropSent(queued.size());
    return queued;
}

TEST(TelnetCodec, SeparatesDataFromCommandsInPiecesOfAnySize)
{
    const struct {
        Bytes wire;
        Bytes data;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 3}},
        {{kIac, kIac, 0x7e, kIac, kIac}, {0xff, 0x7e, 0xff}},
        {{1, kIac, 241 /* NOP */, 2}, {1, 2}},
        {{1, kIac, kSb, kComPortOption, 107, 0x30, kIac, kSe, 2}, {1, 2}},
        // A subnegotiation's doubled 0xFF and a long one are passed over whole.
        {{kIac, kSb,  kComPortOption,
          101,  kIac, kIac,
          kIac, kIac, 9,
          9,    9,    9,
          9,    9,    9,
          9,    9,    9,
          9,    9,    9,
          9,    9,    9,
          9,    9,    kIac,
          kSe,  5},
         {5}},
        // A command inside a subnegotiation ends it.
        {{kIac, kSb, 44, 1, kIac, kIac, kIac, 241, 6}, {6}},
        {{kIac, kWill, kBinary, 7}, {7}},
    };
    for (const auto &c : cases) {
        // Pieces of 1, 2 and 3 bytes split an IAC from its command, or a doubled 0xFF from its
        // pair, so the codec must carry its parse state from one Receive call to the next; the
        // last piece size feeds the whole wire at once.
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, c.wire.size()}) {
            // A fresh codec for each piece size, so no parse state from one run leaks into the
            // next.
            TelnetCodec codec;
            EXPECT_EQ(Received(codec, c.wire, piece), c.data) << "pieces of " << piece;
        }
    }
}

TEST(TelnetCodec, OffersItsOptionsAndTakesTheServersConsent)
{
    TelnetCodec codec;
    codec.StartNegotiation();
    // StartNegotiation queues WILL for BINARY, SUPPRESS-GO-AHEAD and COM-PORT, then DO for BINARY
    // and SUPPRESS-GO-AHEAD, in that order and as one block.
    EXPECT_EQ(TakeQueued(codec),
              (Bytes{kIac, kWill, kBinary, kIac, kWill, kSuppressGoAhead, kIac, kWill,
                     kComPortOption, kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead}));
    EXPECT_FALSE(codec.ComPortAccepted());
    // The server's consent to each of the five offers, fed one byte at a time.
    Received(codec,
             {kIac, kDo, kBinary, kIac, kDo, kComPortOption, kIac, kWill, kBinary, kIac, kWill,
              kSuppressGoAhead, kIac, kDo, kSuppressGoAhead},
             1);
    EXPECT_TRUE(codec.ComPortAccepted());
    EXPECT_TRUE(codec.Queued().empty()) << "answers to our own offers are not answered again";
}

// Port control alone is not enough: the line is 8-bit clean only with
// BINARY both ways, and a refusal on either side is named.
TEST(TelnetCodec, AgreesOnlyWithBinaryBothWaysAndNamesARefusal)
{
    const Bytes com_port = {kIac, kDo, kComPortOption};
    const Bytes binary_to_server = {kIac, kDo, kBinary};
    const Bytes binary_refused_to_server = {kIac, kDont, kBinary};
    const Bytes binary_from_server = {kIac, kWill, kBinary};
    const Bytes binary_refused_from_server = {kIac, kWont, kBinary};
    const struct {
        std::vector<Bytes> answers;
        bool agreed;
        const char *refusal; // nullptr: none
    } cases[] = {
        {{com_port, binary_to_server, binary_from_server}, true, nullptr},
        {{com_port}, false, nullptr}, // BINARY not answered yet
        {{com_port, binary_to_server}, false, nullptr},
        {{com_port, binary_refused_to_server, binary_refused_from_server},
         false,
         "the server refuses binary transmission (Telnet BINARY) both ways"},
        {{com_port, binary_refused_to_server, binary_from_server},
         false,
         "the server refuses binary transmission (Telnet BINARY) to it"},
        {{binary_to_server, binary_refused_from_server, com_port},
         false,
         "the server refuses binary transmission (Telnet BINARY) from it"},
    };
    for (const auto &c : cases) {
        TelnetCodec codec;
        codec.StartNegotiation();
        // Each answer goes in whole, after the offers; an option with no answer in the list is
        // still pending.
        for (const Bytes &answer : c.answers)
            Received(codec, answer, answer.size());
        EXPECT_EQ(codec.Agreed(), c.agreed);
        const char *refusal = codec.BinaryRefusal();
        // A null refusal and an empty expected text both compare as the empty string.
        EXPECT_EQ(refusal ? std::string(refusal) : "", c.refusal ? c.refusal : "");
    }
}

TEST(TelnetCodec, ARefusedComPortControlIsSeen)
{
    TelnetCodec codec;
    codec.StartNegotiation();
    Received(codec, {kIac, kDont, kComPortOption}, 3);
    EXPECT_TRUE(codec.ComPortRefused());
    EXPECT_FALSE(codec.ComPortAccepted());
}

TEST(TelnetCodec, RefusesEveryOtherOptionOnceOnEachSide)
{
    const struct {
        uint8_t verb;
        Bytes answer;
    } cases[] = {
        {kDo, {kIac, kWont, 1}},   // we will not echo
        {kWill, {kIac, kDont, 1}}, // nor let the server echo our bytes back
        {kDont, {}},
        {kWont, {}},
    };
    for (const auto &c : cases) {
        TelnetCodec codec;
        // The same request three times in pieces of 2, so each IAC and its verb often fall into
        // different pieces; only the first DO or WILL is answered, and DONT or WONT of an option
        // never enabled gets no answer at all.
        Received(codec, {kIac, c.verb, 1, kIac, c.verb, 1, kIac, c.verb, 1}, 2);
        EXPECT_EQ(TakeQueued(codec), c.answer) << int(c.verb);
    }
}

TEST(TelnetCodec, AnswersTheServersOwnOffersOfWhatItAccepts)
{
    TelnetCodec codec;
    // No StartNegotiation here: the server's DO BINARY gets WILL, its WILL SUPPRESS-GO-AHEAD gets
    // DO, and its later DONT BINARY takes back the agreed option with WONT.
    Received(codec, {kIac, kDo, kBinary, kIac, kWill, kSuppressGoAhead, kIac, kDont, kBinary}, 4);
    EXPECT_EQ(TakeQueued(codec),
              (Bytes{kIac, kWill, kBinary, kIac, kDo, kSuppressGoAhead, kIac, kWont, kBinary}));
}

TEST(TelnetCodec, AServerThatNeverReadsItsAnswersOverflowsTheQueueNotMemory)
{
    TelnetCodec codec;
    Bytes toggles;
    // Each DO and DONT pair asks for two 3-byte answers, so 2000 pairs would queue up to 12000
    // bytes if nothing stopped them; none are ever taken.
    for (int i = 0; i < 2000; ++i)
        toggles.insert(toggles.end(), {kIac, kDo, kBinary, kIac, kDont, kBinary});
    Received(codec, toggles, toggles.size());
    EXPECT_TRUE(codec.Overflowed());
    EXPECT_LE(codec.Queued().size(), TelnetCodec::kMaxQueued);
}

TEST(TelnetCodec, EscapesEach0xFFOfTheLineAndOfARequest)
{
    const Bytes data = {0xff, 1, 0xff, 0xff};
    // Twice the input is the worst case, when every byte is 0xFF.
    Bytes out(2 * data.size());
    out.resize(TelnetCodec::Escape(data.data(), data.size(), out.data()));
    // Three 0xFF bytes among four give seven bytes out.
    EXPECT_EQ(out, (Bytes{0xff, 0xff, 1, 0xff, 0xff, 0xff, 0xff}));

    TelnetCodec codec;
    // The rate goes out as four bytes, most significant first; 0x00ff2580 becomes 00 FF 25 80, and
    // its 0xFF is doubled inside the subnegotiation.
    codec.RequestBaudRate(0x00ff2580);
    // A second request queues right behind the first, each framed by IAC SB and IAC SE.
    codec.Request(kPurgeData, kPurgeBoth);
    EXPECT_EQ(TakeQueued(codec),
              (Bytes{kIac, kSb, kComPortOption, kSetBaudRate, 0x00, 0xff, 0xff, 0x25, 0x80, kIac,
                     kSe, kIac, kSb, kComPortOption, kPurgeData, kPurgeBoth, kIac, kSe}));
}

} // namespace
} // namespace d2xx
