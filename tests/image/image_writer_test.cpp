// The image writers: each kind of output, decoded by the rules of its format,
// gives back exactly the plain image, whatever the number of threads; split
// outputs keep to their part limits.
#include "host/file_stream.hpp"
#include "image/codec.hpp"
#include "image/container_kinds.hpp"
#include "image/image_error.hpp"
#include "image/image_writer.hpp"
#include "image/sector_source.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <lz4.h>
#include <lz4hc.h>

#include <filesystem>
#include <random>

namespace diskorra::test {
namespace {

constexpr std::size_t kSector = 2048;

std::uint64_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes; i-- > 0;) v = v << 8 | std::uint8_t(b.at(at + std::size_t(i)));
    return v;
}

int lz4Length(const std::string& sector, int level) {
    std::string out(std::size_t(LZ4_compressBound(int(kSector))), '\0');
    return LZ4_compress_HC(sector.data(), out.data(), int(kSector), int(out.size()), level);
}

// Sectors of every sort a compressor meets: zeros, noise it cannot shrink,
// text it can, and sectors whose LZ4 block is 2032 to 2039 bytes long, which
// CCI stores compressed and CSO does not.
std::string mixedImage(std::size_t sectors, int level) {
    std::mt19937 random(7);
    std::string borderline;
    for (std::size_t noise = 1990; noise <= kSector && borderline.empty(); ++noise) {
        std::string s(kSector, '\0');
        std::mt19937 r{unsigned(noise)};
        for (std::size_t i = 0; i < noise; ++i) s[i] = char(r());
        const int n = lz4Length(s, level);
        if (n >= 2032 && n <= 2039) borderline = s;
    }
    EXPECT_FALSE(borderline.empty()) << "no sector compresses to 2032..2039 bytes";
    std::string image;
    for (std::size_t i = 0; i < sectors; ++i) {
        std::string s(kSector, '\0');
        switch (i % 5) {
        case 0: break;
        case 1: for (char& c : s) c = char(random()); break;
        case 2: for (std::size_t k = 0; k < kSector; ++k) s[k] = "DISKORRA sector text "[k % 21]; s[0] = char(i); break;
        case 3: s = borderline.empty() ? s : borderline; break;
        case 4: for (std::size_t k = 0; k < kSector; k += 3) s[k] = char(random()); break;
        }
        image += s;
    }
    return image;
}

std::string decodeBlock(const std::string& block, const std::string& where) {
    std::string sector(kSector, '\0');
    const int n = LZ4_decompress_safe(block.data(), sector.data(), int(block.size()), int(kSector));
    EXPECT_EQ(n, int(kSector)) << where << ": block does not decode to one sector";
    return sector;
}

// A CCI set decoded by the format's rules, checking each rule on the way.
std::string decodeCci(const std::vector<std::string>& slices, int level) {
    std::string image;
    for (std::size_t s = 0; s < slices.size(); ++s) {
        const std::string& f = slices[s];
        const std::string where = "slice " + std::to_string(s + 1);
        EXPECT_EQ(f.substr(0, 4), "CCIM") << where;
        EXPECT_EQ(le(f, 4, 4), 32u) << where;
        const std::uint64_t decoded = le(f, 8, 8), indexAt = le(f, 16, 8);
        EXPECT_EQ(le(f, 24, 4), kSector);
        EXPECT_EQ(le(f, 28, 1), 1u);
        EXPECT_EQ(le(f, 29, 1), 2u);
        EXPECT_EQ(le(f, 30, 2), 0u);
        EXPECT_EQ(decoded % kSector, 0u);
        const std::size_t n = decoded / kSector;
        EXPECT_EQ(f.size(), indexAt + 4 * (n + 1)) << where << ": the index ends the file";
        EXPECT_EQ(le(f, indexAt + 4 * n, 4), indexAt / 4) << where << ": last entry is the end of the records";
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t e = le(f, indexAt + 4 * i, 4), next = le(f, indexAt + 4 * (i + 1), 4);
            const std::size_t at = (e & 0x7FFFFFFF) * 4, size = (next & 0x7FFFFFFF) * 4 - at;
            const bool compressed = e >> 31;
            if (compressed) {
                const std::size_t pad = std::uint8_t(f.at(at)), length = size - 1 - pad;
                EXPECT_LT(length, 2040u);
                EXPECT_EQ(f.substr(at + 1 + length, pad), std::string(pad, '\0'));
                image += decodeBlock(f.substr(at + 1, length), where);
            } else {
                EXPECT_EQ(size, kSector) << where << " sector " << i;
                image += f.substr(at, kSector);
            }
            EXPECT_EQ(compressed, lz4Length(image.substr(image.size() - kSector), level) < 2040)
                << where << " sector " << i << ": compressed exactly when the block is under 2040 bytes";
        }
    }
    return image;
}

