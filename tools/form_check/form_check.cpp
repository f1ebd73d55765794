// form_check: loads each form description into the class it names, as the
// program would at run time, on the in-memory back end. Linked with the
// program's own classes (compile_form() builds one per target and runs it as
// part of the build), so that a misspelt property or a handler that does not
// exist fails the build instead of the program's start.
//
//   form_check FORM...
//
// Every stored form the program registers must be among the FORMs. On the
// first fault it prints FORM:line:column: message and exits 1.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "form_parser.h"
#include "gui/core/class_info.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/form_loader.h"
#include "gui/core/resources.h"
#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "source_map.h"

namespace {

std::string Place(const std::string& file, formc::SourcePosition at) {
  return file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

// Returns the class name of the form the description holds.
std::string CheckForm(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw gui::Error(file + ": cannot read the form description");
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const auto root = formc::ParseForm(text, file, std::filesystem::path(file).parent_path());
  const std::vector<std::uint8_t> bytes = gui::stream::WriteStream(root);

  const formc::ObjectSource source = formc::MapSource(text);
  const formc::SourcePosition root_at = source.at;
  const gui::ClassInfo* type = gui::FindClass(root.class_name);
  if (type == nullptr) {
    throw gui::Error(Place(file, root_at) + "no class " + root.class_name + " is registered in the program");
  }
  std::unique_ptr<gui::TComponent> component = type->IsCreatable() ? type->Create() : nullptr;
  auto* form = dynamic_cast<gui::TForm*>(component.get());
  if (form == nullptr) throw gui::Error(Place(file, root_at) + root.class_name + " is not a creatable form class");

  try {
    gui::LoadForm(*form, bytes);
  } catch (const gui::stream::StreamError& e) {
    const formc::SourcePosition at = formc::FindSource(source, gui::stream::ReadStream(bytes), e.offset());
    throw gui::Error(Place(file, at) + e.fault());
  }
  const gui::TLResource* registered = gui::LazarusResources().Find(root.class_name);
  if (registered == nullptr || !std::equal(registered->content.begin(), registered->content.end(), bytes.begin(),
                                           bytes.end())) {
    throw gui::Error(file + ": the program's stored form for " + root.class_name +
                     " is not this description compiled; rebuild it");
  }
  return root.class_name;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 2) throw gui::Error("usage: form_check FORM...");
    std::vector<std::string> checked;
    for (int i = 1; i < argc; ++i) checked.push_back(CheckForm(argv[i]));
    for (const gui::TLResource& resource : gui::LazarusResources().Entries()) {
      if (resource.kind == "FORMDATA" && std::find(checked.begin(), checked.end(), resource.name) == checked.end()) {
        throw gui::Error("the program registers a stored form for " + resource.name +
                         " that no form description given here compiles to");
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
