// The data folder, its default site, the single-instance lock and the local address.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "base/app_folder.h"
#include "base/instance_guard.h"
#include "base/local_address.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

namespace {

// Sets or clears environment variables for one test and puts the old values back.
class TEnvironment {
public:
    // Records a variable's value only before its first change, so a later Set of the same name
    // does not overwrite what the destructor puts back; an unset variable is recorded as nullopt.
    void Set(const char* name, const std::optional<std::string>& value) {
        if (!Saved_.count(name)) {
            const char* old = std::getenv(name);
            Saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // A nullopt value unsets the variable, while an empty string sets it to empty.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Restores each touched variable to its value from before the test, unsetting those that had
    // none.
    ~TEnvironment() {
        for (const auto& [name, value] : Saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> Saved_;
};

}  // namespace

// An explicit folder wins over ORVANTA_HOME, which wins over XDG_DATA_HOME/orvanta, which wins
// over HOME/.local/share/orvanta.
TEST(AppFolder, ResolutionOrder) {
    TTempDir dir;
    TEnvironment env;
    env.Set("ORVANTA_HOME", (dir / "fromEnv").string());
    env.Set("XDG_DATA_HOME", (dir / "xdg").string());
    env.Set("HOME", (dir / "home").string());

    EXPECT_EQ(ResolveAppFolder((dir / "fromOption").string()), dir / "fromOption");
    EXPECT_EQ(ResolveAppFolder(), dir / "fromEnv");
    // ORVANTA_HOME set to empty and an empty option string both count as absent, so resolution
    // falls through to XDG_DATA_HOME.
    env.Set("ORVANTA_HOME", "");
    EXPECT_EQ(ResolveAppFolder(std::string()), dir / "xdg" / "orvanta");
    env.Set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(ResolveAppFolder(), dir / "home" / ".local" / "share" / "orvanta");
    // Each resolved folder exists afterwards, so resolving also creates the folder.
    for (const char* name : {"fromOption", "fromEnv", "xdg/orvanta", "home/.local/share/orvanta"})
        EXPECT_TRUE(fs::is_directory(dir / name)) << name;
}

TEST(AppFolder, DefaultSiteIsStagedBesideTheProgram) {
    EXPECT_EQ(DefaultSiteFolder(), fs::weakly_canonical(test::StagedSiteFolder()));
}

TEST(AppFolder, InstallsDefaultSiteOnceAndNeverOverwrites) {
    TTempDir dir;
    const fs::path source = dir / "site";
    WriteFile(source / "style.css", "body{}");
    WriteFile(source / "images" / "logo.txt", "logo");
    const fs::path app = dir / "app";

    // A first install copies the source site into app/Web and adds the Template/Default and
    // Attachment/Class folders.
    InstallDefaultSite(app, source);
    EXPECT_EQ(ReadFile(app / "Web" / "style.css"), "body{}");
    EXPECT_EQ(ReadFile(app / "Web" / "images" / "logo.txt"), "logo");
    EXPECT_TRUE(fs::is_directory(app / "Web" / "Template" / "Default"));
    EXPECT_TRUE(fs::is_directory(app / "Web" / "Attachment" / "Class"));

    // The operator's changes stay; missing required folders come back.
    WriteFile(app / "Web" / "style.css", "mine");
    fs::remove(app / "Web" / "images" / "logo.txt");
    fs::remove_all(app / "Web" / "Attachment");
    // A second install keeps the edited style.css and does not bring back the deleted logo, but it
    // does remake the removed Attachment tree.
    InstallDefaultSite(app, source);
    EXPECT_EQ(ReadFile(app / "Web" / "style.css"), "mine");
    EXPECT_FALSE(fs::exists(app / "Web" / "images" / "logo.txt"));
    EXPECT_TRUE(fs::is_directory(app / "Web" / "Attachment" / "Class"));
}

TEST(AppFolder, FoldersANewerSiteShipsAreAddedToAnOlderCopy) {
    TTempDir dir;
    const fs::path source = dir / "site";
    WriteFile(source / "style.css", "body{}");
    WriteFile(source / "images" / "logo.txt", "logo");
    const fs::path app = dir / "app";
    InstallDefaultSite(app, source);

    // The program now ships a folder more, and a file more in a folder the copy has.
    WriteFile(source / "m" / "index.html", "phone");
    WriteFile(source / "m" / "icons" / "a.png", "png");
    WriteFile(source / "images" / "new.txt", "new");
    WriteFile(source / "added.css", "added");
    WriteFile(app / "Web" / "style.css", "mine");
    // Only the top-level folder m, which the copy lacks, is added whole; the file new to images
    // and the new top-level added.css are not copied.
    InstallDefaultSite(app, source);
    EXPECT_EQ(ReadFile(app / "Web" / "m" / "index.html"), "phone");
    EXPECT_EQ(ReadFile(app / "Web" / "m" / "icons" / "a.png"), "png");
    // No .m.partial entry is left, and the added folder and file get the owner-only modes 0700 and
    // 0600.
    EXPECT_FALSE(fs::exists(app / "Web" / ".m.partial"));
    EXPECT_EQ(fs::status(app / "Web" / "m").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(app / "Web" / "m" / "index.html").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile(app / "Web" / "style.css"), "mine");
    EXPECT_FALSE(fs::exists(app / "Web" / "images" / "new.txt")) << "nothing is added inside a folder the site has";
    EXPECT_FALSE(fs::exists(app / "Web" / "added.css")) << "only whole folders are added";

    // An operator's own m/ stays as it is.
    WriteFile(app / "Web" / "m" / "index.html", "my phone page");
    fs::remove(app / "Web" / "m" / "icons" / "a.png");
    // Once m exists it is handled like any folder the copy has: neither the edited page nor the
    // deleted icon is touched.
    InstallDefaultSite(app, source);
    EXPECT_EQ(ReadFile(app / "Web" / "m" / "index.html"), "my phone page");
    EXPECT_FALSE(fs::exists(app / "Web" / "m" / "icons" / "a.png"));
}

TEST(AppFolder, MissingSourceStillMakesTheRequiredFolders) {
    TTempDir dir;
    // A missing source still leaves the required Template/Default and Attachment/Class folders in
    // place.
    InstallDefaultSite(dir.Path(), dir / "no-such-site");
    EXPECT_TRUE(fs::is_directory(dir / "Web" / "Template" / "Default"));
    EXPECT_TRUE(fs::is_directory(dir / "Web" / "Attachment" / "Class"));
}

TEST(InstanceGuard, SecondGuardOnTheSameFolderFailsWhileTheFirstLives) {
    TTempDir dir;
    TTempDir other;
    {
        // The lock is Orvanta.lock in the given folder, so a second guard on the same folder fails
        // while a guard on another folder succeeds.
        TInstanceGuard first(dir.Path());
        EXPECT_TRUE(first.Acquired());
        EXPECT_EQ(first.LockFile(), dir / "Orvanta.lock");
        TInstanceGuard second(dir.Path());
        EXPECT_FALSE(second.Acquired());
        TInstanceGuard elsewhere(other.Path());
        EXPECT_TRUE(elsewhere.Acquired());
    }
    // The guards of the block are destroyed by now, so the lock can be acquired again.
    TInstanceGuard afterwards(dir.Path());
    EXPECT_TRUE(afterwards.Acquired());
}

TEST(InstanceGuard, UnusableFolderIsNotAcquired) {
    TTempDir dir;
    // A folder that does not exist cannot hold the lock file, so nothing is acquired and no
    // exception escapes the constructor.
    TInstanceGuard guard(dir / "missing");
    EXPECT_FALSE(guard.Acquired());
}

TEST(LocalAddress, IsADottedIPv4Address) {
    // Only the form is checked, since the address depends on the host; inet_pton returns 1 only
    // for valid dotted IPv4 text.
    const std::string address = LocalIPv4Address();
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
}
