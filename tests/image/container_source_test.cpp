// CCI and CSO containers, whole and split: read back byte for byte against
// the plain image, sector by sector without decoding what comes before, and
// refused with a message naming the fault when they are corrupt.
#include "host/file_stream.hpp"
#include "image/container_kinds.hpp"
#include "image/image_error.hpp"
#include "image/sector_source.hpp"
#include "support/container_writer.hpp"
#include "support/failing_stream.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

namespace diskorra {
namespace {

using namespace test;

// Builds containers in memory, writes them to a temporary folder, opens them with openSectorSource
// and compares what comes out with the plain image. The tests of sound containers loop over the
// table in kinds(), so a row added there is read whole, at odd offsets and one sector at a time.
// The corrupt ones start from the four sectors of tinyImage: each row of kCorrupt spoils a sound
// container, and the message that failure() catches is matched against the row's text.
constexpr std::size_t kSector = 2048;

// The C++ standard fixes the sequence mt19937 gives for a seed, so the fixtures are the same on
// every run. Each draw is cut down to one byte.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(random());
    return s;
}

// Repeats the text until it reaches n bytes or more, then cuts off the excess: 7000 bytes of a
// 6-byte text take 1167 copies, 7002 bytes, less the last two. The text must not be empty unless n
// is 0, or the loop would not end.
std::string textBytes(std::size_t n, const std::string& text) {
    std::string s;
    while (s.size() < n) s += text;
    s.resize(n);
    return s;
}

// An Xbox image whose sectors compress well (zeros, text) and not at all (random data).
const std::string& sampleImage() {
    // Built on first use and then shared, so the reference stays valid and all tests compare
    // against the same bytes.
    static const std::string bytes =
        makeImage({fileNode("default.xbe", randomBytes(9000, 1)), fileNode("readme.txt", textBytes(7000, "text; ")),
                   dirNode("media", {fileNode("intro.wmv", randomBytes(kSector * 3, 2)), fileNode("empty", "")})})
            .bytes;
    return bytes;
}

std::int64_t totalSize(const std::vector<std::string>& parts) {
    std::int64_t total = 0;
    for (const std::string& p : parts) total += std::int64_t(p.size());
    return total;
}

// One way of storing an image, with the kind a source should report after opening it.
struct Kind {
    const char* name;
    // Turns the plain image into the contents of the files to write, in part order; a single
    // string means a container that is not split.
    std::function<std::vector<std::string>(const std::string&)> make;
    ContainerKind kind;
    const char* ext() const { return recordOf(kind).extension; }
};

const std::vector<Kind>& kinds() {
    // The unmarked row leaves the compressed flag out of the index and must still read back. It
    // exists for CCI alone, because a compressed CSO record without the flag is refused, as
    // kCorrupt shows. The split rows must give at least three parts, which ReadsBackThePlainImage
    // asserts.
    static const std::vector<Kind> all = {
        {"CCI", [](const std::string& i) { return std::vector<std::string>{makeCci(i)}; }, ContainerKind::Cci},
        {"CCI, compressed records unmarked",
         [](const std::string& i) { return std::vector<std::string>{makeCci(i, {.markCompressed = false})}; },
         ContainerKind::Cci},
        {"split CCI", [](const std::string& i) { return makeSplitCci(i, 100); }, ContainerKind::Cci},
        {"CSO", [](const std::string& i) { return std::vector<std::string>{makeCso(i)}; }, ContainerKind::Cso},
        {"split CSO", [](const std::string& i) { return makeSplitCso(i, 6000); }, ContainerKind::Cso},
    };
    return all;
}

// Every container kind the records list is read back, and sought out of
// order, by the tests below; the plain image is sector_source_test's.
TEST(ContainerSource, EveryKindTheRecordsListHasCases) {
    for (const ContainerRecord& record : containerKinds()) {
        if (record.kind == ContainerKind::Plain) continue;
        // A container kind added to the records without a row in kinds() fails here under its own
        // name.
        EXPECT_TRUE(std::any_of(kinds().begin(), kinds().end(), [&](const Kind& k) { return k.kind == record.kind; }))
            << record.name;
    }
}

TEST(ContainerSource, ReadsBackThePlainImage) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        auto parts = k.make(sampleImage());
        const bool split = parts.size() > 1;
        // With three parts or more, the second part opened below is a middle one, with neighbours
        // on both sides.
        if (std::string(k.name).starts_with("split")) {
            ASSERT_GT(parts.size(), 2u);
        }
        TempDir dir;
        std::vector<std::string> names;
        if (split) {
            writeParts(dir.path(), "game", k.ext(), parts);
            // A set may be opened by its first part, by a later one or by the name without a
            // number, and gives the whole image each time.
            names = {"game.1." + std::string(k.ext()), "game.2." + std::string(k.ext()), "game." + std::string(k.ext())};
        } else {
            // Found by content: the extension says nothing.
            writeFile(dir / "game.img", parts[0]);
            names = {"game.img"};
        }
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            auto source = openSectorSource(dir / name, fileStreamOpener());
            // The path stays the one that was asked for, even where the reading starts in another
            // part.
            EXPECT_EQ(source->path(), dir / name);
            EXPECT_EQ(source->size(), std::int64_t(sampleImage().size()));
            EXPECT_EQ(readAll(*source), sampleImage());
            ContainerInfo info = source->container();
            EXPECT_EQ(info.kind, k.kind);
            EXPECT_EQ(info.parts, int(parts.size()));
            EXPECT_EQ(info.storedSize, totalSize(parts));
            // Holds because the sample has enough compressible sectors to outweigh the headers and
            // the index.
            EXPECT_LT(info.storedSize, source->size());
            // No single file holds the image's bytes in order, so there is no plain stream to hand
            // out.
            EXPECT_EQ(source->plainStream(), nullptr);
        }
    }
}

