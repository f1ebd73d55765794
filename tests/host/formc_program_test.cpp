// The formc program and a person's files: what it writes, where (through
// links, to the standard output), what it refuses to write over, and what
// a failed, interrupted or hostile run leaves: every file as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "tests/host/formc_fixtures.h"
#include "tools/formc/form_parser.h"

namespace {

namespace fs = std::filesystem;
using namespace formc_fixtures;

// A scratch folder of this test's own, removed afterwards.
class FormcProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("formc_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Options {
    std::string* errors = nullptr;  // what formc printed on its error output
    fs::path output = "/dev/null";  // where its standard output goes
    rlim_t file_size_limit = RLIM_INFINITY;
    bool append = false;  // the standard output added to the end of `output`
    int output_fd = -1;   // else: this descriptor as the standard output
    rlim_t memory_limit = RLIM_INFINITY;
    fs::path folder = {};          // where it runs, when given
    fs::path input = "/dev/null";  // its standard input
    int input_fd = -1;             // else: this descriptor as the standard input
    unsigned seconds = 60;         // past this, SIGALRM ends it (status 142): a run that hangs fails
  };

  struct Started {
    pid_t pid;
    int errors;  // read end of its error output
  };

  // Starts formc with `arguments` (shell words). Its error output comes
  // through a pipe, which no file size limit touches.
  Started Start(const std::string& arguments, const Options& options) {
    const std::string command = "exec " + ShellWord(FORMC_PATH) + " " + arguments;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
      // No signal held back, as a shell starts a command: the in-process
      // tests' runs leave them held.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const rlimit memory{options.memory_limit, options.memory_limit};
      ::setrlimit(RLIMIT_AS, &memory);
      ::dup2(pipe_ends[1], 2);
      const int out = options.output_fd >= 0 ? options.output_fd
                                             : ::open(options.output.c_str(),
                                                      O_WRONLY | O_CREAT | (options.append ? O_APPEND : O_TRUNC), 0644);
      ::dup2(out, 1);
      ::dup2(options.input_fd >= 0 ? options.input_fd : ::open(options.input.c_str(), O_RDONLY), 0);
      if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0) ::_exit(126);
      ::alarm(options.seconds);
      ::close(pipe_ends[0]);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    return {child, pipe_ends[0]};
  }

  // Its error output, once it closes; then its status as a shell shows it
  // (128 + N for an end by signal N).
  static int Finish(const Started& started, std::string* errors) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(started.errors, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(started.errors);
    int status = 0;
    ::waitpid(started.pid, &status, 0);
    if (errors != nullptr) *errors = text;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int Run(const std::string& arguments, const Options& options) {
    return Finish(Start(arguments, options), options.errors);
  }
  int Run(const std::string& arguments, std::string* errors = nullptr) { return Run(arguments, Options{errors}); }

  std::string Quoted(const fs::path& path) const { return ShellWord(path.string()); }
  std::string Path(const std::string& name) const { return Quoted(dir_ / name); }

  // The names in the scratch folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Every entry of the scratch folder and what it is: a file's bytes, a
  // link's text, a folder (its own entries too), so that a run that must
  // change nothing can be seen to.
  std::map<std::string, std::string> Snapshot() const { return Walk(dir_); }

  static std::map<std::string, std::string> Walk(const fs::path& top) {
    std::map<std::string, std::string> entries;
    std::vector<fs::path> folders = {top};
    while (!folders.empty()) {
      const fs::path folder = folders.back();
      folders.pop_back();
      for (const auto& entry : fs::directory_iterator(folder)) {
        // Lexically: the links in it are what is looked at, not followed.
        const std::string name = entry.path().lexically_relative(top).string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
          entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
          entries[name] = "folder";
          folders.push_back(entry.path());
        } else {
          entries[name] = "file: " + ReadText(entry.path());
        }
      }
    }
    return entries;
  }

  fs::path dir_;
};

using Names = std::vector<std::string>;
const std::string kSmallForm = "object A: TA\n  Left = 1\nend\n";

TEST_F(FormcProgram, WritesTheProgramsStoredFormAndItsRegistration) {
  const fs::path stream = dir_ / "out.bin";
  const fs::path cpp = dir_ / "out.cpp";
  ASSERT_EQ(Run(Quoted(kUnitDir / "unit1.form") + " --stream " + Quoted(stream) + " --cpp " + Quoted(cpp)), 0);
  EXPECT_TRUE(ReadBytes(stream) == ReadBytes(FORM_STREAM_PATH));
  const std::string source = ReadText(cpp);
  // The record in the form section: a 12-byte header, "TFormMain", the
  // stream, zeros to a multiple of 16, as string literals (the last zero
  // the literal's own); the stream registered from within it. Placed there
  // by GCC's and clang's attribute, and by cl.exe's pragma.
  const std::string record =
      "#else\nalignas(16) __attribute__((section(\".forms\"))) const unsigned char TFormMain[49920] =\n#endif\n"
      "    \"FORM\\011\\000\\000\\000\\337\\302\\000\\000TFormMainTPF0";
  const std::string msvc_placement =
      "#ifdef _MSC_VER\n#pragma section(\".forms\", read)\n#endif\nnamespace gui::stored_forms {\n\n"
      "extern const unsigned char TFormMain[49920];\n\n#ifdef _MSC_VER\nalignas(16) "
      "__declspec(allocate(\".forms\")) const unsigned char TFormMain[49920] =\n#else";
  const std::string registration = "gui::LazarusResources().Add(\"TFormMain\", \"FORMDATA\", kStoredForm)";
  const std::string stream_in_record = "kStoredForm(gui::stored_forms::TFormMain + 21, 49887)";
  EXPECT_NE(source.find(record), std::string::npos);
  EXPECT_NE(source.find(msvc_placement), std::string::npos);
  EXPECT_NE(source.find(stream_in_record), std::string::npos);
  EXPECT_NE(source.find(registration), std::string::npos);
  // With --data, the record goes to a file of its own that includes
  // nothing, and the registration refers to it.
  ASSERT_EQ(Run(Quoted(kUnitDir / "unit1.form") + " --cpp " + Path("two.cpp") + " --data " + Path("two_data.cpp")), 0);
  const std::string data = ReadText(dir_ / "two_data.cpp");
  const std::string registering = ReadText(dir_ / "two.cpp");
  EXPECT_NE(data.find(record), std::string::npos);
  EXPECT_NE(data.find(msvc_placement), std::string::npos);
  EXPECT_EQ(data.find("#include"), std::string::npos);
  // The record's text is the one the single file holds.
  const auto record_text = [](const std::string& text) {
    const std::size_t from = text.find("// The stored form in its record");
    const std::size_t to = text.find("}  // namespace gui::stored_forms\n");
    return from == std::string::npos || to == std::string::npos ? std::string() : text.substr(from, to - from);
  };
  EXPECT_FALSE(record_text(source).empty());
  EXPECT_EQ(record_text(data), record_text(source));
  EXPECT_EQ(registering.find("TPF0"), std::string::npos);
  EXPECT_NE(registering.find("namespace gui::stored_forms {\nextern const unsigned char TFormMain[49920];\n}"),
            std::string::npos);
  EXPECT_NE(registering.find(stream_in_record), std::string::npos);
  EXPECT_NE(registering.find(registration), std::string::npos);
  fs::remove(dir_ / "two.cpp");
  fs::remove(dir_ / "two_data.cpp");
  // Nothing else is left beside them, and they get a new file's permissions.
  EXPECT_EQ(Entries(), (Names{"out.bin", "out.cpp"}));
  std::ofstream(dir_ / "plain").close();
  EXPECT_EQ(fs::status(stream).permissions(), fs::status(dir_ / "plain").permissions());
}

