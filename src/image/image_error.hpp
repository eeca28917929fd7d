// The one exception type of the core: its text is what a person reads.
#pragma once

#include <stdexcept>
#include <string>

namespace diskorra {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation stopped at the user's request (Ctrl-C, a window closed); not a failure of the image.
class OperationCancelled : public ImageError {
public:
    OperationCancelled() : ImageError("Operation cancelled") {}
};

} // namespace diskorra