// The fixture exercises both kinds of record: compressed ones and sectors stored as they are.
TEST(ContainerSource, FixtureHoldsCompressedAndStoredRecords) {
    std::string cci = makeCci(sampleImage());
    // The CCI header keeps the place of its index at byte 16, as an 8-byte number.
    std::size_t indexAt = std::size_t(getLE(cci, 16, 8));
    std::size_t compressed = 0, stored = 0;
    for (std::size_t k = 0; k < sampleImage().size() / kSector; ++k) {
        // An entry gives where its record starts, and the next entry where it ends. The index has
        // one entry more than there are sectors, so the last sector has a next entry too.
        auto entry = getLE(cci, indexAt + 4 * k, 4), next = getLE(cci, indexAt + 4 * k + 4, 4);
        ((entry & 0x80000000u) ? compressed : stored) += 1;
        // The top bit marks a compressed record and the rest counts units of 4 bytes. A stored
        // sector therefore spans 512 units, 512 * 4 = 2048; its own entry needs no masking, as the
        // bit is clear.
        if (!(entry & 0x80000000u)) {
            EXPECT_EQ(((next & 0x7FFFFFFF) - entry) * 4, kSector);
        }
    }
    EXPECT_GT(compressed, 0u);
    EXPECT_GT(stored, 0u);
}

TEST(ContainerSource, RandomReadsMatchAndStreamReadsMatch) {
    const std::string& image = sampleImage();
    const std::int64_t end = std::int64_t(image.size());
    struct Read {
        std::int64_t at;
        std::size_t n;
    };
    // Sector 32 starts at 0x10000, so the 30 bytes from 7 before it take 7 from sector 31 and 23
    // from sector 32. Five sectors' worth read one byte late touches six sectors, the first and
    // last only in part.
    const Read reads[] = {
        {0x10000, 20},                 // the magic, inside one sector
        {0x10000 - 7, 30},             // across a sector boundary
        {std::int64_t(kSector) * 264, kSector * 5}, // whole sectors
        {std::int64_t(kSector) * 264 + 1, kSector * 5}, // the same, off by one
        {end - 3, 3},
        {0, 1},
    };
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        auto paths = writeParts(dir.path(), "game", k.ext(), k.make(image));
        auto source = openSectorSource(paths[0], fileStreamOpener());
        // A second way into the same source, whose seek and read must give what readAt gives.
        auto stream = sourceStream(*source);
        for (const Read& r : reads) {
            SCOPED_TRACE(r.at);
            std::string got(r.n, '\0');
            ASSERT_EQ(source->readAt(r.at, got.data(), r.n), r.n);
            EXPECT_EQ(got, image.substr(std::size_t(r.at), r.n));
            std::string streamed(r.n, '\0');
            ASSERT_TRUE(stream->seek(r.at));
            ASSERT_EQ(stream->read(streamed.data(), r.n), r.n);
            EXPECT_EQ(streamed, got);
        }
        char past[4];
        // Reading at the very end returns zero bytes and does not throw.
        EXPECT_EQ(source->readAt(end, past, sizeof past), 0u);
    }
}

