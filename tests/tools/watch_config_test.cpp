#include "watch_config.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "command_line.h"
#include "watch_config_cases.h"

namespace tq735 {
namespace {

struct Parse {
    std::string err;
    CommandLine result;
};

Parse ParseArguments(const std::vector<std::string> &arguments)
{
    std::vector<const char *> argv{"tq735"};
    for (const std::string &argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    Parse parse;
    parse.result = ParseCommandLine(int(argv.size()), argv.data(), out, err);
    parse.err = err.str();
    return parse;
}

// Every setting of an invocation, so that two compare in one line.
std::string Described(const Invocation &invocation)
{
    std::ostringstream text;
    text << "command " << int(invocation.command) << " format " << int(invocation.format)
         << " interval " << invocation.interval_s << " count "
         << (invocation.count ? std::to_string(*invocation.count) : "none") << " log '"
         << invocation.log_path << "' reconnect " << invocation.reconnect << " prometheus '"
         << invocation.prometheus_path << "' ports";
    for (const std::string &port : invocation.ports)
        text << " " << port;
    if (invocation.mqtt) {
        const MqttSettings &mqtt = *invocation.mqtt;
        text << " mqtt " << mqtt.broker.tls << " " << mqtt.broker.user << "@" << mqtt.broker.host
             << ":" << mqtt.broker.port << "/" << mqtt.broker.prefix << " ca '" << mqtt.ca_file
             << "' cert '" << mqtt.cert_file << "' key '" << mqtt.key_file << "' password file '"
             << mqtt.password_file << "' commands " << mqtt.commands;
    }
    return text.str();
}

class ConfigFile {
public:
    explicit ConfigFile(const std::string &text)
    {
        char name[] = "/tmp/tq735-watch-config-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        close(fd);
        path_ = name;
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~ConfigFile() { std::remove(path_.c_str()); }
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

std::string Invoked(const std::vector<std::string> &arguments)
{
    const Parse parse = ParseArguments(arguments);
    EXPECT_TRUE(parse.result.invocation.has_value()) << parse.err;
    return parse.result.invocation ? Described(*parse.result.invocation) : parse.err;
}

// The program's options, then watch's with the file.
std::vector<std::string> WithConfig(const ConfigFile &config, std::vector<std::string> flags,
                                    std::vector<std::string> program_flags = {})
{
    std::vector<std::string> arguments = program_flags;
    arguments.insert(arguments.end(), {"watch", "--config", config.Path()});
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    return arguments;
}

TEST_P(ConfigSettings, AreTheFlagsOfWatch)
{
    const ConfigFile config(GetParam().config);
    const std::string from_flags = Invoked(GetParam().flags);
    EXPECT_EQ(Invoked(WithConfig(config, {})), from_flags);
    // The file really said something: the invocation is not watch's default.
    EXPECT_NE(from_flags, Invoked({"watch"}));
}

INSTANTIATE_TEST_SUITE_P(
    EachSetting, ConfigSettings,
    testing::Values(
        SameAsFlags{"interval = 5\n", {"watch", "--interval", "5"}},
        SameAsFlags{"count=3", {"watch", "--count", "3"}},
        SameAsFlags{"format = csv\n", {"watch", "--format", "csv"}},
        SameAsFlags{"json = true\n", {"watch", "--json"}},
        SameAsFlags{"log = /var/log/board.csv\n", {"watch", "--log", "/var/log/board.csv"}},
        SameAsFlags{"reconnect = true\n", {"watch", "--reconnect"}},
        SameAsFlags{"prometheus = /tmp/b.prom\n", {"watch", "--prometheus", "/tmp/b.prom"}},
        SameAsFlags{"port = /dev/ttyUSB0\nport = tcp://127.0.0.1:4000\n",
                    {"--port", "/dev/ttyUSB0", "--port", "tcp://127.0.0.1:4000", "watch"}},
        SameAsFlags{"# a lab's board\r\n\r\n  interval\t=\t0.5  \r\nreconnect = true\r\n",
                    {"watch", "--interval", "0.5", "--reconnect"}}));

TEST(ConfigFlags, WinOverTheFile)
{
    const ConfigFile config("interval = 5\nformat = csv\nport = /dev/ttyUSB0\nport = /dev/ttyUSB1\n"
                            "reconnect = true\n");
    EXPECT_EQ(Invoked(WithConfig(config, {"--interval", "2"}, {"--port", "/dev/pts/7"})),
              Invoked({"--port", "/dev/pts/7", "watch", "--interval", "2", "--format", "csv",
                       "--reconnect"}));
    // --json excludes --format: the flag's --json wins over the file's format.
    EXPECT_EQ(Invoked(WithConfig(config, {"--json"})),
              Invoked({"--port", "/dev/ttyUSB0", "--port", "/dev/ttyUSB1", "watch", "--json",
                       "--interval", "5", "--reconnect"}));
    // A flag set false in the file leaves the flag's own setting.
    const ConfigFile off("reconnect = false\n");
    EXPECT_EQ(Invoked(WithConfig(off, {"--reconnect"})), Invoked({"watch", "--reconnect"}));
    EXPECT_EQ(Invoked(WithConfig(off, {})), Invoked({"watch"}));
}

TEST_P(BadConfigLine, IsNamedByFileAndLine)
{
    const ConfigFile config(GetParam().text);
    const Parse parse = ParseArguments(WithConfig(config, {}));
    EXPECT_FALSE(parse.result.invocation.has_value());
    EXPECT_EQ(parse.result.exit_code, kExitUsage);
    const std::string where =
        "tq735: " + config.Path() + ":" + std::to_string(GetParam().line) + ": ";
    EXPECT_EQ(parse.err.rfind(where, 0), 0u) << parse.err;
    EXPECT_NE(parse.err.find(GetParam().why), std::string::npos) << parse.err;
    EXPECT_EQ(parse.err.find('\n'), parse.err.size() - 1) << parse.err;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BadConfigLine,
    testing::Values(
        BadConfig{"interval = 5\nintervall = 5\n", 2, "unknown setting 'intervall'"},
        BadConfig{"# ok\n\ninterval 5\n", 3, "expected NAME = VALUE"},
        BadConfig{"--interval = 5\n", 1, "expected NAME = VALUE"},
        BadConfig{"interval =\n", 1, "interval has no value"},
        BadConfig{"interval = 0\n", 1, "interval"}, BadConfig{"count = -1\n", 1, "count"},
        BadConfig{"format = xml\n", 1, "format"},
        BadConfig{"interval = 5\ncount = 2\ninterval = 6\n", 3,
                  "interval is set already on line 1"},
        BadConfig{"reconnect = yes please\n", 1, "reconnect is true or false"},
        BadConfig{"port = /dev/tty:0\n", 1, "port"},
        BadConfig{"config = /etc/tq735/other.conf\n", 1, "another"},
        BadConfig{"help = true\n", 1, "unknown setting 'help'"},
        BadConfig{"mqtt-password = secret\n", 1, "a password does not go in the configuration"},
        BadConfig{"password = secret\n", 1, "a password does not go in the configuration"},
        BadConfig{std::string(5000, 'x') + "\n", 1, "at most 4096 characters"}));

TEST(ConfigFileRead, SaysWhyItCannotBeRead)
{
    for (const std::string &path : {std::string("/nonexistent/tq735.conf"), std::string("/tmp")}) {
        const Parse parse = ParseArguments({"watch", "--config", path});
        EXPECT_EQ(parse.result.exit_code, kExitUsage);
        EXPECT_EQ(parse.err.rfind("tq735: " + path + ": cannot read the configuration: ", 0), 0u)
            << parse.err;
    }
    const ConfigFile huge(std::string(kMaxConfigBytes + 1, '#'));
    const Parse parse = ParseArguments({"watch", "--config", huge.Path()});
    EXPECT_EQ(parse.result.exit_code, kExitUsage);
    EXPECT_NE(parse.err.find(huge.Path() + ": a configuration is at most"), std::string::npos)
        << parse.err;
}

} // namespace
} // namespace tq735
