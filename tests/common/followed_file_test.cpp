#include "common/followed_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

// What a log rotation (or an administrator) does to the file between two
// appends; the second append must land in whatever file the path names then.
TEST(FollowedFile, FollowsTheFileAtItsPathAfterEachRotation) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> rotate;
        const char* rotatedKeeps;  // in log.1 afterwards ("" : no such file)
        const char* pathHolds;
    } cases[] = {
        {"moved away", [](const fs::path& p) { fs::rename(p, p.string() + ".1"); }, "a\n", "b\n"},
        {"deleted", [](const fs::path& p) { fs::remove(p); }, "", "b\n"},
        {"replaced by another file",
         [](const fs::path& p) {
             fs::rename(p, p.string() + ".1");
             writeFile(p, "new\n");
         },
         "a\n", "new\nb\n"},
        {"left alone", [](const fs::path&) {}, "", "a\nb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::path path = folder / "log";
        common::FollowedFile file(path, 0644);
        ASSERT_EQ(file.append("a\n"), 0);
        c.rotate(path);
        ASSERT_EQ(file.append("b\n"), 0);
        EXPECT_EQ(readFile(path), c.pathHolds);
        fs::path rotated = path.string() + ".1";
        EXPECT_EQ(fs::exists(rotated) ? readFile(rotated) : "", c.rotatedKeeps);
    }
}

TEST(FollowedFile, ReportsAFailedOpenAndRecoversOnceThePathIsWritable) {
    TempFolder folder;
    fs::path path = folder / "log";
    common::FollowedFile file(path, 0644);
    ASSERT_EQ(file.append("a\n"), 0);
    fs::rename(path, path.string() + ".1");
    fs::create_directory(path);  // no process can append to a folder
    EXPECT_EQ(file.append("lost\n"), EISDIR);
    EXPECT_EQ(readFile(path.string() + ".1"), "a\n") << "nothing went to the file held before";
    fs::remove(path);
    EXPECT_EQ(file.append("b\n"), 0);
    EXPECT_EQ(readFile(path), "b\n");
}

}  // namespace
