/*
 * Reads a watch configuration of NAME = VALUE lines and applies it to the CLI11 apps as if the
 * options had been typed. ReadWatchConfig checks the file's type and size. ParseWatchConfig checks
 * the syntax and names line by line and stops at the first error. ApplyWatchConfig maps each
 * setting to watch's option of that name, or to the program's --port, and leaves out those already
 * settled on the command line. It then runs their callbacks and needs checks. Every error starts
 * with path:line.
 */
#include "watch_config_options.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include <sys/stat.h>

namespace tq735 {

namespace {

// A longer line is an error; it is never split or cut.
constexpr size_t kMaxLineLength = 4096;

// The one setting with "password" in its name: it names the password's own
// file, which only the service reads.
const char *const kPasswordFileSetting = "mqtt-password-file";

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    // Example: "  a = b \t" becomes "a = b"; text of only blanks becomes empty.
    return text.substr(first, last - first + 1);
}

bool IsSettingName(std::string_view name)
{
    // A name starts with a lowercase letter and goes on with lowercase letters, digits and dashes:
    // "mqtt-ca-file" passes, "Interval" and "-x" do not.
    if (name.empty() || name.front() < 'a' || name.front() > 'z')
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

std::string At(const std::string &path, size_t line)
{
    return path + ":" + std::to_string(line) + ": ";
}

// Why a name that is well formed is still not taken; empty when it is.
std::string RefusedName(const std::string &name)
{
    if (name == "config")
        return "a configuration does not name another one";
    // Any other name with "password" in it is refused before options are looked up, even one that
    // names no option.
    if (name != kPasswordFileSetting && name.find("password") != std::string::npos)
        return "a password does not go in the configuration; put it in a file of its own, "
               "readable only by the service, and name that file with " +
               std::string(kPasswordFileSetting);
    return {};
}

// help is never taken. Watch's options come first; --port is the only option taken from the top
// program.
CLI::Option *OptionOf(const std::string &name, CLI::App &program, CLI::App &watch)
{
    if (name == "help")
        return nullptr;
    if (CLI::Option *option = watch.get_option_no_throw("--" + name))
        return option;
    if (name == "port")
        return program.get_option_no_throw("--port");
    return nullptr;
}

// A setting gives way to the command line when its option was given there, or when an option it
// excludes was given.
bool GivenOrExcluded(const CLI::Option &option)
{
    if (option.count() > 0)
        return true;
    for (const CLI::Option *other : option.get_excludes())
        if (other->count() > 0)
            return true;
    return false;
}

} // namespace

WatchConfig ParseWatchConfig(std::string_view text, const std::string &path)
{
    WatchConfig config;
    std::map<std::string, size_t> first_line;
    size_t number = 0;
    while (!text.empty()) {
        ++number;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read. A final newline adds no empty line, since
        // the loop stops when the text is empty.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Checked before the '\r' and the blanks are taken off, so they count toward the limit.
        if (line.size() > kMaxLineLength) {
            config.error = At(path, number) + "a line is at most " +
                           std::to_string(kMaxLineLength) + " characters";
            return config;
        }
        // CRLF line ends are taken as well as LF.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = Trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
        const size_t equals = line.find('=');
        const std::string name(Trimmed(line.substr(0, equals)));
        if (equals == std::string_view::npos || !IsSettingName(name)) {
            config.error = At(path, number) + "expected NAME = VALUE, NAME a watch option "
                                              "without its dashes, such as interval = 5";
            return config;
        }
        // The value is everything after the first '=', so a value may itself contain '='.
        const std::string value(Trimmed(line.substr(equals + 1)));
        if (value.empty()) {
            config.error = At(path, number) + name + " has no value";
            return config;
        }
        if (const std::string why = RefusedName(name); !why.empty()) {
            config.error = At(path, number) + why;
            return config;
        }
        // first_line keeps the first line of each name. port may repeat, each line giving another
        // port; any other repeat is refused, naming the earlier line.
        const auto [earlier, first] = first_line.emplace(name, number);
        if (!first && name != "port") {
            config.error = At(path, number) + name + " is set already on line " +
                           std::to_string(earlier->second);
            return config;
        }
        config.settings.push_back({name, value, number});
    }
    return config;
}

WatchConfig ReadWatchConfig(const std::string &path)
{
    WatchConfig config;
    const std::string unread = path + ": cannot read the configuration: ";
    struct stat status {};
    // stat comes first, so a directory or a device is refused before it is opened.
    if (stat(path.c_str(), &status) != 0) {
        config.error = unread + std::strerror(errno);
        return config;
    }
    if (!S_ISREG(status.st_mode)) {
        config.error = unread + "not a regular file";
        return config;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        config.error = unread + std::strerror(errno);
        return config;
    }
    // Reading at most one byte more than the limit proves a file too long without reading all of
    // it.
    std::string text(kMaxConfigBytes + 1, '\0');
    file.read(text.data(), std::streamsize(text.size()));
    if (file.bad()) {
        config.error = unread + "read error";
        return config;
    }
    // A short file sets eof, which is not an error; only bad() is. gcount gives how much actually
    // came.
    text.resize(size_t(file.gcount()));
    if (text.size() > kMaxConfigBytes) {
        config.error =
            path + ": a configuration is at most " + std::to_string(kMaxConfigBytes) + " bytes";
        return config;
    }
    return ParseWatchConfig(text, path);
}

std::string ApplyWatchConfig(const WatchConfig &config, const std::string &path, CLI::App &program,
                             CLI::App &watch)
{
    // A read or parse error is returned as it is, before any option is touched.
    if (!config.error.empty())
        return config.error;
    // Each option once, with the line of its first setting, in the file's order.
    std::vector<std::pair<const ConfigSetting *, CLI::Option *>> taken;
    auto already_taken = [&taken](const CLI::Option *option) {
        return std::any_of(taken.begin(), taken.end(),
                           [option](const auto &entry) { return entry.second == option; });
    };
    for (const ConfigSetting &setting : config.settings) {
        CLI::Option *option = OptionOf(setting.name, program, watch);
        if (!option)
            return At(path, setting.line) + "unknown setting '" + setting.name +
                   "'; the settings are watch's options without their dashes";
        // Only a repeatable setting (port) comes back to an option taken
        // from its earlier lines.
        const bool repeated = already_taken(option);
        // The first port line adds a result and raises count(), so without the repeated test later
        // port lines would be dropped as if given on the command line.
        if (!repeated && GivenOrExcluded(*option))
            continue;
        // A flag takes only "true" or "false"; "false" adds nothing and leaves the flag unset.
        if (option->get_expected_min() == 0) {
            if (setting.value != "true" && setting.value != "false")
                return At(path, setting.line) + setting.name + " is true or false, not '" +
                       setting.value + "'";
            if (setting.value == "false")
                continue;
        }
        // Only the raw text is stored here; parsing happens in the callback below.
        option->add_result(setting.value);
        if (!repeated)
            taken.emplace_back(&setting, option);
    }
    // Callbacks run once all results are in, in the file's order. A parser's refusal, such as
    // AddParsed's ValidationError, is then reported at the line of the option's first setting.
    for (const auto &[setting, option] : taken) {
        try {
            option->run_callback();
        } catch (const CLI::Error &error) {
            return At(path, setting->line) + error.what();
        }
        // Example: mqtt-ca-file set without mqtt gives "mqtt-ca-file needs mqtt"; substr(2) drops
        // the dashes.
        for (const CLI::Option *needed : option->get_needs())
            if (needed->count() == 0)
                return At(path, setting->line) + setting->name + " needs " +
                       needed->get_name().substr(2);
    }
    return {};
}

} // namespace tq735