// What a source says it stores as it is (for copies straight from the stored
// file) is the image's own bytes, at the file and place it names; runs end
// where a part ends or a compressed sector begins.
TEST(ContainerSource, StoredRunsHoldTheImageBytes) {
    const std::string& image = sampleImage();
    const auto size = std::int64_t(image.size());
    std::vector<Kind> all = kinds();
    // These two rows are added here only, as the other tests are about containers. Without
    // compression each of their sectors must lie in a run.
    all.push_back({"plain", [](const std::string& i) { return std::vector<std::string>{i}; }, ContainerKind::Plain});
    all.push_back({"split", [](const std::string& i) { return splitBytes(i, 40 * kSector); }, ContainerKind::Plain});
    for (const Kind& k : all) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        const std::vector<std::string> parts = k.make(image);
        const auto paths = writeParts(dir.path(), "game", k.ext(), parts);
        auto source = openSectorSource(paths[0], fileStreamOpener());
        std::int64_t stored = 0, decodedOnly = 0, longest = 0;
        for (std::int64_t at = 0; at < size; at += std::int64_t(kSector)) {
            // Asks for all that remains from each sector start, so the answer shows how far a run
            // reaches and not how much was wanted.
            const StoredRun run = source->storedRun(at, size - at);
            // No file means that the sector can be had only by decoding it.
            if (!run.file) {
                ++decodedOnly;
                continue;
            }
            ++stored;
            longest = std::max(longest, run.length);
            ASSERT_GT(run.length, 0);
            ASSERT_LE(at + run.length, size);
            std::string got(std::size_t(run.length), '\0');
            // Goes around the source and reads the named file directly, which is how a copy would
            // use the run.
            ASSERT_TRUE(run.file->seek(run.offset));
            ASSERT_EQ(run.file->read(got.data(), got.size()), got.size());
            // Compared inside ASSERT_TRUE so that a mismatch prints the offset and not the whole
            // binary run.
            ASSERT_TRUE(got == image.substr(std::size_t(at), got.size())) << "at " << at;
        }
        EXPECT_GT(stored, 0);
        if (k.kind == ContainerKind::Plain) {
            EXPECT_EQ(decodedOnly, 0);
            // For the split image that is 40 * 2048 = 81920 bytes, from offset 0 to the end of the
            // first part; unsplit, it is the whole image.
            EXPECT_EQ(longest, std::int64_t(parts[0].size())) << "a run goes to the end of its part";
        } else {
            EXPECT_GT(decodedOnly, 0) << "compressed sectors are not stored as they are";
        }
        // The end of the image is past the last sector, so nothing is stored there.
        EXPECT_EQ(source->storedRun(size, 1).file, nullptr);
    }
}

