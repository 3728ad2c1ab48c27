// The reasons kept from each named port's latest open: what a program
// reads after a failed discovery instead of opening the ports again.
#include <gtest/gtest.h>
#include <string>

#include "open_problems.h"

namespace d2xx {
namespace {

// Returns the kept reason for a port, or "(none)" when nothing is kept for it. The buffer starts
// full of '?' and c_str() cuts the string at the first terminator, so the test sees only the text
// KeptOpenProblem wrote.
std::string Kept(const std::string &name, size_t size = 256)
{
    std::string out(size, '?');
    if (!KeptOpenProblem(name.c_str(), out.data(), size))
        return "(none)";
    return out.c_str();
}

TEST(OpenProblems, TheLatestOpenOfEachPortIsKept)
{
    KeepOpenProblem("tcp://kept:1", "connection refused");
    KeepOpenProblem("tcp://kept:2", "the server did not answer");
    EXPECT_EQ(Kept("tcp://kept:1"), "connection refused");
    EXPECT_EQ(Kept("tcp://kept:2"), "the server did not answer");
    // An empty reason replaces the earlier one instead of leaving it kept, so a port that opened
    // on a later try reads back "" and not its old refusal.
    KeepOpenProblem("tcp://kept:1", "");
    EXPECT_EQ(Kept("tcp://kept:1"), "") << "it opened the second time";
    EXPECT_EQ(Kept("tcp://never-opened:1"), "(none)");
}

TEST(OpenProblems, TextsAreCutToTheCallersBufferAndToTheTable)
{
    KeepOpenProblem("/dev/cut", "does not exist");
    // A 5-byte buffer holds four characters and the terminator, so "does not exist" comes back as
    // "does".
    EXPECT_EQ(Kept("/dev/cut", 5), "does");
    KeepOpenProblem("/dev/long", std::string(1000, 'x'));
    EXPECT_EQ(Kept("/dev/long", 2000), std::string(kMaxKeptProblemLength, 'x'));
}

TEST(OpenProblems, TheOldestGivesWayAndNoLongNameIsKept)
{
    KeepOpenProblem("/dev/oldest", "busy");
    // kKeptOpenProblems newer entries fill the whole table, so the oldest one, "/dev/oldest", has
    // to give way.
    for (size_t i = 0; i < kKeptOpenProblems; ++i)
        KeepOpenProblem("/dev/newer" + std::to_string(i), "does not exist");
    EXPECT_EQ(Kept("/dev/oldest"), "(none)");
    EXPECT_EQ(Kept("/dev/newer0"), "does not exist");
    const std::string long_name = "/dev/" + std::string(kMaxKeptNameLength, 'n');
    KeepOpenProblem(long_name, "does not exist");
    EXPECT_EQ(Kept(long_name), "(none)") << "never taken for another port's";
}

} // namespace
} // namespace d2xx
