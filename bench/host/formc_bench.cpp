// Figures for the form compiler, formc, on inputs large enough that what
// they cost, not the clock's noise, decides each verdict:
//   - time against input size (1x, 4x, 16x) for finding the stored form in
//     a program file (a form section of many records, one of zeros), for
//     compiling a description of many values of every kind, and for dumping
//     the stored form that gives; each must grow linearly (16x the input in
//     at most 32x the time; a square would take 256x), and 1x must take long
//     enough to time (at least 1 ms). Inputs smaller than the caches are
//     timed over enough copies of their own to pass them (kBeyondCache), so
//     that every size reads from memory and a miss means the algorithm, not
//     a small input held whole in a cache;
//   - finding components by name, in formc's check of a form against the
//     library's classes and in the loader that builds the form at run time:
//     the time a component on 2,500 children and on 20,000, at most 2x
//     (a scan of the components for each one would be 8x);
//   - the peak memory of the formc program itself (its resident set, from
//     the system) against the size of its input: beyond what a form of one
//     property takes, at most 20x.
// Every target missed is marked "MISS" on its line, and counted at the end.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/core/class_builder.h"
#include "gui/core/form.h"
#include "gui/core/form_loader.h"
#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "tools/formc/class_check.h"
#include "tools/formc/files.h"
#include "tools/formc/form_parser.h"
#include "tools/formc/form_printer.h"
#include "tools/formc/form_section.h"
#include "tools/formc/stored_form_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

int g_misses = 0;

// "MISS" for a target missed, counted.
const char* Verdict(bool met) {
  if (!met) ++g_misses;
  return met ? "ok" : "MISS";
}

// A description of `units` groups of values of every kind: an integer, a
// string with quotes and character codes, a set, and `binary` bytes of
// binary data. 11 items a group: 5,957 groups at most (65,536 items); with
// 2 KiB of binary data, 2.1 KB of stream a group: 7,900 at most (16 MiB).
std::string MixedDescription(int units, int binary = 2048) {
  std::string text = "object A: TA\n";
  std::string hex;
  for (int i = 0; i < binary; ++i) {
    static const char digits[] = "0123456789ABCDEF";
    hex += digits[(i * 7) & 0xF];
    hex += digits[(i * 13) & 0xF];
    if (i % 32 == 31) hex += "\n    ";
  }
  for (int i = 0; i < units; ++i) {
    const std::string n = std::to_string(i);
    text += "  I" + n + " = " + std::to_string(i * 7919) + "\n";
    text += "  S" + n + " = 'It''s the caption of item " + n + "'#13#10'second line'\n";
    text += "  E" + n + " = [akLeft, akTop, akRight]\n";
    text += "  D" + n + " = {\n    " + hex + "}\n";
  }
  return text + "end\n";
}

Bytes Compiled(const std::string& text) { return gui::stream::WriteStream(formc::ParseForm(text, "mixed.form", ".")); }

constexpr std::size_t kHeaders = 0x40 + 4 + 20 + 40;

// A program file as far as formc reads one: the DOS header, "PE", a COFF
// header and a section table of one section, the form section, of
// `section_size` zero bytes from kHeaders on.
Bytes ProgramFile(std::size_t section_size) {
  Bytes file(kHeaders + section_size, 0);
  file[0] = 'M';
  file[1] = 'Z';
  auto u32 = [&](std::size_t at, std::size_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  u32(0x3C, 0x40);
  file[0x40] = 'P';
  file[0x41] = 'E';
  file[0x46] = 1;  // one section
  const std::size_t header = 0x40 + 4 + 20;
  for (std::size_t i = 0; i < formc::kFormSection.size(); ++i) file[header + i] = formc::kFormSection[i];
  u32(header + 8, section_size);
  u32(header + 16, section_size);
  u32(header + 20, kHeaders);
  return file;
}

Bytes ProgramFile(const Bytes& section) {
  Bytes file = ProgramFile(section.size());
  std::copy(section.begin(), section.end(), file.begin() + kHeaders);
  return file;
}

// A form section's record for `stream` under `name`.
Bytes Record(const std::string& name, const Bytes& stream) {
  Bytes record = {'F', 'O', 'R', 'M'};
  for (const std::size_t size : {name.size(), stream.size()}) {
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  }
  record.insert(record.end(), name.begin(), name.end());
  record.insert(record.end(), stream.begin(), stream.end());
  record.resize((record.size() + formc::kRecordAlignment - 1) / formc::kRecordAlignment * formc::kRecordAlignment);
  return record;
}

// The name of the `i`th of many forms: TF0000000 on, all of one length.
std::string ManyName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "TF%07d", i);
  return name;
}

