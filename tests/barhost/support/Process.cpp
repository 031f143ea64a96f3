/*
 * Starts a child process with its three standard streams on pipes and moves bytes through them
 * with poll, so that neither side blocks for good on a full pipe. Spawn gives the parent its pipe
 * ends, Drain appends what the child prints to a result, and a descriptor of -1 marks a stream
 * that is closed. RunProcess does the whole exchange in one call. ChildProcess spreads it over
 * several calls that gather output in the same result_, until Wait reaps the child or the
 * destructor kills it.
 */
#include "Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Setting fd to -1 makes a second call harmless and tells the loops below that the stream is done.
void ClosePipe(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Appends what fd has to out; closes fd at its end.
void Drain(int& fd, std::string& out) {
    // One read per call, at most 64 KiB: the callers come here after poll has reported the
    // descriptor, so the read does not wait. Longer output takes further rounds.
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        out.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        ClosePipe(fd);
    }
}

// Starts program and hands the caller the write end of its stdin and the read ends of its stdout
// and stderr, to be closed by the caller. They are set only once the child runs; a failure throws
// and leaves them as they were.
int Spawn(const std::string& program, const std::vector<std::string>& args, int& in, int& out, int& err,
          const std::string& workingDir) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 ||
        ::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lack O_CLOEXEC, so the child keeps just these three and the original
    // pipe ends close when it starts the program.
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    if (!workingDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    }
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    // The pointers refer into argvStrings, which must stay unchanged until the spawn is done.
    std::vector<char*> argv;
    for (std::string& arg : argvStrings) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The child gets SIGPIPE's default action, as from a shell, although the test ignores it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the set of default signals is not looked at.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // The error comes back as the return value, not in errno. program is a path; PATH is not
    // searched.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The child's ends are closed by now in either case: a write end kept open here would hold
    // back the end of the child's output.
    if (spawned != 0) {
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }
    in = inPipe[1];
    out = outPipe[0];
    err = errPipe[0];
    // A child that stops reading must not block the test.
    ::fcntl(in, F_SETFL, O_NONBLOCK);
    return pid;
}

// The shell's convention: a child killed by SIGKILL, signal 9, gives 137.
int ExitOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         std::string_view input, const std::string& workingDir) {
    // A child that exits early closes its stdin; writing then must fail, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    int in = -1, out = -1, err = -1;
    const int pid = Spawn(program, args, in, out, err, workingDir);
    ProcessResult result;
    std::size_t written = 0;
    // With nothing to send, a child that reads its stdin finds the end at once.
    if (input.empty()) {
        ClosePipe(in);
    }
    while (out >= 0 || err >= 0) {
        // poll skips negative descriptors and reports nothing for them, so closed streams can keep
        // their place. After EINTR the zeroed revents just lead to another round.
        pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR) {
            break;
        }
        if (out >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            Drain(out, result.Out);
        }
        if (err >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            Drain(err, result.Err);
        }
        if (in >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t put = ::write(in, input.data() + written, input.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
            }
            // An error such as EPIPE means that the child reads no more: the rest of the input is
            // dropped, and its output is still collected.
            if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                ClosePipe(in);
            }
        }
    }
    // The child may close both outputs before it has taken all its input; it must see the end of
    // stdin now, or waitpid could wait forever.
    ClosePipe(in);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.Exit = ExitOf(status);
    return result;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
    std::signal(SIGPIPE, SIG_IGN);
    pid_ = Spawn(program, args, in_, out_, err_, {});
}

// Kills and reaps a child that Wait has not reaped. SIGKILL cannot be caught or ignored, so the
// waiting ends and no zombie stays behind.
ChildProcess::~ChildProcess() {
    ClosePipe(in_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ClosePipe(out_);
    ClosePipe(err_);
}

// Returns once the pipe has taken all of data, which does not mean that the child has read it.
// Unlike RunProcess, it throws when the child has closed its stdin.
void ChildProcess::Write(std::string_view data) {
    // The child's output is read meanwhile: a child blocked on a full stdout reads no more input.
    while (!data.empty() && in_ >= 0) {
        pollfd fds[3] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        if (out_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            Drain(out_, result_.Out);
        }
        if (err_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            Drain(err_, result_.Err);
        }
        // Only output was ready; the pipe to the child is still full.
        if ((fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) == 0) {
            continue;
        }
        const ssize_t put = ::write(in_, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw std::runtime_error(std::string("write to child: ") + std::strerror(errno));
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
}

void ChildProcess::CloseInput() { ClosePipe(in_); }

// One poll and at most one read from each stream; a timeout of -1 waits until something happens.
// Nothing tells the caller whether data came, so callers look at the results and descriptors.
void ChildProcess::Pump(int timeoutMs) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) {
        return;
    }
    if (out_ >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        Drain(out_, result_.Out);
    }
    if (err_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        Drain(err_, result_.Err);
    }
}

bool ChildProcess::ReadUntil(const std::function<bool(const std::string&)>& done,
                             std::chrono::milliseconds timeout) {
    return PumpUntil(result_.Out, done, timeout);
}

bool ChildProcess::ReadErrUntil(const std::function<bool(const std::string&)>& done,
                                std::chrono::milliseconds timeout) {
    return PumpUntil(result_.Err, done, timeout);
}

// watched is result_.Out or result_.Err itself, to which Pump appends, so done sees all the text
// so far each time.
bool ChildProcess::PumpUntil(const std::string& watched, const std::function<bool(const std::string&)>& done,
                             std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done(watched)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A rest below one millisecond counts as none. done gets a last look, as what it tests may
        // have come true since the loop asked.
        if (left.count() <= 0 || (out_ < 0 && err_ < 0)) {
            return done(watched);
        }
        // In short steps, so that a condition on something other than stdout is seen in time.
        Pump(static_cast<int>(std::min<long>(left.count(), 20)));
    }
    return true;
}

void ChildProcess::Signal(int signal) { ::kill(pid_, signal); }

ProcessResult ChildProcess::Wait(bool closeInput) {
    if (closeInput) {
        ClosePipe(in_);
    }
    // Reads to the end before reaping: a child blocked on a full pipe would not exit.
    while (out_ >= 0 || err_ >= 0) {
        Pump(-1);
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The number may now go to another process, so the destructor must not signal it.
    pid_ = -1;
    ClosePipe(in_);
    result_.Exit = ExitOf(status);
    return result_;
}

// A newline ends a line and starts none: "a\n\nb\n" gives "a", "" and "b", and an empty text gives
// no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        // For a last line without a newline this is one past the size, which ends the loop too.
        start = end + 1;
    }
    return lines;
}
