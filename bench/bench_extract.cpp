// Copy speed of the command-line tool against the system's own copies of the
// same data, on tmpfs and on the disk, at several sizes of tree, in one run:
// `extract` against `cp -r` of the tree, `build` against `cat` of its files
// into one file, extraction from CCI and CSO against the plain image, and
// `convert` of a full-disc image to a plain one, and `extract` and `build`
// themselves, against extract-xiso (-r, -x, -c) when that is on the PATH.
// Every step is a child process, so its wall time, its user + system time and
// its peak resident memory (getrusage) are its own.
//
//   bench_extract [--disk DIR] [--tmpfs DIR] [--rounds N] [--sizes FILES:MIB,...]
//   defaults: a folder under the temp folder, /dev/shm/diskorra-bench, 3 rounds,
//             200:1024,4000:4096 (200 files in 1 GiB, 4 000 files in 4 GiB)
//   DISKORRA_CLI=path   the diskorra-cli to measure (default: the one built beside this program)
//
// In each place and at each size it writes a tree of pseudo-random data
// (files of 0.5 to 1.5 times the mean size, 100 to a directory), then runs the
// rounds; the steps of a pair alternate within each round, and dirty pages are
// synced before each step. The first round only warms the page cache (it
// cannot be dropped here): ratios are medians over the later rounds.
#include "child_step.hpp"
#include "full_disc.hpp"
#include "random_data.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
using bench::Measured;
using bench::median;
using bench::removeTree;
using bench::runProgram;

constexpr std::uint64_t kMiB = 1 << 20;

struct Size {
    std::uint64_t files = 0, mib = 0;
};

struct Options {
    std::string disk = (stdfs::temp_directory_path() / "diskorra-bench").string();
    std::string tmpfs = "/dev/shm/diskorra-bench";
    int rounds = 3;
    std::vector<Size> sizes = {{200, 1024}, {4000, 4096}};
    std::string cli;
};

// The files of the tree in the order they were written.
std::vector<std::string> makeTree(const std::string& root, const Size& size) {
    std::vector<std::string> files;
    const std::uint64_t mean = (size.mib * kMiB) / size.files;
    for (std::uint64_t i = 0; i < size.files; ++i) {
        const std::string dir = root + "/d" + std::to_string(i / 100);
        if (i % 100 == 0) stdfs::create_directories(dir);
        files.push_back(dir + "/f" + std::to_string(i) + ".bin");
        bench::fillRandomFile(files.back(), mean / 2 + mean * ((i * 37) % 101) / 100, i + 1);
    }
    return files;
}

// Each step's times and peaks over the rounds after the first.
struct Series {
    std::vector<double> seconds, cpu, peaks;
    void add(const Measured& m) {
        seconds.push_back(m.seconds);
        cpu.push_back(m.cpuSeconds);
        peaks.push_back(m.peakMiB);
    }
    double time() const { return median(seconds); }
    double cpuTime() const { return median(cpu); }
    double peak() const { return peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end()); }
};

struct Result {
    std::string place;
    Size size;
    std::map<std::string, Series> steps;
    // Per round, so their medians pair each round's own steps; wall time, and user + system time.
    std::map<std::string, std::vector<double>> ratios, cpuRatios;
};

Measured step(const std::vector<std::string>& args, const std::string& stdoutPath = {}, bool flush = false) {
    ::sync(); // no step pays for the dirty pages of the one before
    return runProgram(args, stdoutPath, flush);
}

