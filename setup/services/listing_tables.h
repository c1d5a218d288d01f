// The listing tables: the names and uncompressed sizes of the entries that the engine's verbose
// listing ("-v") found, in central-directory order, and their total. They exist once in the
// process and are shared by the engine and UNZIPPER; each verbose listing replaces them. There is
// no fixed limit on the number of entries or the length of a name.
#pragma once

#include <string>
#include <vector>

namespace unzip {

struct ListingTables {
    std::vector<std::string> names;
    std::vector<unsigned long> sizes;
    unsigned long total = 0;
};

ListingTables& Listing();

// Empties the tables and sets the total to 0.
void ClearListing();

}  // namespace unzip
