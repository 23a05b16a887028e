// The names of the screenshots taken with the window's shortcut.
#pragma once

#include <string>

namespace machine {

// "screenshot-N.png" with the lowest N from 1 that names no file in the folder yet, so that a
// session never writes over the pictures of an earlier one.
std::string next_screenshot_name(const std::string& folder);

}  // namespace machine
