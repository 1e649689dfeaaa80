// Static file lookup (TWebService::ResolveStaticFile) on a Web folder of a few files, with a secret
// beside it, a sibling folder whose name starts like it and links that lead out of it. Whatever the
// request path, a file found is a regular file inside the Web folder (links followed); a file that is
// there is found under its own name in any letter case.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "fuzz_support.h"
#include "web/request_decoder.h"
#include "web/router.h"
#include "web/service_state.h"
#include "web/web_service.h"

using namespace orvanta;
using namespace orvanta::fuzz;
namespace fs = std::filesystem;

namespace {

struct TSite {
    fs::path Root;  // the data folder: Web/ and what must stay out of reach beside it
    fs::path CanonicalWeb;
    TServiceState State;
    std::unique_ptr<TWebService> Service;
    // Request paths (relative to Web/) of the files that must be found.
    std::vector<std::string> Served;
};

TSite* Site = nullptr;

void Write(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

void RemoveSite() {
    if (!Site) return;
    std::error_code ec;
    fs::remove_all(Site->Root, ec);
}

void BuildSite() {
    Site = new TSite;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvanta-fuzz-site-XXXXXX";
    if (!mkdtemp(pattern.data())) Fail("mkdtemp", __FILE__, __LINE__, pattern);
    Site->Root = pattern;
    AtEnd(RemoveSite);
    const fs::path web = Site->Root / "Web";
    const fs::path templ = web / "Template" / "Default";
    for (const char* name : {"style.css", "Home.gif", "both.gif", "Sub/Deep/File.TXT", "a b.txt", "中文.gif", "...",
                             ".hidden", "UPPER.HTM"})
        Write(web / name, name);
    for (const char* name : {"inc", "Login.htm", "Both.GIF"}) Write(templ / name, name);
    Write(Site->Root / "secret.txt", "secret");
    Write(Site->Root / "Config.ini", "secret");
    Write(Site->Root / "Web-other" / "style.css", "secret");
    Write(Site->Root / "Template" / "Default" / "inc", "secret");
    fs::create_symlink("../secret.txt", web / "out.txt");
    fs::create_symlink("..", web / "up");
    fs::create_symlink("../Web-other", web / "other");
    fs::create_symlink("/etc", web / "etc");
    fs::create_symlink("../..", web / "Sub" / "top");
    fs::create_symlink("style.css", web / "in.css");
    fs::create_symlink("../../Sub", templ / "sub-link");
    Site->Served = {"style.css", "home.gif", "both.gif", "sub/deep/file.txt", "sub\\deep\\file.txt", "a b.txt",
                    "中文.gif",   "...",      ".hidden",  "upper.htm",         "inc",                "login.htm",
                    "in.css",    "./style.css", "sub-link/deep/file.txt", "template/default/inc"};
    Site->CanonicalWeb = fs::canonical(web);
    Site->State.AppFolder = Site->Root;
    Site->Service = std::make_unique<TWebService>(Site->State, "Default");
    Site->Service->ResetTemplate();
}

bool InsideWeb(const fs::path& file) {
    std::error_code ec;
    const fs::path real = fs::canonical(file, ec);
    if (ec) return false;
    const std::string root = Site->CanonicalWeb.string() + "/";
    return real.string().compare(0, root.size(), root) == 0;
}

void CheckResolution(const std::string& path) {
    const fs::path file = Site->Service->ResolveStaticFile(path);
    for (const std::string& served : Site->Served)
        if (EqualsIgnoringAsciiCase(path, served))
            FUZZ_CHECK(!file.empty(), Printable(path) + " names a file of the site");
    if (file.empty()) return;
    std::error_code ec;
    FUZZ_CHECK(fs::is_regular_file(file, ec), Printable(path) + " -> " + Printable(file.string()));
    FUZZ_CHECK(InsideWeb(file), Printable(path) + " -> " + Printable(file.string()) + " leaves the Web folder");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BuildSite();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    // As the router passes it (the route name of the decoded request path), and as it stands.
    CheckResolution(RouteName(SplitRequestTarget(raw).Path));
    CheckResolution(raw);
    return 0;
}
