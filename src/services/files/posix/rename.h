// Renames within the current folder that never replace their target, on
// POSIX. Each gives 0, or the errno of its failure: EEXIST when an entry
// of the target's name is there, which then stays as it was.
#pragma once

namespace tileswap::files::posix {

// renameat2 with RENAME_NOREPLACE: one step; EINVAL or ENOSYS where the
// system or the file system does not offer it.
int RenameNoReplace(const char* from, const char* to);
// A hard link under the new name, then the old name removed: the link is
// the one step, and refuses a name that is taken; EPERM, EOPNOTSUPP or
// ENOSYS where the file system has no hard links.
int RenameByLink(const char* from, const char* to);
// A look for the target, then a plain rename: replaces only an entry that
// appears between the two.
int RenameAfterLooking(const char* from, const char* to);

// The first of the three that the system and the file system offer.
int RenameWithoutReplacing(const char* from, const char* to);

}  // namespace tileswap::files::posix
