#include "tools/formc/files.h"

#include <cstring>
#include <exception>

#include "tools/formc/files_system.h"
#include "tools/formc/text.h"

namespace formc {

namespace files_system {
namespace {
StepHook g_step_hook = nullptr;
}  // namespace

int AtStep(const char* step, const std::string& target_name) {
  return g_step_hook != nullptr ? g_step_hook(step, target_name) : 0;
}
}  // namespace files_system

void SetStepHookForTests(StepHook hook) { files_system::g_step_hook = hook; }

std::filesystem::path PathFromUtf8(std::string_view name) { return {std::u8string(name.begin(), name.end())}; }

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string QuotedPath(const std::filesystem::path& path) {
  std::string quoted = Quoted(Utf8(path));
  if constexpr (std::filesystem::path::preferred_separator == '\\') {
    // A separator as the person writes it: no name holds a backslash there.
    std::string shown;
    for (std::size_t at = 0; at < quoted.size(); ++at) {
      shown += quoted[at];
      if (quoted[at] == '\\' && at + 1 < quoted.size() && quoted[at + 1] == '\\') ++at;
    }
    quoted = shown;
  }
  return quoted;
}

std::string DescribeInput(const std::string& path) {
  return path == kStandardStream ? "the standard input" : QuotedPath(PathFromUtf8(path));
}

std::vector<std::string> WriteAll(const std::vector<std::pair<OutputFile*, std::string_view>>& outputs) {
  using namespace files_system;
  StopIfInterrupted();
  std::vector<Target*> files;
  for (const auto& [output, bytes] : outputs) {
    if (output->IsStandardOutput()) continue;
    Write(*output->target_, bytes);
    files.push_back(output->target_.get());
  }
  StopIfInterrupted();
  // Once here, the standard output cannot be taken back: it comes after
  // every file is safely written, before any takes its place.
  for (const auto& [output, bytes] : outputs) {
    if (output->IsStandardOutput()) WriteStandardOutput(*output->target_, bytes);
  }
  SignalsHeld held;
  std::vector<std::string> notes;
  std::vector<Target*> placed;
  try {
    for (const Target* t : files) {
      if (Check(*t) > 1) {
        notes.push_back(Described(*t) + " is replaced by that name only: its other names (hard links) keep the " +
                        "old bytes");
      }
    }
    for (Target* t : files) {
      Place(*t);
      placed.push_back(t);
      if (const int error = AtStep("placed", FileName(*t)); error != 0) Fail(*t, std::strerror(error));
    }
    FlushFolders(files);
  } catch (const std::exception& e) {
    std::string message = e.what();
    for (auto at = placed.rbegin(); at != placed.rend(); ++at) {
      if (const std::string failed = PutBack(**at); !failed.empty()) message += "; " + failed;
    }
    // A signal held meanwhile ends the run as the signals are let through.
    throw OutputError(message);
  }
  // From here to the end of the run, a signal waits to be reported.
  held.Keep();
  for (Target* t : placed) {
    Drop(*t);
    AtStep("done", FileName(*t));
  }
  return notes;
}

}  // namespace formc
