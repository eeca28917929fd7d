// Convert benchmark: on an image of about 1 GiB of file data, median times
// and peak memory of `convert` plain -> plain against `cp` of the same image
// (alone, and with the copy flushed as convert flushes its output),
// a full-disc image (sparse video partition) -> plain, and plain -> CCI at
// levels 1 and 9 with their compressed sizes. Each timed step runs in a child
// process, so its wall time and peak resident memory are its own.
#include "builder/convert_image.hpp"
#include "builder/create_iso.hpp"
#include "child_step.hpp"
#include "full_disc.hpp"
#include "random_data.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
constexpr std::uint64_t kMiB = 1 << 20;

using bench::inChild;
using bench::makeFullDisc;
using bench::Measured;
using bench::median;

// Files of about 64 MiB whose halves alternate between random bytes and
// text, so that compression has something to do and something it cannot.
void makeTree(const std::string& root, std::uint64_t mib) {
    stdfs::create_directories(root + "/data");
    stdfs::create_directories(root + "/text");
    const std::uint64_t files = std::max<std::uint64_t>(1, mib / 64);
    for (std::uint64_t i = 0; i < files; ++i) {
        const std::string random = root + "/data/r" + std::to_string(i) + ".bin";
        bench::fillRandomFile(random, 32 * kMiB, i + 1);
        const std::string text = root + "/text/t" + std::to_string(i) + ".txt";
        std::FILE* f = std::fopen(text.c_str(), "wb");
        if (!f) throw std::runtime_error("cannot create " + text);
        std::string line;
        for (std::uint64_t written = 0, n = i; written < 32 * kMiB; written += line.size(), ++n) {
            line = "entry " + std::to_string(n) + " of the game's text table, with some words repeated\n";
            std::fwrite(line.data(), 1, line.size(), f);
        }
        std::fclose(f);
    }
}

struct Step {
    std::string name;
    std::function<Measured()> run;
    std::string output;
    std::vector<double> seconds, peaks;
};

Measured convertStep(const std::string& input, const std::string& output, diskorra::ContainerKind kind, int level) {
    return inChild("convert " + input, [&] {
        diskorra::NullReportSink sink;
        diskorra::ImageOptions options;
        options.format.kind = kind;
        options.format.level = level;
        diskorra::convertImage(input, output, options, sink);
        return 0;
    });
}

Measured cpStep(const std::string& input, const std::string& output) {
    return inChild("cp", [&] {
        ::execl("/bin/cp", "cp", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
}

// cp, then the copy flushed to the disk: what convert guarantees of its output
// before it takes its name.
Measured cpSyncStep(const std::string& input, const std::string& output) {
    return inChild("cp + fsync", [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/cp", "cp", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
        const int fd = ::open(output.c_str(), O_RDONLY);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        return synced ? 0 : 1;
    });
}

} // namespace

int main(int argc, char** argv) {
    std::string work;
    int rounds = 5;
    std::uint64_t mib = 1024;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--work" && i + 1 < argc) work = argv[++i];
        else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--mib" && i + 1 < argc) mib = std::strtoull(argv[++i], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--work DIR] [--rounds N] [--mib N]\n", argv[0]);
            return 2;
        }
    }
    const bool ownWork = work.empty();
    if (ownWork) work = (stdfs::temp_directory_path() / ("bench_convert." + std::to_string(::getpid()))).string();
    stdfs::create_directories(work);
    try {
        const std::string image = work + "/game.iso", fullDisc = work + "/full.iso";
        if (!stdfs::exists(image)) {
            makeTree(work + "/tree", mib);
            diskorra::NullReportSink sink;
            ::setenv("SOURCE_DATE_EPOCH", "1000000000", 1);
            diskorra::createISO(image, work + "/tree", sink);
            stdfs::remove_all(work + "/tree");
        }
        if (!stdfs::exists(fullDisc)) makeFullDisc(image, fullDisc);
        const double imageMiB = double(stdfs::file_size(image)) / double(kMiB);

        using diskorra::ContainerKind;
        std::vector<Step> steps = {
            {"cp plain", [&] { return cpStep(image, work + "/cp.iso"); }, work + "/cp.iso", {}, {}},
            {"cp plain + fsync", [&] { return cpSyncStep(image, work + "/cps.iso"); }, work + "/cps.iso", {}, {}},
            {"convert plain -> plain", [&] { return convertStep(image, work + "/out.iso", ContainerKind::Plain, 9); },
             work + "/out.iso", {}, {}},
            {"convert full-disc -> plain",
             [&] { return convertStep(fullDisc, work + "/trim.iso", ContainerKind::Plain, 9); }, work + "/trim.iso",
             {}, {}},
            {"convert plain -> CCI level 1", [&] { return convertStep(image, work + "/l1.cci", ContainerKind::Cci, 1); },
             work + "/l1.cci", {}, {}},
            {"convert plain -> CCI level 9", [&] { return convertStep(image, work + "/l9.cci", ContainerKind::Cci, 9); },
             work + "/l9.cci", {}, {}},
        };
        for (int r = 0; r < rounds; ++r)
            for (Step& s : steps) {
                stdfs::remove(s.output);
                ::sync(); // no step pays for the dirty pages of the one before
                const Measured m = s.run();
                s.seconds.push_back(m.seconds);
                s.peaks.push_back(m.peakMiB);
            }

        std::printf("image %.1f MiB (file data of both kinds), median of %d rounds, output on %s\n", imageMiB, rounds,
                    work.c_str());
        std::printf("| step | median s | MB/s of image | peak MiB | output MiB |\n");
        for (const Step& s : steps) {
            const double sec = median(s.seconds);
            std::printf("| %s | %.2f | %.0f | %.1f | %.1f |\n", s.name.c_str(), sec,
                        imageMiB * double(kMiB) / 1e6 / sec, *std::max_element(s.peaks.begin(), s.peaks.end()),
                        double(stdfs::file_size(s.output)) / double(kMiB));
        }
        // convert flushes its output before renaming it into place; cp does not.
        std::printf("convert plain -> plain / (cp + fsync): %.2f (goal <= 1.05); / cp alone: %.2f\n",
                    median(steps[2].seconds) / median(steps[1].seconds),
                    median(steps[2].seconds) / median(steps[0].seconds));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_convert: %s\n", e.what());
        if (ownWork) stdfs::remove_all(work);
        return 1;
    }
    if (ownWork) stdfs::remove_all(work);
    return 0;
}
