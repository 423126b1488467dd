// Replacing a whole file: the route through a temporary file that keeps the owner, group
// and mode, the route in place (a link, a second name, an owner that cannot be given) with
// its copy of the old contents, links that are not followed or lead nowhere, and a folder
// that cannot be flushed after the rename. The steps are watched and failed through the
// layer's hooks, so these run as any user; the owner on disk is checked as root only.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using k29::test::FileMode;
using k29::test::ReadBytes;
using k29::test::WriteBytes;

constexpr const char* kOld = "the old contents, longer than the new ones";
constexpr const char* kNew = "new bytes";

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::string Owner(const fs::path& path) {
  const struct stat st = StatOf(path);
  return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = k29::test::FreshTempFolder("k29_files_");
    plat::test::ResetHooks();
    plat::test::RecordFileSteps();
  }
  void TearDown() override {
    plat::test::ResetHooks();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // The folder empty again, for the next case of a table.
  void EmptyFolder() const {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }

  fs::path dir;
};

// A file replaced through a temporary file: the new one is given the old one's owner and
// group first and its mode after that (a change of owner would clear set-id bits), all
// before it is written and takes the name.
TEST_F(ReplaceFileTest, TheNewFileTakesTheOwnerThenTheModeBeforeTheName) {
  const std::string file = Path("save.map");
  const std::string temporary = Path(".~save.map.tmp");
  WriteBytes(file, kOld);
  k29::test::SetFileMode(file, 0640);
  const std::string owner = Owner(file);
  const ino_t oldInode = StatOf(file).st_ino;

  const plat::FileReplacement r = plat::ReplaceFile(file, kNew);

  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(plat::test::FileSteps(),
            (std::vector<std::string>{"access " + file, "chown " + temporary + " " + owner,
                                      "chmod " + temporary + " 0640",
                                      "write " + temporary, "fsync " + temporary,
                                      "rename " + temporary + " " + file, "fsync " + dir.string()}));
  EXPECT_EQ(ReadBytes(file), kNew);
  EXPECT_EQ(FileMode(file), 0640u);
  EXPECT_NE(StatOf(file).st_ino, oldInode) << "a new file took the name";
  EXPECT_EQ(Names(dir), std::vector<std::string>{"save.map"});
}

// The routes that keep the file itself and write it in place. `file` is the file written
// (the link's target for a link); the copy of its old contents lies beside it.
struct InPlaceCase {
  const char* what;
  void (*arrange)(const fs::path& dir);
  const char* name;      // the name saved under
  const char* file;      // the file written
  const char* copyName;  // the copy, beside `file`
  bool ownerStepFails;   // the temporary file cannot be given the old owner
};

const InPlaceCase kInPlaceCases[] = {
    {"symbolic link",
     [](const fs::path& d) {
       fs::create_directory(d / "real");
       WriteBytes(d / "real" / "target.map", kOld);
       fs::create_symlink("real/target.map", d / "save.map");
     },
     "save.map", "real/target.map", "real/.~target.map.old", false},
    {"second hard link",
     [](const fs::path& d) {
       WriteBytes(d / "save.map", kOld);
       fs::create_hard_link(d / "save.map", d / "other.map");
     },
     "save.map", "save.map", ".~save.map.old", false},
    {"owner that cannot be given", [](const fs::path& d) { WriteBytes(d / "save.map", kOld); }, "save.map",
     "save.map", ".~save.map.old", true},
};

std::vector<std::string> InPlaceSteps(const std::string& file, const std::string& copy) {
  const std::string folder = fs::path(copy).parent_path().string();
  return {"copy " + file + " " + copy, "fsync " + copy, "fsync " + folder, "write " + file,
          "truncate " + file, "fsync " + file, "remove " + copy};
}

TEST_F(ReplaceFileTest, ALinkASecondNameOrAnOwnerThatCannotBeGivenIsWrittenInPlace) {
  for (const InPlaceCase& c : kInPlaceCases) {
    SCOPED_TRACE(c.what);
    EmptyFolder();
    c.arrange(dir);
    const std::string name = Path(c.name);
    const std::string file = Path(c.file);
    const std::string copy = Path(c.copyName);
    k29::test::SetFileMode(file, 0604);
    const std::string ownerStep = "chown " + Path(".~save.map.tmp") + " " + Owner(file);
    plat::test::FailFileStep(c.ownerStepFails ? ownerStep : "", EPERM);
    plat::test::RecordFileSteps();
    const ino_t inode = StatOf(file).st_ino;
    const std::vector<std::string> namesBefore = Names(dir);

    const plat::FileReplacement r = plat::ReplaceFile(name, kNew);

    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.keptCopy, "");
    std::vector<std::string> steps = InPlaceSteps(file, copy);
    if (c.ownerStepFails) steps.insert(steps.begin(), ownerStep);
    steps.insert(steps.begin(), "access " + file);
    EXPECT_EQ(plat::test::FileSteps(), steps);
    EXPECT_EQ(ReadBytes(name), kNew) << "written and cut to the new length";
    EXPECT_EQ(StatOf(file).st_ino, inode) << "the same file, not a new one";
    EXPECT_EQ(FileMode(file), 0604u);
    EXPECT_EQ(fs::is_symlink(name), std::string(c.name) != c.file);
    if (fs::exists(dir / "other.map")) {
      EXPECT_EQ(ReadBytes(dir / "other.map"), kNew);
    }
    EXPECT_EQ(Names(dir), namesBefore) << "no temporary file or copy is left";
    EXPECT_FALSE(fs::exists(copy));
  }
}

