// Extraction speed against `cp -r` of the same tree, on tmpfs and on the disk,
// and extraction from a CCI container against extraction from the plain image.
//
//   bench_extract [--disk DIR] [--tmpfs DIR] [--rounds N] [--mib N]
//
// In each place (DIR on the disk, default a folder under the system's temp
// folder; tmpfs, default /dev/shm) it writes a tree of pseudo-random data (a
// few large files and many small ones, N MiB in all, default 512), builds an
// image of it with createISO and removes the tree. Each round then extracts the
// image with extractISO into one folder and copies that extracted tree with
// `cp -r` into another, and extracts a CCI container of the same image (made
// with the test-side container writer) into a third, dirty pages synced before
// each timed step; the folders are removed again. The first round only warms
// the page cache (it cannot be dropped here). Printed: each round's wall
// times, and per place the medians over the later rounds of extract / cp and
// of CCI extract / plain extract.
#include "builder/create_iso.hpp"
#include "extract/extract_iso.hpp"
#include "random_data.hpp"
#include "support/container_writer.hpp"
#include "support/temp_dir.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string disk = (stdfs::temp_directory_path() / "diskorra-bench").string();
    std::string tmpfs = "/dev/shm/diskorra-bench";
    int rounds = 6;
    std::uint64_t mib = 512;
};

// Six large files make up three quarters of the data, 400 small ones the rest.
void makeTree(const std::string& root, std::uint64_t mib) {
    const std::uint64_t total = mib << 20;
    stdfs::create_directories(root + "/small");
    for (int i = 0; i < 6; ++i)
        bench::fillRandomFile(root + "/large_" + std::to_string(i) + ".bin", total * 3 / 4 / 6 + 12345u * unsigned(i),
                              std::uint64_t(i + 1));
    for (int i = 0; i < 400; ++i)
        bench::fillRandomFile(root + "/small/small_" + std::to_string(i) + ".dat",
                              total / 4 / 400 * (50 + std::uint64_t(i) % 100) / 100, std::uint64_t(100 + i));
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// cp -r from to, as a child process; throws when it fails.
void copyTree(const std::string& from, const std::string& to) {
    const char* argv[] = {"cp", "-r", from.c_str(), to.c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        throw std::runtime_error("cannot start cp");
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("cp -r " + from + " " + to + " failed");
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Ratios {
    double extractToCp = 0;
    double cciToPlain = 0;
};

double timedExtract(const std::string& image, const std::string& target) {
    diskorra::NullReportSink sink;
    stdfs::create_directory(target);
    ::sync();
    auto start = Clock::now();
    if (!diskorra::extractISO(image, target, sink)) throw std::runtime_error("not an Xbox image: " + image);
    return secondsSince(start);
}

// One place: the medians over the rounds after the first.
Ratios benchPlace(const std::string& label, const std::string& dir, const Options& options) {
    stdfs::remove_all(dir);
    stdfs::create_directories(dir);
    const std::string image = dir + "/bench.iso", cci = dir + "/bench.cci";
    std::printf("%s (%s): writing %llu MiB of data, its image and a CCI of it ...\n", label.c_str(), dir.c_str(),
                static_cast<unsigned long long>(options.mib));
    makeTree(dir + "/tree", options.mib);
    diskorra::NullReportSink sink;
    diskorra::createISO(image, dir + "/tree", sink);
    stdfs::remove_all(dir + "/tree");
    diskorra::test::writeFile(cci, diskorra::test::makeCci(diskorra::test::readFile(image)));

    std::vector<double> toCp, toPlain;
    const std::string extracted = dir + "/extracted", copied = dir + "/copied", fromCci = dir + "/from-cci";
    for (int round = 1; round <= options.rounds; ++round) {
        const double extract = timedExtract(image, extracted);
        ::sync();
        auto t1 = Clock::now();
        copyTree(extracted, copied);
        const double cp = secondsSince(t1);
        const double cciExtract = timedExtract(cci, fromCci);
        for (const std::string& folder : {extracted, copied, fromCci}) stdfs::remove_all(folder);
        std::printf("  round %d%s: extract %.3f s, cp -r %.3f s, extract from CCI %.3f s\n", round,
                    round == 1 ? " (warms the cache)" : "", extract, cp, cciExtract);
        if (round == 1) continue;
        toCp.push_back(extract / cp);
        toPlain.push_back(cciExtract / extract);
    }
    stdfs::remove_all(dir);
    return {median(toCp), median(toPlain)};
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--disk" && i + 1 < argc) options.disk = argv[++i];
        else if (a == "--tmpfs" && i + 1 < argc) options.tmpfs = argv[++i];
        else if (a == "--rounds" && i + 1 < argc) options.rounds = std::max(2, std::atoi(argv[++i]));
        else if (a == "--mib" && i + 1 < argc) options.mib = std::max<std::uint64_t>(8, std::strtoull(argv[++i], nullptr, 10));
        else {
            std::puts("usage: bench_extract [--disk DIR] [--tmpfs DIR] [--rounds N] [--mib N]");
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    try {
        const Ratios tmpfs = benchPlace("tmpfs", options.tmpfs, options);
        const Ratios disk = benchPlace("disk", options.disk, options);
        std::printf("medians over rounds 2..%d:\n", options.rounds);
        std::printf("  extract / cp -r:             tmpfs %.2f, disk %.2f\n", tmpfs.extractToCp, disk.extractToCp);
        std::printf("  CCI extract / plain extract: tmpfs %.2f, disk %.2f\n", tmpfs.cciToPlain, disk.cciToPlain);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_extract: %s\n", e.what());
        return 1;
    }
    return 0;
}
