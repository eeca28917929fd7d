/*
 * Builds an image in memory from a tree of nodes, and converts such trees to host files and back
 * for comparison. A plan first fixes each entry's offset and links within its table. Maker then
 * hands out sectors from one running counter, writes file data, descends into subdirectories and
 * writes the table after them, once the sectors it names are known. The byte places noted on the
 * way are what field, moveData and moveTable later rely on to patch the finished image, so data
 * and tables should be moved only through those two methods.
 */
#include "support/image_maker.hpp"

#include "image/cp1252.hpp"
#include "host/utf8_path.hpp"
#include "image/format.hpp"
#include "support/temp_dir.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>

namespace diskorra::test {
namespace {

namespace fmt = diskorra::format;
namespace stdfs = std::filesystem;

constexpr std::int64_t kSector = fmt::kSectorSize;

// Expects a value that is not negative: 2049 rounded to 2048 gives 4096, while 0 and exact
// multiples stay as they are.
std::int64_t roundUp(std::int64_t value, std::int64_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// A nonzero attribute byte is stored exactly as given, so a directory node with its own value must
// include the directory bit itself.
std::uint8_t attributesOf(const Node& n) {
    if (n.attributes != 0) return n.attributes;
    return n.directory ? fmt::kAttrDirectory : fmt::kAttrArchive;
}

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Must match the length entryRecord produces, since the plans place the next entry by it. A 3-byte
// name after the 14 bytes of fixed fields makes 17, padded to 20.
std::int64_t recordLength(const Node& n) { return roundUp(fmt::kEntryName + std::int64_t(n.name.size()), fmt::kEntryAlignment); }

// Where each entry of one table goes, and its links, before sectors are known.
struct TablePlan {
    // These point into the caller's nodes, which must stay in place while the plan is used. The
    // vectors below run parallel to this one.
    std::vector<const Node*> order; // entries in table order
    // Offsets are in bytes from the table's start, but the links are stored in units of 4 bytes.
    std::vector<std::int64_t> offset;
    std::vector<std::uint16_t> left, right;
    std::int64_t size = 0;
};

TablePlan planChain(const std::vector<Node>& children) {
    TablePlan p;
    std::int64_t pos = 0;
    for (const Node& n : children) {
        p.order.push_back(&n);
        p.offset.push_back(pos);
        pos += recordLength(n);
    }
    p.size = pos;
    for (std::size_t i = 0; i < p.order.size(); ++i) {
        p.left.push_back(0);
        // With two 3-byte names the second entry is at byte 20, so the first one's right link is
        // 5. The last entry gets 0, which can mean "no link" because offset 0 is the first entry
        // and nothing links back to it.
        p.right.push_back(i + 1 < p.order.size() ? std::uint16_t(p.offset[i + 1] / 4) : 0);
    }
    return p;
}

TablePlan planTree(const std::vector<Node>& children) {
    std::vector<const Node*> sorted;
    for (const Node& n : children) sorted.push_back(&n);
    // Names that differ only in case compare equal here and keep the order they were given in.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Node* a, const Node* b) { return upper(a->name) < upper(b->name); });
    TablePlan p;
    std::int64_t pos = 0;
    // Pre-order placement puts the tree's root at offset 0; returns the node's index in p.order.
    auto place = [&](auto&& self, int lo, int hi) -> int {
        if (lo >= hi) return -1;
        // The middle entry becomes the subtree's root: of three entries, index 1 is placed first,
        // then 0 as its left child and 2 as its right.
        int mid = (lo + hi) / 2;
        std::int64_t len = recordLength(*sorted[mid]);
        // A 20-byte record due at byte 2040 would end at 2060, so it starts at 2048 instead and
        // leaves an 8-byte gap.
        if (pos % kSector + len > kSector) pos = roundUp(pos, kSector); // never straddle a sector
        int index = int(p.order.size());
        p.order.push_back(sorted[mid]);
        p.offset.push_back(pos);
        p.left.push_back(0);
        p.right.push_back(0);
        pos += len;
        // Children are placed before the parent's links are filled in, because their offsets
        // depend on the gaps. The parent is reached by index, as the recursive calls grow the
        // vectors and may reallocate them.
        int l = self(self, lo, mid);
        int r = self(self, mid + 1, hi);
        if (l >= 0) p.left[index] = std::uint16_t(p.offset[l] / 4);
        if (r >= 0) p.right[index] = std::uint16_t(p.offset[r] / 4);
        return index;
    };
    place(place, 0, int(sorted.size()));
    // Even an empty directory takes a sector here, which layDirectory then writes as pure fill.
    p.size = sorted.empty() ? kSector : roundUp(pos, kSector);
    return p;
}

class Maker {
public:
    explicit Maker(Layout layout) : layout_(layout) {}

    MadeImage make(const std::vector<Node>& root, std::uint64_t fileTime) {
        std::uint32_t size = 0;
        // Laying out the root comes first because it yields the sector and size the volume
        // descriptor has to name. It also lays out everything below the root.
        std::uint32_t sector = layDirectory(root, "", size);
        std::int64_t vd = fmt::kVolumeDescriptorOffset;
        image_.putBytes(vd, std::string(fmt::kMagic));
        image_.putU32(vd + fmt::kVdRootSector, sector);
        image_.putU32(vd + fmt::kVdRootSize, size);
        image_.putU32(vd + fmt::kVdFileTime, std::uint32_t(fileTime));
        image_.putU32(vd + fmt::kVdFileTime + 4, std::uint32_t(fileTime >> 32));
        image_.putBytes(vd + fmt::kVdTrailingMagic, std::string(fmt::kMagic));
        // The bytes written may stop short of the space handed out, as when a file ends inside its
        // last sector, so the larger of the two counts. An empty chain root writes nothing at
        // sector 264, yet the image still reaches 540672 bytes and is padded to 589824.
        std::int64_t end = std::max<std::int64_t>(std::int64_t(image_.bytes.size()), nextSector_ * kSector);
        image_.bytes.resize(std::size_t(roundUp(end, fmt::kImageSizeMultiple)), '\0');
        // The image is moved out, so a Maker serves for one image only.
        return std::move(image_);
    }

private:
    // Zero bytes reserve nothing: the returned sector is then also the one the next allocation
    // gets. An empty directory in the chain layout therefore names a sector that may belong to
    // something else, with size 0.
    std::uint32_t allocate(std::int64_t bytes) {
        std::uint32_t sector = std::uint32_t(nextSector_);
        nextSector_ += roundUp(bytes, kSector) / kSector;
        return sector;
    }

    static std::string join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

    // Table, then the files' data in table order, then each subdirectory; returns the table's sector.
    std::uint32_t layDirectory(const std::vector<Node>& children, const std::string& path, std::uint32_t& size) {
        // The record keeps the name's length in one byte, so a longer name could not be stored.
        for (const Node& n : children)
            if (n.name.size() > 255) throw std::invalid_argument("image_maker: name longer than 255 bytes");
        TablePlan plan = layout_ == Layout::Chain ? planChain(children) : planTree(children);
        // The table's sectors are reserved before any of its contents, which puts it ahead of them
        // in the image although its bytes are written last.
        std::uint32_t tableSector = allocate(plan.size);
        std::int64_t start = fmt::sectorOffset(tableSector);
        size = std::uint32_t(plan.size);
        image_.tables[path] = {start, size};

        std::vector<std::uint32_t> sectors(plan.order.size(), 0), sizes(plan.order.size(), 0);
        for (std::size_t i = 0; i < plan.order.size(); ++i) {
            const Node& n = *plan.order[i];
            // Empty files keep sector 0 and size 0 and get no dataAt entry.
            if (n.directory || n.data.empty()) continue;
            sectors[i] = allocate(std::int64_t(n.data.size()));
            sizes[i] = std::uint32_t(n.data.size());
            image_.dataAt[join(path, n.name)] = fmt::sectorOffset(sectors[i]);
            image_.putBytes(fmt::sectorOffset(sectors[i]), n.data);
        }
        for (std::size_t i = 0; i < plan.order.size(); ++i) {
            const Node& n = *plan.order[i];
            // The recursive call fills sizes[i] through its reference parameter, so the record
            // below gets both the subdirectory's sector and its table size.
            if (n.directory) sectors[i] = layDirectory(n.children, join(path, n.name), sizes[i]);
        }

        // The fill covers whole sectors, beyond the exact size of a chain table, and must come
        // before the records, which it would otherwise overwrite. What stays visible are the gaps
        // and the tail.
        if (plan.size > 0) image_.putBytes(start, std::string(std::size_t(roundUp(plan.size, kSector)), char(fmt::kTableFill)));
        for (std::size_t i = 0; i < plan.order.size(); ++i) {
            const Node& n = *plan.order[i];
            image_.entryAt[join(path, n.name)] = start + plan.offset[i];
            image_.putBytes(start + plan.offset[i],
                            entryRecord(plan.left[i], plan.right[i], sectors[i], sizes[i], attributesOf(n), n.name));
        }
        return tableSector;
    }

    Layout layout_;
    MadeImage image_;
    std::int64_t nextSector_ = fmt::kRootTableSector;
};

// Calls readTree for a directory, which calls back here for each entry, so a whole subtree is read
// into memory.
Node readNode(const stdfs::path& p) {
    Node n;
    n.name = fs::fromPath(p.filename());
    if (stdfs::is_directory(p)) {
        n.directory = true;
        n.children = readTree(fs::fromPath(p));
    } else {
        n.data = readFile(fs::fromPath(p));
    }
    return n;
}

} // namespace

Node fileNode(std::string name, std::string data, std::uint8_t attributes) {
    Node n;
    n.name = std::move(name);
    n.data = std::move(data);
    n.attributes = attributes;
    return n;
}

Node dirNode(std::string name, std::vector<Node> children, std::uint8_t attributes) {
    Node n;
    n.name = std::move(name);
    n.directory = true;
    n.children = std::move(children);
    n.attributes = attributes;
    return n;
}

// Growth comes before the copy, so a write past the end leaves zeros between the old end and the
// new bytes. The image never shrinks here.
void MadeImage::putBytes(std::int64_t at, const std::string& data) {
    if (std::int64_t(bytes.size()) < at + std::int64_t(data.size())) bytes.resize(std::size_t(at) + data.size(), '\0');
    std::copy(data.begin(), data.end(), bytes.begin() + at);
}

void MadeImage::putU8(std::int64_t at, std::uint8_t value) { putBytes(at, std::string(1, char(value))); }

void MadeImage::putU16(std::int64_t at, std::uint16_t value) { putLE(bytes, std::size_t(at), value, 2); }

void MadeImage::putU32(std::int64_t at, std::uint32_t value) { putLE(bytes, std::size_t(at), value, 4); }

namespace {

// Moves count bytes at from to sector, zeroing the old place; returns the new byte.
std::int64_t moveBytes(MadeImage& image, std::int64_t from, std::int64_t count, std::uint32_t sector) {
    // The bytes are copied out and their old place zeroed before they are written again, so the
    // move also works when the two ranges overlap.
    const std::string moved = image.bytes.substr(std::size_t(from), std::size_t(count));
    image.putBytes(from, std::string(std::size_t(count), '\0'));
    const std::int64_t to = fmt::sectorOffset(sector);
    image.putBytes(to, moved);
    // A move beyond the old end can leave the image at an odd length, so it is padded again.
    image.bytes.resize(std::size_t(roundUp(std::int64_t(image.bytes.size()), fmt::kImageSizeMultiple)), '\0');
    return to;
}

} // namespace

void MadeImage::moveData(const std::string& path, std::uint32_t sector) {
    // The size comes from the record, but whole sectors are moved: 3000 bytes take 4096 with them.
    // For an empty file dataAt.at throws, as it has no data to move.
    const std::int64_t size = le32(bytes, field(path, fmt::kEntrySize));
    dataAt[path] = moveBytes(*this, dataAt.at(path), roundUp(size, kSector), sector);
    putU32(field(path, fmt::kEntryStartSector), sector);
}

void MadeImage::moveTable(const std::string& path, std::uint32_t sector) {
    TablePlace& table = tables.at(path);
    const std::int64_t from = table.start;
    const std::int64_t to = moveBytes(*this, from, roundUp(table.size, kSector), sector);
    // The records inside the table move with it, so their noted places shift by the same distance.
    // Tables of subdirectories and file data stay where they are, and the sectors named in the
    // records remain right.
    for (auto& [entry, at] : entryAt)
        if (at >= from && at < from + table.size) at += to - from;
    table.start = to;
    // The root has no entry record; the volume descriptor names it. Any other table is named by
    // its record in the parent's table, which this move leaves in place.
    if (path.empty())
        putU32(fmt::kVolumeDescriptorOffset + fmt::kVdRootSector, sector);
    else
        putU32(field(path, fmt::kEntryStartSector), sector);
}

void MadeImage::writeTo(const std::string& path, std::int64_t partitionOffset) const {
    std::ofstream out(fs::toPath(path), std::ios::binary | std::ios::trunc);
    out.seekp(partitionOffset);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Stream errors stick, so this one check covers opening, seeking and writing.
    if (!out) throw std::runtime_error("cannot write image fixture " + path);
}

MadeImage makeImage(const std::vector<Node>& root, Layout layout, std::uint64_t fileTime) {
    return Maker(layout).make(root, fileTime);
}

std::string entryRecord(std::uint16_t left, std::uint16_t right, std::uint32_t sector, std::uint32_t size,
                        std::uint8_t attributes, const std::string& name) {
    std::string r;
    // Writing at the current end appends, so the order of the calls below is the order of the
    // fields on disc: 2+2+4+4+1+1 bytes, then the name.
    auto put = [&r](std::uint32_t v, int n) { putLE(r, r.size(), v, n); };
    put(left, 2);
    put(right, 2);
    put(sector, 4);
    put(size, 4);
    put(attributes, 1);
    put(std::uint32_t(name.size()), 1);
    r += name;
    r.resize(std::size_t(roundUp(std::int64_t(r.size()), 4)), char(fmt::kTableFill));
    return r;
}

void writeTree(const std::string& dir, const std::vector<Node>& root) {
    for (const Node& n : root) {
        std::string p = dir + "/" + cp1252ToUtf8(n.name);
        if (n.directory) {
            // Made before its contents, so that an empty directory appears too.
            makeDirs(p);
            writeTree(p, n.children);
        } else {
            writeFile(p, n.data);
        }
    }
}

std::vector<Node> readTree(const std::string& dir) {
    std::vector<Node> nodes;
    for (const auto& e : stdfs::directory_iterator(fs::toPath(dir))) nodes.push_back(readNode(e.path()));
    // Directory iteration has no set order, and comparing nodes depends on the order of children.
    std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.name < b.name; });
    return nodes;
}

