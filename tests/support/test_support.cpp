/*
 * Small test helpers for scratch folders, whole-file reading and writing, TCP ports and SHA-256
 * fingerprints. The folder and busy-port classes own their resource until destruction.
 */
#include "test_support.h"

#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace orvanta::test {

// The name joins the process ID and a random number. create_directory returns false when the
// folder already exists, so a clash retries, up to 100 times, before throwing.
TTempDir::TTempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("orvanta-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            Path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TTempDir::~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

// Binding to port 0 lets the kernel pick a port, and getsockname reads it back. The socket is
// closed before returning.
int FreeTcpPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(fd);
    if (!ok) throw std::runtime_error("no free TCP port");
    return ntohs(address.sin_port);
}

// Goes two levels up from the running executable. For example, build/bin/x gives
// build/share/orvanta/Web. This relies on Linux's /proc/self/exe.
std::filesystem::path StagedSiteFolder() {
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return exe.parent_path().parent_path() / "share" / "orvanta" / "Web";
}

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    // The hex buffer holds two digits per byte plus the terminating NUL that sodium_bin2hex
    // writes.
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// Like FreeTcpPort, this binds port 0, but the socket keeps listening until the destructor closes
// it.
TBusyPort::TBusyPort() : Fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    bind(Fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(Fd_, 1);
    socklen_t length = sizeof address;
    getsockname(Fd_, reinterpret_cast<sockaddr*>(&address), &length);
    Port = ntohs(address.sin_port);
}

TBusyPort::~TBusyPort() { close(Fd_); }

}  // namespace orvanta::test
