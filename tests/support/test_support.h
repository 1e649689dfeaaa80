// Helpers shared by the test programs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta::test {

// A fresh folder under the system temp folder, removed with its content at destruction.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return Path_; }
    std::filesystem::path operator/(const std::string& name) const { return Path_ / name; }

private:
    std::filesystem::path Path_;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& content);

// A TCP port that is free on every local address right now (the kernel's choice for port 0).
int FreeTcpPort();

// A port held busy on every local address (a listening socket) for the life of the object.
// Thread-safety: belongs to the test's thread.
class TBusyPort {
public:
    TBusyPort();
    ~TBusyPort();
    TBusyPort(const TBusyPort&) = delete;
    TBusyPort& operator=(const TBusyPort&) = delete;
    int Port = 0;

private:
    int Fd_;
};

// The default site staged by the build (build/share/orvanta/Web).
std::filesystem::path StagedSiteFolder();

// SHA-256 of the bytes as 64 lower-case hex digits: a fingerprint short enough to pin a whole text in a test.
std::string Sha256Hex(std::string_view bytes);

}  // namespace orvanta::test
