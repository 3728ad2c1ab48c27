// An option whose text goes through one of our strict parsers; a refusal
// is a usage error that names the option as the user typed it.
#ifndef TQ735_TOOLS_PARSED_OPTION_H
#define TQ735_TOOLS_PARSED_OPTION_H

#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "result.h"

namespace tq735 {

template <typename T, typename Target>
CLI::Option *AddParsed(CLI::App &app, const std::string &name, const std::string &type,
                       Result<T> (*parse)(std::string_view), Target &target,
                       const std::string &description)
{
    auto store = [&target, parse, name](const std::string &text) {
        const Result<T> parsed = parse(text);
        if (!parsed)
            throw CLI::ValidationError(name, parsed.Reason());
        target = *parsed;
    };
    return app.add_option_function<std::string>(name, store, description)->type_name(type);
}

} // namespace tq735

#endif
