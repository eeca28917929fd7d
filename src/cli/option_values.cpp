// Options with a fixed set of values. CLI11's own checks would print their
// internals ("Check zip value in {cci->2,...} FAILED") and take the numbers
// an enumeration is stored as ("--to 2"); this takes the names alone.
#include "cli/option_values.hpp"

#include "cli/cli_context.hpp"

#include <cctype>

namespace diskorra::cli {

namespace {

bool sameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "a, b or c"
std::string listed(const std::vector<std::pair<std::string, std::string>>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i].first;
    return text;
}

} // namespace

void takeOneOf(CLI::Option& option, const std::vector<std::pair<std::string, std::string>>& names) {
    std::string shown;
    for (const auto& [name, text] : names) shown += (shown.empty() ? "" : "|") + name;
    option
        .transform(CLI::Validator(
            [names](std::string& value) -> std::string {
                for (const auto& [name, text] : names)
                    if (sameLetters(value, name)) {
                        value = text;
                        return {};
                    }
                return "unknown value \"" + printable(value) + "\"; give " + listed(names);
            },
            shown))
        ->option_text(shown);
}

void takeOneOf(CLI::Option& option, const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> same;
    for (const std::string& name : names) same.emplace_back(name, name);
    takeOneOf(option, same);
}

} // namespace diskorra::cli