// A step that fails before the file is touched leaves it as it was and removes the copy; one
// that fails on the file keeps the copy, which holds the old contents, and names it. An
// older copy of that name is never overwritten.
TEST_F(ReplaceFileTest, AFailedStepInPlaceKeepsTheOldContentsInACopy) {
  for (const InPlaceCase& c : kInPlaceCases) {
    for (const bool onTheFile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (onTheFile ? ", a step on the file fails" : ", the copy's flush fails"));
      EmptyFolder();
      c.arrange(dir);
      const std::string name = Path(c.name);
      const std::string file = Path(c.file);
      const std::string earlier = Path(c.copyName);
      WriteBytes(earlier, "a copy from an earlier save");
      const std::string copy = earlier + ".1";
      plat::test::FailFileStep("", 0);
      plat::test::FailFileStep(onTheFile ? "truncate " + file : "fsync " + copy, EIO);
      if (c.ownerStepFails) plat::test::FailFileStep("chown " + Path(".~save.map.tmp") + " " + Owner(file), EPERM);

      const plat::FileReplacement r = plat::ReplaceFile(name, kNew);

      EXPECT_FALSE(r.done);
      EXPECT_EQ(r.error, EIO);
      EXPECT_EQ(ReadBytes(earlier), "a copy from an earlier save");
      if (onTheFile) {
        EXPECT_EQ(r.keptCopy, copy);
        EXPECT_EQ(ReadBytes(copy), kOld);
        EXPECT_EQ(FileMode(copy), 0600u) << "the old contents are shown to no one new";
        EXPECT_EQ(ReadBytes(name).substr(0, 9), kNew) << "the write itself was taken";
      } else {
        EXPECT_EQ(r.keptCopy, "");
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_EQ(ReadBytes(name), kOld);
      }
    }
  }
}

// A link is not followed to a file that is not there (nothing is created at its end) nor
// round in a circle.
// The right to write a file that exists is asked of the system, and the refusal carries the
// system's reason: on a read-only file system "Read-only file system", as for a new file there,
// not "Permission denied". The file is left as it was and nothing is left beside it.
TEST_F(ReplaceFileTest, AFileThatMayNotBeWrittenIsRefusedWithTheSystemsReason) {
  for (const int error : {EROFS, EACCES, ETXTBSY}) {
    SCOPED_TRACE(std::strerror(error));
    EmptyFolder();
    const std::string file = Path("save.map");
    WriteBytes(file, kOld);
    plat::test::FailFileStep("", 0);
    plat::test::FailFileStep("access " + file, error);
    const plat::FileReplacement r = plat::ReplaceFile(file, kNew);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.error, error);
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"save.map"});
  }
}

// The same on a real read-only file system (a tmpfs remounted read-only), where the system
// itself refuses: a file that exists, one without its owner's write bit, and a new one all give
// EROFS. Skipped where the process may not mount; the test above proves the reason's way.
TEST_F(ReplaceFileTest, OnAReadOnlyFileSystemTheReasonIsThatFileSystem) {
  k29::test::ReadOnlyMount stick(dir / "stick");
  std::string why;
  if (!stick.Mount(&why)) GTEST_SKIP() << why;
  const fs::path file = dir / "stick" / "save.map";
  const fs::path protectedFile = dir / "stick" / "protected.map";
  WriteBytes(file, kOld);
  WriteBytes(protectedFile, kOld);
  k29::test::SetFileMode(protectedFile, 0444);
  ASSERT_TRUE(stick.MakeReadOnly(&why)) << why;
  for (const fs::path& path : {file, protectedFile, dir / "stick" / "new.map"}) {
    SCOPED_TRACE(path.string());
    const plat::FileReplacement r = plat::ReplaceFile(path.string(), kNew);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.error, EROFS) << std::strerror(r.error);
  }
  EXPECT_EQ(ReadBytes(file), kOld);
  EXPECT_EQ(Names(dir / "stick"), (std::vector<std::string>{"protected.map", "save.map"}));
}

TEST_F(ReplaceFileTest, ALinkThatLeadsNowhereIsAFailedSave) {
  struct Case {
    const char* what;
    void (*arrange)(const fs::path& dir);
    int error;
  };
  const Case cases[] = {
      {"target missing", [](const fs::path& d) { fs::create_symlink("gone/target.map", d / "save.map"); }, ENOENT},
      {"target missing in its folder", [](const fs::path& d) { fs::create_symlink("target.map", d / "save.map"); },
       ENOENT},
      {"links in a circle",
       [](const fs::path& d) {
         fs::create_symlink("b.map", d / "save.map");
         fs::create_symlink("save.map", d / "b.map");
       },
       ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyFolder();
    c.arrange(dir);
    const std::vector<std::string> namesBefore = Names(dir);

    const plat::FileReplacement r = plat::ReplaceFile(Path("save.map"), kNew);

    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.refusal, "");
    EXPECT_TRUE(fs::is_symlink(dir / "save.map"));
    EXPECT_EQ(Names(dir), namesBefore);
    EXPECT_TRUE(plat::test::FileSteps().empty());
  }
}

