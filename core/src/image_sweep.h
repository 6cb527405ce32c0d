// Upkeep of the engine image cache folder, run by each image write: without it a creation
// killed while writing its image leaves its temporary file (tens of megabytes) for good, and
// every pack list ever tried keeps its image. Removing a file is safe even while a process maps
// it: the mapping keeps the removed file's pages; only writing into a file in place is not.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace image_sweep {

// An image is named "engine-<32 hex digits>.image" (engine_image::image_path).
inline constexpr std::string_view kImagePrefix = "engine-";
inline constexpr std::string_view kImageSuffix = ".image";

// An image not used (read or written) for this long is removed.
inline constexpr std::time_t kUnusedSeconds = 28 * 24 * 60 * 60;
// Of the images that are left, the most recently used are kept up to this many bytes in all,
// the image being written not counted; the others are removed. Room for about six images of
// the shipped dictionary with different pack lists.
inline constexpr std::uint64_t kKeptBytes = std::uint64_t{256} << 20;

// An image's name: kImagePrefix, 32 hex digits, kImageSuffix.
bool is_image_name(std::string_view name);
// An image's name followed by "." and the six characters mkostemp puts there.
bool is_temporary_name(std::string_view name);

// Creates the temporary file that the image for `image_path` is written into, beside it (its
// name: the image's, "." and six characters), and takes the lock that marks it as being written
// from its first moment; the lock goes with the descriptor, so a killed writer leaves its file
// without one. The descriptor, -1 when no file could be made; `temporary` names the file.
int create_temporary(const std::string& image_path, std::string& temporary);

// In `folder`: removes every temporary image file no writer holds, and every image but
// `kept_name` that was last used more than kUnusedSeconds before `now`, then the least recently
// used of the others beyond kKeptBytes. Entries that are not regular files, or that cannot be
// removed, are left.
void sweep(const std::string& folder, const std::string& kept_name, std::time_t now);

}  // namespace image_sweep
