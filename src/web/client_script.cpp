#include "web/client_script.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "base/encoding.h"
#include "web/client_script_source.h"

namespace orvanta {

namespace {

std::filesystem::path ClientScriptFolder(const std::filesystem::path& appFolder) {
    return appFolder / "Web" / "Template" / "Default";
}

// The file is read by browsers that take it as GBK, and its lines end the way the pages' own do.
std::string ToFileText(const std::string& script) {
    std::string crlf;
    crlf.reserve(script.size() + script.size() / 20);
    for (char c : script) {
        if (c == '\r') continue;
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    if (!crlf.empty() && crlf.back() != '\n') crlf += "\r\n";
    return Utf8ToGbk(crlf);
}

}  // namespace

// The script runs in every current browser; its ActiveX fallbacks serve only browsers without a
// standard request object. One request object per page, so a new request replaces a pending one.
const std::string& ClientScriptText() {
    static const std::string text(embedded::client_script_js);
    return text;
}

std::filesystem::path ClientScriptFile(const std::filesystem::path& appFolder) {
    return ClientScriptFolder(appFolder) / "inc";
}

void WriteClientScript(const std::filesystem::path& appFolder) {
    const std::filesystem::path folder = ClientScriptFolder(appFolder);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        throw std::runtime_error("the client script folder does not exist: " + folder.string());
    }
    const std::filesystem::path file = folder / "inc";
    const std::string content = ToFileText(ClientScriptText());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot open the client script file for writing: " + file.string());
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write the client script file: " + file.string());
}

void ClearClientScript(const std::filesystem::path& appFolder) {
    const std::filesystem::path folder = ClientScriptFolder(appFolder);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    // Called while stopping and shutting down: an unwritable file must not stop either.
    std::ofstream out(folder / "inc", std::ios::binary | std::ios::trunc);
}

}  // namespace orvanta
