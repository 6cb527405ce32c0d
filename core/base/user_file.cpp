/*
 * Builds each name a save tries for an unreadable user file, numbered after attempt 0.
 */
#include "user_file.h"

namespace userdata {

std::string aside_path(const std::string& path, int attempt) {
  std::string aside = path + ".unreadable";
  if (attempt > 0) {
    aside += '.';
    aside += std::to_string(attempt);
  }
  return aside;
}

}  // namespace userdata
