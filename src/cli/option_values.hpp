// Options that take one of a few names: only the names are taken (in any
// case), and anything else is refused with the names listed.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace diskorra::cli {

// names pairs each name with the text the option's value is converted from.
// The option's help shows the names as "a|b|c".
void takeOneOf(CLI::Option& option, const std::vector<std::pair<std::string, std::string>>& names);

// For an option read into an enumeration: each name with its value.
template <typename Enum>
    requires std::is_enum_v<Enum>
void takeOneOf(CLI::Option& option, const std::vector<std::pair<std::string, Enum>>& names) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& [name, value] : names)
        texts.emplace_back(name, std::to_string(static_cast<std::underlying_type_t<Enum>>(value)));
    takeOneOf(option, texts);
}

// For a text option: the names as they are.
void takeOneOf(CLI::Option& option, const std::vector<std::string>& names);

} // namespace diskorra::cli