void runRounds(const Options& o, const std::string& dir, Result& result) {
    const std::string tree = dir + "/tree", image = dir + "/image.iso", cat = dir + "/cat.out";
    const std::string extracted = dir + "/extracted", copied = dir + "/copied";
    std::printf("%s, %llu files in %llu MiB (%s): writing the tree ...\n", result.place.c_str(),
                static_cast<unsigned long long>(result.size.files), static_cast<unsigned long long>(result.size.mib),
                dir.c_str());
    std::vector<std::string> catArgs{"cat"};
    for (const std::string& f : makeTree(tree, result.size)) catArgs.push_back(f);
    auto keep = [&](int round, const std::string& name, const Measured& m) {
        if (round > 1) result.steps[name].add(m);
    };
    auto ratio = [&](int round, const std::string& name, const Measured& ours, const Measured& theirs) {
        if (round == 1) return;
        result.ratios[name].push_back(ours.seconds / theirs.seconds);
        result.cpuRatios[name].push_back(ours.cpuSeconds / theirs.cpuSeconds);
    };
    const std::string& cli = o.cli;
    const bool peer = bench::onPath("extract-xiso");

    // build against cat; extract against cp -r.
    for (int round = 1; round <= o.rounds; ++round) {
        stdfs::remove(image);
        const Measured build = step({cli, "-q", "build", tree, image});
        const Measured catted = step(catArgs, cat);
        stdfs::remove(cat);
        // build flushes the image before it takes its name; cat leaves its output in the page cache.
        const Measured flushed = step(catArgs, cat, true);
        stdfs::remove(cat);
        // One copy of the tree at a time beside the tree and its image: 3 times the size on tmpfs, not 4.
        // Each in turn first: the second step finds the pages and blocks the first one freed.
        Measured extract, cp;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0) {
                extract = step({cli, "-q", "extract", image, extracted});
                removeTree(extracted);
            } else {
                cp = step({"cp", "-r", tree, copied});
                removeTree(copied);
            }
        }
        std::printf("  round %d%s: build %.2f s, cat %.2f s, cat + fsync %.2f s, extract %.2f s, cp -r %.2f s\n", round,
                    round == 1 ? " (warms the cache)" : "", build.seconds, catted.seconds, flushed.seconds,
                    extract.seconds, cp.seconds);
        keep(round, "build", build);
        keep(round, "cat", catted);
        keep(round, "cat + fsync", flushed);
        keep(round, "extract", extract);
        keep(round, "cp -r", cp);
        ratio(round, "build / cat", build, catted);
        ratio(round, "build / (cat + fsync)", build, flushed);
        ratio(round, "extract / cp -r", extract, cp);
        if (!peer) continue;
        // The same image and tree through extract-xiso: -x into a folder, -c from the tree.
        stdfs::create_directories(extracted);
        const Measured peerExtract = step({"extract-xiso", "-q", "-x", image, "-d", extracted});
        removeTree(extracted);
        const std::string peerImage = dir + "/peer.iso";
        const Measured peerBuild = step({"extract-xiso", "-q", "-c", tree, peerImage});
        stdfs::remove(peerImage);
        std::printf("  round %d: extract-xiso -x %.2f s, extract-xiso -c %.2f s\n", round, peerExtract.seconds,
                    peerBuild.seconds);
        keep(round, "extract-xiso -x", peerExtract);
        keep(round, "extract-xiso -c", peerBuild);
        ratio(round, "extract / extract-xiso -x", extract, peerExtract);
        ratio(round, "build / extract-xiso -c", build, peerBuild);
    }
    removeTree(tree);

    // Extraction from each container against the plain image's, one container on the file system at a time.
    for (const std::string kind : {"cci", "cso"}) {
        const std::string container = dir + "/image." + kind, fromContainer = dir + "/from-" + kind;
        const Measured made = step({cli, "-q", "convert", "--to", kind, "-o", container, image});
        result.steps["convert to " + kind].add(made);
        for (int round = 1; round <= o.rounds; ++round) {
            // Each on a file system holding only the images, and in turn first: the one after
            // another's tree would pay for the memory that tree holds on tmpfs.
            Measured plain, fromIt;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + round) % 2 == 0) {
                    plain = step({cli, "-q", "extract", image, extracted});
                    removeTree(extracted);
                } else {
                    fromIt = step({cli, "-q", "extract", container, fromContainer});
                    removeTree(fromContainer);
                }
            }
            std::printf("  round %d: extract %.2f s, extract from %s %.2f s\n", round, plain.seconds, kind.c_str(),
                        fromIt.seconds);
            keep(round, "extract from " + kind, fromIt);
            ratio(round, kind + " extract / plain extract", fromIt, plain);
        }
        stdfs::remove(container);
    }

    // A full-disc image to a plain one, against extract-xiso's rewrite when there is one.
    const std::string fullDisc = dir + "/full-disc.iso", trimmed = dir + "/trimmed.iso";
    bench::makeFullDisc(image, fullDisc);
    stdfs::remove(image);
    for (int round = 1; round <= o.rounds; ++round) {
        stdfs::remove(trimmed);
        const Measured convert = step({cli, "-q", "convert", "-o", trimmed, fullDisc});
        keep(round, "convert full-disc", convert);
        if (!peer) continue;
        const std::string peerDir = dir + "/peer";
        stdfs::create_directories(peerDir);
        const Measured rewrite = step({"extract-xiso", "-q", "-r", "-d", peerDir, fullDisc});
        removeTree(peerDir);
        // extract-xiso keeps the image it rewrote as NAME.old.
        if (stdfs::exists(fullDisc + ".old")) stdfs::rename(fullDisc + ".old", fullDisc);
        keep(round, "extract-xiso -r", rewrite);
        ratio(round, "convert full-disc / extract-xiso -r", convert, rewrite);
    }
    stdfs::remove(trimmed);
    stdfs::remove(fullDisc);
}

