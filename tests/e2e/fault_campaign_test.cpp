// A fault campaign: a few hundred mixed commands against a board that
// strikes its replies with one kind of fault, on an instant line and on a
// baud-paced one, and on a paced line that echoes what the host sends.
// Every answer is checked against what the board must do: a reading against
// what it must hold, a setting that it must refuse (a T_OFF above its T_ON)
// against its refusal, so that a reply taken for the wrong request shows as
// a false success. The faults strike only while the campaign's commands go
// out; the commands after them must all come out right.
//
// TQ735_CAMPAIGN_COMMANDS sets how many commands go out while the faults
// strike (each case has its own default), so that slow builds can run a
// smaller campaign and a long run a larger one; TQ735_CAMPAIGN_SEED seeds
// both the commands and the simulator's faults (735 by default).
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <set>
#include <string>

#include "board_session.h"

namespace e2e {
namespace {

constexpr int kDefaultCommands = 250;
// After the faults stop.
constexpr int kRecoveryCommands = 20;

int CampaignCommands(int case_default)
{
    const char *text = std::getenv("TQ735_CAMPAIGN_COMMANDS");
    const int commands = text != nullptr ? std::atoi(text) : case_default;
    return std::max(commands, 20);
}

uint32_t CampaignSeed()
{
    const char *text = std::getenv("TQ735_CAMPAIGN_SEED");
    return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 735;
}

// The values the board may hold: one after a success, and each value of a
// Set that failed besides, since the board may have carried it out.
template <class Value> class MayHold {
public:
    explicit MayHold(Value value)
        : values_{value}
    {
    }

    void Set(Value value, bool ok)
    {
        if (ok)
            values_.clear();
        values_.insert(value);
    }

    // A value read back is right when the board may hold it; it holds it now.
    bool ReadBack(Value value)
    {
        if (values_.count(value) == 0)
            return false;
        values_ = {value};
        return true;
    }

private:
    std::set<Value> values_;
};

using Pair = std::pair<int32_t, int32_t>;

enum class Outcome { kFailure, kCorrect, kFalseSuccess };

struct Tally {
    int failures = 0;
    int correct = 0;
    int false_successes = 0;

    void Count(Outcome outcome)
    {
        ++(outcome == Outcome::kFailure   ? failures
           : outcome == Outcome::kCorrect ? correct
                                          : false_successes);
    }
};

// Sends commands of every kind with values of its own choosing and judges
// each answer against what the board may hold.
class Campaign {
public:
    Campaign(const Temperatures &temperatures, uint32_t seed)
        : temperatures_(temperatures),
          dice_(seed)
    {
    }

    Outcome Next()
    {
        switch (dice_() % 8) {
        case 0:
            return GetInfo();
        case 1:
            return SetOuts();
        case 2:
            return GetOuts();
        case 3:
            return SetThresholds(TQ735_SetFan, "Set fan error: ", fan_);
        case 4:
            return GetThresholds(TQ735_GetFan, fan_);
        case 5:
            return SetThresholds(TQ735_SetAlarm, "Set alarm error: ", alarm_);
        case 6:
            return GetThresholds(TQ735_GetAlarm, alarm_);
        default:
            return GetTemp();
        }
    }

private:
    static Outcome Judge(bool ok, bool right)
    {
        return !ok ? Outcome::kFailure : right ? Outcome::kCorrect : Outcome::kFalseSuccess;
    }

    Outcome GetInfo()
    {
        const char *text = nullptr;
        const bool ok = TQ735_GetInfo(&text);
        return Judge(ok, ok && std::string(text) == kBoardInfo);
    }

    Outcome SetOuts()
    {
        const int32_t outs = static_cast<int32_t>(dice_() % 256);
        const bool ok = TQ735_SetOuts(outs);
        outs_.Set(outs, ok);
        return Judge(ok, true);
    }

    Outcome GetOuts()
    {
        int32_t outs = -1;
        const bool ok = TQ735_GetOuts(&outs);
        return Judge(ok, ok && outs_.ReadBack(outs));
    }

    // Switching on from 40 degrees and off from 30 keeps the fan and the
    // alarm off on a board that stays near 22. One pair in four switches
    // off above where it switches on: the board must refuse it and keep
    // what it holds, so its right answer is the refusal.
    Outcome SetThresholds(TQ735_BOOL (*set)(int32_t, int32_t), const std::string &operation,
                          MayHold<Pair> &held)
    {
        const int32_t on = static_cast<int32_t>(40 + dice_() % 60);
        if (dice_() % 4 == 0) {
            const int32_t off = static_cast<int32_t>(on + 1 + dice_() % 20);
            if (set(on, off))
                return Outcome::kFalseSuccess;
            return LastError() == operation + "invalid parameters." ? Outcome::kCorrect
                                                                    : Outcome::kFailure;
        }
        const int32_t off = static_cast<int32_t>(30 + dice_() % (on - 29));
        const bool ok = set(on, off);
        held.Set({on, off}, ok);
        return Judge(ok, true);
    }

    Outcome GetThresholds(TQ735_BOOL (*get)(int32_t *, int32_t *), MayHold<Pair> &held)
    {
        Pair read{-1, -1};
        const bool ok = get(&read.first, &read.second);
        return Judge(ok, ok && held.ReadBack(read));
    }

    Outcome GetTemp()
    {
        Temperatures read;
        const bool ok = read.Read();
        const bool right =
            std::equal(read.th, read.th + 4, temperatures_.th) && read.state == temperatures_.state;
        return Judge(ok, right);
    }

