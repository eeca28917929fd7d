// Extraction speed against a plain file copy of the same bytes.
//
//   bench_extract [--work DIR] [--rounds N] [IMAGE]
//
// Without IMAGE it writes DIR/bench.iso (chain layout, a little over 1 GiB of
// pseudo-random file data in a few large and many small files). It then runs
// rounds of an extraction into DIR/extracted and a plain copy of the extracted
// tree into DIR/copied (read/write with a 1 MiB buffer, as cp does). The page
// cache cannot be dropped here, so the first round only warms it: both sides
// then read from the cache and write into it. Dirty pages are synced before
// each timed step. It prints the best time of each side over the later rounds
// and their ratio.
#include "extract/extract_iso.hpp"
#include "image/format.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
namespace fmt = diskorra::format;
using Clock = std::chrono::steady_clock;

struct BenchFile {
    std::string name;
    std::uint32_t size;
    std::uint32_t sector = 0;
};

std::int64_t roundUp(std::int64_t v, std::int64_t m) { return (v + m - 1) / m * m; }

void put(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// One chain-layout table: left 0, right naming the next entry, 0xFF padding.
std::string chainTable(const std::vector<BenchFile>& files, std::uint8_t attributes,
                       const std::vector<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>>& dirs = {}) {
    struct E {
        std::string name;
        std::uint32_t sector, size;
        std::uint8_t attr;
    };
    std::vector<E> entries;
    for (const BenchFile& f : files) entries.push_back({f.name, f.sector, f.size, attributes});
    for (const auto& d : dirs) entries.push_back({d.first, d.second.first, d.second.second, fmt::kAttrDirectory});
    std::string table;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::int64_t len = roundUp(14 + std::int64_t(entries[i].name.size()), 4);
        std::uint32_t next = i + 1 < entries.size() ? std::uint32_t((std::int64_t(table.size()) + len) / 4) : 0;
        put(table, 0, 2);
        put(table, next, 2);
        put(table, entries[i].sector, 4);
        put(table, entries[i].size, 4);
        put(table, entries[i].attr, 1);
        put(table, std::uint32_t(entries[i].name.size()), 1);
        table += entries[i].name;
        table.resize(std::size_t(roundUp(std::int64_t(table.size()), 4)), char(0xFF));
    }
    return table;
}

class Writer {
public:
    explicit Writer(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        if (fd_ < 0) throw std::runtime_error("cannot create " + path);
    }
    ~Writer() { ::close(fd_); }
    void at(std::int64_t pos, const void* data, std::size_t n) {
        if (::pwrite(fd_, data, n, pos) != ssize_t(n)) throw std::runtime_error("write failed");
    }
    void at(std::int64_t pos, const std::string& s) { at(pos, s.data(), s.size()); }

private:
    int fd_;
};

// Writes a chain-layout image: root holds the large files and directory "small".
void makeBenchImage(const std::string& path) {
    std::vector<BenchFile> big, small;
    for (int i = 0; i < 6; ++i) big.push_back({"large_" + std::to_string(i) + ".bin", std::uint32_t(160u * 1024 * 1024 + 12345u * std::uint32_t(i))});
    for (int i = 0; i < 400; ++i) small.push_back({"small_" + std::to_string(i) + ".dat", std::uint32_t(100000 + 997 * i)});

    std::int64_t sector = fmt::kRootTableSector;
    std::string rootProbe = chainTable(big, fmt::kAttrArchive, {{"small", {0, 0}}});
    std::int64_t rootSector = sector;
    sector += roundUp(std::int64_t(rootProbe.size()), fmt::kSectorSize) / fmt::kSectorSize;
    for (BenchFile& f : big) {
        f.sector = std::uint32_t(sector);
        sector += roundUp(f.size, fmt::kSectorSize) / fmt::kSectorSize;
    }
    std::string smallTable = chainTable(small, fmt::kAttrArchive);
    std::int64_t smallSector = sector;
    sector += roundUp(std::int64_t(smallTable.size()), fmt::kSectorSize) / fmt::kSectorSize;
    for (BenchFile& f : small) {
        f.sector = std::uint32_t(sector);
        sector += roundUp(f.size, fmt::kSectorSize) / fmt::kSectorSize;
    }
    smallTable = chainTable(small, fmt::kAttrArchive);
    std::string root = chainTable(big, fmt::kAttrArchive, {{"small", {std::uint32_t(smallSector), std::uint32_t(smallTable.size())}}});

    Writer w(path);
    std::string vd(fmt::kMagic);
    put(vd, std::uint32_t(rootSector), 4);
    put(vd, std::uint32_t(root.size()), 4);
    w.at(fmt::kVolumeDescriptorOffset, vd);
    w.at(fmt::sectorOffset(std::uint32_t(rootSector)), root);
    w.at(fmt::sectorOffset(std::uint32_t(smallSector)), smallTable);

    std::vector<std::uint64_t> block(1 << 17); // 1 MiB of pseudo-random data at a time
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    auto fill = [&](const BenchFile& f) {
        for (std::int64_t done = 0; done < f.size;) {
            for (auto& v : block) { x ^= x << 13; x ^= x >> 7; x ^= x << 17; v = x; }
            std::size_t n = std::size_t(std::min<std::int64_t>(std::int64_t(block.size() * 8), f.size - done));
            w.at(fmt::sectorOffset(f.sector) + done, block.data(), n);
            done += std::int64_t(n);
        }
    };
    for (const BenchFile& f : big) fill(f);
    for (const BenchFile& f : small) fill(f);
    // Whole 64 KiB units, as a built image has.
    w.at(roundUp(sector * fmt::kSectorSize, fmt::kImageSizeMultiple) - 1, "", 1);
}

