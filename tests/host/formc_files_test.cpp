// formc's files, in-process: where a file is (its identity), an output
// whose target changed between its making and its taking the target's
// place, and every way putting outputs in place can fail or be interrupted,
// each step's failure injected through the step hook.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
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

// Every file under `top` and its bytes, hidden ones too.
std::map<std::string, std::string> Files(const fs::path& top) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (entry.is_regular_file()) files[entry.path().lexically_relative(top).string()] = ReadText(entry.path());
  }
  return files;
}

// A target replaced, made or linked elsewhere after its output was made is
// refused when checked again, with nothing changed; one left alone passes.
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
    {
      formc::OutputFile output(out);
      c.change(out);
      if (c.fault == nullptr) {
        EXPECT_NO_THROW(formc::WriteAll({{&output, "bytes"}}));
        EXPECT_EQ(ReadText(out), "bytes");
        continue;
      }
      try {
        formc::WriteAll({{&output, "bytes"}});
        ADD_FAILURE() << "no fault found";
      } catch (const formc::OutputError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write '" + out.string() + "': " + c.fault);
      }
    }
    // What the change left, and nothing of formc's.
    std::map<std::string, std::string> left;
    if (fs::exists(out)) left["out.bin"] = ReadText(out);
    EXPECT_EQ(Files(scratch.path()), left);
  }
}

// The step the hook fails, and with what.
struct Fault {
  const char* step = "";
  const char* target = "";
  int error = 0;
  int signal = 0;  // sent at the step too, by another process
};
Fault g_fault;
bool g_cannot_swap = false;  // every other rename finds a file system that cannot swap names

int FailAt(const char* step, const std::string& target) {
  if (g_fault.step != std::string(step) || target != g_fault.target) {
    return g_cannot_swap && step == std::string("rename") ? EINVAL : 0;
  }
  if (g_fault.signal != 0) {
    // From outside, as a person or a test runner sends it: here once the
    // sender is gone, unless it is held back.
    const pid_t sender = ::fork();
    if (sender == 0) {
      ::kill(::getppid(), g_fault.signal);
      ::_exit(0);
    }
    ::waitpid(sender, nullptr, 0);
  }
  return g_fault.error;
}

// Clears the hook on every way out.
struct Hooked {
  explicit Hooked(const Fault& fault, bool cannot_swap = false) {
    g_fault = fault;
    g_cannot_swap = cannot_swap;
    formc::SetStepHookForTests(FailAt);
  }
  ~Hooked() {
    formc::SetStepHookForTests(nullptr);
    g_cannot_swap = false;
  }
};

// Three outputs: one of one name; one with another name (a hard link); one
// new. Each new content is of another size than the old.
struct Three {
  explicit Three(const fs::path& d) : d(d) {
    WriteText(d / "a.bin", "older a");
    WriteText(d / "b.bin", "older b, longer than its new bytes");
    fs::create_hard_link(d / "b.bin", d / "b-link");
  }
  // Writes them all; what WriteAll returns.
  std::vector<std::string> Write() const {
    std::vector<formc::OutputFile> files;
    for (const auto& [name, bytes] : kNew) files.emplace_back(d / name);
    std::vector<std::pair<formc::OutputFile*, std::string_view>> outputs;
    for (std::size_t i = 0; i < files.size(); ++i) outputs.emplace_back(&files[i], kNew[i].second);
    return formc::WriteAll(outputs);
  }
  std::vector<std::string> Notes() const {
    return {"'" + (d / "b.bin").string() +
            "' is replaced by that name only: its other names (hard links) keep the old bytes"};
  }
  fs::path d;
  const std::vector<std::pair<std::string, std::string>> kNew = {
      {"a.bin", "new a, longer than the old"}, {"b.bin", "new b"}, {"c.bin", "new c"}};
  // The hard link keeps the old bytes; the name given has the new.
  const std::map<std::string, std::string> kAllNew = {{"a.bin", "new a, longer than the old"},
                                                      {"b.bin", "new b"},
                                                      {"b-link", "older b, longer than its new bytes"},
                                                      {"c.bin", "new c"}};
};

