// Fresh memory gets its pages from the system one fault at a time, on the
// first write to each 4 KiB page. For a large block that is filled at once
// anyway, asking for all of its pages in one call saves the trap per page;
// the pages are still cleared by the system, as every fresh page is.
#pragma once

#include <cstddef>

namespace platform {

// Puts in place the pages wholly inside [begin, begin + size) (madvise
// MADV_POPULATE_WRITE). Best effort: on a system without it, or short of
// memory, nothing happens here and the pages come with the first writes.
void PopulatePages(void* begin, std::size_t size);

}  // namespace platform
