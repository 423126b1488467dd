// Files on disk: replacing a file's whole contents so that a crash or a power cut leaves
// either the old file or the new one, and questions about a file the program holds open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

// Replaces the contents of `path` with `bytes`:
// - a file that exists without its owner's write bit, or that this process may not
//   write, is left as it is (EACCES): a rename needs only the folder's write right, so
//   without this check a read-only file would lose its protection;
// - the bytes go to a temporary file beside `path`, which is flushed to the disk,
//   renamed over `path`, and then the folder is flushed, so the rename itself survives;
// - the new file keeps the mode of the file it replaces (a new one: the usual mode).
// On any failure `path` is as it was, no temporary file is left, the result is false and
// `*error` holds the system's error number.
bool ReplaceFile(const std::string& path, std::string_view bytes, int* error);

// How many names on disk the open file has: 0 once its last name was removed (its folder
// deleted, say) while the program goes on writing it; -1 when that cannot be asked.
int64_t OpenFileLinks(std::FILE* file);

// Cuts the open file to `size` bytes (the file itself, whatever its name now names).
// False with the system's error number in `*error` when that failed.
bool TruncateOpenFile(std::FILE* file, int64_t size, int* error);

}  // namespace plat
