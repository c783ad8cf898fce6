// The fuzz targets' checks: each takes one fuzz input apart into a case, runs the tool's
// parts and the model on it, and aborts with a report when they differ. libFuzzer calls
// them, and the replay test runs every kept input through them in ordinary builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace okikae::fuzz {

// Text reader and read_pair on arbitrary reference bytes.
void check_reading(const std::uint8_t* data, std::size_t size);
// replace_all on an arbitrary line, search text, replacement text and limit.
void check_replace(const std::uint8_t* data, std::size_t size);
// A whole run on arbitrary input and reference bytes.
void check_rewrite(const std::uint8_t* data, std::size_t size);

using Check = void (*)(const std::uint8_t*, std::size_t);

// The check of the target called `name` (reading, replace, rewrite), or nullptr.
Check check_named(std::string_view name);

}  // namespace okikae::fuzz
