// Figures for the form compiler, formc, on inputs made to cost it most:
//   - time against input size (1x, 4x, 16x) for finding the stored form in a
//     program file full of false starts, for compiling a description of many
//     properties, and for dumping the stored form that gives; each must grow
//     linearly (16x the input in at most 32x the time; a square would take
//     256x);
//   - the peak memory of the formc program itself (its resident set, from
//     the system) against the size of its input: at most 20x.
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
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "tools/formc/files.h"
#include "tools/formc/form_parser.h"
#include "tools/formc/form_printer.h"
#include "tools/formc/stored_form_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// "MZ", then `count` times a string item "TPF0" and bytes that read both as
// list items and as the start of a root object whose first property is a
// list: every "TPF0" starts a parse that runs to the end of the file.
Bytes HostileProgramFile(int count) {
  const Bytes unit = {6, 4, 'T', 'P', 'F', '0', 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};
  Bytes file = {'M', 'Z'};
  for (int i = 0; i < count; ++i) file.insert(file.end(), unit.begin(), unit.end());
  return file;
}

std::string ManyProperties(int count) {
  std::string text = "object A: TA\n";
  for (int i = 0; i < count; ++i) text += "  P" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  return text + "end\n";
}

// Seconds `work` takes, the median of 5 runs after one to warm up.
double Seconds(const std::function<void()>& work) {
  work();
  std::vector<double> runs;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// One line per size, then the ratio of the largest to the smallest.
void PrintCurve(const char* what, const char* unit, const std::vector<int>& counts,
                const std::function<std::pair<std::size_t, double>(int)>& measure) {
  std::printf("\n%s\n", what);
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
  std::printf("  %.0fx the input: %.1fx the time (linear: <= %.0fx; a square would be %.0fx): %s\n", size_ratio,
              time_ratio, 2 * size_ratio, size_ratio * size_ratio,
              time_ratio <= 2 * size_ratio ? "linear" : "NOT LINEAR");
}

void PrintTimes() {
  PrintCurve("formc dump: the search through a program file of false starts", "false starts", {4000, 16000, 64000},
             [](int count) {
               const Bytes file = HostileProgramFile(count);
               const double seconds = Seconds([&] {
                 try {
                   formc::FindStoredForm(file, "hostile.exe");
                 } catch (const formc::InputError&) {
                   return;  // what it must come to, in time
                 }
                 throw std::logic_error("a stored form found in a file that holds none");
               });
               return std::pair{file.size(), seconds};
             });
  PrintCurve(
      "formc FORM: compiling a description of many properties", "properties", {2000, 8000, 32000}, [](int count) {
        const std::string text = ManyProperties(count);
        const double seconds = Seconds([&] { gui::stream::WriteStream(formc::ParseForm(text, "many.form", ".")); });
        return std::pair{text.size(), seconds};
      });
  PrintCurve("formc dump: the stored form of those properties", "properties", {2000, 8000, 32000}, [](int count) {
    const Bytes stream = gui::stream::WriteStream(formc::ParseForm(ManyProperties(count), "many.form", "."));
    const double seconds = Seconds([&] { formc::PrintForm(formc::FindStoredForm(stream, "many.bin").root); });
    return std::pair{stream.size(), seconds};
  });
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

Bytes ListOfFalse(std::size_t count) {
  Bytes bytes = {'T', 'P', 'F', '0', 1, 'A', 1, 'B', 1, 'L', 1};
  bytes.insert(bytes.end(), count, 8);
  bytes.insert(bytes.end(), {0, 0, 0, 0});
  return bytes;
}

void PrintMemory(Launcher& launcher) {
  const fs::path dir = fs::temp_directory_path() / ("formc_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Input {
    const char* what;
    std::string name;
    Bytes bytes;
    bool dump;
  };
  const std::string many = ManyProperties(32000);
  const std::string small = ManyProperties(1);
  const Input inputs[] = {
      {"compile: one property (the program's own size)", "small.form", Bytes(small.begin(), small.end()), false},
      {"dump: one list of 1,000,000 False (refused past its limit)", "false-1m.bin", ListOfFalse(1000000), true},
      {"dump: one list of 32,000,000 False (refused past its limit)", "false-32m.bin", ListOfFalse(32000000), true},
      {"dump: 16 MiB of binary data", "binary.bin",
       gui::stream::WriteStream({"TA", "a", {{"Data", gui::stream::Value::Binary(Bytes(16 << 20, 0xAB))}}, {}}), true},
      {"dump: a program file of 64,000 false starts", "hostile.exe", HostileProgramFile(64000), true},
      {"compile: 32,000 properties", "many.form", Bytes(many.begin(), many.end()), false},
  };
  std::printf(
      "\nthe formc program's peak memory (resident), against its input (target <= 20x), and what it\n"
      "takes beyond what it takes for a form of one property:\n");
  std::size_t baseline = 0;
  for (const Input& input : inputs) {
    const fs::path path = dir / input.name;
    WriteFile(path, input.bytes);
    const std::size_t peak =
        launcher.PeakMemory(input.dump ? "dump\n" + path.string() + "\n-o\n" + (dir / "out.form").string()
                                       : path.string() + "\n--stream\n" + (dir / "out.bin").string());
    if (baseline == 0) baseline = peak;
    const auto size = static_cast<double>(input.bytes.size());
    std::printf("  %-58s %9zu bytes: %6.1f MB peak, %6.1fx; %6.1f MB more, %5.1fx\n", input.what, input.bytes.size(),
                static_cast<double>(peak) / 1e6, static_cast<double>(peak) / size,
                static_cast<double>(peak - std::min(peak, baseline)) / 1e6,
                static_cast<double>(peak - std::min(peak, baseline)) / size);
    fs::remove(path);
  }
  fs::remove_all(dir);
}

}  // namespace

int main() {
  Launcher launcher;  // while this process is still small
  PrintTimes();
  PrintMemory(launcher);
  return 0;
}
