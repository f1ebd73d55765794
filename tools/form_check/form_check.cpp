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
#include <memory>
#include <string>
#include <vector>

#include "gui/core/class_info.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/form_loader.h"
#include "gui/core/resources.h"
#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "tools/formc/form_parser.h"

namespace {

using formc::ObjectPlaces;
using formc::SourcePosition;
using gui::stream::StoredObject;

std::string Place(const std::string& file, SourcePosition at) {
  return file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

// The latest start of an object, property name or value at or before a stream byte.
struct Latest {
  explicit Latest(std::size_t wanted) : wanted(wanted) {}

  std::size_t wanted;
  std::size_t offset = 0;
  SourcePosition at;

  void Consider(std::size_t start, SourcePosition place) {
    if (start <= wanted && start >= offset) offset = start, at = place;
  }
};

// `stored` is the description's stored form as read back, with the offsets
// of its parts; `places` has the same shape.
void FindPlace(const ObjectPlaces& places, const StoredObject& stored, Latest& latest) {
  latest.Consider(stored.offset, places.name);
  for (std::size_t i = 0; i < stored.properties.size(); ++i) {
    latest.Consider(stored.properties[i].offset, places.properties[i].name);
    latest.Consider(stored.properties[i].value.offset, places.properties[i].value);
  }
  for (std::size_t i = 0; i < stored.children.size(); ++i) FindPlace(places.children[i], stored.children[i], latest);
}

// Returns the class name of the form the description holds.
std::string CheckForm(const std::string& file) {
  ObjectPlaces places;
  const StoredObject root = formc::ParseFormFile(file, &places);
  const std::vector<std::uint8_t> bytes = gui::stream::WriteStream(root);

  const gui::ClassInfo* type = gui::FindClass(root.class_name);
  if (type == nullptr) {
    throw gui::Error(Place(file, places.name) + "no class " + root.class_name + " is registered in the program");
  }
  std::unique_ptr<gui::TComponent> component =
      type->IsCreatable() && type->InheritsFrom(gui::TForm::StaticClass()) ? type->Create() : nullptr;
  auto* form = static_cast<gui::TForm*>(component.get());
  if (form == nullptr) throw gui::Error(Place(file, places.name) + root.class_name + " is not a creatable form class");

  try {
    gui::LoadForm(*form, bytes);
  } catch (const gui::stream::StreamError& e) {
    Latest latest(e.offset());
    FindPlace(places, gui::stream::ReadStream(bytes), latest);
    throw gui::Error(Place(file, latest.at) + e.fault());
  }
  const gui::TLResource* registered = gui::LazarusResources().Find(root.class_name);
  if (registered == nullptr ||
      !std::equal(registered->content.begin(), registered->content.end(), bytes.begin(), bytes.end())) {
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
