// Password credentials are stored only as argon2id hashes (libsodium's crypto_pwhash_str format).
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

std::string HashPassword(std::string_view password);
[[nodiscard]] bool VerifyPassword(const std::string& storedHash, std::string_view password);
// A random password of the given length from an unambiguous alphabet (for generated accounts).
std::string RandomPassword(std::size_t length = 10);

}  // namespace orvanta
