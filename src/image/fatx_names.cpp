/*
 * Turns game titles into file names FATX can hold, and checks names against the same character
 * set. takesCharacter decides for both: cleaned replaces what it refuses, nameProblem reports it.
 * safeName splits the trailing bracketed tags off the title and classes them, then sheds tags and
 * cuts the title until the cleaned, rejoined name fits. Lengths are measured after cleaning, which
 * can lengthen text as well as shorten it; cleaned text is ASCII, so bytes and characters agree.
 */
#include "image/fatx_names.hpp"

#include "image/utf8.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace diskorra::fatx {
namespace {

constexpr std::string_view kTakenPunctuation = " !#$%&'()-.@[]^_`{}~";

// The ASCII a Latin-1 letter reads as without its accent (U+00C0 to U+00FF; "" for × and ÷).
std::string_view latinBase(char32_t c) {
    // Indexed by c - 0xC0: é (U+00E9) is entry 41, "e". For an empty result cleaned puts a space.
    static constexpr std::string_view bases[64] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
        "D", "N", "O", "O", "O", "O", "O", "",  "O", "U", "U", "U", "U", "Y", "TH", "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
        "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "y"};
    if (c >= 0xC0 && c <= 0xFF) return bases[c - 0xC0];
    if (c == 0x152) return "OE";
    if (c == 0x153) return "oe";
    return "";
}

// With dashes set, '-' is stripped from the ends too, for a cut title that would otherwise end in
// the " -" left by a colon.
std::string trimmed(std::string text, bool dashes) {
    auto edge = [dashes](char c) { return c == ' ' || c == '.' || (dashes && c == '-'); };
    while (!text.empty() && edge(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && edge(text[start])) ++start;
    return text.substr(start);
}

// The text with only characters FATX takes: accents dropped, ':' as " -",
// the rest as spaces, one space at a time, no spaces or dots at the ends.
std::string cleaned(const std::string& text) {
    std::string out;
    auto add = [&out](char c) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) return;
        out.push_back(c);
    };
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char u = decodeUtf8(text, at);
        // A byte that does not decode counts as '?', which FATX does not take, so it ends up as a
        // space; stepping over one byte keeps the loop moving.
        const char32_t code = u.length ? u.code : U'?';
        at += u.length ? u.length : 1;
        if (code < 0x80 && takesCharacter(char(code))) {
            add(char(code));
        } else if (code == U':') {
            // "A:B" and "A: B" both become "A - B", since add merges neighbouring spaces.
            add(' ');
            add('-');
            if (at < text.size() && text[at] != ' ') add(' ');
        } else if (std::string_view base = latinBase(code); !base.empty()) {
            for (char c : base) add(c);
        } else {
            add(' ');
        }
    }
    return trimmed(out, false);
}

enum class TagKind { Disc, Region, Language, Other };

struct Tag {
    std::string text; // with its brackets
    TagKind kind;
};

std::vector<std::string> items(std::string_view inner, std::string_view separators) {
    // Starting with one item means that empty text still yields an empty item, so the all_of tests
    // in kindOf cannot pass on an empty list.
    std::vector<std::string> out(1);
    for (char c : inner) {
        if (separators.find(c) != std::string_view::npos) out.emplace_back();
        else out.back().push_back(c);
    }
    for (std::string& item : out) item = trimmed(item, false);
    return out;
}

// word must be in lower case, since only text is folded by | 0x20. Something must follow the
// space: "Disc 1" matches "disc", while "Disc" and "Discovery 1" do not.
bool startsWithWord(std::string_view text, std::string_view word) {
    if (text.size() <= word.size() + 1 || text[word.size()] != ' ') return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((text[i] | 0x20) != word[i]) return false;
    return true;
}

// The naming conventions of dump sets: "(Disc 1)", "(USA, Europe)", "(En,Fr,De)".
TagKind kindOf(std::string_view inner) {
    for (std::string_view word : {"disc", "disk", "cd", "dvd", "side"})
        if (startsWithWord(inner, word)) return TagKind::Disc;
    static const std::vector<std::string_view> regions = {
        "USA",    "Europe", "Japan",  "World",  "Asia",   "Australia", "Korea",  "China",  "Taiwan", "Hong Kong",
        "Germany", "France", "Spain", "Italy",  "UK",     "Netherlands", "Sweden", "Scandinavia", "Russia",
        "Brazil", "Canada", "Poland", "Portugal", "Greece", "Denmark", "Norway", "Finland", "Belgium", "Austria",
        "Switzerland", "NTSC", "NTSC-U", "NTSC-J", "PAL"};
    const std::vector<std::string> regionItems = items(inner, ",");
    // Each item must be in the list with the same spelling and case: "USA, Europe" is a region
    // tag, while "USA, En" fails here and at the language test and ends as Other.
    if (std::all_of(regionItems.begin(), regionItems.end(), [&](const std::string& item) {
            return std::find(regions.begin(), regions.end(), item) != regions.end();
        }))
        return TagKind::Region;
    const std::vector<std::string> languages = items(inner, ",+");
    // Only the shape is tested, a capital and then a small letter, so "Xx" would count as a
    // language too.
    if (std::all_of(languages.begin(), languages.end(), [](const std::string& item) {
            return item.size() == 2 && item[0] >= 'A' && item[0] <= 'Z' && item[1] >= 'a' && item[1] <= 'z';
        }))
        return TagKind::Language;
    return TagKind::Other;
}

