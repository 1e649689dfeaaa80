#include "base/database_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace orvanta {

namespace {

// Closes the key file on every way out.
struct TKeyFile {
    int Fd = -1;
    ~TKeyFile() {
        if (Fd >= 0) ::close(Fd);
    }
};

std::string FirstLine(int fd) {
    std::string content;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        content.append(buffer, static_cast<size_t>(n));
        if (content.find('\n') != std::string::npos) break;
    }
    std::string key = content.substr(0, content.find('\n'));
    if (!key.empty() && key.back() == '\r') key.pop_back();
    return key;
}

}  // namespace

std::string ReadDatabaseKey(const std::filesystem::path& appFolder) {
    if (const char* fromEnvironment = std::getenv("ORVANTA_DB_KEY"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    const auto file = appFolder / "Database" / "Orvanta.key";
    // The checks look at the file that is read (fstat of the open descriptor), not at whatever the
    // name pointed to a moment earlier.
    TKeyFile key{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (key.Fd < 0) {
        if (errno == ENOENT) return {};
        throw std::runtime_error("数据库密钥文件 \"" + file.string() + "\" 无法读取。");
    }
    struct stat info {};
    if (::fstat(key.Fd, &info) != 0)
        throw std::runtime_error("数据库密钥文件 \"" + file.string() + "\" 无法读取。");
    // Another account that owns the file could change the key or read it whenever it likes.
    if (info.st_uid != ::geteuid())
        throw std::runtime_error("数据库密钥文件 \"" + file.string() + "\" 不属于运行本程序的用户（文件属于 uid " +
                                 std::to_string(info.st_uid) + "，程序以 uid " + std::to_string(::geteuid()) +
                                 " 运行），只接受该用户自己的文件（chown 后 chmod 600）。");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw std::runtime_error("数据库密钥文件 \"" + file.string() + "\" 的权限过宽，只允许其所有者读写（chmod 600）。");
    return FirstLine(key.Fd);
}

}  // namespace orvanta
