// orvanta-write-script APPFOLDER: writes the client script to APPFOLDER/Web/Template/Default/inc the
// way the web service does at start, creating the folders first. Used by the browser tests.
#include <exception>
#include <filesystem>
#include <iostream>

#include "web/client_script.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: orvanta-write-script APPFOLDER\n";
        return 2;
    }
    try {
        const std::filesystem::path appFolder = argv[1];
        std::filesystem::create_directories(appFolder / "Web" / "Template" / "Default");
        orvanta::WriteClientScript(appFolder);
        std::cout << orvanta::ClientScriptFile(appFolder).string() << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "orvanta-write-script: " << e.what() << '\n';
        return 1;
    }
}
