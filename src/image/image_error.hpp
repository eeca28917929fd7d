// The one exception type of the core: its kind says what went wrong for a
// caller to act on, its text (and the host's reason) what a person reads.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace diskorra {

enum class ErrorKind {
    Corrupt,     // the image's (or a container's, a journal's) own bytes contradict the format
    NotAnImage,  // the file holds no Xbox volume
    Unsupported, // a kind of file this program recognises but cannot read
    Host,        // the host failed or refused a file, a directory, a disk; reason() says why
    Refused,     // what was asked cannot be done as asked (a name, a size, an option, no space)
    Cancelled,   // the user stopped the operation
};

class ImageError : public std::runtime_error {
public:
    ImageError(ErrorKind kind, const std::string& text, std::string reason = {})
        : std::runtime_error(text), kind_(kind), reason_(std::move(reason)) {}

    ErrorKind kind() const { return kind_; }

    // Why the host refused, as its operating system puts it ("Permission denied"),
    // or a plain-words cause the text leaves out; "" when the text says it all.
    // Kept apart from the text, which the operations' own messages and tests
    // match exactly; errorText joins the two for a person.
    const std::string& reason() const { return reason_; }

private:
    ErrorKind kind_;
    std::string reason_;
};

// An operation stopped at the user's request (Ctrl-C, a window closed); not a
// failure of the image. left, when given, says what the stop left behind.
class OperationCancelled : public ImageError {
public:
    explicit OperationCancelled(std::string left = {})
        : ImageError(ErrorKind::Cancelled, "Operation cancelled", std::move(left)) {}
};

// What a person reads of a failure, in every front end: the text, then the
// host's reason after ": " when there is one; any other exception's own text.
std::string errorText(const ImageError& error);
std::string errorText(const std::exception& error);

} // namespace diskorra
