/*
 * Listing hands out one ListingTables for the whole process, and ClearListing empties it in place.
 */
#include "setup/services/listing_tables.h"

namespace unzip {

ListingTables& Listing() {
    static ListingTables* tables = new ListingTables;  // never destroyed
    return *tables;
}

void ClearListing() {
    ListingTables& t = Listing();
    t.names.clear();
    t.sizes.clear();
    t.total = 0;
}

}  // namespace unzip
