#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace formc {

// C++ source that holds `stream` and registers it in LazarusResources under
// `name` and `kind` when the program's modules start.
std::string EmitRegistration(std::span<const std::uint8_t> stream, const std::string& name, const std::string& kind,
                             const std::string& source_name);

}  // namespace formc
