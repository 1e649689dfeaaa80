#include "base/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace orvanta {

namespace {
void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}
}  // namespace

std::string HashPassword(std::string_view password) {
    EnsureSodium();
    char hash[crypto_pwhash_STRBYTES];
    // Interactive limits: a sign-in stays well under a second on a school's server.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return hash;
}

bool VerifyPassword(const std::string& storedHash, std::string_view password) {
    EnsureSodium();
    if (storedHash.rfind("$argon2", 0) != 0) return false;  // never compare against a clear-text value
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

std::string RandomPassword(std::size_t length) {
    EnsureSodium();
    static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string result;
    for (std::size_t i = 0; i < length; ++i)
        result += kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)];
    return result;
}

}  // namespace orvanta
