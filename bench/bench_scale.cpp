// Scale benchmark: builds and extractions of 10 000 and 100 000 files (time
// per file must stay flat), an image past 4 GiB, and the peak memory of
// diskorra-cli build and extract as the image grows, and of the compressed
// kinds (build, convert to split CCI, extract) on an image of 16 GiB. Every measured step runs
// in a child process, so its time and peak RSS (getrusage ru_maxrss) are its own.
//
//   bench_scale [work-dir] [--quick] [--compressed]    (default: a fresh folder under /tmp)
//   --quick: 1 000 / 10 000 files, CLI images of 64 MiB .. 1 GiB and compressed kinds of 2 GiB (the 4.5 GiB image stays)
//   --compressed: only the compressed kinds' memory (an image just under 16 GiB; 2 GiB with --quick)
//   DISKORRA_CLI=path   the diskorra-cli to measure (default: ../src/cli/diskorra-cli beside this program)
#include "builder/create_iso.hpp"
#include "child_step.hpp"
#include "random_data.hpp"
#include "extract/extract_iso.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
constexpr std::uint64_t kMiB = 1 << 20;

using bench::defaultCli;
using bench::inChild;
using bench::Measured;
using bench::removeTree;
using bench::runProgram;

double ownPeakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        throw std::runtime_error("cannot write " + path);
    ::close(fd);
}

void sparseFile(const std::string& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0) throw std::runtime_error("cannot create " + path);
    ::close(fd);
}

std::uint64_t countFiles(const std::string& dir) {
    std::uint64_t n = 0;
    for (const auto& e : stdfs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) ++n;
    return n;
}

// files spread over dirs directories, each file a few hundred distinct bytes.
void makeManyFiles(const std::string& root, int files, int dirs) {
    for (int d = 0; d < dirs; ++d) stdfs::create_directories(root + "/d" + std::to_string(d));
    for (int f = 0; f < files; ++f) {
        const std::string name = root + "/d" + std::to_string(f % dirs) + "/file" + std::to_string(f) + ".dat";
        writeBytes(name, "file " + std::to_string(f) + std::string(100 + f % 300, char('a' + f % 26)));
    }
}

// Builds root into image, then extracts image into out, each step in a child of its own.
std::pair<Measured, Measured> buildThenExtract(const std::string& root, const std::string& image, const std::string& out) {
    diskorra::NullReportSink sink;
    const Measured build = inChild("build", [&] {
        diskorra::createISO(image, root, sink);
        return 0;
    });
    stdfs::create_directories(out);
    const Measured extract = inChild("extract", [&] {
        diskorra::extractISO(image, out, sink);
        return 0;
    });
    return {build, extract};
}

