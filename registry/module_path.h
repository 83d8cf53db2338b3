#pragma once

#include <string>

namespace torvane {

// The full path of the file this library was loaded from, or "" if unknown.
std::string modulePath();

}  // namespace torvane