// A program file whose form section holds `count` small forms, made in
// place: the largest is near the 256 MiB formc reads.
Bytes ManyRecords(int count) {
  const Bytes small = gui::stream::WriteStream({"TA", "a", {{"Left", gui::stream::Value::Integer(1)}}, {}});
  const std::size_t size = Record(ManyName(0), small).size();
  Bytes file = ProgramFile(size * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const Bytes record = Record(ManyName(i), small);
    std::copy(record.begin(), record.end(), file.begin() + static_cast<std::ptrdiff_t>(kHeaders + size * i));
  }
  return file;
}

// Seconds `work` takes, the least of 7 runs after one to warm up: on a
// machine shared with other work, what else runs only ever adds time.
double Seconds(const std::function<void()>& work) {
  work();
  double least = 0;
  for (int round = 0; round < 7; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    least = round == 0 ? seconds : std::min(least, seconds);
  }
  return least;
}

// What the copies of one input add up to when it is timed: twice the
// largest last-level cache of the machines this runs on (32 MiB), so that
// the smallest input, like the largest, comes from memory each time.
constexpr std::size_t kBeyondCache = std::size_t{64} << 20;

// Seconds `work` takes on one of `inputs`, each made by `make`, as many as
// pass kBeyondCache together: the time for all, one after another, over
// their number.
template <class Input>
double SecondsEach(const std::function<Input()>& make, std::size_t bytes,
                   const std::function<void(const Input&)>& work) {
  const std::size_t count = std::max<std::size_t>(1, (kBeyondCache + bytes - 1) / bytes);
  std::vector<Input> inputs;
  for (std::size_t i = 0; i < count; ++i) inputs.push_back(make());
  return Seconds([&] {
           for (const Input& input : inputs) work(input);
         }) /
         static_cast<double>(count);
}

// One line per size, then the ratio of the largest to the smallest, with
// its verdict; the smallest must take long enough to time: at least 1 ms,
// the least of 7 runs in this process, with no start-up in it (a dump's 1x
// can be no larger than 1 MiB: its 16x is near the 16 MiB a stored form
// may take).
void PrintCurve(const char* what, const char* unit, const std::vector<int>& counts,
                const std::function<std::pair<std::size_t, double>(int)>& measure) {
  constexpr double kShortest = 1e-3;
  std::printf("\n%s (each size timed over copies of %zu MiB in all, beyond the caches)\n", what, kBeyondCache >> 20);
  std::vector<double> times;
  std::vector<std::size_t> sizes;
  for (const int count : counts) {
    const auto [bytes, seconds] = measure(count);
    sizes.push_back(bytes);
    times.push_back(seconds);
    std::printf("  %2dx: %7d %s, %9zu bytes: %9.2f ms, %6.1f ns a byte\n", count / counts.front(), count, unit, bytes,
                seconds * 1e3, seconds * 1e9 / static_cast<double>(bytes));
  }
  const double size_ratio = static_cast<double>(sizes.back()) / static_cast<double>(sizes.front());
  const double time_ratio = times.back() / times.front();
  std::printf("  1x takes %.2f ms (at least %.0f ms, to be timed): %s\n", times.front() * 1e3, kShortest * 1e3,
              Verdict(times.front() >= kShortest));
  std::printf("  %.0fx the input: %.1fx the time (linear: <= %.0fx; a square would be %.0fx): %s\n", size_ratio,
              time_ratio, 2 * size_ratio, size_ratio * size_ratio, Verdict(time_ratio <= 2 * size_ratio));
}

