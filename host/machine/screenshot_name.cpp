/*
 * Tries numbers upwards with lstat, which looks at a link itself, so a dangling link also counts
 * as taken.
 */
#include "screenshot_name.h"

#include <sys/stat.h>

namespace machine {

std::string next_screenshot_name(const std::string& folder) {
  for (unsigned number = 1;; ++number) {
    const std::string name = "screenshot-" + std::to_string(number) + ".png";
    struct stat about {};
    if (lstat((folder + "/" + name).c_str(), &about) != 0) return name;
  }
}

}  // namespace machine
