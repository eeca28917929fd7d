// The diskorra-cli program itself: exit codes, and the progress line only when
// stderr is a terminal (a pseudo-terminal here) and never when it is a file.
#include "builder/create_iso.hpp"
#include "cli_run.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

namespace diskorra::test {
namespace {

struct ProgramRun {
    bool ran = false;
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program with stdout to a file and stderr to a file or, with
// terminalColumns > 0, to a pseudo-terminal of that width; `ran` is false when
// no pseudo-terminal can be had. A pendingSignal is raised, blocked, before
// the program starts, so it arrives as soon as the program lets it through:
// an interruption at a known point, without racing the program.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& scratch, int terminalColumns = 0,
                      int pendingSignal = 0) {
    const std::string outPath = scratch + "/stdout";
    const std::string errPath = scratch + "/stderr";
    int master = -1;
    int slave = -1;
    if (terminalColumns > 0) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(terminalColumns);
        if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
    }
    std::vector<char*> argv;
    std::string program = DISKORRA_CLI_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = slave >= 0 ? slave : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(127);
        if (master >= 0) ::close(master);
        if (pendingSignal != 0) {
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, pendingSignal);
            if (::sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0 || ::raise(pendingSignal) != 0) ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ProgramRun run;
    run.ran = true;
    if (master >= 0) {
        ::close(slave);
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) run.err.append(buffer, static_cast<std::size_t>(n));
            else if (n < 0 && errno == EINTR) continue;
            else break; // EIO once the program has closed the terminal
        }
        ::close(master);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outPath);
    if (master < 0) run.err = readFile(errPath);
    return run;
}

TEST(PosixCliProgram, ExitCodesReachTheShell) {
    TempDir temp;
    const struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"--version"}, 0},
        {{}, 2},
        {{"list"}, 2},
        {{"list", temp / "missing.iso"}, 1},
    };
    for (const Case& c : cases) {
        ProgramRun run = runProgram(c.args, temp.path());
        EXPECT_EQ(run.code, c.code) << (c.args.empty() ? "(no arguments)" : c.args[0]) << ": " << run.err;
    }
}

TEST(PosixCliProgram, ProgressLineOnlyWhenStderrIsATerminal) {
    TempDir temp;
    makeDirs(temp / "content");
    writeTree(temp / "content", {fileNode("a.bin", std::string(100000, 'a')), dirNode("d", {fileNode("b", "b")})});
    NullReportSink sink;
    createISO(temp / "game.iso", temp / "content", sink);

    ProgramRun redirected = runProgram({"extract", temp / "game.iso", temp / "file"}, temp.path());
    EXPECT_EQ(redirected.code, 0) << redirected.err;
    EXPECT_EQ(redirected.out.rfind("ISO File successfully extracted. (to " + (temp / "file") + "/, 2 files, ", 0), 0u)
        << redirected.out;
    EXPECT_EQ(redirected.err, "") << "nothing on stderr when it is a file";

    ProgramRun onTerminal = runProgram({"extract", temp / "game.iso", temp / "tty"}, temp.path(), 100);
    if (!onTerminal.ran) GTEST_SKIP() << "no pseudo-terminal can be opened here";
    EXPECT_EQ(onTerminal.code, 0) << onTerminal.err;
    EXPECT_EQ(onTerminal.out.rfind("ISO File successfully extracted. (to ", 0), 0u) << onTerminal.out;
    EXPECT_NE(onTerminal.err.find("\rExtracting Files from XBox ISO... | Extracting \"a.bin\"."), std::string::npos)
        << onTerminal.err;
    for (const std::string& line : screenLines(onTerminal.err)) EXPECT_LT(line.size(), 100u) << line;
    EXPECT_EQ(screenLines(onTerminal.err), std::vector<std::string>{""}) << "the line is blanked at the end";
}

// SIGINT and SIGTERM stop the operation at its first block: exit 130, the old
// image untouched, no temporary file, the progress line wiped.
TEST(CliProgram, SignalsStopTheOperationAndExitWith130) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        TempDir temp;
        makeDirs(temp / "content");
        writeTree(temp / "content", {fileNode("a.bin", std::string(100000, 'a'))});
        makeDirs(temp / "out");
        writeFile(temp / "out/game.iso", "an old image");
        ProgramRun run = runProgram({"build", temp / "content", temp / "out/game.iso", "--force"}, temp.path(), 60, signal);
        if (!run.ran) GTEST_SKIP() << "no pseudo-terminal can be opened here";
        EXPECT_EQ(run.code, 130) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(screenLines(run.err), (std::vector<std::string>{"diskorra-cli: Operation cancelled", ""}));
        EXPECT_EQ(readFile(temp / "out/game.iso"), "an old image");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "out"), {}), 1) << "a temporary file was left";
    }
}

} // namespace
} // namespace diskorra::test
