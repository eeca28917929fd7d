// The one exception type of the core: its text is what a person reads.
#pragma once

#include <stdexcept>
#include <string>

namespace diskorra {

class ImageError : public std::runtime_error {
public:
    explicit ImageError(const std::string& text, std::string reason = {})
        : std::runtime_error(text), reason_(std::move(reason)) {}

    // Why the host refused, as its operating system puts it ("Permission denied"),
    // or a plain-words cause the text leaves out; "" when the text says it all.
    // Kept apart from the text, which the operations' own messages and tests
    // match exactly; the command-line tool and the windows show both.
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// An operation stopped at the user's request (Ctrl-C, a window closed); not a failure of the image.
class OperationCancelled : public ImageError {
public:
    OperationCancelled() : ImageError("Operation cancelled") {}
};

} // namespace diskorra
