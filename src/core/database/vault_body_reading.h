#pragma once
// The file reader's way of reading a decrypted body (vault_file.cpp): in a block of
// its own, whose pages are handed back while the records are made, so that the
// records fill the pages the body leaves, as the first format's reader does.

#include "database/psw_image.h"
#include "database/vault_records.h"

namespace quillet::vault {

// DecodeRecords for a body in a block of its own (a record arena's image room): what
// has been read is handed to `handBack`, a page-aligned span at a time.
int DecodeRecordsDiscarding(std::uint8_t* data, std::size_t size, DatabaseInfo& info, CategoryList& categories,
                            const TextAllocator& texts, const psw_image::ReadBytesHandler& handBack);

}  // namespace quillet::vault