int manyFiles(const std::string& work, const std::vector<int>& counts) {
    std::printf("\n## Many small files (100 files per directory)\n\n");
    std::printf("| files | dirs | build s | build us/file | build peak MiB | extract s | extract us/file | extract peak MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::vector<double> perFile;
    for (int files : counts) {
        const int dirs = files / 100;
        const std::string root = work + "/many", image = work + "/many.iso", out = work + "/many-out";
        makeManyFiles(root, files, dirs);
        const auto [build, extract] = buildThenExtract(root, image, out);
        const std::uint64_t extracted = countFiles(out);
        if (extracted != std::uint64_t(files)) {
            std::fprintf(stderr, "extracted %llu files of %d\n", static_cast<unsigned long long>(extracted), files);
            return 1;
        }
        std::printf("| %d | %d | %.2f | %.1f | %.1f | %.2f | %.1f | %.1f |\n", files, dirs, build.seconds,
                    build.seconds * 1e6 / files, build.peakMiB, extract.seconds, extract.seconds * 1e6 / files,
                    extract.peakMiB);
        perFile.push_back((build.seconds + extract.seconds) / files);
        removeTree(root);
        removeTree(out);
        stdfs::remove(image);
    }
    std::printf("\ntime per file, largest vs smallest tree: %.2fx (flat is 1x; quadratic would be %dx)\n",
                perFile.back() / perFile.front(), counts.back() / counts.front());
    return 0;
}

// Sparse sources keep the tree cheap; the small files after them lie past 4 GiB in the image.
int pastFourGiB(const std::string& work, std::uint64_t bigFiles) {
    std::printf("\n## An image past 4 GiB (%llu sparse files of 1.5 GiB, then small files)\n\n",
                static_cast<unsigned long long>(bigFiles));
    const std::string root = work + "/large", image = work + "/large.iso", out = work + "/large-out";
    stdfs::create_directories(root);
    for (std::uint64_t i = 0; i < bigFiles; ++i) sparseFile(root + "/big" + std::to_string(i) + ".bin", 1536 * kMiB);
    stdfs::create_directories(root + "/zz-after");
    for (int i = 0; i < 3; ++i) writeBytes(root + "/zz-after/tail" + std::to_string(i), "tail file " + std::to_string(i));
    const auto [build, extract] = buildThenExtract(root, image, out);
    const std::uint64_t imageSize = stdfs::file_size(image);
    bool same = true;
    for (std::uint64_t i = 0; i < bigFiles; ++i)
        same = same && stdfs::file_size(out + "/big" + std::to_string(i) + ".bin") == 1536 * kMiB;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "/zz-after/tail" + std::to_string(i);
        same = same && stdfs::file_size(out + name) == stdfs::file_size(root + name);
    }
    std::printf("| image GiB | build s | build peak MiB | extract s | extract peak MiB | tree back |\n|---|---|---|---|---|---|\n");
    std::printf("| %.2f | %.2f | %.1f | %.2f | %.1f | %s |\n", double(imageSize) / (1024.0 * kMiB), build.seconds,
                build.peakMiB, extract.seconds, extract.peakMiB, same ? "same" : "DIFFERENT");
    removeTree(root);
    removeTree(out);
    stdfs::remove(image);
    return same && imageSize > 4096 * kMiB ? 0 : 1;
}

int cliMemory(const std::string& work, const std::string& cli, const std::vector<std::uint64_t>& sizesMiB) {
    std::printf("\n## diskorra-cli peak memory as the image grows (files of at most 1 GiB, random bytes)\n\n");
    std::printf("| image MiB | build s | build peak MiB | extract s | extract peak MiB |\n|---|---|---|---|---|\n");
    for (std::uint64_t mib : sizesMiB) {
        const std::string root = work + "/cli", image = work + "/cli.iso", out = work + "/cli-out";
        stdfs::create_directories(root + "/sub");
        std::uint64_t left = mib * kMiB;
        for (int i = 0; left > 0; ++i) {
            const std::uint64_t size = std::min<std::uint64_t>(left, 1024 * kMiB);
            bench::fillRandomFile(root + (i % 2 ? "/sub/part" : "/part") + std::to_string(i), size, std::uint64_t(i) + 1);
            left -= size;
        }
        const Measured build = runProgram({cli, "-q", "build", root, image});
        const Measured extract = runProgram({cli, "-q", "extract", image, out});
        std::printf("| %llu | %.2f | %.1f | %.2f | %.1f |\n", static_cast<unsigned long long>(mib), build.seconds,
                    build.peakMiB, extract.seconds, extract.peakMiB);
        removeTree(root);
        removeTree(out);
        stdfs::remove(image);
    }
    return 0;
}

