// formc's files, in-process: where a file is (its identity), an output
// whose target changed between its making and its taking the target's
// place, and every way putting outputs in place can fail or be interrupted,
// each step's failure injected through the step hook.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Every file under `top` and its bytes, hidden ones too.
std::map<std::string, std::string> Files(const fs::path& top) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (entry.is_regular_file()) files[entry.path().lexically_relative(top).string()] = ReadText(entry.path());
  }
  return files;
}

// The step the hook fails, and with what.
struct Fault {
  const char* step = "";
  const char* target = "";
  int error = 0;
  int signal = 0;  // raised at the step instead
};
Fault g_fault;

int FailAt(const char* step, const std::string& target) {
  if (g_fault.step != std::string(step) || target != g_fault.target) return 0;
  if (g_fault.signal != 0) std::raise(g_fault.signal);
  return g_fault.error;
}

// Clears the hook on every way out.
struct Hooked {
  explicit Hooked(const Fault& fault) {
    g_fault = fault;
    formc::SetStepHookForTests(FailAt);
  }
  ~Hooked() { formc::SetStepHookForTests(nullptr); }
};

// Three outputs: one of one name, replaced; one with another name, written
// in place; one new. Each new content is of another size than the old.
struct Three {
  explicit Three(const fs::path& d) : d(d) {
    WriteText(d / "a.bin", "older a");
    WriteText(d / "b.bin", "older b, longer than its new bytes");
    fs::create_hard_link(d / "b.bin", d / "b-link");
  }
  // Writes them all; what WriteAll returns.
  int Write() {
    std::vector<std::unique_ptr<formc::OutputFile>> files;
    std::vector<std::pair<formc::OutputFile*, std::string_view>> outputs;
    for (const auto& [name, bytes] : kNew) {
      files.push_back(std::make_unique<formc::OutputFile>(d / name));
      outputs.emplace_back(files.back().get(), bytes);
    }
    return formc::WriteAll(outputs);
  }
  fs::path d;
  const std::vector<std::pair<std::string, std::string>> kNew = {
      {"a.bin", "new a, longer than the old"}, {"b.bin", "new b"}, {"c.bin", "new c"}};
  const std::map<std::string, std::string> kAllNew = {
      {"a.bin", "new a, longer than the old"}, {"b.bin", "new b"}, {"b-link", "new b"}, {"c.bin", "new c"}};
};

