// formc's files, in-process: where a file is (its identity), and an output
// whose target changed between its making and its taking the target's place.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formc_fixtures.h"
#include "tools/formc/files.h"

namespace {

namespace fs = std::filesystem;
using formc::FileIdentity;
using namespace formc_fixtures;

// One file is one device and one inode: the same inode number on another
// device is another file, and a file not made yet is its folder and name.
TEST(FormcFiles, AnIdentityIsTheDeviceTheInodeAndTheNameNotMadeYet) {
  struct Case {
    const char* name;
    FileIdentity a, b;
    bool same;
  };
  const Case cases[] = {
      {"one device, one inode", {7, 42, ""}, {7, 42, ""}, true},
      {"one inode on two devices", {7, 42, ""}, {8, 42, ""}, false},
      {"two inodes on one device", {7, 42, ""}, {7, 43, ""}, false},
      {"one folder, two names not made yet", {7, 42, "a.bin"}, {7, 42, "b.bin"}, false},
      {"one folder, one name not made yet", {7, 42, "a.bin"}, {7, 42, "a.bin"}, true},
      {"a folder and a file of its name in another", {7, 42, "a.bin"}, {7, 42, ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.same);
    EXPECT_EQ(c.b == c.a, c.same);
  }
  const ScratchFolder scratch("formc_files_identity");
  WriteText(scratch.path() / "a", "a");
  WriteText(scratch.path() / "b", "b");
  fs::create_hard_link(scratch.path() / "a", scratch.path() / "other-name");
  EXPECT_EQ(formc::IdentifyFile(scratch.path() / "a"), formc::IdentifyFile(scratch.path() / "other-name"));
  EXPECT_NE(formc::IdentifyFile(scratch.path() / "a"), formc::IdentifyFile(scratch.path() / "b"));
  EXPECT_EQ(formc::IdentifyFile(scratch.path() / "none"), std::nullopt);
}

// A target replaced, made or linked elsewhere after its output was made is
// refused when checked again; one left alone passes.
TEST(FormcFiles, ATargetIsCheckedAgainstWhatItWas) {
  const ScratchFolder scratch("formc_files_check");
  const fs::path out = scratch.path() / "out.bin";
  struct Case {
    const char* name;
    bool existed;
    void (*change)(const fs::path&);
    const char* fault;  // nullptr: none
  };
  const Case cases[] = {
      {"left alone", true, [](const fs::path&) {}, nullptr},
      {"not made, left alone", false, [](const fs::path&) {}, nullptr},
      {"written to, the same file", true, [](const fs::path& p) { WriteText(p, "changed"); }, nullptr},
      {"replaced by another file", true,
       [](const fs::path& p) {
         WriteText(p.parent_path() / "new", "new");
         fs::rename(p.parent_path() / "new", p);
       },
       "it was replaced while formc worked"},
      {"removed", true, [](const fs::path& p) { fs::remove(p); }, "it was replaced while formc worked"},
      {"made meanwhile", false, [](const fs::path& p) { WriteText(p, "new"); },
       "it was made by something else while formc worked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(out);
    if (c.existed) WriteText(out, "older");
    formc::OutputFile output(out);
    output.Write("bytes");
    c.change(out);
    if (c.fault == nullptr) {
      EXPECT_NO_THROW(output.CheckTarget());
    } else {
      try {
        output.CheckTarget();
        ADD_FAILURE() << "no fault found";
      } catch (const formc::OutputError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write '" + out.string() + "': " + c.fault);
      }
    }
  }
}

}  // namespace
