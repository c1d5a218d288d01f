// FILEFIND: walks the entries of one folder that match a name pattern ("*" and "?", without
// regard to case; "*.*" matches every name) and tells each entry's name, attributes and
// last-write time. Copies share the walk.
#pragma once

#include <memory>

#include "platform/win_types.h"
#include "vostel/core/string.h"

class FILEFIND {
public:
    // pattern: a folder, a separator and a name pattern ("/data/logs/*.log"); without a folder,
    // the current one. *name becomes the first match, or null when nothing matches; name may be
    // null when the caller wants no names.
    FILEFIND(const char* pattern, STRING* name);
    ~FILEFIND();

    int IsFound() const;
    // Moves to the next match; *name becomes its name or null. 1 if there was one.
    int FindNext();
    unsigned long GetAttributes() const;
    int TestAttribute(unsigned long mask) const { return (GetAttributes() & mask) != 0; }
    FILETIME GetModTime() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    STRING* name_;
};
