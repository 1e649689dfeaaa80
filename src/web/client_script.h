// The script every page of the site loads from /Template/Default/inc. Its text is part of the program;
// the file exists with content only while the web service runs.
#pragma once

#include <filesystem>
#include <string>

namespace orvanta {

// The whole script, UTF-8, LF line ends: src/web/assets/client_script.js as built into the program.
const std::string& ClientScriptText();

// AppFolder/Web/Template/Default/inc
std::filesystem::path ClientScriptFile(const std::filesystem::path& appFolder);

// Writes the script as GBK with CR LF after every line, replacing earlier content. The folder must
// exist already; a missing folder or a file that cannot be written raises std::runtime_error.
void WriteClientScript(const std::filesystem::path& appFolder);

// Truncates the file to zero bytes; nothing happens when the folder is missing.
void ClearClientScript(const std::filesystem::path& appFolder);

}  // namespace orvanta
