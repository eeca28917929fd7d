// Build benchmark: an image built from a generated tree of at least 1 GiB,
// against a plain copy of the same files concatenated into one file.
//
//   bench_build [work-dir] [MiB]     (defaults: a fresh folder under /tmp, 1024)
#include "builder/create_iso.hpp"
#include "random_data.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Eight directories, each with big files making up the bulk and a hundred small ones.
std::vector<std::string> makeTree(const std::string& root, std::size_t totalMiB) {
    std::vector<std::string> files;
    const std::size_t bigPerDir = std::max<std::size_t>(1, totalMiB / 8 / 16);
    std::uint64_t seed = 1;
    for (int d = 0; d < 8; ++d) {
        const std::string dir = root + "/dir" + std::to_string(d);
        stdfs::create_directories(dir + "/small");
        for (std::size_t i = 0; i < bigPerDir; ++i) files.push_back(dir + "/big" + std::to_string(i) + ".bin");
        for (int i = 0; i < 100; ++i) files.push_back(dir + "/small/s" + std::to_string(i));
    }
    for (const std::string& f : files) {
        const bool big = f.find("/big") != std::string::npos;
        bench::fillRandomFile(f, big ? std::size_t(16) << 20 : std::size_t(1 + seed * 7919 % 65536), seed);
        ++seed;
    }
    return files;
}

void plainCopy(const std::vector<std::string>& files, const std::string& out) {
    std::vector<char> buffer(1 << 20); // the block size the builder copies in
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0) throw std::runtime_error("cannot create " + out);
    for (const std::string& f : files) {
        int i = ::open(f.c_str(), O_RDONLY);
        if (i < 0) throw std::runtime_error("cannot open " + f);
        for (ssize_t n; (n = ::read(i, buffer.data(), buffer.size())) > 0;)
            if (::write(o, buffer.data(), std::size_t(n)) != n) throw std::runtime_error("short write to " + out);
        ::close(i);
    }
    ::close(o);
}

struct Timing {
    double wall = 1e30, cpu = 1e30; // best of the runs; CPU time is less disturbed by a busy machine
};

double cpuNow() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <class F>
void measure(Timing& best, F&& run) {
    const auto wall = Clock::now();
    const double cpu = cpuNow();
    run();
    best.cpu = std::min(best.cpu, cpuNow() - cpu);
    best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - wall).count());
}

} // namespace

int main(int argc, char** argv) {
    std::string work = argc > 1 ? argv[1] : "";
    const std::size_t mib = argc > 2 ? std::size_t(std::atol(argv[2])) : 1024;
    const bool ownWork = work.empty();
    if (ownWork) {
        std::string pattern = (stdfs::temp_directory_path() / "diskorra-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 1;
        work = pattern;
    }
    const std::string root = work + "/content";
    try {
        std::printf("generating %zu MiB under %s ...\n", mib, root.c_str());
        const std::vector<std::string> files = makeTree(root, mib);
        std::uintmax_t bytes = 0;
        for (const std::string& f : files) bytes += stdfs::file_size(f);

        // Alternate the two and keep the best of each, so neither gains from going second.
        Timing build, copy;
        diskorra::NullReportSink sink;
        for (int round = 0; round < 5; ++round) {
            measure(copy, [&] { plainCopy(files, work + "/concat.bin"); });
            stdfs::remove(work + "/concat.bin");
            measure(build, [&] { diskorra::createISO(work + "/out.iso", root, sink); });
            stdfs::remove(work + "/out.iso");
        }
        const double mb = double(bytes) / (1 << 20);
        std::printf("%zu files, %.0f MiB, best of 5 runs each\n", files.size(), mb);
        std::printf("plain copy : %6.2f s wall (%7.1f MiB/s), %6.2f s CPU\n", copy.wall, mb / copy.wall, copy.cpu);
        std::printf("image build: %6.2f s wall (%7.1f MiB/s), %6.2f s CPU\n", build.wall, mb / build.wall, build.cpu);
        std::printf("build / copy ratio: %.2f wall, %.2f CPU\n", build.wall / copy.wall, build.cpu / copy.cpu);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_build: %s\n", e.what());
        if (ownWork) stdfs::remove_all(work);
        return 1;
    }
    if (ownWork) stdfs::remove_all(work);
    return 0;
}
