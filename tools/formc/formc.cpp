// formc: compiles a form description into a stored form (a component
// stream) and into C++ that registers it at start-up.
//
//   formc FORM --stream OUT.bin --cpp OUT.cpp [--name NAME] [--kind KIND]
//
// NAME defaults to the root object's class name, KIND to FORMDATA. On a
// fault it prints file:line:column: message, writes nothing and exits 1.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "cpp_emitter.h"
#include "form_parser.h"
#include "gui/core/stream/stream_writer.h"

namespace {

struct Options {
  std::string input, stream_out, cpp_out, name, kind = "FORMDATA";
};

Options ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("formc: " + std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--stream") {
      options.stream_out = value();
    } else if (arg == "--cpp") {
      options.cpp_out = value();
    } else if (arg == "--name") {
      options.name = value();
    } else if (arg == "--kind") {
      options.kind = value();
    } else if (!arg.empty() && arg[0] != '-' && options.input.empty()) {
      options.input = arg;
    } else {
      throw std::runtime_error("formc: unexpected argument '" + std::string(arg) + "'");
    }
  }
  if (options.input.empty() || (options.stream_out.empty() && options.cpp_out.empty())) {
    throw std::runtime_error("usage: formc FORM [--stream OUT.bin] [--cpp OUT.cpp] [--name NAME] [--kind KIND]");
  }
  return options;
}

// Writes beside the target and renames, so that a failed run leaves no half-written file.
void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("formc: cannot write '" + temporary.string() + "'");
  }
  std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseArguments(argc, argv);
    std::ifstream in(options.input, std::ios::binary);
    if (!in) throw std::runtime_error(options.input + ": cannot read the form description");
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::filesystem::path base_dir = std::filesystem::path(options.input).parent_path();
    const auto root = formc::ParseForm(text, options.input, base_dir);
    const auto stream = gui::stream::WriteStream(root);
    const std::string name = options.name.empty() ? root.class_name : options.name;
    const std::string source_name = std::filesystem::path(options.input).filename().string();
    if (!options.stream_out.empty()) {
      WriteFile(options.stream_out, std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
    }
    if (!options.cpp_out.empty()) {
      WriteFile(options.cpp_out, formc::EmitRegistration(stream, name, options.kind, source_name));
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    // No output from a failed run, not even an older one.
    std::error_code ignored;
    for (const std::string& out : {options.stream_out, options.cpp_out}) {
      if (!out.empty()) std::filesystem::remove(out, ignored);
    }
    return 1;
  }
}
