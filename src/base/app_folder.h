// Where the program keeps its files (AppFolder) and the default site it starts from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvanta {

// The data folder: the --home value when given, else $ORVANTA_HOME, else $XDG_DATA_HOME/orvanta,
// else ~/.local/share/orvanta. A missing folder (and missing parents) is created 0700; failing that
// raises filesystem_error.
std::filesystem::path ResolveAppFolder(const std::optional<std::string>& homeOption = std::nullopt);

// The site shipped with the program: <exe dir>/../share/orvanta/Web.
std::filesystem::path DefaultSiteFolder();
inline constexpr const char* kManualFileName = "使用手册.html";

// The user manual shipped with the program: <exe dir>/../share/orvanta/使用手册.html.
std::filesystem::path ShippedManualFile();
// The manual the console opens: an operator's own AppFolder/使用手册.html first, else the shipped one;
// empty when neither exists.
std::filesystem::path FindManual(const std::filesystem::path& appFolder);

// Copies the default site to appFolder/Web when that folder does not exist yet, readable by the
// program's user only; to an existing Web/ it adds only the top-level folders of the default site that
// Web/ lacks (an operator's own files are never touched). Then makes sure Web/Template/Default/ and
// Web/Attachment/Class/ exist. Raises filesystem_error when the folders cannot be made.
void InstallDefaultSite(const std::filesystem::path& appFolder,
                        const std::filesystem::path& siteSource = DefaultSiteFolder());

}  // namespace orvanta