// A CSO set: header and index in the first part, offsets restarting at 0 in each later part.
std::string decodeCso(const std::vector<std::string>& parts, int level) {
    const std::string& head = parts.at(0);
    EXPECT_EQ(head.substr(0, 4), "CISO");
    EXPECT_EQ(le(head, 4, 4), 24u);
    const std::uint64_t total = le(head, 8, 8);
    EXPECT_EQ(le(head, 16, 4), kSector);
    EXPECT_EQ(le(head, 20, 1), 2u);
    EXPECT_EQ(le(head, 21, 1), 2u);
    EXPECT_EQ(le(head, 22, 2), 0u);
    for (const std::string& p : parts) EXPECT_EQ(p.size() % 0x400, 0u) << "parts end on a multiple of 0x400";
    const std::size_t n = total / kSector;
    std::string image;
    std::size_t part = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t e = le(head, 24 + 4 * i, 4), next = le(head, 24 + 4 * (i + 1), 4);
        std::size_t at = (e & 0x7FFFFFFF) * 4, end = (next & 0x7FFFFFFF) * 4;
        if (i > 0 && at < (le(head, 24 + 4 * (i - 1), 4) & 0x7FFFFFFF) * 4) ++part; // offsets went back: next part
        if (end < at) end = parts.at(part).size();                                 // the next record starts a part
        const std::string& f = parts.at(part);
        const bool compressed = e >> 31;
        if (compressed) {
            const std::size_t length = le(f, at, 4);
            EXPECT_LE(4 + length, end - at);
            EXPECT_LT(length + 4 + 12, kSector);
            image += decodeBlock(f.substr(at + 4, length), "part " + std::to_string(part + 1));
        } else {
            image += f.substr(at, kSector);
        }
        EXPECT_EQ(compressed, lz4Length(image.substr(image.size() - kSector), level) + 4 + 12 < int(kSector))
            << "sector " << i << ": compressed exactly when length + 16 is under 2048";
    }
    EXPECT_EQ(part + 1, parts.size()) << "every part holds records";
    return image;
}

struct Written {
    std::vector<std::string> parts;
};

// Writes image through a writer in pieces of odd sizes, with the zero runs
// given as forward seeks, into files under dir.
Written writeImage(const TempDir& dir, const std::string& name, const OutputFormat& format, const std::string& image) {
    std::vector<std::string> paths;
    auto writer = makeImageWriter(format, std::int64_t(image.size()), dir / name, [&](int part) {
        paths.push_back(dir / (name + "." + std::to_string(part)));
        return newFileStream(paths.back());
    });
    std::size_t at = 0;
    for (std::size_t piece = 1000; at < image.size(); piece = piece * 7 % 9001 + 1) {
        const std::size_t n = std::min(piece, image.size() - at);
        if (image.compare(at, n, std::string(n, '\0')) == 0 && at + n < image.size()) {
            EXPECT_TRUE(writer->seek(std::int64_t(at + n)));
        } else {
            writeBytes(*writer, image.data() + at, n);
        }
        at += n;
    }
    writer->finish();
    EXPECT_EQ(writer->parts(), int(paths.size()));
    writer.reset();
    Written w;
    for (const std::string& p : paths) w.parts.push_back(readFile(p));
    return w;
}