    const Temperatures temperatures_;
    std::mt19937 dice_;
    MayHold<int32_t> outs_{0};
    MayHold<Pair> fan_{{50, 45}};
    MayHold<Pair> alarm_{{55, 50}};
};

const char *const kRate = "RATE";

struct CampaignCase {
    const char *name;
    // As the simulator counts them.
    std::vector<const char *> kinds;
    // The fault options; kRate stands for the rate.
    std::vector<std::string> options;
    // How many replies it strikes, about, in a campaign of the default
    // size; the costly kinds (a byte time-out, a long stretch of bytes on
    // the paced line) strike less often, to keep each campaign to seconds.
    int strikes;
    // Commands while the faults strike, unless TQ735_CAMPAIGN_COMMANDS says.
    int commands = kDefaultCommands;
    // Commands answered cleanly before the faults begin.
    int clean_commands = 0;
};

void PrintTo(const CampaignCase &c, std::ostream *os)
{
    *os << c.name;
}

struct LineCase {
    const char *name;
    std::vector<std::string> options;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

const LineCase kInstant{"instant", {}};
const LineCase kPaced{"paced", {"--baud-pace"}};
const LineCase kPacedEcho{"paced_echoing", {"--baud-pace", "--echo"}};

using CampaignParam = std::tuple<CampaignCase, LineCase>;

std::vector<CampaignCase> CampaignCases()
{
    return {
        {"silent", {"silent"}, {"--silent", kRate}, 10},
        {"noise", {"noise"}, {"--noise", kRate}, 20},
        {"noise_beyond_the_hunt", {"noise"}, {"--noise", kRate, "--noise-bytes", "600"}, 10},
        {"bad_crc", {"bad-crc"}, {"--bad-crc", kRate}, 40},
        {"drop_byte", {"drop-byte"}, {"--drop-byte", kRate}, 10},
        {"stall_300ms", {"stall"}, {"--stall", "300", "--stall-rate", kRate}, 10},
        {"oversize", {"oversize"}, {"--oversize", kRate}, 10},
        {"busy", {"busy"}, {"--busy", kRate}, 40},
        {"extra_frame", {"extra-frame"}, {"--extra-frame", kRate}, 60},
        {"extra_frame_and_stall_300ms",
         {"extra-frame", "stall"},
         {"--extra-frame", kRate, "--stall", "300", "--stall-rate", kRate},
         10},
        {"every_reply_doubled", {"extra-frame"}, {"--extra-frame", kRate}, kDefaultCommands},
        // Every stall costs the command after it the rest of a second: a
        // short campaign by default.
        {"every_reply_doubled_30pc_stalled_300ms",
         {"extra-frame", "stall"},
         {"--extra-frame", "1", "--stall", "300", "--stall-rate", "0.3"},
         0,
         40},
        // A line that has been clean for long and then doubles every reply:
        // nothing before tells the host that copies may come.
        {"doubling_after_500_clean", {"extra-frame"}, {"--extra-frame", "1"}, 0, 500, 500},
        {"every_tenth_reply_doubled_at_random", {"extra-frame"}, {"--extra-frame", "0.1"}, 0},
    };
}

class FaultCampaign : public BoardTest, public testing::WithParamInterface<CampaignParam> {};

TEST_P(FaultCampaign, NoSuccessCarriesAWrongAnswer)
{
    const auto &[fault, line] = GetParam();
    const int faulty_commands = CampaignCommands(fault.commands);
    const int commands = fault.clean_commands + faulty_commands;
    // Ten strikes or more make a campaign without any most unlikely.
    const int strikes = std::max(10, fault.strikes * faulty_commands / kDefaultCommands);
    const std::string rate = std::to_string(std::min(1.0, 1.0 * strikes / faulty_commands));
    const uint32_t seed = CampaignSeed();

    // The open and the first reading are answered cleanly, and so is
    // everything after the campaign's commands. Time stands still, so the
    // temperatures read first stay right.
    std::vector<std::string> options{"--ambient",      "22",
                                     "--time-scale",   "0",
                                     "--faults-after", std::to_string(2 + fault.clean_commands),
                                     "--faults-until", std::to_string(2 + commands),
                                     "--seed",         std::to_string(seed)};
    for (const std::string &option : fault.options)
        options.push_back(option == kRate ? rate : option);
    options.insert(options.end(), line.options.begin(), line.options.end());
    OpenBoard(options);
    Temperatures temperatures;
    ASSERT_TRUE(temperatures.Read()) << LastError();
    ASSERT_EQ(temperatures.state, 0);

    Campaign campaign(temperatures, seed);
    Tally under_faults;
    for (int i = 0; i < commands; ++i)
        under_faults.Count(campaign.Next());
    Tally after_faults;
    for (int i = 0; i < kRecoveryCommands; ++i) {
        const Outcome outcome = campaign.Next();
        after_faults.Count(outcome);
        if (i == 0) {
            EXPECT_EQ(outcome, Outcome::kCorrect) << "the first command after the faults";
        }
    }

    EXPECT_EQ(under_faults.false_successes, 0);
    EXPECT_EQ(after_faults.correct, kRecoveryCommands);

    ASSERT_EQ(board_->Stop(), 0);
    const auto stats = board_->Stats();
    std::cout << "campaign " << fault.name << " on the " << line.name << " line, " << commands
              << " commands, seed " << seed << ":";
    for (const char *kind : fault.kinds) {
        EXPECT_GT(stats["faults"][kind], 0) << kind;
        std::cout << " " << stats["faults"][kind] << " " << kind << ",";
    }
    std::cout << " " << under_faults.failures << " failures, " << under_faults.correct
              << " correct, " << under_faults.false_successes << " false successes\n";
    EXPECT_EQ(stats["corrupt"], 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultCampaign,
                         testing::Combine(testing::ValuesIn(CampaignCases()),
                                          testing::Values(kInstant, kPaced, kPacedEcho)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
} // namespace e2e
