// Putting a generated model file in place.
//
// A writer composes the whole file in memory and hands it to writeOutputFile, which
// writes it to a temporary file beside the target and renames that over the target only
// once everything has been written. A file that cannot be created or written (an empty
// path, a missing directory, no permission, a full disk) ends the conversion with an
// error naming the path; the target is then left as it was, and no partial file stays.
#ifndef VELKOR_EXPORT_OUTPUT_FILE_H
#define VELKOR_EXPORT_OUTPUT_FILE_H

#include <Rcpp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkor {

inline void writeOutputFile(const std::string& path, const std::string& text) {
    auto fail = [&path](const std::string& reason) {
        Rcpp::stop("Cannot write the model file '" + path + "': " + reason + ". Nothing was written.");
    };
    if (path.empty()) fail("the output path is empty");

    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) fail(std::strerror(errno));

    // A new file gets the permissions a plainly created one would; a replaced file keeps its own.
    struct stat existing;
    mode_t mode;
    if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    // Best effort: a file system without Unix permissions keeps its own.
    (void) fchmod(fd, mode);

    int error = 0;
    const char* data = text.data();
    size_t remaining = text.size();
    while (error == 0 && remaining > 0) {
        ssize_t written = write(fd, data, remaining);
        if (written < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        data += written;
        remaining -= static_cast<size_t>(written);
    }
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        fail(std::strerror(error));
    }
}

}  // namespace velkor

#endif