// "-" is the standard output, for any one output; the rest go to files.
TEST_F(FormcProgram, WritesToTheStandardOutputForADash) {
  const std::string form = Quoted(kUnitDir / "unit1.form");
  const Bytes stream = ReadBytes(FORM_STREAM_PATH);
  ASSERT_EQ(Run(form + " --cpp " + Path("reference.cpp")), 0);
  ASSERT_EQ(Run("dump " + Quoted(FORM_STREAM_PATH) + " -o " + Path("reference.form")), 0);
  struct Case {
    const char* name;
    std::string arguments;
    Bytes standard_output;
    Names entries;
  };
  const Case cases[] = {
      {"the stream", form + " --stream - --cpp " + Path("out.cpp"), stream, {"out.cpp"}},
      {"the C++", form + " --stream " + Path("out.bin") + " --cpp -", ReadBytes(dir_ / "reference.cpp"), {"out.bin"}},
      {"the dump with -o -", "dump " + Quoted(FORM_STREAM_PATH) + " -o -", ReadBytes(dir_ / "reference.form"), {}},
      {"the dump without -o", "dump " + Quoted(FORM_STREAM_PATH), ReadBytes(dir_ / "reference.form"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder out("formc_test_standard_output");
    std::string errors;
    ASSERT_EQ(Run(c.arguments, {&errors, out.path() / "stdout"}), 0) << errors;
    EXPECT_TRUE(ReadBytes(out.path() / "stdout") == c.standard_output);
    Names entries = c.entries;
    entries.insert(entries.end(), {"reference.cpp", "reference.form"});
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(Entries(), entries);
    if (fs::exists(dir_ / "out.cpp")) {
      EXPECT_EQ(ReadText(dir_ / "out.cpp"), ReadText(dir_ / "reference.cpp"));
    }
    if (fs::exists(dir_ / "out.bin")) {
      EXPECT_TRUE(ReadBytes(dir_ / "out.bin") == stream);
    }
    fs::remove(dir_ / "out.cpp");
    fs::remove(dir_ / "out.bin");
  }
}

// Every way a run fails, at every stage, leaves every file as it was: an
// older output keeps its bytes, no new output and no temporary file appear.
TEST_F(FormcProgram, AFailedRunChangesNoFile) {
  const std::string good = Quoted(kUnitDir / "unit1.form");
  const std::string outputs = " --stream " + Path("out.bin") + " --cpp " + Path("out.cpp");
  struct Case {
    const char* name;
    std::string arguments;
    std::string fragment;
    Options options;
  };
  const Case cases[] = {
      {"a fault in the description", Path("bad.form") + outputs, "bad.form:3:3: property 'Left' is set twice", {}},
      {"a picture that cannot be read",
       Path("picture.form") + outputs,
       "picture.form:2:22: cannot read the picture '" + (dir_ / "none.bmp").string() + "'",
       {}},
      {"the second output in a missing folder",
       good + " --stream " + Path("out.bin") + " --cpp " + Path("none/x.cpp"),
       "cannot create a file in '" + (dir_ / "none").string() + "'",
       {}},
      {"the second output a folder",
       good + " --stream " + Path("out.bin") + " --cpp " + Path("folder"),
       "it is a folder",
       {}},
      {"the first output a folder",
       good + " --stream " + Path("folder") + " --cpp " + Path("out.cpp"),
       "it is a folder",
       {}},
      // The stream takes 49,887 bytes, its C++ registration several times that.
      {"a full disk: nothing fits", good + outputs, "File too large", {.file_size_limit = 0}},
      {"a full disk: the stream fits, the C++ does not", good + outputs, "File too large", {.file_size_limit = 60000}},
      {"a full disk under the standard output",
       good + " --stream " + Path("out.bin") + " --cpp -",
       "cannot write the standard output: No space left on device",
       {.output = "/dev/full"}},
      {"a broken stored form to dump",
       "dump " + Path("bad.form") + " -o " + Path("out.form"),
       "a stored form starts with \"TPF0\"",
       {}},
  };
  WriteText(dir_ / "bad.form", "object A: TA\n  Left = 1\n  Left = 2\nend\n");
  WriteText(dir_ / "picture.form", "object A: TA\n  Icon.Data = bitmap 'none.bmp'\nend\n");
  fs::create_directory(dir_ / "folder");
  // Outputs of an older, good run.
  WriteText(dir_ / "out.bin", "older stream");
  WriteText(dir_ / "out.cpp", "older C++");
  WriteText(dir_ / "out.form", "older dump");
  const auto before = Snapshot();
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    c.options.errors = &errors;
    EXPECT_EQ(Run(c.arguments, c.options), 1);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    EXPECT_EQ(errors.find("std::"), std::string::npos) << errors;
    EXPECT_TRUE(Snapshot() == before) << "changed: " << ::testing::PrintToString(Snapshot());
  }
}

// A standard output its reader closed (formc dump X | head -1): formc stops
// at once, quietly, with the status of a program SIGPIPE ended (141), and
// changes no file.
TEST_F(FormcProgram, AClosedStandardOutputEndsTheRunQuietly) {
  WriteText(dir_ / "out.bin", "older stream");
  const auto before = Snapshot();
  const std::string form = Quoted(kUnitDir / "unit1.form");
  const std::string cases[] = {
      "dump " + Quoted(FORM_STREAM_PATH),
      form + " --stream " + Path("out.bin") + " --cpp -",
      "--help",
      "--version",
  };
  for (const std::string& arguments : cases) {
    SCOPED_TRACE(arguments);
    int closed_pipe[2];
    ASSERT_EQ(::pipe(closed_pipe), 0);
    ::close(closed_pipe[0]);  // a standard output nobody reads any more
    std::string errors;
    EXPECT_EQ(Run(arguments, {.errors = &errors, .output_fd = closed_pipe[1]}), 141);
    ::close(closed_pipe[1]);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(Snapshot() == before) << "changed: " << ::testing::PrintToString(Snapshot());
  }
}

// An output that is a file formc reads, under any name, or two outputs
// that are one file, are refused before anything is written: nothing touched.
TEST_F(FormcProgram, RefusesToWriteOverItsInputOrOneFileTwice) {
  WriteText(dir_ / "good.form", kSmallForm);
  WriteText(dir_ / "bad.form", "object A: TA\n  Left = 1\n  Left = 2\nend\n");
  fs::create_hard_link(dir_ / "good.form", dir_ / "other-name.form");
  fs::create_symlink("good.form", dir_ / "link-to-good");
  fs::create_directory(dir_ / "sub");
  fs::copy_file(kRobotPicture, dir_ / "robot.bmp");
  WriteText(dir_ / "picture.form", "object A: TA\n  Icon.Data = bitmap 'robot.bmp'\nend\n");
  WriteBytes(dir_ / "program.exe", ReadBytes(FORM_STREAM_PATH));
  WriteText(dir_ / "out.bin", "older");
  fs::create_symlink("out.bin", dir_ / "link-to-out");
  const std::string description = "it is the form description '" + (dir_ / "good.form").string() + "' that formc reads";
  struct Case {
    const char* name;
    std::string arguments;
    std::string fragment;
    Options options;
  };
  const Case cases[] = {
      {"the C++ over a description with a fault",
       Path("bad.form") + " --cpp " + Path("bad.form"),
       "cannot write '" + (dir_ / "bad.form").string() + "': it is the form description",
       {}},
      {"the stream over the description",
       Path("good.form") + " --stream " + Path("good.form"),
       "cannot write '" + (dir_ / "good.form").string() + "': " + description,
       {}},
      {"another name for the description",
       Path("good.form") + " --stream " + Path("other-name.form"),
       "cannot write '" + (dir_ / "other-name.form").string() + "': " + description,
       {}},
      {"a link to the description",
       Path("good.form") + " --cpp " + Path("link-to-good"),
       "cannot write '" + (dir_ / "link-to-good").string() + "': " + description,
       {}},
      {"the description through another folder",
       Path("good.form") + " --stream " + Path("sub/../good.form"),
       description,
       {}},
      {"the picture the description reads",
       Path("picture.form") + " --stream " + Path("robot.bmp"),
       "cannot write '" + (dir_ / "robot.bmp").string() + "': it is the picture '" + (dir_ / "robot.bmp").string() +
           "' that formc reads",
       {}},
      {"the dump over the program file",
       "dump " + Path("program.exe") + " -o " + Path("program.exe"),
       "it is the stored form '" + (dir_ / "program.exe").string() + "' that formc reads",
       {}},
      {"the dump to a standard output that adds to the program file",
       "dump " + Path("program.exe"),
       "cannot write the standard output: it is the stored form",
       {.output = dir_ / "program.exe", .append = true}},
      {"two outputs, one file not made yet",
       Path("good.form") + " --stream " + Path("new.bin") + " --cpp " + Path("sub/../new.bin"),
       "--stream and --cpp name one file",
       {}},
      {"two outputs, one through a link",
       Path("good.form") + " --stream " + Path("link-to-out") + " --cpp " + Path("out.bin"),
       "--stream and --cpp name one file",
       {}},
  };
  const auto before = Snapshot();
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    c.options.errors = &errors;
    EXPECT_EQ(Run(c.arguments, c.options), 1);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    EXPECT_TRUE(Snapshot() == before) << "changed: " << ::testing::PrintToString(Snapshot());
  }
}

