/*
 * Builds JSON text by appending to one string, with a stack of open objects and arrays that gives
 * the indentation and tells whether a comma is due. Values, keys and opening brackets pass through
 * beforeValue, which places the separator, and close ends a level. The calls must be properly
 * nested, as the writer does not check their order.
 */
#include "cli/json_writer.hpp"

#include "image/utf8.hpp"

#include <cstdio>

namespace diskorra::cli {
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = decodeUtf8(text, i).length;
        // A length of 0 means that no character could be decoded at i. Just one byte is replaced,
        // so decoding resumes at the very next byte and valid text after a bad byte is kept.
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text, i, n);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        i += n;
    }
    return out + "\"";
}

void JsonWriter::newline() {
    text_ += '\n';
    text_.append(2 * levels_.size(), ' ');
}

// The value after a key belongs on the key's line, and key() has already placed the comma and line
// break, so only the flag is cleared. At the top level nothing is placed.
void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    if (!levels_.back().empty) text_ += ',';
    levels_.back().empty = false;
    newline();
}

// Needs an open level. It is popped before newline() so that the bracket lines up with the line
// that opened it; an empty level stays on one line, as "{}" or "[]". Closing the outermost level
// ends the text with a line break.
void JsonWriter::close(char bracket) {
    bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) newline();
    text_ += bracket;
    if (levels_.empty()) text_ += '\n';
}

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    text_ += '{';
    levels_.emplace_back();
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    close('}');
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    text_ += '[';
    levels_.emplace_back();
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    close(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    text_ += jsonString(name) + ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    beforeValue();
    text_ += jsonString(text);
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
    beforeValue();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(std::uint64_t number) {
    beforeValue();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    beforeValue();
    text_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    text_ += "null";
    return *this;
}

} // namespace diskorra::cli
