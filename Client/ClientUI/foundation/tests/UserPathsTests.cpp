/*
 * Tests how TXdgFolders builds the data, state and config folders from HOME and the XDG variables.
 * It also tests how TUserPaths maps a file kind plus a relative path either into the program
 * folder or into the XDG folder for that kind. Other tests cover seeding the user's copy from a
 * shipped file and choosing a deployment file. ScopedEnv changes environment variables for one
 * test and restores them when it is destroyed. The last test runs through the process-wide
 * TUserPaths::Current, ProfilePath, UserFolderOf and SaveProfileAfterLogin while AppDir's write
 * permission changes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/Globals.h"
#include "foundation/ProfileStore.h"
#include "foundation/UserPaths.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The braced {} is a default-constructed iterator, which marks end of stream; an unreadable
    // file gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& text) {
    // Creates any missing parent folders, so files at nested paths such as "Users/10003/..." can
    // be written.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    // Lists full paths recursively; one test compares two listings to prove that nothing was
    // created in the program folder.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        names.push_back(e.path().string());
    }
    return names;
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
  public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // Stores whether the variable existed, with "" as a placeholder value when it did not; the
        // set flag tells "unset" apart from "set to empty".
        saved_.push_back({name, old != nullptr ? old : "", old != nullptr});
        // A null value means the variable is removed instead of set.
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // Restores in reverse order so the oldest saved value wins; after Set("HOME", "a") and
        // then Set("HOME", "b"), "a" is put back first and the original value last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->set) {
                setenv(it->name, it->value.c_str(), 1);
            } else {
                unsetenv(it->name);
            }
        }
    }

  private:
    struct Saved {
        // Only the pointer is kept, so the name must outlive the ScopedEnv; every caller here
        // passes a string literal.
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
};

TEST(XdgFoldersTest, AbsoluteVariablesWinRelativeOnesAreIgnored) {
    // Each case gives HOME, XDG_DATA_HOME, XDG_STATE_HOME and XDG_CONFIG_HOME, then the three
    // folders expected from them.
    const struct {
        const char *home, *data, *state, *config;
        TXdgFolders expected;
    } cases[] = {
        {"/home/u",
         "",
         "",
         "",
         {"/home/u/.local/share/ChatRoom/", "/home/u/.local/state/ChatRoom/",
          "/home/u/.config/ChatRoom/"}},
        {"/home/u/", "/d", "/s/", "/c", {"/d/ChatRoom/", "/s/ChatRoom/", "/c/ChatRoom/"}},
        // The XDG rule: a relative value is invalid and must be ignored.
        {"/home/u",
         "rel/d",
         "./s",
         "c",
         {"/home/u/.local/share/ChatRoom/", "/home/u/.local/state/ChatRoom/",
          "/home/u/.config/ChatRoom/"}},
    };
    for (const auto& c : cases) {
        // Under takes the values as arguments instead of reading the environment; the second case
        // shows that trailing slashes are not doubled ("/s/" gives "/s/ChatRoom/").
        const TXdgFolders got = TXdgFolders::Under(c.home, c.data, c.state, c.config);
        // The variable is printed with any failure so the log shows which case failed.
        EXPECT_EQ(got.Data, c.expected.Data) << c.data;
        EXPECT_EQ(got.State, c.expected.State) << c.state;
        EXPECT_EQ(got.Config, c.expected.Config) << c.config;
    }
}

TEST(XdgFoldersTest, WithoutHomeThePasswordDatabaseNamesIt) {
    ScopedEnv env;
    // With HOME and XDG_DATA_HOME both unset, the data folder must still be an absolute path
    // ending in ".local/share/ChatRoom/".
    env.Set("HOME", nullptr);
    env.Set("XDG_DATA_HOME", nullptr);
    const TXdgFolders got = TXdgFolders::FromEnvironment();
    ASSERT_FALSE(got.Data.empty());
    EXPECT_EQ(got.Data.front(), '/');
    EXPECT_NE(got.Data.find(".local/share/ChatRoom/"), std::string::npos) << got.Data;
}

class UserPathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const std::string base = dir_.path().toStdString();
        program_ = base + "/opt/chatroom/";
        fs::create_directories(program_);
        // Empty XDG values make every folder fall back to its default under base + "/home".
        xdg_ = TXdgFolders::Under(base + "/home", "", "", "");
    }

    QTemporaryDir dir_;
    std::string program_;
    TXdgFolders xdg_;
};

TEST_F(UserPathsTest, WritableProgramFolderKeepsEverythingBesideTheProgram) {
    // The true argument gives the layout in which the program folder is writable.
    const TUserPaths paths(program_, true, xdg_);
    EXPECT_TRUE(paths.InProgramFolder());
    for (auto kind : {TUserFileKind::Data, TUserFileKind::State, TUserFileKind::Config}) {
        // Every kind maps to the same place, and backslashes in the relative path become slashes.
        EXPECT_EQ(paths.Path(kind, "Users\\10003\\Config.dat"),
                  program_ + "Users/10003/Config.dat");
    }
    // An empty relative path gives the base folder itself.
    EXPECT_EQ(paths.Path(TUserFileKind::Data, ""), program_);
    // A config-folder copy is ignored in this layout, and the program folder's own file is used.
    WriteFile(xdg_.Config + "loginsl.dat", "[server]\n");
    EXPECT_EQ(paths.DeploymentFile("loginsl.dat"), program_ + "loginsl.dat");
    // The registry key the stand-in replaces was always the user's.
    EXPECT_EQ(paths.RegistryFile(), xdg_.Config + "registry.ini");
    // Nothing is created under the data folder while files stay beside the program.
    EXPECT_FALSE(fs::exists(xdg_.Data));
}

TEST_F(UserPathsTest, InstalledLayoutSendsEachKindToItsOwnFolder) {
    WriteFile(program_ + "loginsl.dat", "[server]\n");
    // A snapshot taken before the paths are built, so the test can show that the installed layout
    // never writes to the program folder.
    const auto before = Entries(program_);
    const TUserPaths paths(program_, false, xdg_);
    EXPECT_FALSE(paths.InProgramFolder());
    const struct {
        TUserFileKind kind;
        const char* relative;
        std::string expected;
    } cases[] = {
        {TUserFileKind::Data, "Users\\10003\\Config.dat", xdg_.Data + "Users/10003/Config.dat"},
        {TUserFileKind::Data, "Users/10003/capture", xdg_.Data + "Users/10003/capture"},
        {TUserFileKind::Data, "lastlogin.dat", xdg_.Data + "lastlogin.dat"},
        {TUserFileKind::Data, "", xdg_.Data},
        {TUserFileKind::State, "Log/12-9.log", xdg_.State + "Log/12-9.log"},
        {TUserFileKind::Config, "AVSet.ini", xdg_.Config + "AVSet.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paths.Path(c.kind, c.relative), c.expected) << c.relative;
        // Each kind's folder is expected to exist as a directory once a path in it has been asked
        // for.
        EXPECT_TRUE(fs::is_directory(paths.Folder(c.kind))) << c.relative;
    }
    EXPECT_EQ(Entries(program_), before);
}

TEST_F(UserPathsTest, ShippedFileIsOnlyTheDefaultOfTheUsersCopy) {
    const std::string shipped = program_ + "Reply.dat";
    WriteFile(shipped, "[Auto]\n1=shipped\n");
    // The shipped file is made read-only to check that the user's copy is writable all the same.
    fs::permissions(shipped,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const TUserPaths paths(program_, false, xdg_);

    const std::string own = paths.Path(TUserFileKind::Data, "Reply.dat");
    EXPECT_EQ(own, xdg_.Data + "Reply.dat");
    // The first request for the path seeds the user's copy with the shipped contents.
    EXPECT_EQ(ReadAll(own), "[Auto]\n1=shipped\n");
    // The copy is the user's to change, although the shipped file is not.
    EXPECT_NE(fs::status(own).permissions() & fs::perms::owner_write, fs::perms::none);
    WriteFile(own, "[Auto]\n1=mine\n");

    // A later request does not seed again over the user's edit, and the shipped file stays as it
    // was.
    EXPECT_EQ(ReadAll(paths.Path(TUserFileKind::Data, "Reply.dat")), "[Auto]\n1=mine\n");
    EXPECT_EQ(ReadAll(shipped), "[Auto]\n1=shipped\n");
    // Nothing is seeded for files the installation does not ship.
    EXPECT_FALSE(fs::exists(paths.Path(TUserFileKind::Config, "AVSet.ini")));
}

TEST_F(UserPathsTest, UsersOwnDeploymentFileWinsOnlyWhenInstalled) {
    WriteFile(program_ + "loginsl.dat", "[server]\nServer1=127.0.0.1\n");
    const TUserPaths paths(program_, false, xdg_);
    // With no user copy yet, the program folder's file is used.
    EXPECT_EQ(paths.DeploymentFile("loginsl.dat"), program_ + "loginsl.dat");
    WriteFile(xdg_.Config + "loginsl.dat", "[server]\nServer1=chat.example\n");
    EXPECT_EQ(paths.DeploymentFile("loginsl.dat"), xdg_.Config + "loginsl.dat");
    // A name that has no user copy falls back to the program folder even when no such file exists
    // there.
    EXPECT_EQ(paths.DeploymentFile("loginRoomIP.ini"), program_ + "loginRoomIP.ini");
}

// The process's own view: the layout follows whether it may write to AppDir.
// Root may write anywhere, so only an ordinary user can see a read-only
// folder here (the package test covers root's runs as another user).
TEST_F(UserPathsTest, ReadOnlyAppDirSendsProfilesToTheDataFolder) {
    ScopedEnv env;
    const std::string home = dir_.path().toStdString() + "/home";
    env.Set("HOME", home.c_str());
    env.Set("XDG_DATA_HOME", nullptr);
    env.Set("XDG_STATE_HOME", nullptr);
    env.Set("XDG_CONFIG_HOME", nullptr);
    // TUserPaths::Current decides its layout from the global AppDir.
    AppDir = program_;
    EXPECT_TRUE(TUserPaths::Current().InProgramFolder());
    EXPECT_EQ(ProfilePath("10003"), program_ + "Users/10003/Config.dat");
    // The modules follow the same rule for the settings they read.
    EXPECT_EQ(UserFolderOf(TUserFileKind::Config, program_), program_);
    // Root can write to read-only folders, so the read-only half cannot be shown as root.
    if (geteuid() == 0) {
        AppDir.clear();
        GTEST_SKIP() << "root writes to read-only folders";
    }
    ::chmod(program_.c_str(), 0555);
    // HOME was set to the same base + "/home" that xdg_ uses, so the profile must land under
    // xdg_.Data.
    SaveProfileAfterLogin("10003", "pw", false, false);
    EXPECT_EQ(UserFolderOf(TUserFileKind::Config, program_), home + "/.config/ChatRoom/");
    ::chmod(program_.c_str(), 0755);
    AppDir.clear();
    EXPECT_TRUE(fs::exists(xdg_.Data + "Users/10003/Config.dat"));
    EXPECT_TRUE(fs::exists(xdg_.Data + "lastlogin.dat"));
    EXPECT_FALSE(fs::exists(program_ + "Users"));
}

}  // namespace