void print(const std::vector<Result>& results, const Options& o) {
    std::printf("\nmedians over rounds 2..%d; peak = largest resident memory of the step's process\n\n", o.rounds);
    std::printf("| place | files | MiB | step | median s | median CPU s | peak MiB |\n|---|---|---|---|---|---|---|\n");
    for (const Result& r : results)
        for (const auto& [name, series] : r.steps)
            std::printf("| %s | %llu | %llu | %s | %.2f | %.2f | %.1f |\n", r.place.c_str(),
                        static_cast<unsigned long long>(r.size.files), static_cast<unsigned long long>(r.size.mib),
                        name.c_str(), series.time(), series.cpuTime(), series.peak());
    auto rounds = [](const std::vector<double>& values) {
        std::string each;
        for (double v : values) each += (each.empty() ? "" : " ") + std::to_string(v).substr(0, 4);
        return each;
    };
    std::printf("\n| place | files | MiB | ratio | wall | CPU | wall, each round |\n|---|---|---|---|---|---|---|\n");
    for (const Result& r : results)
        for (const auto& [name, values] : r.ratios)
            std::printf("| %s | %llu | %llu | %s | %.2f | %.2f | %s |\n", r.place.c_str(),
                        static_cast<unsigned long long>(r.size.files), static_cast<unsigned long long>(r.size.mib),
                        name.c_str(), median(values), median(r.cpuRatios.at(name)), rounds(values).c_str());
    if (!bench::onPath("extract-xiso")) std::printf("\nextract-xiso is not on the PATH: no comparison with it\n");
}

std::vector<Size> parseSizes(const std::string& text) {
    std::vector<Size> sizes;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        const std::size_t colon = item.find(':');
        Size s;
        if (colon != std::string::npos) {
            s.files = std::strtoull(item.c_str(), nullptr, 10);
            s.mib = std::strtoull(item.c_str() + colon + 1, nullptr, 10);
        }
        if (s.files == 0 || s.mib == 0) throw std::runtime_error("a size is FILES:MIB, not " + item);
        sizes.push_back(s);
        at = end + 1;
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    options.cli = bench::defaultCli(argv[0]);
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--disk" && i + 1 < argc) options.disk = argv[++i];
            else if (a == "--tmpfs" && i + 1 < argc) options.tmpfs = argv[++i];
            else if (a == "--rounds" && i + 1 < argc) options.rounds = std::max(2, std::atoi(argv[++i]));
            else if (a == "--sizes" && i + 1 < argc) options.sizes = parseSizes(argv[++i]);
            else {
                std::puts("usage: bench_extract [--disk DIR] [--tmpfs DIR] [--rounds N] [--sizes FILES:MIB,...]");
                return a == "--help" || a == "-h" ? 0 : 2;
            }
        }
        if (::access(options.cli.c_str(), X_OK) != 0)
            throw std::runtime_error("no diskorra-cli at " + options.cli + " (build it, or set DISKORRA_CLI)");
        std::vector<Result> results;
        for (const Size& size : options.sizes)
            for (const auto& [place, dir] : {std::pair{"tmpfs", options.tmpfs}, std::pair{"disk", options.disk}}) {
                removeTree(dir);
                stdfs::create_directories(dir);
                results.push_back({place, size, {}, {}, {}});
                runRounds(options, dir, results.back());
                removeTree(dir);
            }
        print(results, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_extract: %s\n", e.what());
        return 1;
    }
    return 0;
}
