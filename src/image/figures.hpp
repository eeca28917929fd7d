// Figures as a person reads them in messages.
#pragma once

#include <cstdint>
#include <string>

namespace diskorra {

// "1234567" as "1,234,567".
inline std::string groupedCount(std::int64_t value) {
    const std::string digits = std::to_string(value);
    std::string shown;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') shown += ',';
        shown += digits[i];
    }
    return shown;
}

} // namespace diskorra