// The folder's flush after the rename makes the save durable; when it fails the new file
// is in place all the same, and the result says which folder was not flushed.
TEST_F(ReplaceFileTest, AFolderThatCannotBeFlushedLeavesTheReplacementDone) {
  const std::string file = Path("save.map");
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "a file replaced" : "a new file");
    if (existed) WriteBytes(file, kOld);
    plat::test::FailFileStep("fsync " + dir.string(), EIO);

    const plat::FileReplacement r = plat::ReplaceFile(file, kNew);

    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.unsyncedFolder, dir.string());
    EXPECT_EQ(r.error, EIO);
    EXPECT_EQ(ReadBytes(file), kNew);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"save.map"});
    fs::remove(file);
  }
}

// ---- As root: owners on disk -------------------------------------------------------------------

class ReplaceFileAsRootTest : public ReplaceFileTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: files of another user";
    ReplaceFileTest::SetUp();
  }
};

constexpr uid_t kOtherUser = 1234;
constexpr gid_t kOtherGroup = 1235;

// A file of another user keeps its owner, group and mode (set-id bits included) whichever
// route the save takes.
TEST_F(ReplaceFileAsRootTest, AFileOfAnotherUserStaysItsOwners) {
  struct Case {
    const char* what;
    unsigned mode;
    bool link;
    bool secondName;
  };
  const Case cases[] = {
      {"private file", 0600, false, false}, {"group may read", 0640, false, false},
      {"set-id bits", 06750, false, false}, {"through a link", 0600, true, false},
      {"second name", 0600, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyFolder();
    const fs::path file = dir / (c.link ? "target.map" : "save.map");
    WriteBytes(file, kOld);
    ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.link) fs::create_symlink("target.map", dir / "save.map");
    if (c.secondName) fs::create_hard_link(file, dir / "other.map");

    const plat::FileReplacement r = plat::ReplaceFile(Path("save.map"), kNew);

    ASSERT_TRUE(r.done);
    const struct stat st = StatOf(file);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(ReadBytes(dir / "save.map"), kNew);
    EXPECT_EQ(fs::is_symlink(dir / "save.map"), c.link);
  }
}

// A link is followed when no one else can have made it: it is this user's or root's, or
// its folder may be written by no one else. Otherwise nothing is written and the result
// says why, naming a link further along the way.
TEST_F(ReplaceFileAsRootTest, ALinkOfAnotherUserInAFolderOthersMayWriteIsNotFollowed) {
  struct Case {
    const char* what;
    uid_t linkOwner;
    uid_t folderOwner;
    unsigned folderMode;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link, folder only root may write", kOtherUser, 0, 0755, true},
      {"root's link, folder anyone may write", 0, 0, 0777, true},
      {"another user's link, folder anyone may write", kOtherUser, 0, 0777, false},
      {"another user's link, shared folder with the sticky bit", kOtherUser, 0, 01777, false},
      {"another user's link, folder the group may write", kOtherUser, 0, 0775, false},
      {"another user's link in that user's folder", kOtherUser, kOtherUser, 0755, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir / "links");
    WriteBytes(dir / "target.map", kOld);
    const fs::path link = dir / "links" / "save.map";
    fs::create_symlink(dir / "target.map", link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown((dir / "links").c_str(), c.folderOwner, 0), 0);
    ASSERT_EQ(::chmod((dir / "links").c_str(), c.folderMode), 0);

    const plat::FileReplacement r = plat::ReplaceFile(link.string(), kNew);

    EXPECT_EQ(r.done, c.followed);
    EXPECT_EQ(ReadBytes(dir / "target.map"), c.followed ? kNew : kOld);
    EXPECT_EQ(r.refusal,
              c.followed ? "" : "the link belongs to another user and lies in a folder others may write");
    EXPECT_TRUE(fs::is_symlink(link));
  }

  // The first link is trusted, the one it leads to is not.
  fs::remove_all(dir);
  fs::create_directories(dir / "shared");
  WriteBytes(dir / "target.map", kOld);
  const fs::path second = dir / "shared" / "next.map";
  fs::create_symlink(dir / "target.map", second);
  ASSERT_EQ(::lchown(second.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 0777), 0);
  fs::create_symlink(second, dir / "save.map");
  const plat::FileReplacement r = plat::ReplaceFile(Path("save.map"), kNew);
  EXPECT_FALSE(r.done);
  EXPECT_EQ(r.refusal, "the link " + second.string() + " belongs to another user and lies in a folder others may write");
  EXPECT_EQ(ReadBytes(dir / "target.map"), kOld);
}

}  // namespace
