// Putting a generated model file in place.
//
// A writer composes the whole file in memory and hands it to writeOutputFile. A regular
// file, new or existing, is written to a temporary file beside it and renamed over it
// only once everything has been written; a symbolic link is followed to the file that it
// names, which is replaced in this way while the link stays as it is. An existing target
// that is not a regular file (a device such as /dev/null, a FIFO) is written straight
// into, as a shell's ">" would, and so is a file that the process holds open and that a
// link in the proc file system names (R's output redirected to a file, named as
// /dev/stdout), after what has been written to it. A file that cannot be created or
// written (an empty path, a missing directory, a directory, no permission, a full disk, a
// FIFO without a reader) ends the conversion with an error naming the path; a regular
// file is then left as it was, and no partial file stays.
#ifndef VELKOR_EXPORT_OUTPUT_FILE_H
#define VELKOR_EXPORT_OUTPUT_FILE_H

#include <string>

namespace velkor {

void writeOutputFile(const std::string& path, const std::string& text);

}  // namespace velkor

#endif