// Reading one sector reads its own record and nothing of the records before it.
TEST(ContainerSource, OneSectorReadsOnlyItsRecord) {
    const std::string& image = sampleImage();
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        auto paths = writeParts(dir.path(), "game", k.ext(), k.make(image));
        auto budget = std::make_shared<FaultBudget>();
        auto source = openSectorSource(paths[0], failingOpener(budget));
        // Goes from the last sector towards the front, so no read can simply carry on from the one
        // before it.
        for (std::int64_t sector : {std::int64_t(image.size() / kSector) - 1, std::int64_t(270), std::int64_t(3)}) {
            SCOPED_TRACE(sector);
            // Taken anew for each sector, so neither the opening nor earlier reads count against
            // the limit.
            std::int64_t before = budget->bytesRead;
            char byte = 0;
            ASSERT_EQ(source->readAt(sector * std::int64_t(kSector) + 100, &byte, 1), 1u);
            EXPECT_EQ(byte, image[std::size_t(sector) * kSector + 100]);
            // One record at most (a stored sector, or a compressed one read up to the largest
            // size a record may have); the records before sector 270 take several KiB.
            EXPECT_LE(budget->bytesRead - before, std::int64_t(kSector) + 64);
        }
    }
}

TEST(ContainerSource, FailingReadNamesThePart) {
    TempDir dir;
    auto paths = writeParts(dir.path(), "game", "cci", makeSplitCci(sampleImage(), 100));
    auto budget = std::make_shared<FaultBudget>();
    auto source = openSectorSource(paths[0], failingOpener(budget));
    // Set only after opening, which has to read the headers; from here on the first read of data
    // fails.
    budget->readBytes = 0;
    std::string all(std::size_t(source->size()), '\0');
    // The text stops before the number, since the place is that of a record in the stored part and
    // not the image offset 0.
    const std::string failure = "Cannot read file " + paths[0] + " at byte ";
    if (const auto e = expectImageError([&] { source->readAt(0, all.data(), all.size()); }, failure)) {
        EXPECT_TRUE(std::string(e->what()).starts_with(failure)) << e->what();
    }
}

// ---- corrupt containers -------------------------------------------------

// Four sectors: zeros, text, counting bytes (all compress) and random data (stored).
std::string tinyImage() {
    std::string counting(kSector, '\0');
    // The value wraps after 255, so the sector repeats one run of 256 bytes eight times, which is
    // why it compresses.
    for (std::size_t i = 0; i < kSector; ++i) counting[i] = char(i);
    return std::string(kSector, '\0') + textBytes(kSector, "abc") + counting + randomBytes(kSector, 9);
}

// Opens the image and reads all of it, because some faults show in the header or index and others
// only when a record is decoded. Returns the message, or a fixed text when nothing went wrong; an
// exception other than ImageError passes through and fails the test.
std::string failure(const std::string& path) {
    try {
        auto source = openSectorSource(path, fileStreamOpener());
        readAll(*source);
    } catch (const ImageError& e) {
        return e.what();
    }
    return "read without error";
}

using Parts = std::vector<std::string>;

// Making and spoiling are separate steps, so the test can first prove that the same parts read
// well before the damage. An emptied part stands for a missing file.
struct CorruptCase {
    const char* name;
    const char* ext;
    std::function<Parts()> make;
    std::function<void(Parts&)> spoil;
    const char* problem; // after "Corrupt image PATH: "; % is the folder
};

std::size_t cciIndex(const std::string& c) { return std::size_t(getLE(c, 16, 8)); }
// Gives the byte where entry k itself lies, for rows that overwrite it; k may equal the sector
// count, which is the end entry.
std::size_t cciEntry(const std::string& c, std::size_t k) { return cciIndex(c) + 4 * k; }
// Gives the byte where record k starts: the flag in the top bit is masked off and the rest
// multiplied by 4, so an entry of 0x80000008 leads to byte 32.
std::size_t cciRecord(const std::string& c, std::size_t k) { return std::size_t(getLE(c, cciEntry(c, k), 4) & 0x7FFFFFFF) * 4; }
// A CSO has no index offset in its header; the index follows straight after the 24 header bytes.
std::size_t csoRecord(const std::string& c, std::size_t k) { return std::size_t(getLE(c, 24 + 4 * k, 4) & 0x7FFFFFFF) * 4; }

Parts cci() { return {makeCci(tinyImage())}; }
Parts cso() { return {makeCso(tinyImage())}; }

