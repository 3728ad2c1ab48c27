// Writes from the broker, read strictly from the topic and the payload.
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "mqtt_commands.h"

namespace tq735 {
namespace {

// One command that should parse, with the write it should give. mask selects the output bits to
// change and bits gives their new values; an empty threshold is left as it is.
struct Accepted {
    std::string topic;
    std::string payload;
    WriteTarget target;
    uint8_t mask, bits;
    std::optional<uint8_t> t_on, t_off;
};

// Lets gtest name a failing case by its topic and payload.
void PrintTo(const Accepted &command, std::ostream *out)
{
    *out << command.topic << " " << command.payload;
}

class AcceptedCommand : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedCommand, GivesTheWrite)
{
    const Accepted &command = GetParam();
    const Result<RequestedWrite> write = ParseMqttCommand(command.topic, command.payload);
    ASSERT_TRUE(write.Ok()) << write.Reason();
    EXPECT_EQ(write->target, command.target);
    EXPECT_EQ(write->mask, command.mask);
    EXPECT_EQ(write->bits, command.bits);
    EXPECT_EQ(write->t_on, command.t_on);
    EXPECT_EQ(write->t_off, command.t_off);
}

constexpr auto kOutputs = WriteTarget::kOutputs;
constexpr auto kFan = WriteTarget::kFan;
constexpr auto kAlarm = WriteTarget::kAlarm;
// An empty optional, the expected value of a threshold the command leaves alone.
const std::optional<uint8_t> kKept;

INSTANTIATE_TEST_SUITE_P(
    Commands, AcceptedCommand,
    testing::Values(Accepted{"outputs/set", "65", kOutputs, 0xFF, 65, kKept, kKept},
                    Accepted{"outputs/set", "0x41", kOutputs, 0xFF, 0x41, kKept, kKept},
                    Accepted{"outputs/set", "OUT1,enable", kOutputs, 0xFF, 0x41, kKept, kKept},
                    Accepted{"outputs/set", "none", kOutputs, 0xFF, 0, kKept, kKept},
                    Accepted{"outputs/OUT3/set", "ON", kOutputs, 0x04, 0x04, kKept, kKept},
                    Accepted{"outputs/ENABLE/set", "OFF", kOutputs, 0x40, 0, kKept, kKept},
                    Accepted{"fan/set", R"({"t_on":60,"t_off":50})", kFan, 0, 0, 60, 50},
                    Accepted{"alarm/set", R"({"t_off":0,"t_on":255})", kAlarm, 0, 0, 255, 0},
                    Accepted{"fan/t_on/set", "70", kFan, 0, 0, 70, kKept},
                    Accepted{"alarm/t_off/set", "0", kAlarm, 0, 0, kKept, 0}));

struct Refused {
    std::string topic;
    std::string payload;
    // A fragment that must appear somewhere in the refusal reason.
    const char *why;
};

void PrintTo(const Refused &command, std::ostream *out)
{
    *out << command.topic << " " << command.payload;
}

class RefusedCommand : public testing::TestWithParam<Refused> {};

TEST_P(RefusedCommand, SaysWhy)
{
    const Result<RequestedWrite> write = ParseMqttCommand(GetParam().topic, GetParam().payload);
    ASSERT_FALSE(write.Ok());
    // A substring is checked, so a reason may carry more detail than the fragment.
    EXPECT_NE(write.Reason().find(GetParam().why), std::string::npos) << write.Reason();
}

const char *const kPair = "expected {\"t_on\":N,\"t_off\":N} with whole degrees 0..255";

INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedCommand,
    testing::Values(Refused{"outputs/set", "256", "out of range"},
                    Refused{"outputs/set", "-1", "unknown output"},
                    Refused{"outputs/set", "OUT7", "unknown output 'OUT7'"},
                    Refused{"outputs/set", "", "an empty name"},
                    Refused{"outputs/OUT1/set", "on", "OUT1 takes ON or OFF"},
                    Refused{"outputs/OUT1/set", "1", "OUT1 takes ON or OFF"},
                    Refused{"outputs/OUT7/set", "ON", "not a command topic"},
                    Refused{"outputs/OUT9/set", "ON",
                            "the board has no output OUT9 (OUT1, OUT2, OUT3, OUT4, OUT5, OUT6, "
                            "ENABLE)"},
                    Refused{"heater/set", "ON", "not a command topic"},
                    Refused{"fan/set", R"({"t_on":60})", kPair},
                    Refused{"fan/set", R"({"t_on":60,"t_off":50,"x":1})", kPair},
                    Refused{"fan/set", R"({"t_on":60.0,"t_off":50})", kPair},
                    Refused{"fan/set", R"({"t_on":-1,"t_off":50})", kPair},
                    Refused{"fan/set", R"({"t_on":256,"t_off":50})", kPair},
                    Refused{"fan/set", R"({"t_on":"60","t_off":50})", kPair},
                    Refused{"alarm/set", "[60,50]", kPair}, Refused{"alarm/set", "60 50", kPair},
                    Refused{"fan/t_on/set", "50.5", "not a whole number of degrees from 0 to 255"},
                    Refused{"fan/t_on/set", "256", "not a whole number of degrees from 0 to 255"},
                    Refused{"fan/t_off/set", " 5", "not a whole number of degrees from 0 to 255"},
                    Refused{"outputs/set", std::string(257, '1'), "longer than 256 bytes"},
                    Refused{"", "1", "not a command topic"},
                    Refused{"state", "1", "not a command topic"},
                    Refused{"fan/t_on", "1", "not a command topic"}));