// A symbolic link is never replaced: formc writes the file it leads to, its
// temporary file beside that file; a link that leads nowhere formc can write
// is refused with nothing touched.
TEST_F(FormcProgram, WritesThroughSymbolicLinksAndKeepsThem) {
  const std::string form = Quoted(kUnitDir / "unit1.form");
  const Bytes stream = ReadBytes(FORM_STREAM_PATH);
  using Setup = std::function<void(const fs::path&)>;
  struct Case {
    const char* name;
    Setup setup;
    const char* output;   // in the scratch folder
    const char* written;  // the file that then holds the stream; none: refused
    std::string fragment;
  };
  const Case cases[] = {
      {"a link to a file",
       [](const fs::path& d) {
         WriteText(d / "real.bin", "older");
         fs::create_symlink("real.bin", d / "out.bin");
       },
       "out.bin", "real.bin", ""},
      {"a chain of links",
       [](const fs::path& d) {
         WriteText(d / "real.bin", "older");
         fs::create_symlink("real.bin", d / "second");
         fs::create_symlink(d / "second", d / "out.bin");
       },
       "out.bin", "real.bin", ""},
      {"a link to a file not made yet", [](const fs::path& d) { fs::create_symlink("made.bin", d / "out.bin"); },
       "out.bin", "made.bin", ""},
      {"a link into another folder",
       [](const fs::path& d) {
         fs::create_directories(d / "a");
         fs::create_directories(d / "b");
         fs::create_symlink("../b/real.bin", d / "a" / "out.bin");
       },
       "a/out.bin", "b/real.bin", ""},
      {"a link beside the target, where a temporary file could go",
       [](const fs::path& d) {
         WriteText(d / "victim", "keep");
         fs::create_symlink("victim", d / "out.bin.tmp");
         fs::create_symlink("victim", d / ".out.bin.tmp");
       },
       "out.bin", "out.bin", ""},
      {"a loop of links",
       [](const fs::path& d) {
         fs::create_symlink("two", d / "out.bin");
         fs::create_symlink("out.bin", d / "two");
       },
       "out.bin", nullptr, "Too many levels of symbolic links"},
      {"a link to a folder",
       [](const fs::path& d) {
         fs::create_directory(d / "folder");
         fs::create_symlink("folder", d / "out.bin");
       },
       "out.bin", nullptr, "it is a folder, not a plain file"},
      {"a link to a device", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "out.bin"); }, "out.bin",
       nullptr, "it is a device, not a plain file (- stands for the standard output)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder scratch("formc_test_links");
    const fs::path& d = scratch.path();
    c.setup(d);
    auto links = [&] {
      std::map<std::string, std::string> found;
      for (const auto& [name, what] : Walk(d)) {
        if (what.rfind("link to ", 0) == 0) found[name] = what;
      }
      return found;
    };
    const auto before = links();
    std::string errors;
    const int status = Run(form + " --stream " + Quoted(d / c.output), &errors);
    if (c.written == nullptr) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    } else {
      EXPECT_EQ(status, 0) << errors;
      EXPECT_TRUE(ReadBytes(d / c.written) == stream);
    }
    // Every link still there, leading where it did; every other file as it
    // was; nothing else made but the file written.
    EXPECT_EQ(links(), before);
    std::size_t files = 0;
    for (const auto& [name, what] : Walk(d)) {
      if (what.rfind("file: ", 0) != 0) continue;
      ++files;
      if (c.written == nullptr || name != c.written) {
        EXPECT_EQ(what, name == "victim" ? "file: keep" : "file: older") << name;
      }
    }
    EXPECT_LE(files, 2u);
  }
}

