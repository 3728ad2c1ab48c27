// Runs a fuzz target without libFuzzer: every seed input of the given folders
// and files, then a fixed number of inputs mutated from the seeds and of
// random inputs. They are drawn from a seeded generator, so every run sees the
// same inputs. An input that fails is saved as replay-failure.bin in the
// working folder, and the same program runs it again when given its name.
//
//   replay_<target> [--mutations N] [--random N] [--max-length N] [--seed N] PATH...

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Present only when a sanitizer runtime is linked in; it calls back before
// the sanitizer ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using Input = std::vector<uint8_t>;

struct Options {
    unsigned long mutations = 1000;
    unsigned long random = 200;
    unsigned long max_length = 256;
    unsigned long seed = 735;
    std::vector<std::string> paths;
};

// Bytes that mean something to one of the targets: frame delimiters and
// escapes, command codes, bit 7, and the characters of numbers and names.
const uint8_t kTellingBytes[] = {0xC0, 0xDB, 0xDC, 0xDD, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                 0x07, 0x09, 0x0C, 0x0D, 0x7F, 0x80, 0xFF, '0',  '1',  '5',  '9',
                                 '.',  ',',  'e',  'E',  '+',  '-',  ' ',  'x',  'N',  'O',  'T'};

class Generator {
public:
    explicit Generator(unsigned long seed)
        : rng_(seed)
    {
    }

    Input Random(size_t max_length)
    {
        Input input(Below(max_length + 1));
        for (uint8_t &byte : input)
            byte = Byte();
        return input;
    }

    Input Mutated(const std::vector<Input> &seeds, size_t max_length)
    {
        Input input = seeds.empty() ? Input{} : seeds[Below(seeds.size())];
        for (size_t edits = 1 + Below(4); edits > 0; --edits)
            Edit(input, seeds);
        if (input.size() > max_length)
            input.resize(max_length);
        return input;
    }

private:
    // mt19937_64's output is fixed by the standard, and so is Below's.
    size_t Below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(rng_() % bound); }

    uint8_t Byte()
    {
        return Below(2) ? kTellingBytes[Below(sizeof kTellingBytes)] : static_cast<uint8_t>(rng_());
    }

    void Edit(Input &input, const std::vector<Input> &seeds)
    {
        const size_t at = Below(input.size() + 1);
        switch (Below(7)) {
        case 0:
            if (at < input.size())
                input[at] ^= static_cast<uint8_t>(1u << Below(8));
            break;
        case 1:
            if (at < input.size())
                input[at] = Byte();
            break;
        case 2:
            input.insert(input.begin() + at, Byte());
            break;
        case 3:
            if (at < input.size())
                input.erase(input.begin() + at);
            break;
        case 4: {
            const size_t from = Below(input.size() + 1);
            const size_t length = Below(input.size() - from + 1);
            const Input chunk(input.begin() + from, input.begin() + from + length);
            input.insert(input.begin() + at, chunk.begin(), chunk.end());
            break;
        }
        case 5:
            input.resize(at);
            break;
        default: {
            if (seeds.empty())
                break;
            const Input &other = seeds[Below(seeds.size())];
            input.resize(at);
            input.insert(input.end(), other.begin() + Below(other.size() + 1), other.end());
            break;
        }
        }
    }

    std::mt19937_64 rng_;
};

// What the death handler saves: the input under test and where it came from.
const uint8_t *RunningData = nullptr;
size_t RunningSize = 0;
char RunningName[512];

void SaveRunningInput()
{
    static volatile std::sig_atomic_t saved = 0;
    if (saved || RunningData == nullptr)
        return;
    saved = 1;
    const char path[] = "replay-failure.bin";
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (write(fd, RunningData, RunningSize) < 0) {
            // Nothing more to be done on the way out.
        }
        close(fd);
    }
    const char note[] = "\nreplay: failing input saved as replay-failure.bin: ";
    if (write(STDERR_FILENO, note, sizeof note - 1) < 0 ||
        write(STDERR_FILENO, RunningName, strlen(RunningName)) < 0 ||
        write(STDERR_FILENO, "\n", 1) < 0) {
        // Nothing more to be done on the way out.
    }
}

void OnAbort(int signal_number)
{
    SaveRunningInput();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void Run(const Input &input, const std::string &name)
{
    // A buffer of exactly the input's size, so that the sanitizers see every
    // read past its end.
    const std::unique_ptr<uint8_t[]> data(new uint8_t[input.size()]);
    std::copy(input.begin(), input.end(), data.get());
    std::snprintf(RunningName, sizeof RunningName, "%s", name.c_str());
    RunningData = data.get();
    RunningSize = input.size();
    LLVMFuzzerTestOneInput(data.get(), input.size());
    RunningData = nullptr;
}

std::vector<std::string> SeedFiles(const std::string &path)
{
    namespace fs = std::filesystem;
    if (!fs::is_directory(path))
        return {path};
    std::vector<std::string> files;
    for (const auto &entry : fs::directory_iterator(path))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

bool ReadFile(const std::string &path, Input *input)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    input->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool ParseOptions(int argc, char **argv, Options *options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        unsigned long *number = arg == "--mutations"    ? &options->mutations
                                : arg == "--random"     ? &options->random
                                : arg == "--max-length" ? &options->max_length
                                : arg == "--seed"       ? &options->seed
                                                        : nullptr;
        if (number == nullptr) {
            if (arg.rfind("--", 0) == 0)
                return false;
            options->paths.push_back(arg);
            continue;
        }
        if (++i == argc)
            return false;
        char *end = nullptr;
        *number = std::strtoul(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0')
            return false;
    }
    return !options->paths.empty();
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: %s [--mutations N] [--random N] [--max-length N] [--seed N] PATH...\n",
                     argv[0]);
        return 2;
    }
    std::signal(SIGABRT, OnAbort);
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(SaveRunningInput);

    std::vector<Input> seeds;
    for (const std::string &path : options.paths) {
        for (const std::string &file : SeedFiles(path)) {
            Input input;
            if (!ReadFile(file, &input)) {
                std::fprintf(stderr, "%s: cannot read %s\n", argv[0], file.c_str());
                return 2;
            }
            Run(input, "seed " + file);
            seeds.push_back(std::move(input));
        }
    }

    Generator generator(options.seed);
    for (unsigned long i = 0; i < options.mutations; ++i)
        Run(generator.Mutated(seeds, options.max_length), "mutated input " + std::to_string(i));
    for (unsigned long i = 0; i < options.random; ++i)
        Run(generator.Random(options.max_length), "random input " + std::to_string(i));

    std::printf("%zu seeds, %lu mutated and %lu random inputs: every property held\n", seeds.size(),
                options.mutations, options.random);
    return 0;
}
