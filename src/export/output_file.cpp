#include "export/output_file.h"

#include <Rcpp.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace velkor {

namespace {

// Symbolic links followed in a row before giving up, as many as Linux follows.
const int maxLinkHops = 40;

// The type of the proc file system, as statfs reports it.
const long procFileSystem = 0x9fa0;

// The directory part of a path, with its final "/" ("" for a name without one).
std::string directoryOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

// Whether a symbolic link stands in the proc file system, where a link such as
// /proc/self/fd/1 (behind /dev/stdout) names a file that the process holds open.
bool linkInProc(const std::string& link) {
    const std::string directory = directoryOf(link);
    struct statfs fileSystem;
    return statfs(directory.empty() ? "." : directory.c_str(), &fileSystem) == 0 &&
           static_cast<long>(fileSystem.f_type) == procFileSystem;
}

// The name that path stands for once every symbolic link at its end has been followed;
// a relative link is read from the link's own directory. The name need not exist (a
// dangling link names the file to create). The links are not followed past one in the
// proc file system, which stands for a file that a process holds open (/dev/stdout,
// /dev/fd/3): target is then that link, and openFile, when asked for, is set. Returns 0, or
// the errno that stopped it.
int followLinks(const std::string& path, std::string& target, bool* openFile = nullptr) {
    target = path;
    if (openFile != nullptr) *openFile = false;
    std::vector<char> link(256);
    for (int hops = 0;; ++hops) {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
        if (hops == maxLinkHops) return ELOOP;
        if (linkInProc(target)) {
            if (openFile != nullptr) *openFile = true;
            return 0;
        }
        ssize_t length;
        while ((length = readlink(target.c_str(), link.data(), link.size())) >= static_cast<ssize_t>(link.size())) {
            link.resize(link.size() * 2);
        }
        if (length < 0) return errno;
        std::string next(link.data(), static_cast<size_t>(length));
        if (!next.empty() && next[0] == '/') {
            target = next;
        } else {
            target = directoryOf(target) + next;
        }
    }
}

// Writes the whole text to fd. Returns 0, or the errno of the write that failed.
int writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t remaining = text.size();
    while (remaining > 0) {
        ssize_t written = write(fd, data, remaining);
        if (written < 0) {
            if (errno != EINTR) return errno;
            continue;
        }
        data += written;
        remaining -= static_cast<size_t>(written);
    }
    return 0;
}

// Writes a regular file (new, or existing with the given mode) through a temporary file
// beside it, renamed over it once complete. Returns 0, or the errno of the failure; the
// temporary file is then removed.
int replaceFile(const std::string& target, mode_t mode, const std::string& text) {
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) return errno;
    // Best effort: a file system without Unix permissions keeps its own.
    (void) fchmod(fd, mode);
    int error = writeAll(fd, text);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) unlink(temporary.c_str());
    return error;
}

// Writes the whole text to fd with SIGPIPE ignored: a reader that leaves early then makes
// the write fail with EPIPE, where R's own handler of the signal would jump out of it.
int writeToStream(int fd, const std::string& text) {
    struct sigaction ignore, previous;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    int error = writeAll(fd, text);
    sigaction(SIGPIPE, &previous, nullptr);
    return error;
}

// Writes straight into an existing file that is not a regular one (a device, a FIFO), or
// that is not to be replaced, with the further flags of open given (O_APPEND: after what
// the file holds). It is opened
// without blocking, so that a FIFO without a reader fails at once (ENXIO) instead of
// waiting for one, and then written with blocking, so that a slow reader is waited for.
int writeInPlace(const std::string& path, const std::string& text, int flags = 0) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
    if (fd < 0) return errno;
    int error = 0;
    int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) error = errno;
    if (error == 0) error = writeToStream(fd, text);
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

// The descriptor of this process that a link in the proc file system stands for
// (/proc/self/fd/1 behind /dev/stdout, /dev/fd/3), or -1 for any other link.
int heldDescriptor(const std::string& link) {
    const std::string directory = directoryOf(link);
    const std::string number = link.substr(directory.size());
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) return -1;
    char* resolved = realpath(directory.c_str(), nullptr);
    if (resolved == nullptr) return -1;
    const bool own = std::string(resolved) == "/proc/" + std::to_string(getpid()) + "/fd";
    std::free(resolved);
    return own ? std::stoi(number) : -1;
}

// Writes into a file that a link in the proc file system names (R's output redirected to
// a file and named as /dev/stdout): through the descriptor itself where the process holds
// it, after what has been written through it and sharing its position, as a shell writes
// to /dev/stdout; otherwise opened again and written after what it holds. Replacing the
// file would cut it off from those who write to it.
int writeHeldFile(const std::string& path, const std::string& link, const std::string& text) {
    const int descriptor = heldDescriptor(link);
    if (descriptor < 0) return writeInPlace(path, text, O_APPEND);
    // What R has written to its own streams comes first.
    std::fflush(nullptr);
    return writeToStream(descriptor, text);
}

// The permissions that a plainly created file gets.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void writeOutputFile(const std::string& path, const std::string& text) {
    auto fail = [&path](const std::string& reason) {
        Rcpp::stop("Cannot write the model file '" + path + "': " + reason + ". Nothing was written.");
    };
    if (path.empty()) fail("the output path is empty");

    int error;
    std::string target;
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            error = EISDIR;
        } else if (!S_ISREG(existing.st_mode)) {
            error = writeInPlace(path, text);
        } else {
            // A replaced file keeps its own permissions.
            bool openFile;
            error = followLinks(path, target, &openFile);
            if (error == 0) {
                error = openFile ? writeHeldFile(path, target, text)
                                 : replaceFile(target, existing.st_mode & 07777, text);
            }
        }
    } else if (errno == ENOENT) {
        error = followLinks(path, target);
        if (error == 0) error = replaceFile(target, newFileMode(), text);
    } else {
        error = errno;
    }
    if (error != 0) fail(std::strerror(error));
}

}  // namespace velkor
