// Writing a whole file so that it is never seen half-written: the program's
// pictures and the settings store.
#pragma once

#include <cstddef>
#include <string>

// Replaces the file at a native (UTF-8, '/'-separated) path with the bytes,
// whole or not at all. They go to a new temporary file beside it (in the same
// folder, so that the rename stays on one file system), which is flushed to
// the disk and renamed over the target. On any failure (a folder that is
// missing or cannot be written, a full disk) the temporary file is removed,
// the target is left as it was, and *error says what failed and why, naming
// the path. mode is the new file's permission bits before the umask.
bool WriteFileWhole(const std::string& path, const void* data, size_t size, unsigned mode, std::string* error);
