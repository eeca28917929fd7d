// The set journal: written through the stream opener (so that a test can stop
// a run at each of its steps), acted on by name in the set's directory.
#include "host/set_journal.hpp"

#include "host/fs.hpp"
#include "host/set_files.hpp"
#include "image/image_error.hpp"
#include "image/part_names.hpp"

#include <array>
#include <optional>
#include <sstream>

namespace diskorra {
namespace {

// Keeps a split set's commit recoverable: one half writes the journal while a commit runs, the
// other reads it back in a later run and replays it. SetJournal is driven as begin, then
// published, with rollingBack if the commit fails, then done; the parts and stale files it lists
// and the count of stale files moved are its state between those calls. repairSet parses the same
// text and rolls forward or back, each step looking at what is on the disk to tell how far the
// stopped run got. The line format is the contract between the halves, so write and parse must
// change together.
constexpr const char* kHeader = "DISKORRA set journal 1";

// Names go one to a field: tabs, line ends and '%' are written as %XX.
std::string escaped(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '\t' || c == '\n' || c == '\r' || c == '%') {
            const char* hex = "0123456789ABCDEF";
            out += '%';
            // A tab (9) gives 9 >> 4 = 0 and 9 & 15 = 9, so "%09". '%' itself (0x25) becomes
            // "%25", so a name that already holds the text "%09" comes back unchanged.
            out += hex[(unsigned char)c >> 4];
            out += hex[(unsigned char)c & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes escaped, and gives nullopt for an escape that is cut short or not two upper-case hex
// digits, so that parse refuses the whole journal.
std::optional<std::string> unescaped(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // Both digits must be there: in "a%0" i is 1 and 1 + 2 reaches the size 3, so it is
        // refused; "a%09" has size 4 and passes.
        if (i + 2 >= field.size()) return std::nullopt;
        const std::string hex = field.substr(i + 1, 2);
        // Checked before stoi, which would take a sign or a leading space and throws when it finds
        // no digit.
        if (hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) return std::nullopt;
        out += char(std::stoi(hex, nullptr, 16));
        i += 2;
    }
    return out;
}

std::vector<std::string> fields(const std::string& line) {
    // Starts with one empty field, so back() is valid from the first character. A line ending in a
    // tab yields an empty last field, which is how a part without an old file keeps its four
    // fields.
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\t') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

std::string readAll(Stream& stream) {
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = stream.read(buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
}

std::string directoryOf(const std::string& setPath) { return fs::parentPath(setPath); }

// The journal as read back. Names are bare and get joined to the set's directory when acted on; an
// empty kept in a part means that no old file had the name.
struct Journal {
    std::string state;
    std::vector<std::array<std::string, 3>> parts; // name, pending, kept
    std::vector<std::array<std::string, 2>> stale; // name, kept
};

std::optional<Journal> parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) return std::nullopt;
    Journal journal;
    while (std::getline(lines, line)) {
        std::vector<std::string> f = fields(line);
        // Unescaping comes after the split, so a tab inside a name cannot be taken for a
        // separator. The keyword in field 0 is compared as it stands.
        for (std::size_t i = 1; i < f.size(); ++i) {
            auto name = unescaped(f[i]);
            if (!name) return std::nullopt;
            f[i] = *name;
        }
        if (f[0] == "state" && f.size() == 2 && (f[1] == "forward" || f[1] == "back")) journal.state = f[1];
        else if (f[0] == "part" && f.size() == 4 && !f[1].empty() && !f[2].empty()) journal.parts.push_back({f[1], f[2], f[3]});
        else if (f[0] == "stale" && f.size() == 3 && !f[1].empty() && !f[2].empty()) journal.stale.push_back({f[1], f[2]});
        else return std::nullopt;
    }
    // A name with a separator would reach out of the set's directory.
    auto plain = [](const std::string& name) {
        // An empty name passes because the line checks above have let just a part's kept be empty.
        return name.empty() || (name != "." && name != ".." && fs::baseName(name) == name &&
                                name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
    };
    for (const auto& p : journal.parts)
        if (!plain(p[0]) || !plain(p[1]) || !plain(p[2])) return std::nullopt;
    for (const auto& s : journal.stale)
        if (!plain(s[0]) || !plain(s[1])) return std::nullopt;
    // Without a state line there is no telling which way to roll.
    if (journal.state.empty()) return std::nullopt;
    return journal;
}

// One step of a repair; a failure names the set and the file.
void must(const std::string& failure, const std::string& setPath, const std::string& path) {
    // An empty string from the host calls means success; any other text is the reason.
    if (!failure.empty()) throw ImageError(ErrorKind::Host, "Cannot repair the set " + setPath + " at " + path, failure);
}

// Compares identity, not names, so two hard links to one file match. False when either identity
// cannot be had.
bool sameFile(const std::string& a, const std::string& b) {
    const auto ia = fs::fileId(a), ib = fs::fileId(b);
    return ia && ib && *ia == *ib;
}

void rollForward(const Journal& journal, const std::string& dir, const std::string& setPath) {
    auto at = [&](const std::string& name) { return fs::joinPath(dir, name); };
    for (const auto& [name, pending, kept] : journal.parts) {
        // A pending file that is gone has already taken its name, so a repair that was itself
        // stopped can be run again.
        if (fs::entryExists(at(pending))) must(host::moveReplacing(at(pending), at(name)), setPath, at(name));
        if (!kept.empty()) must(host::removeFile(at(kept)), setPath, at(kept));
    }
    for (const auto& [name, kept] : journal.stale) {
        // With no kept file, published had not moved this one aside, so it is removed under its
        // own name. Otherwise that name has been vacated and just the kept file goes.
        if (!fs::entryExists(at(kept))) must(host::removeFile(at(name)), setPath, at(name));
        must(host::removeFile(at(kept)), setPath, at(kept));
    }
}

void rollBack(const Journal& journal, const std::string& dir, const std::string& setPath) {
    auto at = [&](const std::string& name) { return fs::joinPath(dir, name); };
    for (const auto& [name, pending, kept] : journal.parts) {
        if (!kept.empty() && fs::entryExists(at(kept))) {
            // Kept as a second link of the old file, which still has its name, or moved aside.
            if (sameFile(at(kept), at(name))) must(host::removeFile(at(kept)), setPath, at(kept));
            else must(host::moveReplacing(at(kept), at(name)), setPath, at(name));
        }
        // A pending file still there means the new part never took its name. If it is gone and
        // kept is empty, the file at name is the new part; if kept is not empty, the old file has
        // been put back above.
        if (fs::entryExists(at(pending))) must(host::removeFile(at(pending)), setPath, at(pending));
        else if (kept.empty()) must(host::removeFile(at(name)), setPath, at(name)); // the new part, where none was
    }
    // No kept file means the stale part never left its name.
    for (const auto& [name, kept] : journal.stale)
        if (fs::entryExists(at(kept))) must(host::moveReplacing(at(kept), at(name)), setPath, at(name));
}

// Whether a file named target belongs to the set: the set's own name, one of
// its parts, its journal, or a file committed with it.
bool ofTheSet(const std::string& target, const std::string& setName, const std::vector<std::string>& alongside) {
    if (target == setName || target == fs::baseName(setJournalPath(setName))) return true;
    for (const std::string& path : alongside)
        if (target == fs::baseName(path)) return true;
    // A part of another set in the same directory parses too, hence the comparison with setName.
    const std::optional<PartName> part = parsePartName(target);
    return part && part->setPath() == setName;
}

} // namespace

SetJournal::SetJournal(std::string setPath, std::vector<std::string> stale, StreamOpener open)
    : setPath_(std::move(setPath)), dir_(directoryOf(setPath_)), open_(std::move(open)) {
    // The kept names are chosen now, so that the journal can record them before published moves
    // anything.
    for (std::string& path : stale) stale_.push_back(Entry{fs::baseName(path), "", host::keptAsideName(fs::baseName(path))});
}

SetJournal::~SetJournal() = default;

std::string SetJournal::inDirectory(const std::string& name) const { return fs::joinPath(dir_, name); }

void SetJournal::write(const char* state) {
    std::string text = std::string(kHeader) + "\nstate\t" + state + "\n";
    // For a part with no old file the line ends in a tab, which parse needs to count four fields.
    for (const Entry& p : parts_) text += "part\t" + escaped(p.name) + "\t" + escaped(p.pending) + "\t" + escaped(p.kept) + "\n";
    for (const Entry& s : stale_) text += "stale\t" + escaped(s.name) + "\t" + escaped(s.kept) + "\n";
    const std::string path = setJournalPath(setPath_);
    held_.reset(); // the old state gives way to the new one
    std::unique_ptr<Stream> journal = open_(path, OpenMode::Replace);
    if (journal->write(text.data(), text.size()) != text.size())
        throw ImageError(ErrorKind::Host, "Cannot write file " + path, journal->lastError());
    journal->commit();
    // The writing stream is closed before the path is opened again to be held.
    journal.reset();
    held_ = open_(path, OpenMode::Read);
}

void SetJournal::begin(const std::vector<const Stream*>& parts) {
    for (const Stream* part : parts) {
        const std::string name = fs::baseName(part->path());
        if (part->pendingPath().empty()) return; // not files of this host: nothing a later run could act on
        // Asked before the new part takes the name: rollBack deletes the file at name when kept is
        // empty, and restores the old one otherwise.
        const bool old = fs::entryExists(part->path());
        parts_.push_back(Entry{name, fs::baseName(part->pendingPath()), old ? fs::baseName(part->keptPath()) : ""});
    }
    write("forward");
}

void SetJournal::published() {
    // Stale files are moved aside, not deleted, so that they can be put back. The count grows
    // after a move succeeds: if the second of three fails it stays 1, and rollingBack returns just
    // the first.
    for (; staleMoved_ < stale_.size(); ++staleMoved_) {
        const Entry& s = stale_[staleMoved_];
        if (const std::string why = host::moveReplacing(inDirectory(s.name), inDirectory(s.kept)); !why.empty())
            throw ImageError(ErrorKind::Host, "Cannot remove " + inDirectory(s.name) + ", a part of an older image of that name", why);
    }
}

void SetJournal::rollingBack() {
    // Written before anything is put back, so that a run stopped midway is rolled back and not
    // forward.
    if (!parts_.empty()) write("back");
    for (; staleMoved_ > 0; --staleMoved_) {
        const Entry& s = stale_[staleMoved_ - 1];
        if (const std::string why = host::moveReplacing(inDirectory(s.kept), inDirectory(s.name)); !why.empty())
            throw ImageError(ErrorKind::Host, "Cannot put back " + inDirectory(s.name) + " (it is kept as " + inDirectory(s.kept) + ")", why);
    }
}

void SetJournal::done() {
    // After rollingBack the count is 0, so nothing is deleted here and just the journal goes.
    for (std::size_t k = 0; k < staleMoved_; ++k)
        if (const std::string why = host::removeFile(inDirectory(stale_[k].kept)); !why.empty())
            throw ImageError(ErrorKind::Host, "Cannot remove " + inDirectory(stale_[k].kept) + ", an old part of " + setPath_ +
                                 " kept aside (the next run that writes the set removes it)",
                             why);
    // Let go before the removal, which Windows can refuse for an open file.
    held_.reset();
    if (parts_.empty()) return;
    const std::string path = setJournalPath(setPath_);
    if (const std::string why = host::removeFile(path); !why.empty())
        throw ImageError(ErrorKind::Host, "Cannot remove the journal " + path + " of " + setPath_ +
                             " (the set is whole; the next run that writes the set removes it)",
                         why);
    host::syncDirectory(dir_);
}

bool repairSet(const std::string& setPath, const StreamOpener& open, const std::vector<std::string>& alongside) {
    const std::string dir = directoryOf(setPath);
    const std::string path = setJournalPath(setPath);
    const bool journaled = fs::entryExists(path);
    if (journaled) {
        std::string text;
        {
            // Held by a run that is committing the set now: not ours to finish.
            std::unique_ptr<Stream> journal;
            try {
                // Opened for writing just to learn whether another run holds the journal; the text
                // is read through a second stream.
                journal = open(path, OpenMode::Write);
            } catch (const ImageError& e) {
                throw ImageError(ErrorKind::Host, "Cannot repair the set " + setPath + ": its journal " + path + " cannot be taken",
                                 e.reason());
            }
            journal.reset();
            text = readAll(*open(path, OpenMode::Read));
        }
        const std::optional<Journal> journal = parse(text);
        if (!journal) throw ImageError(ErrorKind::Corrupt, "Cannot repair the set " + setPath + ": its journal " + path + " is damaged");
        if (journal->state == "forward") rollForward(*journal, dir, setPath);
        else rollBack(*journal, dir, setPath);
        // The moves must reach the disk before the journal is removed, or a power cut could leave
        // a half-changed set with nothing to repair it by.
        host::syncDirectory(dir);
        must(host::removeFile(path), setPath, path);
        host::syncDirectory(dir);
    }
    const std::string setName = fs::baseName(setPath);
    // The sweep runs with or without a journal, but after the replay, which may still need pending
    // files. A directory that cannot be listed is passed over.
    if (const auto entries = fs::listDirectory(dir))
        for (const fs::DirEntry& e : *entries)
            if (const auto target = host::abandonedFileTarget(e.name); target && ofTheSet(*target, setName, alongside))
                host::removeIfAbandoned(fs::joinPath(dir, e.name));
    return journaled;
}

} // namespace diskorra
