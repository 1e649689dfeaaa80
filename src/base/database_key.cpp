#include "base/database_key.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace orvanta {

std::string ReadDatabaseKey(const std::filesystem::path& appFolder) {
    if (const char* fromEnvironment = std::getenv("ORVANTA_DB_KEY"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    const auto file = appFolder / "Database" / "Orvanta.key";
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw std::runtime_error("数据库密钥文件 \"" + file.string() + "\" 的权限过宽，只允许其所有者读写（chmod 600）。");
    std::ifstream in(file, std::ios::binary);
    std::string key;
    std::getline(in, key);
    if (!key.empty() && key.back() == '\r') key.pop_back();
    return key;
}

}  // namespace orvanta
