#include "export/output_file.h"

#include <Rcpp.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkor {

namespace {

// Symbolic links followed in a row before giving up, as many as Linux follows.
const int maxLinkHops = 40;

// The name that path stands for once every symbolic link at its end has been followed;
// a relative link is read from the link's own directory. The name need not exist (a
// dangling link names the file to create). Returns 0, or the errno that stopped it.
int followLinks(const std::string& path, std::string& target) {
    target = path;
    std::vector<char> link(256);
    for (int hops = 0;; ++hops) {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
        if (hops == maxLinkHops) return ELOOP;
        ssize_t length;
        while ((length = readlink(target.c_str(), link.data(), link.size())) >= static_cast<ssize_t>(link.size())) {
            link.resize(link.size() * 2);
        }
        if (length < 0) return errno;
        std::string next(link.data(), static_cast<size_t>(length));
        if (!next.empty() && next[0] == '/') {
            target = next;
        } else {
            target = target.substr(0, target.find_last_of('/') + 1) + next;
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

// Writes straight into an existing file that is not a regular one (a device, a FIFO).
// It is opened without blocking, so that a FIFO without a reader fails at once (ENXIO)
// instead of waiting for one, and then written with blocking, so that a slow reader is
// waited for. A reader that leaves early makes the write fail with EPIPE: SIGPIPE is
// ignored meanwhile, as R's own handler of it would jump out of the write.
int writeInPlace(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
    if (error == 0) {
        struct sigaction ignore, previous;
        std::memset(&ignore, 0, sizeof ignore);
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previous);
        error = writeAll(fd, text);
        sigaction(SIGPIPE, &previous, nullptr);
    }
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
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
            error = followLinks(path, target);
            if (error == 0) error = replaceFile(target, existing.st_mode & 07777, text);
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