// Splits the trailing "(...)" and "[...]" groups off title.
std::vector<Tag> splitTags(std::string& title) {
    std::vector<Tag> tags;
    for (;;) {
        title = trimmed(title, false);
        if (title.empty()) break;
        const char close = title.back();
        if (close != ')' && close != ']') break;
        const std::size_t open = title.find_last_of(close == ')' ? '(' : '[');
        // A group at the very start stays, so a title that is nothing but "[abc]" keeps that as
        // its text.
        if (open == std::string::npos || open == 0) break;
        const std::string text = title.substr(open);
        // Groups come off from the end, so each goes in at the front to keep the title's order.
        tags.insert(tags.begin(), Tag{text, kindOf(std::string_view(text).substr(1, text.size() - 2))});
        title.erase(open);
    }
    return tags;
}

std::string joined(const std::string& base, const std::vector<Tag>& tags) {
    std::string name = cleaned(base);
    for (const Tag& tag : tags) {
        const std::string text = cleaned(tag.text);
        // Two characters are the bare brackets, so an empty tag is left out.
        if (text.size() > 2) name += (name.empty() ? "" : " ") + text;
    }
    return name;
}

// base cut at a word so that it fits in room characters; "" when not even a word fits.
std::string cutAtWord(const std::string& base, std::size_t room) {
    if (base.size() <= room) return base;
    std::string cut = base.substr(0, room);
    // base[room] is the first character that falls away; a space there means the cut already ends
    // on a whole word. Otherwise the cut goes back to the last space, or stays inside the word
    // when there is none: with room 8 "Alpha Beta" gives "Alpha", with room 4 "Alphabet" gives
    // "Alph".
    if (base[room] != ' ') {
        const std::size_t space = cut.find_last_of(' ');
        if (space != std::string::npos && space > 0) cut.erase(space);
    }
    return trimmed(cut, true);
}

} // namespace

bool takesCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && kTakenPunctuation.find(c) != std::string_view::npos;
}

std::string nameKey(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

std::string nameProblem(const std::string& name) {
    for (char c : name) {
        if (!takesCharacter(c)) {
            const auto byte = static_cast<unsigned char>(c);
            // One byte of a UTF-8 sequence would be broken text by itself, so only printable ASCII
            // is quoted in the message.
            const std::string shown = byte >= 0x20 && byte < 0x7F ? "'" + std::string(1, c) + "'" : "non-ASCII or control characters";
            return "it holds " + shown + ", which FATX does not take";
        }
    }
    if (name.size() > kMaxNameLength)
        return "it is " + std::to_string(name.size()) + " characters long, more than the " +
               std::to_string(kMaxNameLength) + " FATX holds";
    return "";
}

std::string safeName(const std::string& title, std::size_t suffixLength) {
    // A suffix of 6 characters leaves a limit of 36; one of 42 or more leaves no room for a name.
    if (suffixLength >= kMaxNameLength) return "";
    const std::size_t limit = kMaxNameLength - suffixLength;
    std::string base = title;
    std::vector<Tag> tags = splitTags(base);
    auto fits = [&] { return joined(base, tags).size() <= limit; };
    auto drop = [&](TagKind kind) {
        // fits is asked again before each step, so tags of this kind go from the last and the loop
        // stops as soon as the name is short enough.
        for (std::size_t i = tags.size(); i-- > 0 && !fits();)
            if (tags[i].kind == kind) tags.erase(tags.begin() + std::ptrdiff_t(i));
    };
    drop(TagKind::Language);
    drop(TagKind::Other);
    // Then the title is cut, keeping disc and region tags while a word of it fits beside them.
    const std::string cleanBase = cleaned(base);
    // The cut works on cleanBase so that room is counted in output characters: an Æ takes two.
    for (TagKind kind : {TagKind::Region, TagKind::Disc}) {
        if (fits()) break;
        const std::size_t tagsLength = tags.empty() ? 0 : joined("", tags).size() + 1; // with the space before them
        if (tagsLength < limit) {
            // With a limit of 36, "(USA) (Disc 1)" takes 14 characters and the space before it 1,
            // which leaves 21 for the title.
            const std::string cut = cutAtWord(cleanBase, limit - tagsLength);
            // A cut under 8 characters, or one that shortens a title already below 8, is refused;
            // tags of this kind are then dropped to make room instead.
            if (!cut.empty() && cut.size() >= std::min<std::size_t>(8, cleanBase.size()))
                return trimmed(joined(cut, tags), false);
        }
        drop(kind);
    }
    if (fits()) return joined(base, tags);
    // No tag is left by now, so the title has the whole limit to itself.
    return trimmed(cutAtWord(cleanBase, limit), false);
}

} // namespace diskorra::fatx
