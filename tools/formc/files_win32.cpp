// The Win32 side of files.h: identity by volume serial number and file
// index, ReplaceFileW over an old file (its attributes and security go to
// the new one), MoveFileExW without replacing for a new one, every path to
// the system as a long (\\?\) UTF-16 path.

#include <windows.h>
// After windows.h, which they need:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tools/formc/files.h"
#include "tools/formc/files_system.h"
#include "tools/formc/text.h"

namespace formc {
using files_system::AtStep;

namespace {

// Closes the handle on every way out.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  // False with the error as GetLastError's when closing fails.
  bool Close() {
    const bool closed = !Valid() || ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

std::string Utf8Of(std::wstring_view text) {
  if (text.empty()) return {};
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// The system's words for an error, on one line.
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = text != nullptr ? Utf8Of(text) : std::string();
  ::LocalFree(text);
  while (!words.empty() &&
         (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' ')) {
    words.pop_back();
  }
  return words.empty() ? "error " + std::to_string(error) : words;
}

// A name Windows keeps for a device in every folder (NUL, CON, CONOUT$,
// COM1, ...), with or without an extension.
bool IsDeviceName(const std::filesystem::path& path) {
  std::wstring stem = path.filename().wstring();
  stem = stem.substr(0, stem.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; });
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'1' &&
         stem[3] <= L'9';
}

// The path whole, as the system takes it past MAX_PATH: \\?\C:\... or
// \\?\UNC\server\share\...; "" if the system cannot make it whole.
std::wstring SystemPath(const std::filesystem::path& path) {
  const std::wstring given = path.wstring();
  const DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  full.resize(::GetFullPathNameW(given.c_str(), size, full.data(), nullptr));
  if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) return full;
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

// Opens what `system_path` names to look at it (a folder too), any other
// program's handles notwithstanding.
HANDLE OpenToLookAt(const std::wstring& system_path) {
  return ::CreateFileW(system_path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, {}};
}

// What an open handle is in words, "" for a plain file: "a folder", "a
// device", "a pipe". Fills `info` for a file or folder.
std::string KindOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  const DWORD type = ::GetFileType(handle);
  if (type == FILE_TYPE_CHAR) return "a device";
  if (type == FILE_TYPE_PIPE) return "a pipe";
  if (type != FILE_TYPE_DISK || ::GetFileInformationByHandle(handle, &info) == 0) return "not a plain file";
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a folder";
  return "";
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

// Reads what is there into `bytes` up to `limit`; false when it passes the
// limit, the error otherwise thrown by `fail`. The end of a pipe ends it.
template <typename Fail>
bool ReadAllFrom(HANDLE handle, std::vector<std::uint8_t>& bytes, std::size_t limit, Fail fail) {
  std::uint8_t chunk[1 << 16];
  while (true) {
    DWORD got = 0;
    if (::ReadFile(handle, chunk, sizeof chunk, &got, nullptr) == 0) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return true;
      fail(ErrorText(error));
    }
    if (got == 0) return true;
    if (bytes.size() + got > limit) return false;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

bool WriteAllTo(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
    DWORD written = 0;
    if (::WriteFile(handle, bytes.data(), part, &written, nullptr) == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Another program's handle in the way: it may be gone in a moment (an
// indexer, a scanner), so a step is tried again for a short while.
bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

template <typename Step>
bool Retried(Step step) {
  constexpr int kTries = 20;
  constexpr DWORD kPause = 50;  // ms: a second in all
  for (int tries = 1;; ++tries) {
    if (step()) return true;
    if (tries == kTries || !HeldByAnother(::GetLastError())) return false;
    ::Sleep(kPause);
  }
}

constexpr const char* kHeld =
    "another program has it open and does not let it be replaced; close that program (or wait for it) and run "
    "formc again";

// A name beside `file_name` in `folder`, for formc's own files:
// ".NAME.XXXXXX", XXXXXX drawn at random.
std::wstring HiddenPath(const std::wstring& folder, const std::wstring& file_name) {
  static std::mt19937_64 random{std::random_device{}()};
  static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::size_t kRoom = 255 - 8;  // the dot before, ".XXXXXX" after
  std::wstring hidden = folder + L"\\." + file_name.substr(0, kRoom) + L".";
  for (int i = 0; i < 6; ++i) hidden += kLetters[random() % (sizeof kLetters / sizeof kLetters[0] - 1)];
  return hidden;
}

// A new file of a unique hidden name beside the target, made by formc
// alone; its handle, with its path in `made`, or invalid with the error.
HANDLE MakeHiddenFile(const std::wstring& folder, const std::wstring& file_name, std::wstring& made) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = HiddenPath(folder, file_name);
    const HANDLE file =
        ::CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  made.clear();
  return INVALID_HANDLE_VALUE;
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
  if (IsDeviceName(path)) return std::nullopt;
  const Handle file{OpenToLookAt(SystemPath(path))};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.Valid() || ::GetFileInformationByHandle(file.get(), &info) == 0) return std::nullopt;
  return IdentityOf(info);
}

std::optional<FileIdentity> IdentifyStandardInput() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  BY_HANDLE_FILE_INFORMATION info{};
  if (input == INVALID_HANDLE_VALUE || input == nullptr || ::GetFileType(input) != FILE_TYPE_DISK ||
      ::GetFileInformationByHandle(input, &info) == 0) {
    return std::nullopt;
  }
  return IdentityOf(info);
}

std::vector<std::uint8_t> ReadPlainFile(const std::filesystem::path& path, std::size_t limit, const char* what,
                                        FileRead* read) {
  const std::string name = QuotedPath(path);
  auto fail = [&](const std::string& why) -> void {
    throw InputError(std::string("cannot read the ") + what + " " + name + ": " + why);
  };
  if (IsDeviceName(path)) fail("it is a device, not a plain file");
  const Handle file{::CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (!file.Valid()) fail(ErrorText(::GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (const std::string kind = KindOf(file.get(), info); !kind.empty()) fail("it is " + kind + ", not a plain file");
  if (read != nullptr) *read = {path, IdentityOf(info)};
  if (SizeOf(info) > limit) {
    fail("it has " + std::to_string(SizeOf(info)) + " bytes, more than the " + std::to_string(limit) + " allowed");
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(SizeOf(info)));
  if (!ReadAllFrom(file.get(), bytes, limit, fail)) {
    fail("it grew beyond the " + std::to_string(limit) + " bytes allowed");
  }
  return bytes;
}

std::vector<std::uint8_t> ReadInput(const std::string& path, std::size_t limit, const char* what, FileRead* read) {
  if (path != kStandardStream) return ReadPlainFile(PathFromUtf8(path), limit, what, read);
  auto fail = [&](const std::string& why) -> void {
    throw InputError(std::string("cannot read the ") + what + " from the standard input: " + why);
  };
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || input == nullptr) fail("it is not open");
  if (read != nullptr) *read = {"-", IdentifyStandardInput().value_or(FileIdentity{0, 0, "<standard input>"})};
  if (::GetFileType(input) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER at{};
    if (const std::string kind = KindOf(input, info); kind == "a folder") fail("it is a folder");
    if (::SetFilePointerEx(input, LARGE_INTEGER{}, &at, FILE_CURRENT) != 0 &&
        SizeOf(info) > static_cast<std::uint64_t>(at.QuadPart) &&
        SizeOf(info) - static_cast<std::uint64_t>(at.QuadPart) > limit) {
      fail("it holds " + std::to_string(SizeOf(info) - static_cast<std::uint64_t>(at.QuadPart)) +
           " bytes, more than the " + std::to_string(limit) + " allowed");
    }
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadAllFrom(input, bytes, limit, fail))
    fail("it holds more than the " + std::to_string(limit) + " bytes allowed");
  return bytes;
}

struct OutputFile::Target {
  std::filesystem::path name;  // as given
  bool standard_output = false;
  std::wstring file;    // the system's path of the file links lead to
  std::wstring folder;  // file's folder
  std::string file_name;
  bool existed = false;
  FileIdentity identity;
  std::wstring temporary;  // formc's bytes, until they take the target's place
  Handle temporary_handle;
  std::wstring backup;  // the old file, while the others take their places
  bool placed = false;

  explicit Target(std::filesystem::path given) : name(std::move(given)) {}
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  ~Target() {
    temporary_handle.Close();
    if (!temporary.empty()) ::DeleteFileW(temporary.c_str());
  }

  std::string Described() const { return standard_output ? "the standard output" : QuotedPath(name); }
  [[noreturn]] void Fail(const std::string& why) const {
    throw OutputError("cannot write " + Described() + ": " + why);
  }
  [[noreturn]] void FailWithError(DWORD error) const {
    Fail(error == ERROR_SHARING_VIOLATION ? kHeld : ErrorText(error));
  }
};

OutputFile::OutputFile(std::filesystem::path name) : target_(std::make_unique<Target>(std::move(name))) {
  Target& t = *target_;
  t.standard_output = t.name == kStandardOutput;
  if (t.standard_output) {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool file = output != INVALID_HANDLE_VALUE && output != nullptr && ::GetFileType(output) == FILE_TYPE_DISK &&
                      ::GetFileInformationByHandle(output, &info) != 0;
    t.identity = file ? IdentityOf(info) : FileIdentity{0, 0, "<standard output>"};
    return;
  }
  const std::string devices = " (" + std::string(kStandardOutput) + " stands for the standard output)";
  if (!t.name.has_filename()) t.Fail("it names a folder, not a file");
  if (IsDeviceName(t.name)) t.Fail("it is a device, not a plain file" + devices);
  const std::wstring full = SystemPath(t.name);
  if (full.empty()) t.FailWithError(::GetLastError());
  const Handle existing{OpenToLookAt(full)};
  t.file = full;
  if (existing.Valid()) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (const std::string kind = KindOf(existing.get(), info); !kind.empty()) {
      t.Fail("it is " + kind + ", not a plain file" + (kind == "a folder" ? "" : devices));
    }
    // Through every link: what is written is the file they lead to.
    std::wstring final_path(32768, L'\0');
    const DWORD size = ::GetFinalPathNameByHandleW(existing.get(), final_path.data(),
                                                   static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
    if (size > 0 && size < final_path.size()) t.file = final_path.substr(0, size);
    t.existed = true;
    t.identity = IdentityOf(info);
  } else if (const DWORD error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    t.FailWithError(error);
  }
  const std::filesystem::path file(t.file);
  t.folder = file.parent_path().wstring();
  t.file_name = Utf8(file.filename());
  auto cannot_create = [&](DWORD error) {
    t.Fail("cannot create a file in " + QuotedPath(t.name.has_parent_path() ? t.name.parent_path() : ".") + ": " +
           ErrorText(error));
  };
  if (!t.existed) {
    // The folder and the name in it, in capitals: one file, however its
    // name's letters are written.
    const Handle folder{OpenToLookAt(t.folder)};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder.Valid() || ::GetFileInformationByHandle(folder.get(), &info) == 0) cannot_create(::GetLastError());
    t.identity = IdentityOf(info);
    std::wstring upper = file.filename().wstring();
    ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    t.identity.name = Utf8Of(upper);
  }
  t.temporary_handle.Reset(MakeHiddenFile(t.folder, file.filename().wstring(), t.temporary));
  if (!t.temporary_handle.Valid()) cannot_create(::GetLastError());
  if (const int error = AtStep("made", t.file_name); error != 0) cannot_create(static_cast<DWORD>(error));
}

OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

bool OutputFile::IsStandardOutput() const { return target_->standard_output; }
const FileIdentity& OutputFile::identity() const { return target_->identity; }
std::string OutputFile::Described() const { return target_->Described(); }

namespace files_system {

std::string Described(const Target& target) { return target.Described(); }
const std::string& FileName(const Target& target) { return target.file_name; }
void Fail(const Target& target, const std::string& why) { target.Fail(why); }

void Write(Target& t, std::string_view bytes) {
  const HANDLE file = t.temporary_handle.get();
  if (!WriteAllTo(file, bytes)) t.FailWithError(::GetLastError());
  if (const int error = AtStep("written", t.file_name); error != 0) t.FailWithError(static_cast<DWORD>(error));
  // On disk before it takes the target's place.
  if (::FlushFileBuffers(file) == 0) t.FailWithError(::GetLastError());
  if (!t.temporary_handle.Close()) t.FailWithError(::GetLastError());
}

void WriteStandardOutput(const Target& t, std::string_view bytes) {
  if (!WriteAllTo(::GetStdHandle(STD_OUTPUT_HANDLE), bytes)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
      throw StandardOutputClosed();
    }
    t.FailWithError(error);
  }
}

std::size_t Check(const Target& t) {
  if (!t.existed) {
    if (::GetFileAttributesW(t.file.c_str()) != INVALID_FILE_ATTRIBUTES) {
      t.Fail("it was made by something else while formc worked");
    }
    return 0;
  }
  const Handle now{OpenToLookAt(t.file)};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!now.Valid() || ::GetFileInformationByHandle(now.get(), &info) == 0 || IdentityOf(info) != t.identity) {
    t.Fail("it was replaced while formc worked");
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    t.Fail("it is read-only (clear its read-only attribute to let formc replace it)");
  }
  // Another program's handle that does not share deletion stops the
  // replacement: found now, before any output takes its place.
  Handle deletable;
  const bool free = Retried([&] {
    deletable.Reset(::CreateFileW(t.file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return deletable.Valid();
  });
  if (!free) t.Fail(::GetLastError() == ERROR_ACCESS_DENIED ? ErrorText(ERROR_ACCESS_DENIED) : kHeld);
  return info.nNumberOfLinks;
}

void Place(Target& t) {
  if (const int error = AtStep("rename", t.file_name); error != 0) t.FailWithError(static_cast<DWORD>(error));
  if (!t.existed) {
    // A new file never replaces one made meanwhile.
    if (::MoveFileExW(t.temporary.c_str(), t.file.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        t.Fail("it was made by something else while formc worked");
      }
      t.FailWithError(error);
    }
    t.placed = true;
    return;
  }
  // The old file waits under a name of formc's own, to be put back or
  // dropped; the new one takes its attributes and security.
  {
    const Handle placeholder{MakeHiddenFile(t.folder, std::filesystem::path(t.file).filename().wstring(), t.backup)};
    if (!placeholder.Valid()) t.FailWithError(::GetLastError());
  }
  const bool replaced = Retried([&] {
    return ::ReplaceFileW(t.file.c_str(), t.temporary.c_str(), t.backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                          nullptr, nullptr) != 0;
  });
  if (replaced) {
    t.temporary.clear();
    t.placed = true;
    return;
  }
  const DWORD error = ::GetLastError();
  // The old file already under the backup's name, the target's name free:
  // it goes back at once.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) ::MoveFileExW(t.backup.c_str(), t.file.c_str(), 0);
  ::DeleteFileW(t.backup.c_str());
  t.backup.clear();
  t.Fail(HeldByAnother(error) ? kHeld : ErrorText(error));
}

std::string PutBack(Target& t) noexcept {
  if (!t.placed) return "";
  t.placed = false;
  if (!t.existed) {
    if (::MoveFileExW(t.file.c_str(), t.temporary.c_str(), 0) != 0) return "";
    return "could not remove the new " + t.Described() + " (" + ErrorText(::GetLastError()) + ")";
  }
  if (::MoveFileExW(t.backup.c_str(), t.file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    t.backup.clear();
    return "";
  }
  // Kept where the message says, for the person to put back.
  std::string message = "could not give " + t.Described() + " its old file back (" + ErrorText(::GetLastError()) +
                        "); it is " + QuotedPath(std::filesystem::path(t.backup));
  t.backup.clear();
  return message;
}

void Drop(Target& t) noexcept {
  if (!t.backup.empty()) ::DeleteFileW(t.backup.c_str());
  t.backup.clear();
  t.temporary.clear();
}

// MOVEFILE_WRITE_THROUGH and ReplaceFileW have put the names on disk: a
// folder cannot be flushed by a program on Windows.
void FlushFolders(const std::vector<Target*>&) {}

namespace {
// The console's last Ctrl+C or Ctrl+Break not yet acted on, or -1; and
// whether the outputs are taking their places (it then waits).
std::atomic<long> g_came{-1};
std::atomic<bool> g_holding{false};
static_assert(std::atomic<long>::is_always_lock_free);

const char* EventName(long event) { return event == CTRL_BREAK_EVENT ? "Ctrl+Break" : "Ctrl+C"; }
}  // namespace

void StopIfInterrupted() {
  if (g_holding.load()) return;
  const long came = g_came.exchange(-1);
  if (came < 0) return;
  throw Interrupted(std::string(EventName(came)) + ": stopped before any output was written; every output is as it was",
                    static_cast<int>(STATUS_CONTROL_C_EXIT));
}

SignalsHeld::SignalsHeld() : was_held_(g_holding.exchange(true)) {}
SignalsHeld::~SignalsHeld() {
  if (!kept_) g_holding.store(was_held_);
}

}  // namespace files_system

namespace {
// On the console's own thread: noted, for the run to act on.
BOOL WINAPI NoteConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  files_system::g_came.store(static_cast<long>(event));
  return TRUE;
}
}  // namespace

void RemoveTemporariesOnSignals() { ::SetConsoleCtrlHandler(NoteConsoleEvent, TRUE); }

std::string TakeHeldSignal() {
  const long came = files_system::g_came.exchange(-1);
  return came < 0 ? "" : files_system::EventName(came);
}

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return {argv, argv + argc};
  std::vector<std::string> utf8;
  utf8.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) utf8.push_back(Utf8Of(words[i]));
  ::LocalFree(static_cast<void*>(words));
  return utf8;
}

void UseStandardStreamsAsBytes() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

void EndForClosedStandardOutput() { std::_Exit(1); }

}  // namespace formc
