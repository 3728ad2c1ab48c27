// The broker's URL and the password, read strictly.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "mqtt_settings.h"
#include "temporary_files.h"

namespace tq735 {
namespace {

// The password that was read, none when it was refused.
std::optional<std::string> Accepted(const Result<std::string> &password)
{
    // Turning the Result into an optional lets EXPECT_EQ tell a refusal (nullopt) apart from an
    // accepted empty password (""), which the tests below both need.
    return password ? std::optional<std::string>(*password) : std::nullopt;
}

// A URL that must parse, with the fields it must give, listed in the order the cases below fill
// them: tls, user, host, port, prefix.
struct GoodUrl {
    const char *text;
    BrokerAddress broker;
};

class AcceptedUrl : public testing::TestWithParam<GoodUrl> {};

// Each field is compared on its own so that a failure names the part that differs; the ASSERT
// stops before a refused result is dereferenced and prints why it was refused.
TEST_P(AcceptedUrl, GivesItsParts)
{
    const Result<BrokerAddress> parsed = ParseBrokerUrl(GetParam().text);
    ASSERT_TRUE(parsed.Ok()) << parsed.Reason();
    const BrokerAddress &expected = GetParam().broker;
    EXPECT_EQ(parsed->tls, expected.tls);
    EXPECT_EQ(parsed->user, expected.user);
    EXPECT_EQ(parsed->host, expected.host);
    EXPECT_EQ(parsed->port, expected.port);
    EXPECT_EQ(parsed->prefix, expected.prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, AcceptedUrl,
    testing::Values(GoodUrl{"mqtt://127.0.0.1/lab", {false, "", "127.0.0.1", 1883, "lab"}},
                    GoodUrl{"mqtts://broker.example.org/lab",
                            {true, "", "broker.example.org", 8883, "lab"}},
                    GoodUrl{"mqtt://tq735@localhost:1884/lab/bench-1/tq735_a.b",
                            {false, "tq735", "localhost", 1884, "lab/bench-1/tq735_a.b"}},
                    GoodUrl{"mqtts://u.s-e_r@h:65535/p", {true, "u.s-e_r", "h", 65535, "p"}}));

// The text is a std::string, not a pointer, so that a case can be built by concatenation, as the
// over-long hosts, users and prefixes below are.
struct BadUrl {
    std::string text;
    const char *why; // a part of the message
};

class RefusedUrl : public testing::TestWithParam<BadUrl> {};

// A refusal must carry two things, each found as a substring: the specific fault, and the form the
// URL should have.
TEST_P(RefusedUrl, SaysWhy)
{
    const Result<BrokerAddress> parsed = ParseBrokerUrl(GetParam().text);
    ASSERT_FALSE(parsed.Ok());
    EXPECT_NE(parsed.Reason().find(GetParam().why), std::string::npos) << parsed.Reason();
    EXPECT_NE(parsed.Reason().find("expected mqtt://[USER@]HOST[:PORT]/PREFIX"), std::string::npos)
        << parsed.Reason();
}

// The scheme is matched case-sensitively. A prefix is refused when missing or empty, or when it
// holds '+' or '#', an empty level, a trailing '/', a leading '$', a space, or 129 characters. A
// port is refused at 0 or 65536, when empty, or when it is not plain digits. A host is refused
// when empty, when it starts with '-', in brackets, with '_', or at 254 characters. user:password
// has its own message, and a URL of 609 characters is refused for its length.
INSTANTIATE_TEST_SUITE_P(
    Urls, RefusedUrl,
    testing::Values(BadUrl{"", "does not start with"}, BadUrl{"http://h/p", "does not start with"},
                    BadUrl{"MQTT://h/p", "does not start with"},
                    BadUrl{"mqtt://h", "no topic prefix"}, BadUrl{"mqtt://h/", "topic prefix"},
                    BadUrl{"mqtt://h/a/+/b", "topic prefix"},
                    BadUrl{"mqtt://h/a/#", "topic prefix"}, BadUrl{"mqtt://h/a//b", "topic prefix"},
                    BadUrl{"mqtt://h//a", "topic prefix"}, BadUrl{"mqtt://h/a/", "topic prefix"},
                    BadUrl{"mqtt://h/$SYS", "topic prefix"}, BadUrl{"mqtt://h/a b", "topic prefix"},
                    BadUrl{"mqtt://h/" + std::string(129, 'p'), "topic prefix"},
                    BadUrl{"mqtt://h:0/p", "port"}, BadUrl{"mqtt://h:65536/p", "port"},
                    BadUrl{"mqtt://h:/p", "port"}, BadUrl{"mqtt://h:+1/p", "port"},
                    BadUrl{"mqtt://h:1x/p", "port"}, BadUrl{"mqtt:///p", "host"},
                    BadUrl{"mqtt://-h/p", "host"}, BadUrl{"mqtt://[::1]/p", "host"},
                    BadUrl{"mqtt://h_1/p", "host"},
                    BadUrl{"mqtt://" + std::string(254, 'h') + "/p", "host"},
                    BadUrl{"mqtt://user:secret@h/p", "a password does not go in the URL"},
                    BadUrl{"mqtt://@h/p", "user"}, BadUrl{"mqtt://a@b@h/p", "host"},
                    BadUrl{"mqtt://" + std::string(65, 'u') + "@h/p", "user"},
                    BadUrl{"mqtt://h/" + std::string(600, 'p'), "longer than 512"}));

TEST(BrokerUrl, NamesTheBrokerWithItsPortAndNoPassword)
{
    const Result<BrokerAddress> parsed = ParseBrokerUrl("mqtts://tq735@h/lab/a");
    ASSERT_TRUE(parsed.Ok());
    EXPECT_EQ(BrokerUrl(*parsed), "mqtts://tq735@h:8883/lab/a");
}

// The password variable as one test sets it, and gone afterwards.
class MqttPasswordTest : public testing::Test {
protected:
    // Unsetting the variable after each test keeps a value set by one test from reaching the next
    // one in the same process.
    void TearDown() override { ::unsetenv(kMqttPasswordVariable); }

    // The user is set and the host is the loopback address, so the rule on passwords in the clear
    // lets a password through; an empty path means no password file.
    MqttSettings WithUser(const std::string &password_file = "")
    {
        MqttSettings settings;
        settings.broker.user = "tq735";
        settings.broker.host = "127.0.0.1";
        settings.password_file = password_file;
        return settings;
    }

    // Each call writes a new file, password1, password2 and so on, so that the files of one test
    // do not overwrite each other; binary mode writes "\r\n" as given.
    std::string File(const std::string &text)
    {
        const std::string path = dir_.Path("password" + std::to_string(++files_));
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    tq735test::ScratchDir dir_;
    int files_ = 0;
};

TEST_F(MqttPasswordTest, IsTheFilesFirstLine)
{
    // A trailing "\r\n" and a missing final newline must both give the same password as a
    // "\n"-ended first line.
    for (const char *text : {"s3cret\nsecond line\n", "s3cret\r\n", "s3cret"}) {
        const Result<std::string> password = MqttPassword(WithUser(File(text)));
        ASSERT_TRUE(password.Ok()) << password.Reason();
        EXPECT_EQ(*password, "s3cret");
    }
}

TEST_F(MqttPasswordTest, TheFileComesBeforeTheEnvironment)
{
    ::setenv(kMqttPasswordVariable, "from-environment", 1);
    EXPECT_EQ(Accepted(MqttPassword(WithUser(File("from-file\n")))),
              std::optional<std::string>("from-file"));
    // With no file, the environment variable set above is what is used.
    EXPECT_EQ(Accepted(MqttPassword(WithUser())), std::optional<std::string>("from-environment"));
}

TEST_F(MqttPasswordTest, NoneIsNoPassword)
{
    // Neither a file nor the variable gives an accepted empty password, with a user and without
    // one.
    EXPECT_EQ(Accepted(MqttPassword(WithUser())), std::optional<std::string>(""));
    EXPECT_EQ(Accepted(MqttPassword(MqttSettings{})), std::optional<std::string>(""));
}

TEST_F(MqttPasswordTest, IsRefusedWhenItCannotBeUsed)
{
    const std::string missing = dir_.Path("missing");
    MqttSettings anonymous;
    anonymous.password_file = File("s3cret\n");
    // A missing file and a directory each give the path and the system's reason; dir_.Path("")
    // names the scratch directory itself; 1025 bytes is one over the limit the message states; a
    // password file with no user in the URL is refused.
    const std::pair<MqttSettings, std::string> cases[] = {
        {WithUser(missing),
         "cannot read the password file " + missing + ": No such file or directory"},
        {WithUser(dir_.Path("")),
         "cannot read the password file " + dir_.Path("") + ": Is a directory"},
        {WithUser(File("\nsecond\n")), "starts with an empty line"},
        {WithUser(File(std::string(1025, 'p'))), "is longer than 1024 bytes"},
        {anonymous, "needs a user in the URL"},
    };
    for (const auto &[settings, why] : cases) {
        const Result<std::string> password = MqttPassword(settings);
        ASSERT_FALSE(password.Ok()) << why;
        EXPECT_NE(password.Reason().find(why), std::string::npos) << password.Reason();
        // No reason may quote the file's contents, even though every readable file here holds that
        // text.
        EXPECT_EQ(password.Reason().find("s3cret"), std::string::npos) << password.Reason();
    }
}

// Plain mqtt:// carries a password in the clear: only to a broker on this
// machine, over mqtts://, or when the user says so.
TEST_F(MqttPasswordTest, GoesInTheClearOnlyToThisMachineOrWhenAskedTo)
{
    struct Case {
        const char *host;
        bool tls;
        bool cleartext_login;
        bool taken;
    };
    const Case cases[] = {
        {"127.0.0.1", false, false, true},        {"127.1.2.3", false, false, true},
        {"localhost", false, false, true},        {"broker.lab", true, false, true},
        {"192.168.1.20", true, false, true},      {"broker.lab", false, true, true},
        {"broker.lab", false, false, false},      {"192.168.1.20", false, false, false},
        {"127.example.org", false, false, false}, {"localhost.lab", false, false, false},
    };
    for (const Case &c : cases) {
        MqttSettings settings = WithUser(File("s3cret\n"));
        settings.broker.host = c.host;
        settings.broker.tls = c.tls;
        settings.cleartext_login = c.cleartext_login;
        const Result<std::string> password = MqttPassword(settings);
        EXPECT_EQ(password.Ok(), c.taken) << c.host << (c.tls ? " mqtts" : " mqtt");
        if (c.taken)
            continue;
        // The refusal names the host the password would have gone to.
        EXPECT_NE(password.Reason().find(std::string("goes to ") + c.host + " only over mqtts://"),
                  std::string::npos)
            << password.Reason();
        EXPECT_EQ(password.Reason().find("s3cret"), std::string::npos) << password.Reason();
    }
    // With no password, a plain broker anywhere is fine.
    MqttSettings anonymous;
    // No user and no file means no password, so a plain connection to another machine is accepted.
    anonymous.broker.host = "broker.lab";
    EXPECT_EQ(Accepted(MqttPassword(anonymous)), std::optional<std::string>(""));
}

} // namespace
} // namespace tq735
