// The files that the fuzz targets' stand-in for the file system serves: any path whose last part is the name.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qv::fuzz {

// Made empty on first use; an empty file counts as missing.
std::vector<uint8_t>& host_file(std::string_view name);

}  // namespace qv::fuzz