// Whichever step fails, for whichever output, every name of every output
// holds its old bytes again, no new output is left where there was none,
// and no file of formc's own stays behind. With no fault, all are new.
TEST(FormcFiles, AFailureAtAnyStepGivesEveryOutputItsOldBytes) {
  struct Case {
    const char* name;
    Fault fault;
    std::string message;  // the start of it
  };
  const Case cases[] = {
      {"no room to reserve for the output written in place",
       {"reserve", "b.bin", ENOSPC},
       "': cannot reserve its room: No space left on device"},
      {"a file system that cannot reserve room",
       {"reserve", "b.bin", EOPNOTSUPP},
       "': it is written over in place (it has other names, or an owner or group formc cannot give a new file), and "
       "its file system cannot reserve the room first"},
      {"the first replaced output", {"rename", "a.bin", EPERM}, "': Operation not permitted"},
      {"the write in place, half-way", {"write in place", "b.bin", ENOSPC}, "': No space left on device"},
      {"the new output, last", {"rename", "c.bin", EACCES}, "': Permission denied"},
      {"after the new output took its place", {"placed", "c.bin", EIO}, "': Input/output error"},
      {"after the output written in place", {"placed", "b.bin", EIO}, "': Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder scratch("formc_files_roll_back");
    Three three(scratch.path());
    const auto before = Files(scratch.path());
    const Hooked hooked(c.fault);
    try {
      three.Write();
      ADD_FAILURE() << "no fault";
    } catch (const formc::OutputError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot write '" + (scratch.path() / c.fault.target).string() + c.message);
    }
    EXPECT_EQ(Files(scratch.path()), before);
    EXPECT_EQ(fs::hard_link_count(scratch.path() / "b.bin"), 2u);
  }
  const ScratchFolder scratch("formc_files_roll_back");
  Three three(scratch.path());
  EXPECT_EQ(three.Write(), 0);
  EXPECT_EQ(Files(scratch.path()), three.kAllNew);
}

// A signal once the outputs take their places waits: the run finishes, every
// output new, and WriteAll reports the signal instead of ending by it. Should
// the run fail after it came, every output gets its old bytes back and the
// signal ends the process then (128 + N in a shell). Before any output
// takes its place, it ends the run with the temporary files removed, even
// from a folder moved meanwhile.
TEST(FormcFiles, ASignalWhileTheOutputsTakeTheirPlacesIsHonestlyReported) {
  struct Case {
    const char* name;
    Fault fault;
    bool move_folder_first;  // and raise the signal before WriteAll
    int exit_status;         // -1: ended by the signal
    bool all_new;
  };
  const Case cases[] = {
      {"SIGINT after the first output took its place", {"placed", "a.bin", 0, SIGINT}, false, 0, true},
      {"SIGTERM half-way through the write in place", {"write in place", "b.bin", 0, SIGTERM}, false, 0, true},
      {"SIGHUP at the last output", {"placed", "c.bin", 0, SIGHUP}, false, 0, true},
      {"SIGINT, then a failure", {"placed", "c.bin", EIO, SIGINT}, false, -1, false},
      {"SIGTERM before any took its place, the folder moved", {"", "", 0, SIGTERM}, true, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder scratch("formc_files_signal");
    const fs::path d = scratch.path() / "outputs";
    fs::create_directory(d);
    Three three(d);
    const auto before = Files(scratch.path());
    const pid_t child = ::fork();
    if (child == 0) {
      formc::RemoveTemporariesOnSignals();
      const Hooked hooked(c.fault);
      int status = 20;
      try {
        if (c.move_folder_first) {
          const formc::OutputFile output(d / "a.bin");
          fs::rename(d, scratch.path() / "moved");
          std::raise(c.fault.signal);
          ::_exit(21);
        }
        status = three.Write() == c.fault.signal ? 0 : 22;
      } catch (...) {
        status = 23;
      }
      ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.exit_status < 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.fault.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    }
    if (c.move_folder_first) {
      std::map<std::string, std::string> moved;
      for (const auto& [name, bytes] : before) moved["moved" + name.substr(std::string("outputs").size())] = bytes;
      EXPECT_EQ(Files(scratch.path()), moved);
    } else if (c.all_new) {
      EXPECT_EQ(Files(d), three.kAllNew);
    } else {
      EXPECT_EQ(Files(scratch.path()), before);
    }
  }
}

// A new output's permissions are what the umask leaves of rw-rw-rw-.
TEST(FormcFiles, ANewOutputTakesTheUmask) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  for (const Case& c : {Case{077, 0600}, Case{002, 0664}, Case{022, 0644}, Case{0, 0666}}) {
    SCOPED_TRACE(c.umask);
    const ScratchFolder scratch("formc_files_umask");
    const mode_t saved = ::umask(c.umask);
    {
      formc::OutputFile output(scratch.path() / "new.bin");
      formc::WriteAll({{&output, "new"}});
    }
    ::umask(saved);
    struct stat info {};
    ASSERT_EQ(::stat((scratch.path() / "new.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
  }
}

// A replaced file keeps its group, even when it is formc's own and the
// folder (set-group-ID) would give a new file its own.
TEST(FormcFiles, AReplacedFileKeepsItsGroupInASetGroupIdFolder) {
  gid_t other = 4322;  // root may give any
  if (::geteuid() != 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
    groups.resize(static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
    std::erase(groups, ::getegid());
    if (groups.empty()) GTEST_SKIP() << "a group other than formc's own is needed";
    other = groups.front();
  }
  const ScratchFolder scratch("formc_files_group");
  const fs::path d = scratch.path() / "shared";
  fs::create_directory(d);
  ASSERT_EQ(::chown(d.c_str(), static_cast<uid_t>(-1), other), 0);
  ASSERT_EQ(::chmod(d.c_str(), 02770), 0);
  WriteText(d / "out.bin", "older");
  ASSERT_EQ(::chown((d / "out.bin").c_str(), static_cast<uid_t>(-1), ::getegid()), 0);
  ASSERT_EQ(::chmod((d / "out.bin").c_str(), 0640), 0);
  {
    formc::OutputFile output(d / "out.bin");
    formc::WriteAll({{&output, "new"}});
  }
  struct stat info {};
  ASSERT_EQ(::stat((d / "out.bin").c_str(), &info), 0);
  EXPECT_EQ(ReadText(d / "out.bin"), "new");
  EXPECT_EQ(info.st_gid, ::getegid());
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_nlink, 1u);
}

// A target whose folder is moved (or a link to it retargeted) after its
// output was made is refused, and the temporary file goes from the folder
// it was made in.
TEST(FormcFiles, AMovedFolderIsRefusedAndLeftClean) {
  const ScratchFolder scratch("formc_files_moved");
  fs::create_directory(scratch.path() / "real");
  fs::create_directory_symlink("real", scratch.path() / "link");
  WriteText(scratch.path() / "real" / "out.bin", "older");
  for (const bool through_link : {false, true}) {
    SCOPED_TRACE(through_link ? "the link retargeted" : "the folder renamed");
    const fs::path folder = scratch.path() / (through_link ? "link" : "real");
    {
      formc::OutputFile output(folder / "out.bin");
      if (through_link) {
        fs::create_directory(scratch.path() / "elsewhere");
        WriteText(scratch.path() / "elsewhere" / "out.bin", "elsewhere");
        fs::remove(scratch.path() / "link");
        fs::create_directory_symlink("elsewhere", scratch.path() / "link");
      } else {
        fs::rename(scratch.path() / "real", scratch.path() / "renamed");
        fs::create_directory(scratch.path() / "real");
      }
      EXPECT_THROW(formc::WriteAll({{&output, "new"}}), formc::OutputError);
    }
    if (through_link) {
      EXPECT_EQ(Files(scratch.path()),
                (std::map<std::string, std::string>{{"elsewhere/out.bin", "elsewhere"}, {"real/out.bin", "older"}}));
    } else {
      EXPECT_EQ(Files(scratch.path()), (std::map<std::string, std::string>{{"renamed/out.bin", "older"}}));
      fs::remove_all(scratch.path() / "real");
      fs::rename(scratch.path() / "renamed", scratch.path() / "real");
    }
  }
}

// An input of exactly its limit is read; one byte more is refused: by name
// and from a file on the standard input before a byte is read, from a pipe
// as soon as a read passes the limit, its writer still there.
TEST(FormcFiles, ReadsAnInputUpToItsLimitAndNotOneByteMore) {
  constexpr std::size_t kLimit = 1000;
  const ScratchFolder scratch("formc_files_limit");
  enum class Way { kByName, kStandardInputFile, kStandardInputPipe };
  struct Case {
    const char* name;
    Way way;
    std::size_t size;
    const char* fault;  // nullptr: read whole
  };
  const Case cases[] = {
      {"by name, at the limit", Way::kByName, kLimit, nullptr},
      {"by name, one byte over", Way::kByName, kLimit + 1, "it has 1001 bytes, more than the 1000 allowed"},
      {"a file on the standard input, at the limit", Way::kStandardInputFile, kLimit, nullptr},
      {"a file on the standard input, one byte over", Way::kStandardInputFile, kLimit + 1,
       "it holds 1001 bytes, more than the 1000 allowed"},
      {"a pipe, at the limit", Way::kStandardInputPipe, kLimit, nullptr},
      {"a pipe, one byte over", Way::kStandardInputPipe, kLimit + 1, "it holds more than the 1000 bytes allowed"},
  };
  const int saved_input = ::dup(STDIN_FILENO);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes(c.size, 'x');
    const fs::path file = scratch.path() / "in";
    WriteText(file, bytes);
    int writer = -1;
    if (c.way == Way::kStandardInputFile) {
      const int fd = ::open(file.c_str(), O_RDONLY);
      ::dup2(fd, STDIN_FILENO);
      ::close(fd);
    } else if (c.way == Way::kStandardInputPipe) {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::dup2(ends[0], STDIN_FILENO);
      ::close(ends[0]);
      writer = ends[1];
      // At the limit the pipe must end for the read to; over it, it stays open.
      if (c.fault == nullptr) ::close(writer);
    }
    try {
      const auto read = formc::ReadInput(c.way == Way::kByName ? file.string() : "-", kLimit, "stored form");
      EXPECT_EQ(c.fault, nullptr) << "read " << read.size() << " bytes";
      EXPECT_EQ(read.size(), c.size);
    } catch (const formc::InputError& e) {
      ASSERT_NE(c.fault, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
    if (writer >= 0 && c.fault != nullptr) ::close(writer);
    ::dup2(saved_input, STDIN_FILENO);
  }
  ::close(saved_input);
}

}  // namespace