void plainCopy(const stdfs::path& from, const stdfs::path& to, std::vector<char>& buffer, std::int64_t& bytes) {
    stdfs::create_directory(to);
    for (const auto& e : stdfs::directory_iterator(from)) {
        stdfs::path target = to / e.path().filename();
        if (e.is_directory()) {
            plainCopy(e.path(), target, buffer, bytes);
            continue;
        }
        int in = ::open(e.path().c_str(), O_RDONLY);
        int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) throw std::runtime_error("copy: cannot open " + e.path().string());
        ssize_t got;
        while ((got = ::read(in, buffer.data(), buffer.size())) > 0) {
            if (::write(out, buffer.data(), std::size_t(got)) != got) throw std::runtime_error("copy: short write");
            bytes += got;
        }
        ::close(in);
        ::close(out);
    }
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// User plus system time of this process, which other load on the machine disturbs less than wall time.
double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

struct Times {
    double wall = 1e9, cpu = 1e9;
    void keepBest(double w, double c) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

} // namespace

int main(int argc, char** argv) {
    std::string work = (stdfs::temp_directory_path() / "diskorra-bench").string();
    std::string image;
    int rounds = 4;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--work" && i + 1 < argc) work = argv[++i];
        else if (a == "--rounds" && i + 1 < argc) rounds = std::max(2, std::atoi(argv[++i]));
        else if (a == "--help" || a == "-h") { std::puts("usage: bench_extract [--work DIR] [--rounds N] [IMAGE]"); return 0; }
        else image = a;
    }
    try {
        stdfs::create_directories(work);
        if (image.empty()) {
            image = work + "/bench.iso";
            if (!stdfs::exists(image)) {
                std::printf("writing %s ...\n", image.c_str());
                makeBenchImage(image);
            }
        }
        std::printf("image %s, %.1f MiB\n", image.c_str(), double(stdfs::file_size(image)) / (1 << 20));
        stdfs::path extracted = work + "/extracted", copied = work + "/copied";
        std::vector<char> buffer(1 << 20);
        Times extractTime, copyTime;
        std::int64_t bytes = 0;
        for (int round = 1; round <= rounds; ++round) {
            stdfs::remove_all(extracted);
            stdfs::remove_all(copied);
            stdfs::create_directory(extracted);
            diskorra::NullReportSink sink;
            ::sync();
            auto t0 = Clock::now();
            double c0 = cpuSeconds();
            if (!diskorra::extractISO(image, extracted.string(), sink)) throw std::runtime_error("not an Xbox image");
            double ew = seconds(Clock::now() - t0), ec = cpuSeconds() - c0;
            bytes = 0;
            ::sync();
            auto t1 = Clock::now();
            double c1 = cpuSeconds();
            plainCopy(extracted, copied, buffer, bytes);
            double cw = seconds(Clock::now() - t1), cc = cpuSeconds() - c1;
            std::printf("round %d%s: extract %.3f s (cpu %.3f s), plain copy %.3f s (cpu %.3f s)\n", round,
                        round == 1 ? " (warms the cache)" : "", ew, ec, cw, cc);
            if (round == 1) continue;
            extractTime.keepBest(ew, ec);
            copyTime.keepBest(cw, cc);
        }
        double mib = double(bytes) / (1 << 20);
        std::printf("file data %.1f MiB; best of rounds 2..%d:\n", mib, rounds);
        std::printf("extract    %.3f s  %.0f MiB/s  (cpu %.3f s)\n", extractTime.wall, mib / extractTime.wall, extractTime.cpu);
        std::printf("plain copy %.3f s  %.0f MiB/s  (cpu %.3f s)\n", copyTime.wall, mib / copyTime.wall, copyTime.cpu);
        std::printf("ratio extract / copy: %.2f wall, %.2f cpu\n", extractTime.wall / copyTime.wall, extractTime.cpu / copyTime.cpu);
        stdfs::remove_all(extracted);
        stdfs::remove_all(copied);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_extract: %s\n", e.what());
        return 1;
    }
    return 0;
}