// A name of an open descriptor is never renamed over, whatever the
// descriptor leads to: descriptor 1's names are the standard output (here a
// file the shell opened to add to, which keeps what it held), any other is
// refused. "-" alone is the standard output: "./-" and "dir/-" are files.
TEST_F(FormcProgram, NamesOfOpenDescriptorsAreNeverRenamedOver) {
  const std::string dumped = [&] {
    const ScratchFolder out("formc_test_descriptors_reference");
    Run("dump " + Quoted(FORM_STREAM_PATH), {.output = out.path() / "reference"});
    return ReadText(out.path() / "reference");
  }();
  ASSERT_NE(dumped.find("object FormMain"), std::string::npos);
  struct Case {
    std::string output;
    int status;
    std::string log;  // what the standard output's file then holds
    std::string file_named_dash;
    std::string fragment;
  };
  const std::string refused = "names an open descriptor other than the standard output";
  const Case cases[] = {
      {"/dev/stdout", 0, "older\n" + dumped, "", ""},
      {"/dev/fd/1", 0, "older\n" + dumped, "", ""},
      {"/proc/self/fd/1", 0, "older\n" + dumped, "", ""},
      {"/proc/thread-self/fd/1", 0, "older\n" + dumped, "", ""},
      {"/dev/./stdout", 0, "older\n" + dumped, "", ""},
      {"/dev/stderr", 1, "older\n", "", refused},
      {"/dev/fd/2", 1, "older\n", "", refused},
      {"/proc/self/fd/0", 1, "older\n", "", refused},
      {"/proc/" + std::to_string(::getpid()) + "/fd/1", 1, "older\n", "", "cannot write"},
      {"./-", 0, "older\n", dumped, ""},
      {(dir_ / "-").string(), 0, "older\n", dumped, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    WriteText(dir_ / "log.txt", "older\n");
    const auto inode = fs::hard_link_count(dir_ / "log.txt");
    struct stat before {};
    ASSERT_EQ(::stat((dir_ / "log.txt").c_str(), &before), 0);
    std::string errors;
    EXPECT_EQ(Run("dump " + Quoted(FORM_STREAM_PATH) + " -o " + Quoted(c.output),
                  {.errors = &errors, .output = dir_ / "log.txt", .append = true, .folder = dir_}),
              c.status)
        << errors;
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    EXPECT_EQ(ReadText(dir_ / "log.txt"), c.log);
    struct stat after {};
    ASSERT_EQ(::stat((dir_ / "log.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(fs::hard_link_count(dir_ / "log.txt"), inode);
    if (c.file_named_dash.empty()) {
      EXPECT_FALSE(fs::exists(dir_ / "-"));
    } else {
      EXPECT_EQ(ReadText(dir_ / "-"), c.file_named_dash);
    }
    fs::remove(dir_ / "-");
    EXPECT_EQ(Entries(), Names{"log.txt"});
  }
}

// A replaced output keeps its permissions, its owner and group. A file with
// other names (hard links) is replaced by the name given, as install(1)
// does: its other names keep the old bytes, and formc says so in a line.
TEST_F(FormcProgram, AReplacedOutputKeepsItsModeAndOwnerAndItsOtherNamesTheOldBytes) {
  const std::string form = Quoted(kUnitDir / "unit1.form");
  const Bytes stream = ReadBytes(FORM_STREAM_PATH);
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    mode_t mode;
    bool other_owner;  // owned by another user and group (root only)
    bool hard_link;
  };
  const Case cases[] = {
      {"a file only its owner reads", 0600, false, false},
      {"a file all may run", 0755, false, false},
      {"a file of another owner and group", 0640, true, false},
      {"a file with another name", 0600, false, true},
      {"a file of another owner with another name", 0604, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_owner && !root) continue;  // only root may give a file away
    const ScratchFolder scratch("formc_test_keeps");
    const fs::path out = scratch.path() / "out.bin";
    WriteText(out, "older");
    ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(::chown(out.c_str(), 4321, 4322), 0);
    }
    if (c.hard_link) fs::create_hard_link(out, scratch.path() / "other-name");
    struct stat before {};
    ASSERT_EQ(::stat(out.c_str(), &before), 0);
    std::string errors;
    ASSERT_EQ(Run(form + " --stream " + Quoted(out), &errors), 0) << errors;
    EXPECT_EQ(errors, c.hard_link ? "formc: '" + out.string() + "'" +
                                        " is replaced by that name only: its other names (hard links) keep the old "
                                        "bytes\n"
                                  : "");
    struct stat after {};
    ASSERT_EQ(::stat(out.c_str(), &after), 0);
    EXPECT_TRUE(ReadBytes(out) == stream);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_nlink, 1u);
    if (c.hard_link) {
      EXPECT_EQ(ReadText(scratch.path() / "other-name"), "older");
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.hard_link ? Names({"other-name", "out.bin"}) : Names({"out.bin"}));
  }
}

// Before a command run under strace: a sanitized formc's leak check cannot
// run under ptrace, and would end it with an error of its own.
const std::string kUntraced = "ASAN_OPTIONS=detect_leaks=0 ";

// Each output is on disk before it takes its target's place, and its folder
// after: seen in the calls formc makes (through strace, where there is one).
TEST_F(FormcProgram, FlushesEachOutputBeforeItTakesItsPlaceAndItsFolderAfter) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is needed to see the calls";
  WriteText(dir_ / "out.bin", "older");
  const fs::path log = dir_ / "calls.log";
  ASSERT_EQ(std::system((kUntraced + "strace -f -qq -e trace=fsync,renameat2 -o " + Quoted(log) + " " +
                         ShellWord(FORMC_PATH) + " " + Quoted(kUnitDir / "unit1.form") + " --stream " +
                         Path("out.bin") + " --cpp " + Path("out.cpp"))
                            .c_str()),
            0);
  // Each call's name and its first argument: "fsync 4", "renameat2 3".
  std::vector<std::string> calls;
  std::istringstream lines(ReadText(log));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t name = line.find_first_not_of("0123456789 ");
    const std::size_t open = line.find('(', name);
    const std::size_t end = line.find_first_of(",)", open);
    if (name != std::string::npos && open != std::string::npos && end != std::string::npos) {
      calls.push_back(line.substr(name, open - name) + " " + line.substr(open + 1, end - open - 1));
    }
  }
  ASSERT_EQ(calls.size(), 5u) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls[0].substr(0, 6), "fsync ");
  EXPECT_EQ(calls[1].substr(0, 6), "fsync ");
  EXPECT_EQ(calls[2].substr(0, 10), "renameat2 ");
  EXPECT_EQ(calls[3].substr(0, 10), "renameat2 ");
  // The folder, by the descriptor the renames went through.
  EXPECT_EQ(calls[4], "fsync " + calls[2].substr(10));
}