// Whichever step fails, for whichever output, every name of every output
// holds its old file again (the very file), no new output is left where
// there was none, and no file of formc's own stays behind; on a file system
// that swaps two names in one step, and on one that cannot. With no fault,
// all are new and the hard-linked one is named.
TEST(FormcFiles, AFailureAtAnyStepGivesEveryOutputItsOldFile) {
  struct Case {
    const char* name;
    Fault fault;
    std::string message;  // after the file's name
  };
  const Case cases[] = {
      {"a full disk, the first output written", {"written", "a.bin", ENOSPC}, "': No space left on device"},
      {"a full disk, the last output written", {"written", "c.bin", EDQUOT}, "': Disk quota exceeded"},
      {"the first output", {"rename", "a.bin", EPERM}, "': Operation not permitted"},
      {"the hard-linked output", {"rename", "b.bin", EXDEV}, "': Invalid cross-device link"},
      {"the new output, last", {"rename", "c.bin", EACCES}, "': Permission denied"},
      {"after the hard-linked output took its place", {"placed", "b.bin", EIO}, "': Input/output error"},
      {"after the new output took its place", {"placed", "c.bin", EIO}, "': Input/output error"},
  };
  for (const bool cannot_swap : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (cannot_swap ? ", names not swapped" : ""));
      const ScratchFolder scratch("formc_files_roll_back");
      const Three three(scratch.path());
      const auto before = Files(scratch.path());
      struct stat old_a {};
      ASSERT_EQ(::stat((scratch.path() / "a.bin").c_str(), &old_a), 0);
      const Hooked hooked(c.fault, cannot_swap);
      try {
        three.Write();
        ADD_FAILURE() << "no fault";
      } catch (const formc::OutputError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write '" + (scratch.path() / c.fault.target).string() + c.message);
      }
      EXPECT_EQ(Files(scratch.path()), before);
      EXPECT_EQ(fs::hard_link_count(scratch.path() / "b.bin"), 2u);
      struct stat now_a {};
      ASSERT_EQ(::stat((scratch.path() / "a.bin").c_str(), &now_a), 0);
      EXPECT_EQ(now_a.st_ino, old_a.st_ino) << "not the very file put back";
    }
    SCOPED_TRACE(cannot_swap ? "no fault, names not swapped" : "no fault");
    const ScratchFolder scratch("formc_files_roll_back");
    const Three three(scratch.path());
    const Hooked hooked({}, cannot_swap);
    EXPECT_EQ(three.Write(), three.Notes());
    EXPECT_EQ(Files(scratch.path()), three.kAllNew);
    EXPECT_EQ(fs::hard_link_count(scratch.path() / "b.bin"), 1u);
    EXPECT_EQ(fs::hard_link_count(scratch.path() / "b-link"), 1u);
  }
}

// Every signal that ends a process, at every step: before the outputs begin
// to take their places it ends the run by that signal, every output as it
// was and no file of formc's own left (even in a folder moved meanwhile);
// once they begin, it waits: the run finishes, every output new, and the
// signal is taken and named. Should a step fail after it came, every output
// gets its old file back and then the signal ends the run.
TEST(FormcFiles, EverySignalAtEveryStepLeavesAllOldOrAllNew) {
  struct Signal {
    int number;
    const char* name;
  };
  const Signal signals[] = {
      {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},     {SIGTERM, "SIGTERM"},
      {SIGPIPE, "SIGPIPE"}, {SIGXFSZ, "SIGXFSZ"}, {SIGXCPU, "SIGXCPU"},     {SIGALRM, "SIGALRM"},
      {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGPROF, "SIGPROF"},     {SIGVTALRM, "SIGVTALRM"},
      {SIGIO, "SIGPOLL"},   {SIGPWR, "SIGPWR"},   {SIGRTMIN, "SIGRTMIN+0"}, {SIGRTMAX, "SIGRTMIN+30"},
  };
  struct Step {
    Fault fault;  // its signal set for each
    bool all_new;
    bool move_folder_first;
  };
  const Step steps[] = {
      {{"made", "c.bin"}, false, false},        {{"made", "a.bin"}, false, true},
      {{"written", "b.bin"}, false, false},     {{"rename", "a.bin"}, true, false},
      {{"placed", "b.bin"}, true, false},       {{"done", "c.bin"}, true, false},
      {{"placed", "c.bin", EIO}, false, false},
  };
  for (const Signal& signal : signals) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(signal.name) + " at " + step.fault.step + " " + step.fault.target +
                   (step.fault.error != 0 ? ", then a failure" : "") + (step.move_folder_first ? ", moved" : ""));
      const ScratchFolder scratch("formc_files_signal");
      const fs::path d = scratch.path() / "outputs";
      fs::create_directory(d);
      const Three three(d);
      const auto before = Files(scratch.path());
      const pid_t child = ::fork();
      if (child == 0) {
        // Held back to the end of the run by the runs of the tests before.
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
        formc::RemoveTemporariesOnSignals();
        Fault fault = step.fault;
        fault.signal = signal.number;
        const Hooked hooked(fault);
        int status = 20;
        try {
          if (step.move_folder_first) {
            const formc::OutputFile output(d / "b.bin");
            fs::rename(d, scratch.path() / "moved");
            const formc::OutputFile second(scratch.path() / "moved" / "a.bin");
            ::_exit(21);
          }
          three.Write();
          status = formc::TakeHeldSignal() == signal.name ? 0 : 22;
        } catch (...) {
          status = 23;
        }
        ::_exit(status);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      if (step.all_new) {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(Files(d), three.kAllNew);
        continue;
      }
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), signal.number);
      std::map<std::string, std::string> expected = before;
      if (step.move_folder_first) {
        expected.clear();
        for (const auto& [name, bytes] : before) expected["moved" + name.substr(std::string("outputs").size())] = bytes;
      }
      EXPECT_EQ(Files(scratch.path()), expected);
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