TEST(CommandTopics, EachIsACommandAndNoneTwice)
{
    const std::vector<std::string> topics = CommandTopics();
    // One whole-byte topic, seven per-output topics and six threshold topics.
    EXPECT_EQ(topics.size(), 1u + 7u + 6u);
    EXPECT_EQ(std::set<std::string>(topics.begin(), topics.end()).size(), topics.size());
    for (const std::string &topic : topics) {
        // An empty payload may be refused, but the reason must concern the payload, which shows
        // that the topic itself is recognised.
        const Result<RequestedWrite> write = ParseMqttCommand(topic, "");
        if (!write) {
            EXPECT_EQ(write.Reason().find("not a command topic"), std::string::npos) << topic;
        }
    }
}

// What the watch subscribes to takes every command topic and none of the
// topics it publishes itself.
bool Matches(const std::string &filter, const std::string &topic)
{
    size_t f = 0, t = 0;
    while (f < filter.size() && t <= topic.size()) {
        const size_t f_end = std::min(filter.find('/', f), filter.size());
        const size_t t_end = std::min(topic.find('/', t), topic.size());
        const std::string level = filter.substr(f, f_end - f);
        if (level != "+" && level != topic.substr(t, t_end - t))
            return false;
        f = f_end + 1;
        t = t_end + 1;
    }
    return f > filter.size() && t > topic.size();
}

TEST(CommandFilters, TakeEveryCommandAndNoneOfTheWatchsOwnTopics)
{
    const auto taken = [](const std::string &topic) {
        for (const std::string &filter : CommandFilters()) {
            if (Matches(filter, topic))
                return true;
        }
        return false;
    };
    for (const std::string &topic : CommandTopics())
        EXPECT_TRUE(taken(topic)) << topic;
    // The filters take any topic shaped like a command, even ones the parser later refuses.
    for (const std::string topic : {"outputs/OUT9/set", "heater/set"})
        EXPECT_TRUE(taken(topic)) << topic;
    // The watch's own published topics must not come back to it as commands.
    for (const std::string topic : {"state", "outputs", "availability", "error"})
        EXPECT_FALSE(taken(topic)) << topic;
}

TEST(WrittenValues, ChangeOnlyWhatTheCommandNames)
{
    RequestedWrite out3_on{WriteTarget::kOutputs, 0x04, 0x04, {}, {}};
    // Setting OUT3 on 0x41 gives 0x45, because only bit 2 changes.
    EXPECT_EQ(WrittenOutputs(out3_on, 0x41), 0x45);
    RequestedWrite enable_off{WriteTarget::kOutputs, 0x40, 0x00, {}, {}};
    // Clearing ENABLE on 0xC1 gives 0x81.
    EXPECT_EQ(WrittenOutputs(enable_off, 0xC1), 0x81);
    RequestedWrite all{WriteTarget::kOutputs, 0xFF, 0x02, {}, {}};
    // Mask 0xFF replaces every bit, so 0xFF becomes 0x02.
    EXPECT_EQ(WrittenOutputs(all, 0xFF), 0x02);

    RequestedWrite t_on{WriteTarget::kFan, 0, 0, 70, {}};
    // Only t_on is given, so t_off keeps its value of 45.
    EXPECT_EQ(WrittenThresholds(t_on, {50, 45}).t_on, 70);
    EXPECT_EQ(WrittenThresholds(t_on, {50, 45}).t_off, 45);
    RequestedWrite pair{WriteTarget::kAlarm, 0, 0, 60, 40};
    EXPECT_EQ(WrittenThresholds(pair, {50, 45}).t_on, 60);
    EXPECT_EQ(WrittenThresholds(pair, {50, 45}).t_off, 40);
}

} // namespace
} // namespace tq735
