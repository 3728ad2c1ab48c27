// The broker's URL and the password, read strictly.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "mqtt_settings.h"
#include "temporary_files.h"

namespace tq735 {
namespace {

struct GoodUrl {
    const char *text;
    BrokerAddress broker;
};

class AcceptedUrl : public testing::TestWithParam<GoodUrl> {};

TEST_P(AcceptedUrl, GivesItsParts)
{
    const Parsed<BrokerAddress> parsed = ParseBrokerUrl(GetParam().text);
    ASSERT_TRUE(parsed.value) << parsed.error;
    const BrokerAddress &expected = GetParam().broker;
    EXPECT_EQ(parsed.value->tls, expected.tls);
    EXPECT_EQ(parsed.value->user, expected.user);
    EXPECT_EQ(parsed.value->host, expected.host);
    EXPECT_EQ(parsed.value->port, expected.port);
    EXPECT_EQ(parsed.value->prefix, expected.prefix);
    EXPECT_TRUE(parsed.error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Urls, AcceptedUrl,
    testing::Values(GoodUrl{"mqtt://127.0.0.1/lab", {false, "", "127.0.0.1", 1883, "lab"}},
                    GoodUrl{"mqtts://broker.example.org/lab",
                            {true, "", "broker.example.org", 8883, "lab"}},
                    GoodUrl{"mqtt://tq735@localhost:1884/lab/bench-1/tq735_a.b",
                            {false, "tq735", "localhost", 1884, "lab/bench-1/tq735_a.b"}},
                    GoodUrl{"mqtts://u.s-e_r@h:65535/p", {true, "u.s-e_r", "h", 65535, "p"}}));

struct BadUrl {
    std::string text;
    const char *why; // a part of the message
};

class RefusedUrl : public testing::TestWithParam<BadUrl> {};

TEST_P(RefusedUrl, SaysWhy)
{
    const Parsed<BrokerAddress> parsed = ParseBrokerUrl(GetParam().text);
    EXPECT_FALSE(parsed.value);
    EXPECT_NE(parsed.error.find(GetParam().why), std::string::npos) << parsed.error;
    EXPECT_NE(parsed.error.find("expected mqtt://[USER@]HOST[:PORT]/PREFIX"), std::string::npos)
        << parsed.error;
}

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
    const Parsed<BrokerAddress> parsed = ParseBrokerUrl("mqtts://tq735@h/lab/a");
    ASSERT_TRUE(parsed.value);
    EXPECT_EQ(BrokerUrl(*parsed.value), "mqtts://tq735@h:8883/lab/a");
}

// The password variable as one test sets it, and gone afterwards.
class MqttPasswordTest : public testing::Test {
protected:
    void TearDown() override { ::unsetenv(kMqttPasswordVariable); }

    MqttSettings WithUser(const std::string &password_file = "")
    {
        MqttSettings settings;
        settings.broker.user = "tq735";
        settings.password_file = password_file;
        return settings;
    }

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
    for (const char *text : {"s3cret\nsecond line\n", "s3cret\r\n", "s3cret"}) {
        const Parsed<std::string> password = MqttPassword(WithUser(File(text)));
        ASSERT_TRUE(password.value) << password.error;
        EXPECT_EQ(*password.value, "s3cret");
    }
}

TEST_F(MqttPasswordTest, TheFileComesBeforeTheEnvironment)
{
    ::setenv(kMqttPasswordVariable, "from-environment", 1);
    EXPECT_EQ(MqttPassword(WithUser(File("from-file\n"))).value,
              std::optional<std::string>("from-file"));
    EXPECT_EQ(MqttPassword(WithUser()).value, std::optional<std::string>("from-environment"));
}

TEST_F(MqttPasswordTest, NoneIsNoPassword)
{
    EXPECT_EQ(MqttPassword(WithUser()).value, std::optional<std::string>(""));
    EXPECT_EQ(MqttPassword(MqttSettings{}).value, std::optional<std::string>(""));
}

TEST_F(MqttPasswordTest, IsRefusedWhenItCannotBeUsed)
{
    const std::string missing = dir_.Path("missing");
    MqttSettings anonymous;
    anonymous.password_file = File("s3cret\n");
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
        const Parsed<std::string> password = MqttPassword(settings);
        EXPECT_FALSE(password.value) << why;
        EXPECT_NE(password.error.find(why), std::string::npos) << password.error;
        EXPECT_EQ(password.error.find("s3cret"), std::string::npos) << password.error;
    }
}

} // namespace
} // namespace tq735