// A signal at each step, sent where formc makes a call (strace injects it
// there, the call held until it has come): before the first output takes its place it ends the run by that
// signal (128 + N), every output as it was and nothing of formc's left;
// from then on it waits: the run finishes, every output new, status 0, and
// formc says so in a line.
TEST_F(FormcProgram, ASignalAtEachStepLeavesAllOldOrAllNewAndSaysWhich) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is needed to send the signals";
  struct Step {
    const char* call;  // strace's: the nth such call
    bool all_new;
  };
  const Step steps[] = {{"fsync:when=1", false},  // the first output, on disk
                        {"fsync:when=2", false},
                        {"renameat2:when=1", true},  // the first takes its place
                        {"renameat2:when=2", true},
                        {"fsync:when=3", true}};  // the folder, after the renames
  struct Signal {
    int number;
    const char* name;
  };
  const Signal signals[] = {{SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
                            {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"}, {SIGXFSZ, "SIGXFSZ"}, {SIGPIPE, "SIGPIPE"}};
  const std::string stream = ReadText(FORM_STREAM_PATH);
  for (const Step& step : steps) {
    for (const Signal& signal : signals) {
      SCOPED_TRACE(std::string(signal.name) + " at " + step.call);
      const ScratchFolder scratch("formc_test_signal_steps");
      const fs::path& d = scratch.path();
      WriteText(d / "out.bin", "older");
      const auto before = Walk(d);
      const std::string call = std::string(step.call);
      // The call's return waits a while, so that the signal is there first.
      const std::string inject = call.substr(0, call.find(':')) + ":signal=" + signal.name + ":delay_exit=100000" +
                                 call.substr(call.find(':'));
      const int status =
          std::system(("ulimit -c 0; " + kUntraced +
                       "exec strace -f -qq -o /dev/null -e trace=fsync,renameat2 -e inject=" + inject + " " +
                       ShellWord(FORMC_PATH) + " " + Quoted(kUnitDir / "unit1.form") + " --stream " +
                       Quoted(d / "out.bin") + " --cpp " + Quoted(d / "out.cpp") + " 2>" + Quoted(dir_ / "errors"))
                          .c_str());
      const std::string errors = ReadText(dir_ / "errors");
      // strace ends as formc did: by its signal too.
      const int code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
      if (step.all_new) {
        EXPECT_EQ(code, 0) << errors;
        EXPECT_EQ(errors, "formc: " + std::string(signal.name) +
                              " came once the outputs began to take their places; the run finished, every output "
                              "written\n");
        EXPECT_TRUE(ReadText(d / "out.bin") == stream);
        Names names;
        for (const auto& [name, bytes] : Walk(d)) names.push_back(name);
        EXPECT_EQ(names, Names({"out.bin", "out.cpp"}));
      } else {
        EXPECT_EQ(code, 128 + signal.number) << errors;
        EXPECT_TRUE(Walk(d) == before) << ::testing::PrintToString(Walk(d));
      }
    }
  }
}

// When an output cannot take its target's place (a file the system keeps
// from being replaced: chattr +i, which only root may set), the outputs
// already in place get their old files back, the very files, other names
// and all.
TEST_F(FormcProgram, AFailedRenamePutsBackTheOutputsAlreadyInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file immutable";
  for (const bool hard_link : {false, true}) {
    SCOPED_TRACE(hard_link ? "the first output with another name" : "the first output a file of one name");
    const ScratchFolder scratch("formc_test_put_back");
    const fs::path& d = scratch.path();
    WriteText(d / "out.bin", "older stream");
    if (hard_link) fs::create_hard_link(d / "out.bin", d / "other-name");
    WriteText(d / "out.cpp", "older C++");
    if (std::system(("chattr +i " + Quoted(d / "out.cpp") + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "this file system does not take chattr +i";
    }
    struct stat before {};
    ASSERT_EQ(::stat((d / "out.bin").c_str(), &before), 0);
    const auto snapshot = Walk(d);
    std::string errors;
    EXPECT_EQ(
        Run(Quoted(kUnitDir / "unit1.form") + " --stream " + Quoted(d / "out.bin") + " --cpp " + Quoted(d / "out.cpp"),
            &errors),
        1);
    std::system(("chattr -i " + Quoted(d / "out.cpp")).c_str());
    EXPECT_EQ(errors, "formc: cannot write '" + (d / "out.cpp").string() + "': Operation not permitted\n");
    EXPECT_TRUE(Walk(d) == snapshot) << ::testing::PrintToString(Walk(d));
    struct stat after {};
    ASSERT_EQ(::stat((d / "out.bin").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not the very file put back";
  }
}

// Each target is checked again just before the first takes its place: one
// swapped meanwhile (for a folder, for another file) is refused, with
// nothing changed. formc is held on a standard output nobody reads yet,
// after its temporary files are written, while the swap is made.
TEST_F(FormcProgram, EveryTargetIsCheckedAgainBeforeAnyTakesItsPlace) {
  using Swap = std::function<void(const fs::path&)>;
  struct Case {
    const char* name;
    bool existed;
    Swap swap;
    std::string fragment;
  };
  const Case cases[] = {
      {"swapped for a folder", true,
       [](const fs::path& out) {
         fs::remove(out);
         fs::create_directory(out);
       },
       "it was replaced while formc worked"},
      {"swapped for another file", true, [](const fs::path& out) { fs::rename(out.parent_path() / "other", out); },
       "it was replaced while formc worked"},
      {"made meanwhile", false, [](const fs::path& out) { WriteText(out, "someone else's"); },
       "it was made by something else while formc worked"},
      {"swapped for a link", true,
       [](const fs::path& out) {
         fs::remove(out);
         fs::create_symlink("other", out);
       },
       "its links changed while formc worked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder scratch("formc_test_check_again");
    const fs::path out = scratch.path() / "out.bin";
    if (c.existed) WriteText(out, "older");
    WriteText(scratch.path() / "other", "another file");
    int full_pipe[2];
    ASSERT_EQ(::pipe(full_pipe), 0);
    const Started run =
        Start(Quoted(kUnitDir / "unit1.form") + " --stream " + Quoted(out) + " --cpp -", {.output_fd = full_pipe[1]});
    ::close(full_pipe[1]);
    bool begun = false;
    for (int i = 0; i < 2000 && !begun; ++i) {
      for (const auto& entry : fs::directory_iterator(scratch.path())) {
        begun = begun || entry.path().filename().string().rfind(".out.bin.", 0) == 0;
      }
      if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(begun) << "no temporary file appeared";
    // Its temporary file is written before the standard output, which it
    // is now writing: give it time to fill the pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    c.swap(out);
    auto swapped = Walk(scratch.path());
    std::erase_if(swapped, [](const auto& entry) { return entry.first.rfind(".out.bin.", 0) == 0; });
    char buffer[1 << 16];
    while (::read(full_pipe[0], buffer, sizeof buffer) > 0) {
    }
    ::close(full_pipe[0]);
    std::string errors;
    EXPECT_EQ(Finish(run, &errors), 1);
    EXPECT_NE(errors.find("cannot write '" + out.string() + "': " + c.fragment), std::string::npos) << errors;
    EXPECT_TRUE(Walk(scratch.path()) == swapped) << ::testing::PrintToString(Walk(scratch.path()));
  }
}

// An output name as long as a folder takes (255 bytes) is written: the
// hidden temporary file's name is cut to fit. One byte more is the
// system's refusal.
TEST_F(FormcProgram, WritesAnOutputOfTheLongestNameAFolderTakes) {
  const std::string form = Quoted(kUnitDir / "unit1.form");
  for (const std::size_t size : {250u, 255u}) {
    SCOPED_TRACE(size);
    const fs::path out = dir_ / std::string(size, 'n');
    std::string errors;
    EXPECT_EQ(Run(form + " --stream " + Quoted(out), &errors), 0) << errors;
    EXPECT_TRUE(ReadBytes(out) == ReadBytes(FORM_STREAM_PATH));
    EXPECT_EQ(Entries(), Names{out.filename().string()});
    fs::remove(out);
  }
  std::string errors;
  EXPECT_EQ(Run(form + " --stream " + Quoted(dir_ / std::string(256, 'n')), &errors), 1);
  EXPECT_NE(errors.find("File name too long"), std::string::npos) << errors;
  EXPECT_EQ(Entries(), Names{});
}

// "-" as the input is the standard input, for compile and dump; its
// pictures are found in the current folder, its faults named <stdin>; an
// output that is the file the standard input reads is refused.
TEST_F(FormcProgram, ReadsTheStandardInputForADash) {
  const fs::path form = kUnitDir / "unit1.form";
  const Bytes stream = ReadBytes(FORM_STREAM_PATH);
  std::string errors;
  ASSERT_EQ(Run("--stream=" + Path("out.bin") + " -", {.errors = &errors, .folder = kUnitDir, .input = form}), 0)
      << errors;
  EXPECT_TRUE(ReadBytes(dir_ / "out.bin") == stream);
  // Through a pipe too, not only a file.
  ASSERT_EQ(Run("dump - -o " + Path("out.form"), {.errors = &errors, .input = dir_ / "out.bin"}), 0) << errors;
  EXPECT_NE(ReadText(dir_ / "out.form").find("object FormMain: TFormMain"), std::string::npos);
  ASSERT_EQ(Run("- --check < " + Path("out.form") + " && cat " + Path("out.form") + " | " + ShellWord(FORMC_PATH) +
                    " - --check",
                &errors),
            0)
      << errors;
  WriteText(dir_ / "bad.form", "object A: TA\n  Left = 1\n  Left = 2\nend\n");
  EXPECT_EQ(Run("- --check", {.errors = &errors, .input = dir_ / "bad.form"}), 1);
  EXPECT_EQ(errors, "<stdin>:3:3: property 'Left' is set twice\n");
  const auto before = Snapshot();
  EXPECT_EQ(Run("- --stream " + Path("bad.form"), {.errors = &errors, .input = dir_ / "bad.form"}), 1);
  EXPECT_EQ(errors, "formc: cannot write '" + (dir_ / "bad.form").string() +
                        "': it is the form description that formc reads from the standard input\n");
  EXPECT_EQ(Run("dump - -o " + Path("out.bin"), {.errors = &errors, .input = dir_ / "out.bin"}), 1);
  EXPECT_NE(errors.find("it is the stored form that formc reads from the standard input"), std::string::npos) << errors;
  EXPECT_TRUE(Snapshot() == before);
}

// A pipe (FIFO) named as an input is refused at once, never opened to wait
// for a writer: the form, a picture, the file to dump.
TEST_F(FormcProgram, RefusesAPipeAsAnInputAtOnce) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  WriteText(dir_ / "picture.form", "object A: TA\n  Icon.Data = bitmap 'fifo'\nend\n");
  struct Case {
    std::string arguments;
    std::string fragment;
  };
  const Case cases[] = {
      {Path("fifo") + " --check", "cannot read the form description '" + (dir_ / "fifo").string() + "': it is a pipe"},
      {Path("picture.form") + " --check", "cannot read the picture '" + (dir_ / "fifo").string() + "': it is a pipe"},
      {"dump " + Path("fifo"), "cannot read the stored form '" + (dir_ / "fifo").string() + "': it is a pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string errors;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(c.arguments, {.errors = &errors, .seconds = 5}), 1);  // 142: it waited
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
  }
}

// --help and --version print on the standard output and exit 0, in the
// shape help2man reads; the version is the project's, from CMake.
TEST_F(FormcProgram, PrintsItsHelpAndVersion) {
  std::string errors;
  ASSERT_EQ(Run("--help", {.errors = &errors, .output = dir_ / "help"}), 0);
  EXPECT_EQ(errors, "");
  const std::string help = ReadText(dir_ / "help");
  EXPECT_EQ(help.rfind("Usage: formc [OPTION]... FORM\n  or:  formc dump [OPTION]... FILE\n", 0), 0u) << help;
  for (const char* option : {"--stream=FILE", "--cpp=FILE", "--data=FILE", "--check", "-o, --output=FILE",
                             "--form=NAME", "--help", "--version", "Exit status:"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  ASSERT_EQ(Run("dump --help", {.errors = &errors, .output = dir_ / "dump-help"}), 0);
  EXPECT_EQ(ReadText(dir_ / "dump-help"), help);

  const std::string cmake = ReadText(fs::path(SOURCE_DIR) / "CMakeLists.txt");
  const std::string marker = "project(win64_test VERSION ";
  const std::size_t at = cmake.find(marker);
  ASSERT_NE(at, std::string::npos);
  const std::string version =
      cmake.substr(at + marker.size(), cmake.find(' ', at + marker.size()) - at - marker.size());
  ASSERT_EQ(Run("--version", {.errors = &errors, .output = dir_ / "version"}), 0);
  EXPECT_EQ(ReadText(dir_ / "version"), "formc " + version + "\n");
}

// Any signal that ends a process, while formc works: its temporary files go,
// every older output stays as it was, and it ends by the signal (128 + N).
// formc is held on a standard output nobody reads, its temporary files
// made, so the signal comes mid-run every time.
TEST_F(FormcProgram, AnInterruptedRunRemovesItsTemporaryFiles) {
  WriteText(dir_ / "out.bin", "older");
  const auto before = Snapshot();
  struct Case {
    int signal;
    int status;
  };
  for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGQUIT, 131},
                        Case{SIGPIPE, 141}, Case{SIGALRM, 142}, Case{SIGUSR1, 138}, Case{SIGUSR2, 140},
                        Case{SIGXFSZ, 153}, Case{SIGVTALRM, 154}, Case{SIGPROF, 155}}) {
    SCOPED_TRACE(strsignal(c.signal));
    int full_pipe[2];
    ASSERT_EQ(::pipe(full_pipe), 0);
    const Started run = Start(Quoted(kUnitDir / "unit1.form") + " --stream " + Path("out.bin") + " --cpp -",
                              {.output_fd = full_pipe[1]});
    ::close(full_pipe[1]);
    // Its temporary file is there once it has begun; the C++ (some 250 KB)
    // cannot all go into the pipe, so it waits there, with that file made.
    bool begun = false;
    for (int i = 0; i < 2000 && !begun; ++i) {
      for (const std::string& name : Entries()) begun = begun || name.rfind(".out.bin.", 0) == 0;
      if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(begun) << "no temporary file appeared";
    ::kill(run.pid, c.signal);
    std::string errors;
    EXPECT_EQ(Finish(run, &errors), c.status) << errors;
    ::close(full_pipe[0]);
    EXPECT_TRUE(Snapshot() == before) << "left: " << ::testing::PrintToString(Entries());
  }
}

// A file name holds any byte; the generated C++ names the file in a comment
// that neither a newline nor a final backslash can end early or splice.
TEST_F(FormcProgram, NamesAnyFormFileSafelyInTheGeneratedCpp) {
  const fs::path form = dir_ / "new\nline\\";
  WriteText(form, "object A: TA\nend\n");
  ASSERT_EQ(Run(Quoted(form) + " --cpp " + Quoted(dir_ / "one.cpp")), 0);
  ASSERT_EQ(Run(Quoted(form) + " --cpp " + Quoted(dir_ / "two.cpp") + " --data " + Quoted(dir_ / "two_data.cpp")), 0);
  for (const char* file : {"one.cpp", "two.cpp", "two_data.cpp"}) {
    SCOPED_TRACE(file);
    const std::string source = ReadText(dir_ / file);
    const std::string first_line = source.substr(0, source.find('\n') + 1);
    EXPECT_EQ(first_line, "// Generated by formc from \"new\\012line\\\\\": edit that file, not this one.\n");
    // The next line is code or a comment of its own, not part of the first.
    EXPECT_TRUE(source.compare(first_line.size(), 1, "#") == 0 || source.compare(first_line.size(), 2, "//") == 0);
  }
}

TEST_F(FormcProgram, RefusesBadArgumentsInputsAndOutputs) {
  const fs::path form = kUnitDir / "unit1.form";
  const fs::path stream = dir_ / "out.bin";
  fs::create_directory(dir_ / "outdir");
  std::ofstream(dir_ / "huge.form").close();
  fs::resize_file(dir_ / "huge.form", formc::kMaxFormText + 1);  // sparse: no disk taken
  struct Case {
    const char* name;
    std::string arguments;
    std::string fragment;
    int status = 1;
  };
  const std::string more = "\nTry 'formc --help' for more information.\n";
  const Case cases[] = {
      // The command line alone is wrong: status 2, and where to read more.
      {"no arguments", "", "formc: no FORM given (- reads the standard input)" + more, 2},
      {"no output", Quoted(form), "formc: no output: give --stream, --cpp or both, or --check" + more, 2},
      {"option without its value", Quoted(form) + " --stream", "formc: --stream needs a value" + more, 2},
      {"unknown option", Quoted(form) + " --fast --stream " + Quoted(stream), "formc: unknown option '--fast'" + more,
       2},
      {"unknown command", "dmup " + Quoted(form), "formc: unknown command 'dmup' (did you mean 'dump'?)" + more, 2},
      {"a flag with a value", Quoted(form) + " --check=false --stream " + Quoted(stream),
       "formc: --check takes no value" + more, 2},
      {"a flag given twice", Quoted(form) + " --check --check", "formc: --check is given 2 times; give it once" + more,
       2},
      {"two outputs to the standard output", Quoted(form) + " --stream - --cpp /proc/thread-self/fd/1",
       "formc: --stream and --cpp name one file, the standard output: give each output its own" + more, 2},
      {"two outputs to one name", Quoted(form) + " --stream " + Quoted(stream) + " --cpp " + Quoted(stream),
       "formc: --stream and --cpp name one file, '" + stream.string() + "': give each output its own" + more, 2},
      {"an option given twice", Quoted(form) + " --stream " + Quoted(stream) + " --stream=" + Quoted(dir_ / "b.bin"),
       "formc: --stream is given 2 times; give it once" + more, 2},
      {"two forms", Quoted(form) + " " + Quoted(form) + " --check", "formc: FORM is given 2 times; give it once" + more,
       2},
      {"--check with an output", Quoted(form) + " --check --stream " + Quoted(stream),
       "formc: --check writes nothing: give it without --stream, --cpp and --data" + more, 2},
      {"an empty output name", Quoted(form) + " --stream ''", "formc: an output with an empty file name" + more, 2},
      {"dump after the form", Quoted(form) + " dump", "formc: 'dump' comes first", 2},
      // A file is at fault: status 1.
      {"missing input", Quoted(dir_ / "none.form") + " --stream " + Quoted(stream),
       "cannot read the form description '" + (dir_ / "none.form").string() + "': No such file or directory"},
      {"missing input of a UTF-8 name, named as written", Quoted(dir_ / "caf\xC3\xA9.form") + " --check",
       "formc: cannot read the form description '" + (dir_ / "caf\xC3\xA9.form").string() +
           "': No such file or directory\n"},
      {"input that is a folder", Quoted(dir_) + " --stream " + Quoted(stream),
       "cannot read the form description '" + dir_.string() + "': it is a folder, not a plain file"},
      {"input that is a device", "/dev/zero --stream " + Quoted(stream),
       "cannot read the form description '/dev/zero': it is a device, not a plain file"},
      {"input over the size limit", Quoted(dir_ / "huge.form") + " --stream " + Quoted(stream),
       "it has 268435457 bytes, more than the 268435456 allowed"},
      {"output that is a folder", Quoted(form) + " --stream " + Quoted(dir_ / "outdir"),
       "cannot write '" + (dir_ / "outdir").string() + "': it is a folder, not a plain file"},
      {"output that names a folder", Quoted(form) + " --stream " + Quoted(dir_ / "out3/"),
       "cannot write '" + (dir_ / "out3/").string() + "': it names a folder, not a file"},
      {"output that is a device", Quoted(form) + " --stream /dev/full", "'/dev/full': it is a device"},
      {"output in a missing folder", Quoted(form) + " --stream " + Quoted(dir_ / "none" / "out.bin"),
       "cannot create a file in '" + (dir_ / "none").string() + "': No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    EXPECT_EQ(Run(c.arguments, &errors), c.status);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    EXPECT_EQ(errors.rfind("formc: ", 0), 0u) << errors;
    // Nothing made, nothing taken away.
    EXPECT_EQ(Entries(), (Names{"huge.form", "outdir"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "outdir"));
  }
}

// A stream of one list of `count` False values.
Bytes ListOfFalse(std::size_t count) {
  Bytes bytes = {'T', 'P', 'F', '0', 1, 'A', 1, 'B', 1, 'L', 1};
  bytes.insert(bytes.end(), count, 8);
  bytes.insert(bytes.end(), {0, 0, 0, 0});
  return bytes;
}

// A small stored form of its own, of class `class_name`.
Bytes SmallForm(const std::string& class_name) {
  return gui::stream::WriteStream({class_name, "a", {{"Left", gui::stream::Value::Integer(7)}}, {}});
}

// The stored form as a file, or in a program file's form section, dumps to
// text that compiles to its bytes; a form anywhere else in the program file
// (its DOS stub, another section) is never taken, and of several, the one
// named with --form is.
TEST_F(FormcProgram, DumpsAStoredFormOrAProgramFileToText) {
  const Bytes form = ReadBytes(FORM_STREAM_PATH);
  const Bytes planted = SmallForm("TPlanted");
  Bytes section = FormRecord("TFormMain", form);
  const Bytes program =
      ProgramFile({{".text", planted}, {".forms", section}, {".rdata", FormRecord("TPlanted", planted)}}, planted);
  WriteBytes(dir_ / "program.exe", program);
  Bytes both = section;
  const Bytes other = FormRecord("TOther", SmallForm("TOther"));
  both.insert(both.end(), 16, 0);  // padding the linker may add
  both.insert(both.end(), other.begin(), other.end());
  WriteBytes(dir_ / "two.exe", ProgramFile({{".forms", both}}));

  // To standard output, and to a file; from the standard input too.
  ASSERT_EQ(Run("dump " + Quoted(FORM_STREAM_PATH), {nullptr, dir_ / "stdout.form"}), 0);
  ASSERT_EQ(Run("dump " + Quoted(dir_ / "program.exe") + " -o " + Quoted(dir_ / "program.form")), 0);
  ASSERT_EQ(Run("dump - --output=" + Quoted(dir_ / "stdin.form"), {.input = dir_ / "program.exe"}), 0);
  ASSERT_EQ(Run("dump --form TFormMain " + Quoted(dir_ / "two.exe") + " -o " + Quoted(dir_ / "chosen.form")), 0);
  ASSERT_EQ(Run("dump --form=TOther -o " + Quoted(dir_ / "other.form") + " -- " + Quoted(dir_ / "two.exe")), 0);
  EXPECT_EQ(ReadText(dir_ / "stdout.form"), ReadText(dir_ / "program.form"));
  for (const char* text : {"stdout.form", "program.form", "stdin.form", "chosen.form"}) {
    SCOPED_TRACE(text);
    const fs::path stream = dir_ / (std::string(text) + ".bin");
    ASSERT_EQ(Run(Quoted(dir_ / text) + " --stream " + Quoted(stream)), 0);
    EXPECT_TRUE(ReadBytes(stream) == form);
  }
  EXPECT_EQ(ReadText(dir_ / "other.form"), "object a: TOther\n  Left = 7\nend\n");

  // The section's own size is its virtual one: the bytes the file rounds it
  // up with (any bytes) are no record.
  Bytes rounded = FormRecord("TOther", SmallForm("TOther"));
  const auto own_size = static_cast<std::uint32_t>(rounded.size());
  rounded.insert(rounded.end(), 16, 0xCC);
  Bytes rounded_program = ProgramFile({{".forms", rounded}});
  PutU32(rounded_program, 64 + 24 + 8, own_size);  // the section header's virtual size
  WriteBytes(dir_ / "rounded.exe", rounded_program);
  std::string errors;
  ASSERT_EQ(Run("dump " + Quoted(dir_ / "rounded.exe") + " -o " + Quoted(dir_ / "rounded.form"), &errors), 0) << errors;
  EXPECT_EQ(ReadText(dir_ / "rounded.form"), "object a: TOther\n  Left = 7\nend\n");
}

// A file of neither kind is refused at once; a program file's headers and
// its form section are read by their layout, and a fault in them is named
// with its byte offset; a stored form's fault too.
TEST_F(FormcProgram, DumpRefusesBadInputWithTheFaultsOffset) {
  const Bytes form = ReadBytes(FORM_STREAM_PATH);
  struct Case {
    const char* name;
    Bytes bytes;
    std::string fragment;
    std::string arguments = "";
  };
  Bytes trailing = form;
  trailing.push_back('x');
  Bytes cut = form;
  cut.resize(1000);
  Bytes corrupt = form;
  corrupt[form.size() - 5] = 0x15;  // the tag of the last value, mLogger's TabOrder
  Bytes no_pe = {'M', 'Z'};
  no_pe.insert(no_pe.end(), 100, 0);
  const Bytes small = SmallForm("TA");
  const Bytes good = ProgramFile({{".forms", FormRecord("TA", small)}});  // its section at byte 132
  Bytes cut_program = good;
  cut_program.resize(150);
  Bytes cut_table = good;
  cut_table.resize(100);
  Bytes no_section = ProgramFile({{".text", small}});
  Bytes two_sections = ProgramFile({{".forms", FormRecord("TA", small)}, {".forms", FormRecord("TB", small)}});
  Bytes stray = FormRecord("TA", small);
  stray.insert(stray.end(), {1, 2, 3});
  Bytes long_record = FormRecord("TA", small);
  PutU32(long_record, 8, 1000);
  // The name and the stored form each fit in the section, not both.
  Bytes past_together = FormRecord("TA", small);
  PutU32(past_together, 8, static_cast<std::uint32_t>(past_together.size() - 12 - 1));
  Bytes past_by_name = FormRecord("TA", small);
  PutU32(past_by_name, 4, 0xFFFFFFFF);
  Bytes misaligned(8, 0);
  Append(misaligned, FormRecord("TA", small));
  Bytes broken_record = FormRecord("TA", small);
  broken_record[12 + 2 + 4] = 0xEE;  // the class name's length byte
  Bytes twice = FormRecord("TA", small);
  const Bytes again = FormRecord("TA", SmallForm("TB"));
  twice.insert(twice.end(), again.begin(), again.end());
  Bytes several = FormRecord("TA", small);
  const Bytes second = FormRecord("TB", SmallForm("TB"));
  several.insert(several.end(), second.begin(), second.end());
  Bytes many;
  for (int i = 0; i < 25; ++i) Append(many, FormRecord(std::string(1, 'T').append(std::to_string(i)), small));
  const Case cases[] = {
      {"empty file", {}, "in.bin': an empty file: a stored form starts with \"TPF0\", a program file with \"MZ\""},
      {"neither kind", {'h', 'i'}, "in.bin': not a stored form"},
      {"truncated stream", cut, "in.bin': a broken stored form, byte 257: binary length 49210 points past the end"},
      {"corrupted stream", corrupt, "in.bin': a broken stored form, byte 49882: unknown value tag 0x15"},
      {"bytes after the root object", trailing, "byte 49887: 1 bytes follow the end of the root object"},
      // Items past the limit are refused where they start, before they cost
      // more memory: the 65,534th False is the 65,537th item.
      {"a million False values", ListOfFalse(1000000),
       "in.bin': a broken stored form, byte 65544: more than 65536 items (objects, properties, values and set "
       "members), the most a stream may hold"},
      {"a stored form past the stream's limit",
       gui::stream::WriteStream({"TA", "a", {{"Data", gui::stream::Value::Binary(Bytes(16 << 20, 0xAB))}}, {}}),
       "in.bin': a broken stored form, byte 19: the stream passes 16777216 bytes, the most a stored form may take"},
      {"a stored form and --form", small, "in.bin': a stored form, not a program file", "--form TA"},
      {"\"MZ\" and no PE header", no_pe, "in.bin': not a program file: no \"PE\" signature at byte 0"},
      {"a program file cut short of its header", Bytes{'M', 'Z', 0, 0},
       "in.bin': a cut program file: it ends at byte 4, inside the DOS header at byte 0 (64 bytes)"},
      {"a program file cut inside its section table", cut_table,
       "in.bin': a cut program file: it ends at byte 100, inside the section table of 1 sections at byte 88 (40 "
       "bytes)"},
      {"a program file cut inside its form section", cut_program,
       "in.bin': a cut program file: it ends at byte 150, inside the section '.forms' its header at byte 88 places at "
       "byte 128"},
      {"no form section", no_section,
       "in.bin': the program file carries no stored form: none of its 1 sections is "
       "named '.forms'"},
      {"two form sections", two_sections, "in.bin': two sections are named '.forms', at byte 128"},
      {"an empty form section", ProgramFile({{".forms", Bytes(64, 0)}}),
       "in.bin': its section '.forms' holds no "
       "stored form"},
      {"bytes after the last record", ProgramFile({{".forms", stray}}),
       "in.bin': no record of a stored form at byte 160, in the section '.forms'"},
      {"a record longer than its section", ProgramFile({{".forms", long_record}}),
       "in.bin': the record at byte 128 (a name of 2 bytes, a stored form of 1000) runs past the end of the section "
       "'.forms' at byte 160"},
      {"a record whose name and stored form together run past its section", ProgramFile({{".forms", past_together}}),
       "in.bin': the record at byte 128 (a name of 2 bytes, a stored form of " +
           std::to_string(past_together.size() - 13) + ") runs past the end of the section '.forms' at byte " +
           std::to_string(128 + past_together.size())},
      {"a record whose name runs past its section", ProgramFile({{".forms", past_by_name}}),
       "in.bin': the record at byte 128 (a name of 4294967295 bytes"},
      {"a record off the 16-byte alignment", ProgramFile({{".forms", misaligned}}),
       "in.bin': no record of a stored form at byte 136, in the section '.forms'"},
      {"a broken stored form in its record", ProgramFile({{".forms", broken_record}}),
       "in.bin': the stored form 'TA' is broken, byte 147: the stream ends inside a class name"},
      {"one name twice, chosen", ProgramFile({{".forms", twice}}),
       "in.bin': the stored form 'TA' is there twice, the second at byte 160", "--form TA"},
      {"one name twice, not chosen", ProgramFile({{".forms", twice}}),
       "in.bin': it carries 2: 'TA', 'TA'; choose one with --form NAME"},
      {"several forms, none chosen", ProgramFile({{".forms", several}}),
       "in.bin': it carries 2: 'TA', 'TB'; choose one with --form NAME"},
      {"many forms, none chosen", ProgramFile({{".forms", many}}),
       "in.bin': it carries 25: 'T0', 'T1', 'T2', 'T3', 'T4', 'T5', 'T6', 'T7', 'T8', 'T9', 'T10', 'T11', 'T12', "
       "'T13', 'T14', 'T15', 'T16', 'T17', 'T18', 'T19' and 5 more; choose one with --form NAME"},
      {"a form chosen that is not there", ProgramFile({{".forms", several}}),
       "in.bin': it carries no stored form named 'TC'; it carries 2: 'TA', 'TB'", "--form TC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir_ / "in.bin", c.bytes);
    std::string errors;
    EXPECT_EQ(Run("dump " + Quoted(dir_ / "in.bin") + " -o " + Quoted(dir_ / "out.form") + " " + c.arguments, &errors),
              1);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    EXPECT_EQ(errors.rfind("formc: ", 0), 0u) << errors;
    EXPECT_EQ(Entries(), Names{"in.bin"});
  }
  struct FileCase {
    const char* name;
    std::string arguments;
    std::string fragment;
    int status;
  };
  const FileCase file_cases[] = {
      {"folder", "dump " + Quoted(dir_), "cannot read the stored form '" + dir_.string() + "': it is a folder", 1},
      {"device", "dump /dev/zero", "cannot read the stored form '/dev/zero': it is a device", 1},
      {"no file", "dump", "formc: dump: no FILE given", 2},
      {"compile option", "dump " + Quoted(FORM_STREAM_PATH) + " --stream x", "formc: --stream is not an option of dump",
       2},
      {"-o given twice", "dump " + Quoted(FORM_STREAM_PATH) + " -o a -o b", "formc: -o is given 2 times", 2},
      {"output that is a folder", "dump " + Quoted(FORM_STREAM_PATH) + " -o " + Quoted(dir_), "it is a folder", 1},
  };
  for (const FileCase& c : file_cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    EXPECT_EQ(Run(c.arguments, &errors), c.status);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    EXPECT_EQ(Entries(), Names{"in.bin"});
  }
  // A full disk under the standard output fails the run too.
  std::string errors;
  EXPECT_EQ(Run("dump " + Quoted(FORM_STREAM_PATH), {&errors, "/dev/full"}), 1);
  EXPECT_NE(errors.find("cannot write the standard output"), std::string::npos) << errors;
}

// Memory that runs out says what formc was doing, on which file, not a
// bare "std::bad_alloc".
TEST_F(FormcProgram, SaysWhatItWasDoingWhenMemoryRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit this test sets";
#else
  // 15 MiB of binary data (within a stream's limit): read, held as a value
  // and printed as hex, it needs far more than the 48 MB of address space
  // formc is given.
  const gui::stream::StoredObject big{"TA", "a", {{"Data", gui::stream::Value::Binary(Bytes(15 << 20, 0xAB))}}, {}};
  WriteBytes(dir_ / "big.bin", gui::stream::WriteStream(big));
  std::string errors;
  EXPECT_EQ(
      Run("dump " + Path("big.bin") + " -o " + Path("big.form"), {.errors = &errors, .memory_limit = rlim_t{48} << 20}),
      1);
  EXPECT_EQ(errors, "formc: not enough memory to dump '" + (dir_ / "big.bin").string() + "'\n");
  EXPECT_EQ(Entries(), Names{"big.bin"});
#endif
}

}  // namespace