// Rows overwrite fields by their byte. In both headers the header size is at 4 and the image size
// at 8; CCI has block size at 24, version at 28 and alignment at 29, CSO has them at 16, 20 and
// 21. Image sizes are changed to test the index against the file: 2^60 bytes are 2^49 sectors,
// which with the end entry need 562949953421313 entries. Records 0 to 2 are compressed and record
// 3 is stored, so a row's record number decides which fault it can show.
const CorruptCase kCorrupt[] = {
    {"CCI cut inside its header", "cci", cci, [](Parts& p) { p[0].resize(20); }, "the file ends inside the CCI header"},
    {"CCI header size", "cci", cci, [](Parts& p) { putLE(p[0], 4, 64, 4); }, "CCI header size is 64, not 32"},
    {"CCI block size", "cci", cci, [](Parts& p) { putLE(p[0], 24, 4096, 4); }, "CCI block size is 4096, not 2048"},
    {"CCI version", "cci", cci, [](Parts& p) { putLE(p[0], 28, 2, 1); }, "CCI version is 2, not 1"},
    {"CCI index alignment", "cci", cci, [](Parts& p) { putLE(p[0], 29, 0, 1); }, "CCI index alignment is 0, not 2"},
    {"CCI decoded size not whole sectors", "cci", cci, [](Parts& p) { putLE(p[0], 8, 4 * 2048 + 1, 8); },
     "decoded size 8193 is not a multiple of 2048"},
    {"CCI decoded size far beyond the file", "cci", cci, [](Parts& p) { putLE(p[0], 8, 1ull << 60, 8); },
     "the index of 562949953421313 entries at byte @ does not fit in the file's # bytes"},
    {"CCI index offset past the end", "cci", cci, [](Parts& p) { putLE(p[0], 16, p[0].size() + 4, 8); },
     "the index of 5 entries at byte # does not fit in the file's # bytes"},
    {"CCI cut inside its index", "cci", cci, [](Parts& p) { p[0].resize(p[0].size() - 1); },
     "the index of 5 entries at byte @ does not fit in the file's # bytes"},
    {"CCI header two sectors short of its index", "cci", cci,
     [](Parts& p) { putLE(p[0], 8, getLE(p[0], 8, 8) - 2 * 2048, 8); },
     "the header says the part decodes to # bytes, but its index at byte # holds # sectors (# bytes) up to the file's end"},
    {"CCI bytes after its index", "cci", cci, [](Parts& p) { p[0] += "xy"; },
     "the header says the part decodes to # bytes, but its index at byte # holds # sectors (# bytes) up to the file's end"},
    {"CCI entry outside the file", "cci", cci, [](Parts& p) { putLE(p[0], cciEntry(p[0], 4), 0x10000000, 4); },
     "index entry 4 points outside the file"},
    {"CCI entry going backwards", "cci", cci,
     [](Parts& p) { putLE(p[0], cciEntry(p[0], 2), getLE(p[0], cciEntry(p[0], 1), 4) - 1, 4); },
     "index entry 2 goes backwards"},
    {"CCI entry into the header", "cci", cci, [](Parts& p) { putLE(p[0], cciEntry(p[0], 0), 0x80000004, 4); },
     "index entry 0 points into the header"},
    {"CCI empty record", "cci", cci,
     [](Parts& p) { putLE(p[0], cciEntry(p[0], 2), getLE(p[0], cciEntry(p[0], 1), 4), 4); }, "record 1 is empty"},
    {"CCI padding eating the block", "cci", cci, [](Parts& p) { p[0][cciRecord(p[0], 1)] = char(0xFF); },
     "record 1 holds no compressed data"},
    {"CCI block cut short by its padding count", "cci", cci,
     [](Parts& p) { p[0][cciRecord(p[0], 2)] = char(p[0][cciRecord(p[0], 2)] + 4); },
     "record 2 does not decode to 2048 bytes"},
    {"CCI stored sector marked compressed", "cci", cci,
     [](Parts& p) { putLE(p[0], cciEntry(p[0], 3), getLE(p[0], cciEntry(p[0], 3), 4) | 0x80000000, 4); },
     "record 3 does not decode to 2048 bytes"},
    {"split CCI part without a header", "cci", [] { return makeSplitCci(tinyImage(), 1); },
     [](Parts& p) { p[1] = tinyImage().substr(0, 600); }, "%/game.2.cci: no CCI header"},
    {"split CCI middle part missing", "cci", [] { return makeSplitCci(tinyImage(), 1); },
     [](Parts& p) { p[1].clear(); }, "part %/game.2.cci is missing"},

    {"CSO cut inside its header", "cso", cso, [](Parts& p) { p[0].resize(10); }, "the file ends inside the CSO header"},
    {"CSO version", "cso", cso, [](Parts& p) { putLE(p[0], 20, 3, 1); }, "CSO version is 3, not 2"},
    {"CSO header size", "cso", cso, [](Parts& p) { putLE(p[0], 4, 0, 4); }, "CSO header size is 0, not 24"},
    {"CSO block size", "cso", cso, [](Parts& p) { putLE(p[0], 16, 0x800 * 16, 4); }, "CSO block size is 32768, not 2048"},
    {"CSO index alignment", "cso", cso, [](Parts& p) { putLE(p[0], 21, 11, 1); }, "CSO index alignment is 11, not 2"},
    {"CSO total size not whole sectors", "cso", cso, [](Parts& p) { putLE(p[0], 8, 2047, 8); },
     "total size 2047 is not a multiple of 2048"},
    {"CSO total size far beyond the file", "cso", cso, [](Parts& p) { putLE(p[0], 8, 1ull << 62, 8); },
     "the index of 2251799813685249 entries does not fit in the file's # bytes"},
    {"CSO said to hold more than any disc", "cso", cso,
     [](Parts& p) {
         // One sector more than 16 GiB: 8388608 + 1. The 64-bit type is needed because 16 << 30
         // does not fit in an int.
         const std::uint64_t sectors = (std::uint64_t(16) << 30) / 2048 + 1;
         putLE(p[0], 8, sectors * 2048, 8);
         // Stretches the file with zeros until the whole index fits, end entry included. Otherwise
         // the check that the index fits in the file would refuse it, and the size limit would go
         // untested.
         p[0].resize(std::size_t(24 + 4 * (sectors + 1)));
     },
     "it says it holds an image of # bytes, more than the # bytes of the largest image read"},
    {"CSO entry into the index", "cso", cso, [](Parts& p) { putLE(p[0], 24, 0x80000000 | 8, 4); },
     "index entry 0 points into the header or the index"},
    {"CSO entry going backwards", "cso", cso, [](Parts& p) { putLE(p[0], 24 + 4 * 2, getLE(p[0], 24 + 4, 4) - 1, 4); },
     "index entry 2 goes backwards"},
    {"CSO entry outside the file", "cso", cso, [](Parts& p) { putLE(p[0], 24 + 4 * 3, 0x40000000, 4); },
     "index entry 3 points outside the file"},
    {"CSO end entry outside the file", "cso", cso, [](Parts& p) { putLE(p[0], 24 + 4 * 4, 0x40000000, 4); },
     "index entry 4 points outside the file"},
    {"CSO empty record", "cso", cso, [](Parts& p) { putLE(p[0], 24 + 4 * 2, getLE(p[0], 24 + 4, 4), 4); },
     "record 1 is empty"},
    {"CSO length running past the record", "cso", cso, [](Parts& p) { putLE(p[0], csoRecord(p[0], 1), 5000, 4); },
     "record 1 has a length of 5000 bytes that runs past it"},
    {"CSO block one byte short", "cso", cso,
     [](Parts& p) { putLE(p[0], csoRecord(p[0], 2), getLE(p[0], csoRecord(p[0], 2), 4) - 1, 4); },
     "record 2 does not decode to 2048 bytes"},
    {"CSO compressed record unmarked", "cso", cso,
     [](Parts& p) { putLE(p[0], 24 + 4 * 1, getLE(p[0], 24 + 4, 4) & 0x7FFFFFFF, 4); },
     "record 1 is shorter than a sector"},
    {"split CSO next part missing", "cso", [] { return makeSplitCso(tinyImage(), 2100); },
     [](Parts& p) { p.resize(1); }, "index entry # moves on to a part after %/game.1.cso, which is missing"},
    {"split CSO part the index never reaches", "cso", [] { return makeSplitCso(tinyImage(), 2100); },
     [](Parts& p) { p.push_back(std::string(1024, '\0')); }, "part %/game.3.cso holds no record of the index"},
};