void PrintTimes() {
  PrintCurve("formc dump: a program file's form section of many records, the last chosen by name", "records",
             {330000, 1320000, 5280000}, [](int count) {
               const std::size_t bytes = ManyRecords(1).size() + (ManyRecords(2).size() - ManyRecords(1).size()) *
                                                                     static_cast<std::size_t>(count - 1);
               const std::string last = ManyName(count - 1);
               const double seconds =
                   SecondsEach<Bytes>([&] { return ManyRecords(count); }, bytes,
                                      [&](const Bytes& file) { formc::FindStoredForm(file, "many.exe", last); });
               return std::pair{bytes, seconds};
             });
  PrintCurve("formc dump: a program file whose form section is all zeros (refused: it holds no form)", "MiB",
             {16, 64, 256}, [](int mib) {
               const std::size_t bytes = kHeaders + (static_cast<std::size_t>(mib) << 20);
               const double seconds =
                   SecondsEach<Bytes>([&] { return ProgramFile(Bytes(static_cast<std::size_t>(mib) << 20, 0)); }, bytes,
                                      [](const Bytes& file) {
                                        try {
                                          formc::FindStoredForm(file, "zeros.exe");
                                        } catch (const formc::InputError&) {
                                          return;  // what it must come to, in time
                                        }
                                        throw std::logic_error("a stored form found in a section of zeros");
                                      });
               return std::pair{bytes, seconds};
             });
  PrintCurve("formc FORM: compiling a description of values of every kind", "groups", {350, 1400, 5600}, [](int count) {
    const std::string text = MixedDescription(count);
    const double seconds =
        SecondsEach<std::string>([&] { return text; }, text.size(), [](const std::string& copy) { Compiled(copy); });
    return std::pair{text.size(), seconds};
  });
  // With 4 KiB of binary data a group, so that 16x comes near the most a
  // stored form may take (16 MiB), and 1x is large enough to time.
  PrintCurve("formc dump: the stored form of such a description", "groups", {240, 960, 3840}, [](int count) {
    const Bytes stream = Compiled(MixedDescription(count, 4096));
    const double seconds =
        SecondsEach<Bytes>([&] { return stream; }, stream.size(),
                           [](const Bytes& copy) { formc::PrintForm(formc::FindStoredForm(copy, "mixed.bin").root); });
    return std::pair{stream.size(), seconds};
  });
}

// A form of `count` buttons, B0 on, each with its caption, the last one
// active: 3 items a button, so that 20,000 fit in a stored form.
std::string ManyButtons(int count) {
  std::string text = "object Many: TManyForm\n  ActiveControl = B" + std::to_string(count - 1) + "\n";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "  object B" + n + ": TButton\n    Caption = 'Button " + n + "'\n  end\n";
  }
  return text + "end\n";
}

// The program's class for that form: a field for each button, which the
// loader fills (here only counted, as a form of fields would hold them).
class ManyForm : public gui::TForm {
 public:
  ManyForm(const gui::ClassInfo& info, std::size_t fields) : info_(info), fields_(fields) {}
  const gui::ClassInfo& Class() const override { return info_; }

  static void Bind(gui::TComponent& root, gui::TComponent& /*component*/) { ++static_cast<ManyForm&>(root).bound_; }
  static bool IsBound(const gui::TComponent& root) {
    const auto& form = static_cast<const ManyForm&>(root);
    return form.bound_ == form.fields_;
  }

 private:
  const gui::ClassInfo& info_;
  std::size_t fields_;
  std::size_t bound_ = 0;
};

class ManyFormClass {
 public:
  explicit ManyFormClass(int count) : names_(static_cast<std::size_t>(count)) {
    for (int i = 0; i < count; ++i) names_[i] = std::string("B").append(std::to_string(i));
    // The names the table points into stay put from here on.
    for (const std::string& name : names_) {
      fields_.push_back({name, &gui::TButton::StaticClass, &ManyForm::Bind, &ManyForm::IsBound});
    }
    info_.emplace(
        gui::DescribeClass<gui::TForm>("TManyForm", &gui::TForm::StaticClass, gui::kAbstract, {.fields = fields_}));
  }
  const gui::ClassInfo& Info() const { return *info_; }
  std::size_t Fields() const { return fields_.size(); }

 private:
  std::vector<std::string> names_;
  std::vector<gui::FieldInfo> fields_;
  std::optional<gui::ClassInfo> info_;
};