// The ACL as the system stores it (system.posix_acl_access): a version,
// then each entry's tag, permissions and id.
std::string AccessControlList(const std::vector<std::array<std::uint32_t, 3>>& entries) {
  std::string bytes;
  auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return bytes;
}

// The extended attribute `name` of `path`, "" when it has none.
std::string Attribute(const fs::path& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
  return value;
}

// A replaced file keeps its extended attributes and its ACL (which reads
// another user in, and sets the group bits of the mode); a new file that
// would take its folder's default ACL, where the old file had none, has
// none either.
TEST(FormcFiles, AReplacedFileKeepsItsAttributesAndItsAccessControlList) {
  const ScratchFolder scratch("formc_files_attributes");
  const fs::path out = scratch.path() / "out.bin";
  WriteText(out, "older");
  if (::setxattr(out.c_str(), "user.origin", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "the file system of " << scratch.path() << " takes no user attributes: " << std::strerror(errno);
  }
  // Owner rw-, user 4321 r--, group r--, mask r--, others ---.
  const std::string acl = AccessControlList(
      {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 4321}, {0x04, 4, 0xFFFFFFFF}, {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}});
  if (::setxattr(out.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "the file system of " << scratch.path() << " takes no ACL: " << std::strerror(errno);
  }
  WriteText(scratch.path() / "plain.bin", "older");
  ASSERT_EQ(::chmod((scratch.path() / "plain.bin").c_str(), 0600), 0);
  // A default ACL for every file made in the folder from now on.
  ASSERT_EQ(::setxattr(scratch.path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
  {
    formc::OutputFile output(out);
    formc::OutputFile plain(scratch.path() / "plain.bin");
    formc::WriteAll({{&output, "new"}, {&plain, "new plain"}});
  }
  EXPECT_EQ(ReadText(out), "new");
  EXPECT_EQ(Attribute(out, "user.origin"), "kept");
  EXPECT_EQ(Attribute(out, "system.posix_acl_access"), acl);
  struct stat info {};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadText(scratch.path() / "plain.bin"), "new plain");
  EXPECT_EQ(Attribute(scratch.path() / "plain.bin", "system.posix_acl_access"), "");
  ASSERT_EQ(::stat((scratch.path() / "plain.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A file whose owner a new file cannot be given (another user's, in a
// folder the person may write to) is refused, with nothing changed: it is
// never written in place.
TEST(FormcFiles, AFileWhoseOwnerCannotBeKeptIsRefusedAndLeftAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file of another user to try this on";
  const ScratchFolder scratch("formc_files_owner");
  const fs::path out = scratch.path() / "out.bin";
  WriteText(out, "older");
  constexpr uid_t kSomeone = 4321;
  ASSERT_EQ(::chown(scratch.path().c_str(), kSomeone, kSomeone), 0);
  const auto before = Files(scratch.path());
  const pid_t child = ::fork();
  if (child == 0) {
    int status = 20;
    if (::setgid(kSomeone) == 0 && ::setuid(kSomeone) == 0) {
      try {
        formc::OutputFile output(out);
        formc::WriteAll({{&output, "new"}});
      } catch (const formc::OutputError& e) {
        status = std::string(e.what()) == "cannot write '" + out.string() +
                                              "': cannot give its new file the old one's owner and group (0:0): "
                                              "Operation not permitted"
                     ? 0
                     : 21;
      }
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Files(scratch.path()), before);
  struct stat info {};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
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
