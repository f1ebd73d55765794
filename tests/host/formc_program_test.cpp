// The formc program and a person's files: what it writes, where (through
// links, to the standard output), what it refuses to write over, and what
// a failed, interrupted or hostile run leaves: every file as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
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
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const rlimit memory{options.memory_limit, options.memory_limit};
      ::setrlimit(RLIMIT_AS, &memory);
      ::dup2(pipe_ends[1], 2);
      const int out = options.output_fd >= 0 ? options.output_fd
                                             : ::open(options.output.c_str(),
                                                      O_WRONLY | O_CREAT | (options.append ? O_APPEND : O_TRUNC), 0644);
      ::dup2(out, 1);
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
  EXPECT_NE(source.find("kStoredForm[49887]"), std::string::npos);
  EXPECT_NE(source.find("gui::LazarusResources().Add(\"TFormMain\", \"FORMDATA\", kStoredForm)"), std::string::npos);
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
  int closed_pipe[2];
  ASSERT_EQ(::pipe(closed_pipe), 0);
  ::close(closed_pipe[0]);  // a standard output nobody reads any more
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
      {"a standard output nobody reads",
       good + " --stream " + Path("out.bin") + " --cpp -",
       "cannot write the standard output: Broken pipe",
       {.output_fd = closed_pipe[1]}},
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
  ::close(closed_pipe[1]);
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
      {"two outputs, one file",
       Path("good.form") + " --stream " + Path("out.bin") + " --cpp " + Path("out.bin"),
       "--stream and --cpp name one file, '" + (dir_ / "out.bin").string() + "': give each output its own",
       {}},
      {"two outputs, one file not made yet",
       Path("good.form") + " --stream " + Path("new.bin") + " --cpp " + Path("sub/../new.bin"),
       "--stream and --cpp name one file",
       {}},
      {"two outputs, one through a link",
       Path("good.form") + " --stream " + Path("link-to-out") + " --cpp " + Path("out.bin"),
       "--stream and --cpp name one file",
       {}},
      {"two outputs to the standard output",
       Path("good.form") + " --stream - --cpp -",
       "--stream and --cpp name one file, the standard output",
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
  // The standard output by its device name is refused, not replaced.
  std::string errors;
  EXPECT_EQ(Run(form + " --stream /dev/stdout", &errors), 1);
  EXPECT_NE(errors.find("cannot write '/dev/stdout': it is a device"), std::string::npos) << errors;
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

// SIGINT, SIGTERM or SIGHUP while formc works: its temporary files go, every
// older output stays as it was, and it ends by the signal. formc is held on
// a standard output nobody reads, its temporary files made, so the signal
// comes mid-run every time.
TEST_F(FormcProgram, AnInterruptedRunRemovesItsTemporaryFiles) {
  WriteText(dir_ / "out.bin", "older");
  const auto before = Snapshot();
  struct Case {
    int signal;
    int status;
  };
  for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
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
  ASSERT_EQ(Run(Quoted(form) + " --cpp " + Quoted(dir_ / "out.cpp")), 0);
  const std::string source = ReadText(dir_ / "out.cpp");
  const std::string first_lines = source.substr(0, source.find("#include"));
  EXPECT_EQ(first_lines, "// Generated by formc from \"new\\012line\\\\\": edit that file, not this one.\n");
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
  };
  const Case cases[] = {
      {"no arguments", "", "usage"},
      {"no output", Quoted(form), "usage"},
      {"option without its value", Quoted(form) + " --stream", "--stream needs a value"},
      {"unknown option", Quoted(form) + " --fast --stream " + Quoted(stream), "unexpected argument '--fast'"},
      {"missing input", Quoted(dir_ / "none.form") + " --stream " + Quoted(stream),
       "cannot read the form description '" + (dir_ / "none.form").string() + "': No such file or directory"},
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
    EXPECT_EQ(Run(c.arguments, &errors), 1);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    // Nothing made, nothing taken away.
    EXPECT_EQ(Entries(), (Names{"huge.form", "outdir"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "outdir"));
  }
}

// The stored form as a file, or inside a program file among other bytes
// (and after a false start), dumps to text that compiles to its bytes.
TEST_F(FormcProgram, DumpsAStoredFormOrAProgramFileToText) {
  const Bytes form = ReadBytes(FORM_STREAM_PATH);
  Bytes program = {'M', 'Z'};
  program.insert(program.end(), 200, 0x90);
  for (const char c : std::string("TPF0\x05")) program.push_back(static_cast<std::uint8_t>(c));  // a false start
  const std::size_t form_at = program.size();
  program.insert(program.end(), form.begin(), form.end());
  program.insert(program.end(), 300, 0);
  WriteBytes(dir_ / "program.exe", program);
  ASSERT_EQ(form_at, 207u);

  // To standard output, and to a file.
  ASSERT_EQ(Run("dump " + Quoted(FORM_STREAM_PATH), {nullptr, dir_ / "stdout.form"}), 0);
  ASSERT_EQ(Run("dump " + Quoted(dir_ / "program.exe") + " -o " + Quoted(dir_ / "program.form")), 0);
  EXPECT_EQ(ReadText(dir_ / "stdout.form"), ReadText(dir_ / "program.form"));
  for (const char* text : {"stdout.form", "program.form"}) {
    SCOPED_TRACE(text);
    const fs::path stream = dir_ / (std::string(text) + ".bin");
    ASSERT_EQ(Run(Quoted(dir_ / text) + " --stream " + Quoted(stream)), 0);
    EXPECT_TRUE(ReadBytes(stream) == form);
  }
}

// A program file made so that every "TPF0" in it starts a parse that runs to
// its end: "MZ", then `count` times a string item "TPF0" followed by bytes
// that read both as int8 list items and, after the string, as the start of
// a root object whose first property is a list.
Bytes HostileProgramFile(int count) {
  const Bytes unit = {6, 4, 'T', 'P', 'F', '0', 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};
  Bytes file = {'M', 'Z'};
  for (int i = 0; i < count; ++i) file.insert(file.end(), unit.begin(), unit.end());
  return file;
}

// A stream of one list of `count` False values.
Bytes ListOfFalse(std::size_t count) {
  Bytes bytes = {'T', 'P', 'F', '0', 1, 'A', 1, 'B', 1, 'L', 1};
  bytes.insert(bytes.end(), count, 8);
  bytes.insert(bytes.end(), {0, 0, 0, 0});
  return bytes;
}

TEST_F(FormcProgram, DumpRefusesBadInputWithTheFaultsOffset) {
  const Bytes form = ReadBytes(FORM_STREAM_PATH);
  struct Case {
    const char* name;
    Bytes bytes;
    std::string fragment;
  };
  Bytes trailing = form;
  trailing.push_back('x');
  Bytes cut = form;
  cut.resize(1000);
  Bytes corrupt = form;
  corrupt[form.size() - 5] = 0x15;  // the tag of the last value, mLogger's TabOrder
  Bytes no_form = {'M', 'Z'};
  no_form.insert(no_form.end(), 100, 0);
  Bytes false_start = no_form;
  for (const char c : std::string("TPF0\x02TA")) false_start.push_back(static_cast<std::uint8_t>(c));
  const Case cases[] = {
      {"empty file", {}, "in.bin: an empty file: a stored form starts with \"TPF0\", a program file with \"MZ\""},
      {"neither kind", {'h', 'i'}, "in.bin: not a stored form"},
      {"truncated stream", cut, "in.bin: a broken stored form, byte 257: binary length 49210 points past the end"},
      {"corrupted stream", corrupt, "in.bin: a broken stored form, byte 49882: unknown value tag 0x15"},
      {"bytes after the root object", trailing, "byte 49887: 1 bytes follow the end of the root object"},
      {"program file without a stored form", no_form, "in.bin: the program file carries no stored form: no \"TPF0\""},
      {"program file with a false start only", false_start,
       "in.bin: the program file carries no stored form (the \"TPF0\" at byte 102 starts none: byte 109: the stream "
       "ends"},
      // Each false start read to the end: the search stops once they have
      // taken four times the file, so that its time stays linear.
      {"program file of false starts that each run to its end", HostileProgramFile(2000),
       "in.bin: the search for a stored form stopped at the \"TPF0\" at byte 84: the 5 before it that start none took "
       "4 "
       "times the file's bytes to read (the \"TPF0\" at byte 4 starts none: byte 32002: the stream ends"},
      // Items past the limit are refused where they start, before they cost
      // more memory: the 65,534th False is the 65,537th item.
      {"a million False values", ListOfFalse(1000000),
       "in.bin: a broken stored form, byte 65544: more than 65536 items (objects, properties, values and set "
       "members), the most a stream may hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir_ / "in.bin", c.bytes);
    std::string errors;
    EXPECT_EQ(Run("dump " + Quoted(dir_ / "in.bin") + " -o " + Quoted(dir_ / "out.form"), &errors), 1);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    EXPECT_EQ(Entries(), Names{"in.bin"});
  }
  struct FileCase {
    const char* name;
    std::string arguments;
    std::string fragment;
  };
  const FileCase file_cases[] = {
      {"folder", "dump " + Quoted(dir_), "cannot read the stored form '" + dir_.string() + "': it is a folder"},
      {"device", "dump /dev/zero", "cannot read the stored form '/dev/zero': it is a device"},
      {"no file", "dump", "usage"},
      {"compile option", "dump " + Quoted(FORM_STREAM_PATH) + " --stream x", "unexpected argument '--stream'"},
      {"output that is a folder", "dump " + Quoted(FORM_STREAM_PATH) + " -o " + Quoted(dir_), "it is a folder"},
  };
  for (const FileCase& c : file_cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    EXPECT_EQ(Run(c.arguments, &errors), 1);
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
  // 48 MB of binary data: read, held as a value and printed as hex, it needs
  // far more than the 128 MB of address space formc is given.
  const gui::stream::StoredObject big{"TA", "a", {{"Data", gui::stream::Value::Binary(Bytes(48 << 20, 0xAB))}}, {}};
  WriteBytes(dir_ / "big.bin", gui::stream::WriteStream(big));
  std::string errors;
  EXPECT_EQ(Run("dump " + Path("big.bin") + " -o " + Path("big.form"),
                {.errors = &errors, .memory_limit = rlim_t{128} << 20}),
            1);
  EXPECT_EQ(errors, "formc: not enough memory to dump '" + (dir_ / "big.bin").string() + "'\n");
  EXPECT_EQ(Entries(), Names{"big.bin"});
#endif
}

}  // namespace