struct WriterCase {
    const char* what;
    ContainerKind kind;
    bool split;
    std::int64_t splitAt;
    std::size_t sectors;
    int expectedParts; // 0: more than one
};

class ImageWriters : public ::testing::TestWithParam<WriterCase> {};

TEST_P(ImageWriters, DecodeToThePlainImageTheSameWithAnyNumberOfThreads) {
    const WriterCase& c = GetParam();
    const int level = 9;
    const std::string image = mixedImage(c.sectors, level);
    TempDir dir;
    std::vector<std::string> previous;
    for (unsigned threads : {1u, 3u, 0u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const OutputFormat format{c.kind, c.split, level, threads, c.splitAt};
        const Written w = writeImage(dir, "out" + std::to_string(threads), format, image);
        if (c.expectedParts > 0) {
            EXPECT_EQ(int(w.parts.size()), c.expectedParts);
        } else {
            EXPECT_GT(w.parts.size(), 1u);
        }
        std::string decoded;
        switch (c.kind) {
        case ContainerKind::Cci: decoded = decodeCci(w.parts, level); break;
        case ContainerKind::Cso: decoded = decodeCso(w.parts, level); break;
        default:
            for (std::size_t p = 0; p < w.parts.size(); ++p) {
                if (c.split) {
                    EXPECT_LE(std::int64_t(w.parts[p].size()), c.splitAt) << "part " << p + 1;
                }
                if (p + 1 < w.parts.size()) {
                    EXPECT_EQ(std::int64_t(w.parts[p].size()), c.splitAt) << "part " << p + 1;
                }
                decoded += w.parts[p];
            }
        }
        EXPECT_TRUE(decoded == image) << "decoded output differs from the image";
        // A CCI slice holds what fits under the split point, its index
        // included; a CSO part moves on once its records pass it, ending at
        // most a sector and its padding to 0x400 later.
        if (c.kind == ContainerKind::Cci && c.split) {
            for (std::size_t p = 0; p < w.parts.size(); ++p) {
                const auto size = std::int64_t(w.parts[p].size());
                EXPECT_LE(size, c.splitAt) << "part " << p + 1 << " passes the split point";
                if (p + 1 < w.parts.size()) {
                    EXPECT_GT(size + 4 + 2048, c.splitAt) << "part " << p + 1 << " ended while a sector still fitted";
                }
            }
        }
        if (c.kind == ContainerKind::Cso && c.split) {
            for (std::size_t p = 0; p < w.parts.size(); ++p) {
                const auto size = std::int64_t(w.parts[p].size());
                EXPECT_LE(size, (c.splitAt + 2048 + 0x3FF) / 0x400 * 0x400) << "part " << p + 1;
                if (p + 1 < w.parts.size()) {
                    EXPECT_GT(size, c.splitAt) << "a part ended before passing the limit";
                }
            }
        }
        // Our reader, given the parts under the names a set has, reads the image back.
        const std::string ext = extensionOf(c.kind);
        const std::string base = dir / ("read" + std::to_string(threads));
        for (std::size_t p = 0; p < w.parts.size(); ++p)
            writeFile(w.parts.size() == 1 ? base + ext : base + "." + std::to_string(p + 1) + ext, w.parts[p]);
        auto source = openSectorSource(w.parts.size() == 1 ? base + ext : base + ".1" + ext, fileStreamOpener());
        std::string read(image.size(), '\0');
        ASSERT_EQ(source->size(), std::int64_t(image.size()));
        EXPECT_EQ(source->readAt(0, read.data(), read.size()), read.size());
        EXPECT_TRUE(read == image) << "our reader reads another image";
        // Sectors out of order, back and forth across the pages of the index the reader keeps.
        std::string sector(kSector, '\0');
        for (std::size_t k = 0, n = image.size() / kSector; k < std::min<std::size_t>(n, 97); ++k) {
            const std::size_t at = (k * 7919 + (k % 2) * n / 2) % n * kSector;
            ASSERT_EQ(source->readAt(std::int64_t(at), sector.data(), kSector), kSector);
            ASSERT_TRUE(image.compare(at, kSector, sector) == 0) << "sector " << at / kSector;
        }
        if (!previous.empty()) {
            EXPECT_TRUE(w.parts == previous) << "output depends on the number of threads";
        }
        previous = w.parts;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ImageWriters,
    ::testing::Values(WriterCase{"plain", ContainerKind::Plain, false, 0, 37, 1},
                      WriterCase{"plain_split", ContainerKind::Plain, true, 16 * 2048, 37, 3},
                      WriterCase{"plain_split_that_fits", ContainerKind::Plain, true, 64 * 2048, 37, 1},
                      WriterCase{"cci", ContainerKind::Cci, false, 0, 5000, 1},
                      WriterCase{"cci_split", ContainerKind::Cci, true, 6000, 40, 0},
                      WriterCase{"cso", ContainerKind::Cso, false, 0, 5000, 1},
                      WriterCase{"cso_split", ContainerKind::Cso, true, 6000, 40, 0},
                      // Indexes of several batches and pages: the writer writes them and the reader reads them a piece at a time.
                      WriterCase{"cci_long_index", ContainerKind::Cci, false, 0, 16500, 1},
                      WriterCase{"cso_long_index", ContainerKind::Cso, false, 0, 16500, 1},
                      WriterCase{"cso_long_index_split", ContainerKind::Cso, true, 12 << 20, 16500, 0},
                      WriterCase{"cci_empty", ContainerKind::Cci, false, 0, 0, 1},
                      WriterCase{"cso_empty", ContainerKind::Cso, false, 0, 0, 1}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.what); });

// libCCI closes a slice before a sector that could take it, its index
// counted, past the split point; at level 12 its slices of the peers' source
// image (split every 0xC000 bytes, tests/fixtures/peers/README.md) are the
// bytes ours are.
TEST(ImageWriterPeers, SplitCciSlicesAreCutWhereLibCciCutsThem) {
    const std::string dir = std::string(DISKORRA_PEER_FIXTURES) + "/edge/";
    const std::string image = readFile(dir + "source.iso");
    TempDir temp;
    const Written w = writeImage(temp, "out", OutputFormat{ContainerKind::Cci, true, 12, 0, 0xC000}, image);
    ASSERT_EQ(w.parts.size(), 3u);
    for (std::size_t p = 0; p < w.parts.size(); ++p) {
        const std::string peer = readFile(dir + "libcci-split." + std::to_string(p + 1) + ".cci");
        EXPECT_EQ(w.parts[p].size(), peer.size()) << "part " << p + 1;
        EXPECT_TRUE(w.parts[p] == peer) << "part " << p + 1;
    }
}

TEST(ImageWriterRefusals, LevelsOutsideOneToTwelveAndImagesOfTheWrongLength) {
    TempDir dir;
    auto opener = [&](int part) { return newFileStream(dir / ("p" + std::to_string(part))); };
    for (int level : {0, 13, -1}) {
        OutputFormat format{ContainerKind::Cci, false, level};
        EXPECT_THROW(makeImageWriter(format, 4096, "x.cci", opener), ImageError) << level;
    }
    EXPECT_THROW(makeImageWriter(OutputFormat{}, 1000, "x.iso", opener), ImageError);
    // A CSO announces its size in its header, so it must get exactly that many bytes.
    for (std::size_t written : {std::size_t(2048), std::size_t(3 * 2048)}) {
        auto writer = makeImageWriter(OutputFormat{ContainerKind::Cso}, 2 * 2048, "x.cso", opener);
        const std::string bytes(written, 'x');
        const bool wrote = writer->write(bytes.data(), bytes.size()) == bytes.size();
        EXPECT_THROW(
            {
                if (!wrote) throw ImageError(ErrorKind::Host, writer->lastError());
                writer->finish();
            },
            ImageError)
            << written;
    }
}

} // namespace
} // namespace diskorra::test