std::vector<Node> normalised(const std::vector<Node>& nodes) {
    std::vector<Node> out;
    for (const Node& n : nodes) {
        // Names are converted before the sort because readTree sorts UTF-8 names, and the order
        // can differ: the euro sign is 0x80 in Windows-1252, before 0xE9 for é, but its UTF-8 form
        // starts with E2, after C3.
        Node c = n.directory ? dirNode(cp1252ToUtf8(n.name), normalised(n.children)) : fileNode(cp1252ToUtf8(n.name), n.data);
        out.push_back(std::move(c));
    }
    std::sort(out.begin(), out.end(), [](const Node& a, const Node& b) { return a.name < b.name; });
    return out;
}

// The order of children and the attributes count, so trees from different sources should go
// through normalised or readTree first.
bool operator==(const Node& a, const Node& b) {
    return a.name == b.name && a.directory == b.directory && a.data == b.data && a.children == b.children &&
           a.attributes == b.attributes;
}

// GoogleTest finds this by argument-dependent lookup. File contents are reduced to their length to
// keep messages short.
void PrintTo(const Node& n, std::ostream* os) {
    *os << (n.directory ? "dir " : "file ") << '"' << n.name << '"';
    if (n.directory) {
        *os << " {";
        for (const Node& c : n.children) {
            PrintTo(c, os);
            *os << "; ";
        }
        *os << "}";
    } else {
        *os << " (" << n.data.size() << " bytes)";
    }
}

} // namespace diskorra::test
