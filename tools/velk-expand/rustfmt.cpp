#include "rustfmt.hpp"

#if defined(_WIN32)

namespace velk::expand {

// Running a child with redirected streams is POSIX code; on Windows the
// built-in layout is used.
std::optional<std::string> format_with_rustfmt(std::string_view) { return std::nullopt; }

}  // namespace velk::expand

#else

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace velk::rustfmt_detail {

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

[[nodiscard]] bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// An unlinked temporary file holding `code`, positioned at its start: the
// child reads its whole input from it, so no pipe can fill up in both directions.
[[nodiscard]] FileDescriptor input_file(std::string_view code) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                       "/velk-expand-XXXXXX";
    FileDescriptor fd(::mkstemp(path.data()));
    if (!fd.valid()) return fd;
    ::unlink(path.c_str());
    ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
    if (!write_all(fd.get(), code) || ::lseek(fd.get(), 0, SEEK_SET) != 0) fd.reset();
    return fd;
}

[[nodiscard]] std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

[[nodiscard]] bool exited_cleanly(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Spawns rustfmt reading `input` and writing into `output`, its messages
// discarded (a refusal only means the built-in layout is used).
[[nodiscard]] bool spawn_rustfmt(int input, int output, pid_t& child) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "rustfmt";
    char edition_flag[] = "--edition";
    char edition[] = "2021";
    char emit_flag[] = "--emit";
    char emit[] = "stdout";
    char* argv[] = {program, edition_flag, edition, emit_flag, emit, nullptr};
    const int failed = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0;
}

}  // namespace velk::rustfmt_detail

namespace velk::expand {

std::optional<std::string> format_with_rustfmt(std::string_view code) {
    using rustfmt_detail::FileDescriptor;
    const FileDescriptor input = rustfmt_detail::input_file(code);
    int pipe_ends[2];
    if (!input.valid() || ::pipe(pipe_ends) != 0) return std::nullopt;
    FileDescriptor read_end(pipe_ends[0]);
    FileDescriptor write_end(pipe_ends[1]);
    // The child keeps only the ends that dup2 gives it: its copy of the write
    // end would otherwise hold the pipe open after it exits.
    ::fcntl(read_end.get(), F_SETFD, FD_CLOEXEC);
    ::fcntl(write_end.get(), F_SETFD, FD_CLOEXEC);
    pid_t child = 0;
    if (!rustfmt_detail::spawn_rustfmt(input.get(), write_end.get(), child)) {
        return std::nullopt;
    }
    write_end.reset();  // so that reading ends when the child exits
    std::string formatted = rustfmt_detail::read_all(read_end.get());
    if (!rustfmt_detail::exited_cleanly(child) || formatted.empty()) return std::nullopt;
    return formatted;
}

}  // namespace velk::expand

#endif