// Seconds a component of `work` on a form of `count` children: over as
// many copies of its input (made by `make`) as hold `all` children, one
// after another, so that each size does the same work from memory of the
// same size.
template <class Input>
double SecondsAComponent(int count, int all, const std::function<Input()>& make,
                         const std::function<void(const Input&)>& work) {
  std::vector<Input> inputs;
  for (int i = 0; i < all / count; ++i) inputs.push_back(make());
  return Seconds([&] {
           for (const Input& input : inputs) work(input);
         }) /
         (static_cast<double>(inputs.size()) * count);
}

void PrintLookups() {
  constexpr int kFew = 2500;
  constexpr int kMany = 20000;
  constexpr double kMostTimesAComponent = 2;
  std::printf(
      "\nfinding components by name: the time a component, on a form of %d buttons and of %d, each size\n"
      "over copies of %d buttons in all (target: at most %.0fx the time a component; a scan a button: %dx)\n",
      kFew, kMany, kMany, kMostTimesAComponent, kMany / kFew);
  struct Parsed {
    gui::stream::StoredObject root;
    formc::ObjectPlaces places;
  };
  const std::function<double(int)> measures[] = {
      [](int count) {
        const std::string text = ManyButtons(count);
        return SecondsAComponent<Parsed>(
            count, kMany,
            [&] {
              Parsed parsed;
              parsed.root = formc::ParseForm(text, "many.form", ".", &parsed.places);
              return parsed;
            },
            [](const Parsed& parsed) { formc::CheckLibraryClasses(parsed.root, parsed.places, "many.form"); });
      },
      [](int count) {
        const ManyFormClass form_class(count);
        const Bytes stream = Compiled(ManyButtons(count));
        return SecondsAComponent<Bytes>(
            count, kMany, [&] { return stream; },
            [&](const Bytes& bytes) {
              ManyForm form(form_class.Info(), form_class.Fields());
              gui::LoadForm(form, bytes);
            });
      },
  };
  const char* const names[] = {"formc's check", "the loader"};
  for (std::size_t i = 0; i < std::size(measures); ++i) {
    const double few = measures[i](kFew);
    const double many = measures[i](kMany);
    std::printf("  %-14s %5d: %7.2f us a component; %5d: %7.2f us; %.2fx: %s\n", names[i], kFew, few * 1e6, kMany,
                many * 1e6, many / few, Verdict(many / few <= kMostTimesAComponent));
  }
}

// Runs formc and reports its peak resident memory. A child forked from a
// large process starts with that process's pages counted as its own, so the
// runs start from a small process of their own, forked before this one
// grows: it reads the arguments of each run from one pipe and answers on
// another.
class Launcher {
 public:
  Launcher() {
    if (::pipe(requests_) != 0 || ::pipe(answers_) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(requests_[1]);
      ::close(answers_[0]);
      Serve();
      ::_exit(0);
    }
    ::close(requests_[0]);
    ::close(answers_[1]);
  }
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;
  ~Launcher() {
    ::close(requests_[1]);
    ::close(answers_[0]);
    ::waitpid(pid_, nullptr, 0);
  }

