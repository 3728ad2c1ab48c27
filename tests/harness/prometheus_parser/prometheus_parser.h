// A strict reader of Prometheus' text exposition format, as far as the
// textfile collector takes it: HELP and TYPE lines before their samples,
// names and labels as the format spells them, escaped label values, one
// number per sample, every line ended, no series twice.
#ifndef TQ735_TESTS_HARNESS_PROMETHEUS_PARSER_H
#define TQ735_TESTS_HARNESS_PROMETHEUS_PARSER_H

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tq735test {

using Labels = std::map<std::string, std::string>;

struct Sample {
    std::string name;
    Labels labels;
    double value = 0;
};

struct Exposition {
    std::map<std::string, std::string> types; // family name: gauge, counter, ...
    std::map<std::string, std::string> help;
    std::vector<Sample> samples;

    // The value of the one sample with this name and these labels.
    std::optional<double> Value(const std::string &name, const Labels &labels) const;
};

struct ParsedExposition {
    std::optional<Exposition> exposition;
    std::string error; // the line and what is wrong with it
};

ParsedExposition ParsePrometheusText(const std::string &text);

} // namespace tq735test

#endif