// The compressed kinds at the largest size one file of them holds (just under
// 16 GiB): sparse files with a MiB of random bytes at the start of each keep
// the tree cheap while every sector still goes through the writer and its
// index. Memory must stay flat: nothing may be held per sector.
int compressedMemory(const std::string& work, const std::string& cli, std::uint64_t mib) {
    const std::string root = work + "/big", cso = work + "/big.cso", cci = work + "/big.cci", out = work + "/big-out";
    stdfs::create_directories(root);
    std::uint64_t left = mib * kMiB;
    for (int i = 0; left > 0; ++i) {
        const std::uint64_t size = std::min<std::uint64_t>(left, 1024 * kMiB);
        const std::string file = root + "/part" + std::to_string(i);
        sparseFile(file, size);
        const int fd = ::open(file.c_str(), O_WRONLY);
        const std::string head = std::to_string(i) + std::string(kMiB, char('a' + i % 26));
        if (fd < 0 || ::pwrite(fd, head.data(), head.size(), 0) != ssize_t(head.size()))
            throw std::runtime_error("cannot write " + file);
        ::close(fd);
        left -= size;
    }
    std::printf("\n## diskorra-cli peak memory on the compressed kinds (a %.2f GiB tree of sparse files)\n\n",
                double(mib) / 1024.0);
    std::printf("| step | s | peak MiB | output MiB (files) |\n|---|---|---|---|\n");
    // The output's size: the files beside it that start with its name without the extension (its parts).
    auto row = [&](const char* what, const Measured& m, const std::string& output) {
        if (output.empty()) {
            std::printf("| %s | %.2f | %.1f | - |\n", what, m.seconds, m.peakMiB);
            return;
        }
        const stdfs::path path(output);
        const std::string stem = path.stem().string() + ".", ext = path.extension().string();
        std::uint64_t bytes = 0;
        for (const auto& e : stdfs::directory_iterator(work)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && name.rfind(stem, 0) == 0 && e.path().extension() == ext) bytes += e.file_size();
        }
        std::printf("| %s | %.2f | %.1f | %.1f |\n", what, m.seconds, m.peakMiB, double(bytes) / double(kMiB));
    };
    row("build --to cso", runProgram({cli, "-q", "build", "--to", "cso", root, cso}), cso);
    removeTree(root);
    row("convert cso --to cci --split", runProgram({cli, "-q", "convert", "--to", "cci", "--split", "-o", cci, cso}), cci);
    row("extract cso", runProgram({cli, "-q", "extract", "--no-space-check", cso, out}), "");
    removeTree(out);
    std::vector<std::string> parts;
    for (const auto& e : stdfs::directory_iterator(work))
        if (e.path().extension() == ".cci") parts.push_back(e.path().string());
    std::sort(parts.begin(), parts.end());
    row("extract split cci", runProgram({cli, "-q", "extract", "--no-space-check", parts.front(), out}), "");
    removeTree(out);
    stdfs::remove(cso);
    row("convert split cci --to cso", runProgram({cli, "-q", "convert", "--to", "cso", "-o", cso, parts.front()}), cso);
    for (const std::string& p : parts) stdfs::remove(p);
    stdfs::remove(cso);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string work;
    bool quick = false, compressedOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        else if (std::strcmp(argv[i], "--compressed") == 0) compressedOnly = true;
        else work = argv[i];
    }
    const bool ownWork = work.empty();
    if (ownWork) {
        std::string pattern = (stdfs::temp_directory_path() / "diskorra-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 1;
        work = pattern;
    }
    const std::string cli = defaultCli(argv[0]);
    if (::access(cli.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "bench_scale: no diskorra-cli at %s (build it, or set DISKORRA_CLI)\n", cli.c_str());
        return 1;
    }
    std::printf("# bench_scale in %s; this process's own peak before the children: %.1f MiB\n", work.c_str(), ownPeakMiB());
    int rc = 0;
    try {
        if (!compressedOnly) {
            rc |= manyFiles(work, quick ? std::vector<int>{1000, 10000} : std::vector<int>{10000, 100000});
            rc |= pastFourGiB(work, 3);
            rc |= cliMemory(work, cli, quick ? std::vector<std::uint64_t>{64, 256, 1024}
                                             : std::vector<std::uint64_t>{100, 1024, 4096});
        }
        rc |= compressedMemory(work, cli, quick ? 2048 : 16 * 1024 - 64);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_scale: %s\n", e.what());
        rc = 1;
    }
    if (ownWork) removeTree(work);
    return rc;
}
