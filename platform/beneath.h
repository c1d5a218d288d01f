// Work on entries beneath a base folder that never leaves it: a relative name is opened one
// component at a time without following symbolic links, so a link inside the tree (or one put
// there while the work runs) can neither be walked through nor lead a change outside the base.
#pragma once

#include <string>

namespace platform {

enum class EntryKind { Missing, File, Directory, Link, Other };

// What rel (components separated by "/", no "." or ".." components, no leading "/") names
// beneath base. An empty rel names base itself. A link is reported as a link, never followed.
EntryKind KindBeneath(const std::string& base, const std::string& rel);

// Removes the file, link or (with directory set) empty folder rel beneath base. A link is
// removed itself; what it points to stays. False with errno set on failure.
bool RemoveBeneath(const std::string& base, const std::string& rel, bool directory);

// Creates rel beneath base and every missing folder on the way (base itself must exist).
// Fails (ELOOP) rather than create anything through a link.
bool MakeDirsBeneath(const std::string& base, const std::string& rel);

// Copies the entry rel beneath fromBase to rel beneath toBase, whose folder must exist: a file
// with its bytes, permission bits and modification time; a symbolic link as a link with the same
// text. With failIfExists an existing target makes it fail (EEXIST); otherwise an existing file
// is replaced. A link at the target is never written through.
bool CopyBeneath(const std::string& fromBase, const std::string& toBase, const std::string& rel,
                 bool failIfExists);

}  // namespace platform
