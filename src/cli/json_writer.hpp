// A small writer of JSON text for --json output: objects, arrays, strings and
// numbers, indented two spaces, commas and escapes placed by the writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace diskorra::cli {

// text as a JSON string literal: quotes, backslashes and control characters
// escaped, bytes that are not UTF-8 replaced by U+FFFD so the output stays valid.
std::string jsonString(std::string_view text);

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // Names the next value inside an object.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(std::uint64_t number);
    JsonWriter& value(std::uint32_t number) { return value(std::uint64_t(number)); }
    JsonWriter& value(bool flag);
    JsonWriter& null();

    // The text so far; complete once every object and array is ended.
    const std::string& text() const { return text_; }

private:
    void beforeValue();
    void close(char bracket);
    void newline();

    std::string text_;
    struct Level {
        bool empty = true;
    };
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

} // namespace diskorra::cli
