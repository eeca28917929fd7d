// The one exception type of the core: its text is what a person reads.
#pragma once

#include <stdexcept>
#include <string>

namespace diskorra {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace diskorra