// Replaces % with the folder, @ with the first number in actual and # with
// the next; checks the rest of the text exactly.
bool matches(std::string expected, const std::string& dir, const std::string& actual) {
    // The folder goes in before the comparison, which then has only plain text and number signs to
    // deal with.
    for (std::size_t at; (at = expected.find('%')) != std::string::npos;) expected.replace(at, 1, dir);
    std::size_t a = 0, e = 0;
    while (e < expected.size() && a < actual.size()) {
        // Both signs are handled alike: each takes one whole run of digits, whatever its value, so
        // "byte @" matches "byte 96" as well as "byte 3120".
        if (expected[e] == '@' || expected[e] == '#') {
            // At least one digit is required. The cast is there because isdigit is undefined for
            // negative char values.
            if (!std::isdigit((unsigned char)actual[a])) return false;
            while (a < actual.size() && std::isdigit((unsigned char)actual[a])) ++a;
            ++e;
        } else if (expected[e++] != actual[a++]) {
            return false;
        }
    }
    // Both texts must be used up, so a message with words missing or added at its end does not
    // match.
    return e == expected.size() && a == actual.size();
}

TEST(ContainerSource, CorruptContainersNameTheProblem) {
    for (const CorruptCase& c : kCorrupt) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Parts parts = c.make();
        // A single container is game.EXT; the parts of a set game.1.EXT, game.2.EXT, ...
        const bool set = parts.size() > 1;
        auto write = [&](const Parts& p) {
            if (!set) {
                writeFile(dir / ("game." + std::string(c.ext)), p[0]);
                return std::vector<std::string>{dir / ("game." + std::string(c.ext))};
            }
            // Clears out the unspoilt files of the first write. Without this, a part dropped by
            // the spoiling would still be in the folder and the set would read well.
            for (const auto& old : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(old);
            auto paths = writeParts(dir.path(), "game", c.ext, p);
            // Parts are all written first and the empty ones then removed, so the parts after a
            // gap keep their numbers.
            for (std::size_t i = 0; i < p.size(); ++i)
                if (p[i].empty()) std::filesystem::remove(paths[i]);
            return paths;
        };
        // Shows that the error found afterwards comes from the spoiling and not from the fixture.
        ASSERT_EQ(failure(write(parts)[0]), "read without error") << "the unspoilt fixture";
        c.spoil(parts);
        // The error is expected to start with the path that was opened, the first part of a set,
        // even when the fault lies in another part that the rest of the message names.
        std::string opened = write(parts)[0];
        std::string got = failure(opened);
        EXPECT_TRUE(matches("Corrupt image " + opened + ": " + c.problem, dir.path(), got)) << got;
    }
}

TEST(ContainerSource, DeflateCisoIsRefusedPlainly) {
    TempDir dir;
    std::string ciso = makeCso(tinyImage());
    // Only the header changes and the records stay LZ4, so the refusal has to come from the
    // version number.
    putLE(ciso, 20, 1, 1);
    // In a version 2 file a header size of 0 is reported as corrupt, so the version must be looked
    // at before the size for the message below to appear.
    putLE(ciso, 4, 0, 4); // version 1 files often leave the header size 0
    writeFile(dir / "game.cso", ciso);
    // The message says unsupported and not corrupt, as such a file may be perfectly sound.
    EXPECT_EQ(failure(dir / "game.cso"), "Unsupported image " + dir / "game.cso" +
                                              ": CISO version 1 (deflate) cannot be read; only LZ4 CSO of version 2 can");
}

} // namespace
} // namespace diskorra
