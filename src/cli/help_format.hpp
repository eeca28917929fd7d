// The help's layout: descriptions of the tool, its verbs and options wrapped to the width of a terminal
// and of a manual page, so neither shows lines past 80 columns.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>

namespace diskorra::cli {

// Breaks text at spaces into lines of at most width characters (a word
// longer than that stands alone on its line); existing line breaks stay.
std::string wrapText(const std::string& text, std::size_t width);

class HelpFormatter : public CLI::Formatter {
public:
    // 80 columns less the 7 that man indents a section's text by, so the
    // manual page made from the help fits an 80-column terminal as well.
    static constexpr std::size_t kLineWidth = 72;
    std::string make_option_desc(const CLI::Option* option) const override;
    std::string make_subcommand(const CLI::App* verb) const override;
    std::string make_description(const CLI::App* app) const override;
};

} // namespace diskorra::cli
