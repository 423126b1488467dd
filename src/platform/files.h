// Files on disk: replacing a file's whole contents so that a crash or a power cut leaves
// either the old file or the new one, and questions about a file the program holds open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

// How a replacement went.
struct FileReplacement {
  bool done = false;         // `path` holds the new bytes
  int error = 0;             // not done: the system's error number of the step that failed
                             // (0 with a refusal); done: that of the folder's flush, if it failed
  std::string refusal;       // not done for a reason of the program's own: a link not followed
  std::string keptCopy;      // a copy of the old contents left beside the file: not done, a
                             // step on the file failed; done, the copy could not be removed
                             // (`error` says why)
  std::string unsyncedFolder;  // done, but this folder could not be flushed to the disk
};

// Replaces the contents of `path` with `bytes`.
// - A file that exists and that this process may not write is left as it is, with the
//   system's reason (EACCES; EROFS on a read-only file system), and so is one without its
//   owner's write bit (EACCES): a rename needs only the folder's write right, so without
//   this check a read-only file would lose its protection.
// - Usually the bytes go to a temporary file ".~<name>.tmp" beside `path`, which is given
//   the owner and group of the file it replaces, then its mode (a change of owner clears
//   the set-id bits), is flushed to the disk and renamed over `path`; then the folder is
//   flushed so the rename itself survives a power cut. A new file gets the usual owner and
//   mode.
// - The file itself is kept and written in place when the new one could not be given the
//   old one's owner and group (a process that is not root, a group-writable file of
//   another user), when `path` is a symbolic link, or when the file has more than one
//   name (a hard link): first a copy of the old contents ".~<name>.old" (".old.1", ... if
//   that name is taken; no existing file is ever overwritten) is made beside the file and
//   flushed, then the new bytes are written, the file is cut to their length and flushed,
//   then the copy is removed. When a step on the file fails, the file may hold part of the
//   new bytes: the copy is kept and named in `keptCopy`.
// - A link is followed only when it belongs to this process's user or root, or lies in a
//   folder that no one else may write; otherwise nothing is written and `refusal` says
//   why. A link whose target is missing is a failure (ENOENT); no target is created.
// - A failure of the folder's flush after the rename does not undo the replacement: the
//   result is done, with the folder in `unsyncedFolder` and the reason in `error`.
// On any other failure `path` is as it was (or its old contents are in `keptCopy`) and no
// temporary file is left.
FileReplacement ReplaceFile(const std::string& path, std::string_view bytes);

// How many names on disk the open file has: 0 once its last name was removed (its folder
// deleted, say) while the program goes on writing it; -1 when that cannot be asked.
int64_t OpenFileLinks(std::FILE* file);

// Cuts the open file to `size` bytes (the file itself, whatever its name now names).
// False with the system's error number in `*error` when that failed.
bool TruncateOpenFile(std::FILE* file, int64_t size, int* error);

}  // namespace plat
