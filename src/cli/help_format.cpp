// The help's layout: option descriptions wrapped to 80 columns.
#include "cli/help_format.hpp"

#include <sstream>

namespace diskorra::cli {

// Words are split at whitespace of any length, so runs of spaces and leading indentation collapse,
// while an empty line in text stays empty. With width 10, "aaaa bbbb cccc" becomes "aaaa bbbb" and
// "cccc", because 9 + 1 + 4 is more than 10. Lengths are counted in bytes.
std::string wrapText(const std::string& text, std::size_t width) {
    std::string wrapped;
    std::istringstream paragraphs(text);
    std::string paragraph;
    bool firstParagraph = true;
    while (std::getline(paragraphs, paragraph)) {
        if (!firstParagraph) wrapped += '\n';
        firstParagraph = false;
        std::istringstream words(paragraph);
        std::string word;
        std::size_t lineLength = 0;
        while (words >> word) {
            // lineLength is 0 at the start of a line, so a word longer than width is put there
            // without an empty line before it.
            if (lineLength > 0 && lineLength + 1 + word.size() > width) {
                wrapped += '\n';
                lineLength = 0;
            } else if (lineLength > 0) {
                wrapped += ' ';
                ++lineLength;
            }
            wrapped += word;
            lineLength += word.size();
        }
    }
    return wrapped;
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
    // The description starts in the right column; format_help indents every
    // line after a break to that column.
    return wrapText(CLI::Formatter::make_option_desc(option), kLineWidth - get_column_width());
}

std::string HelpFormatter::make_subcommand(const CLI::App* verb) const {
    std::stringstream out;
    CLI::detail::format_help(out, verb->get_display_name(true),
                             wrapText(verb->get_description(), kLineWidth - get_column_width()), get_column_width());
    return out.str();
}

// wrapText drops a line break that ends its input, so one is added back; an empty description
// still gives that line break.
std::string HelpFormatter::make_description(const CLI::App* app) const {
    return wrapText(CLI::Formatter::make_description(app), kLineWidth) + "\n";
}

} // namespace diskorra::cli