  // The formc program's peak resident memory, in bytes, for `arguments`
  // (separated by newlines).
  std::size_t PeakMemory(const std::string& arguments) {
    const std::string request = arguments + '\0';
    if (::write(requests_[1], request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
      throw std::runtime_error("the launcher is gone");
    }
    std::size_t peak = 0;
    if (::read(answers_[0], &peak, sizeof peak) != sizeof peak) throw std::runtime_error("the launcher is gone");
    return peak;
  }

 private:
  void Serve() {
    std::string request;
    char c = 0;
    while (::read(requests_[0], &c, 1) == 1) {
      if (c != '\0') {
        request += c;
        continue;
      }
      std::vector<std::string> words = {FORMC_PATH};
      for (std::size_t at = 0; at <= request.size();) {
        const std::size_t end = std::min(request.find('\n', at), request.size());
        words.push_back(request.substr(at, end - at));
        at = end + 1;
      }
      request.clear();
      const pid_t child = ::fork();
      if (child == 0) {
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        ::freopen("/dev/null", "w", stderr);
        ::execv(FORMC_PATH, argv.data());
        ::_exit(127);
      }
      int status = 0;
      rusage usage{};
      ::wait4(child, &status, 0, &usage);
      const std::size_t peak = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
      if (::write(answers_[1], &peak, sizeof peak) != sizeof peak) return;
    }
  }

  int requests_[2] = {-1, -1};
  int answers_[2] = {-1, -1};
  pid_t pid_ = -1;
};

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes ListOfFalse(std::size_t count) {
  Bytes bytes = {'T', 'P', 'F', '0', 1, 'A', 1, 'B', 1, 'L', 1};
  bytes.insert(bytes.end(), count, 8);
  bytes.insert(bytes.end(), {0, 0, 0, 0});
  return bytes;
}

std::string ManyProperties(int count) {
  std::string text = "object A: TA\n";
  for (int i = 0; i < count; ++i) text += "  P" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  return text + "end\n";
}

void PrintMemory(Launcher& launcher) {
  constexpr double kMostTimesTheInput = 20;
  const fs::path dir = fs::temp_directory_path() / ("formc_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Input {
    const char* what;
    std::string name;
    Bytes bytes;
    bool dump;
  };
  const Bytes mixed = Compiled(MixedDescription(5600));
  const Input inputs[] = {
      {"compile: one property (the program's own size)", "small.form", AsBytes(ManyProperties(1)), false},
      {"compile: 5,600 groups of values of every kind", "mixed.form", AsBytes(MixedDescription(5600)), false},
      {"compile: 32,000 small properties", "many.form", AsBytes(ManyProperties(32000)), false},
      {"dump: the stored form of the 5,600 groups", "mixed.bin", mixed, true},
      {"dump: a program file that carries it", "mixed.exe", ProgramFile(Record("TA", mixed)), true},
      {"dump: 15 MiB of binary data", "binary.bin",
       gui::stream::WriteStream({"TA", "a", {{"Data", gui::stream::Value::Binary(Bytes(15 << 20, 0xAB))}}, {}}), true},
      {"dump: one list of 1,000,000 False (refused past its limit)", "false-1m.bin", ListOfFalse(1000000), true},
      {"dump: a program file of 1,320,000 records", "records.exe", ManyRecords(1320000), true},
      {"dump: a program file of 64 MiB of zeros (refused)", "zeros.exe", ProgramFile(Bytes(64 << 20, 0)), true},
  };
  std::printf(
      "\nthe formc program's peak memory (resident) against its input, and what it takes beyond what it\n"
      "takes for a form of one property (target: at most %.0fx the input):\n",
      kMostTimesTheInput);
  std::size_t baseline = 0;
  for (const Input& input : inputs) {
    const fs::path path = dir / input.name;
    WriteFile(path, input.bytes);
    const std::size_t peak =
        launcher.PeakMemory(input.dump ? "dump\n" + path.string() + "\n-o\n" + (dir / "out.form").string()
                                       : path.string() + "\n--stream\n" + (dir / "out.bin").string());
    const auto size = static_cast<double>(input.bytes.size());
    const double more = static_cast<double>(peak - std::min(peak, baseline)) / size;
    std::printf("  %-58s %9zu bytes: %6.1f MB peak, %8.1fx; %6.1f MB more, %5.1fx: %s\n", input.what,
                input.bytes.size(), static_cast<double>(peak) / 1e6, static_cast<double>(peak) / size,
                static_cast<double>(peak - std::min(peak, baseline)) / 1e6, more,
                baseline == 0 ? "start-up" : Verdict(more <= kMostTimesTheInput));
    if (baseline == 0) baseline = peak;
    fs::remove(path);
  }
  fs::remove_all(dir);
}

}  // namespace

int main() {
  Launcher launcher;  // while this process is still small
  // The timed work in memory already touched, at every size: large blocks
  // not handed back to the system after each run, to be zeroed and faulted
  // in again by the next (which only the larger sizes would pay).
  ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  PrintTimes();
  PrintLookups();
  PrintMemory(launcher);
  std::printf("\n%d target%s missed\n", g_misses, g_misses == 1 ? "" : "s");
  return 0;
}
