// form_language: keeps the class part of docs/form-language.md in step with
// the class registry. The part between the two marker lines is made from the
// registered classes (and TForm, every form's ancestor): each one's
// published properties and events, with what each takes.
//
//   form_language DOC -o OUT   DOC with its class part made anew, to OUT
//                              (OUT may be DOC: the committed copy updated)
//   form_language --check DOC  exit 1, saying so, if DOC's class part differs
//                              or a value word of the language is missing
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/class_info.h"
#include "gui/core/form.h"
#include "tools/formc/form_syntax.h"

namespace {

constexpr std::string_view kBegin =
    "<!-- The classes below are made from the class registry by tools/form_language: do not edit them here. -->\n";
constexpr std::string_view kEnd = "<!-- End of the classes made from the class registry. -->\n";

// The class and its ancestors, the class first.
std::vector<const gui::ClassInfo*> Lineage(const gui::ClassInfo& info) {
  std::vector<const gui::ClassInfo*> lineage;
  for (const gui::ClassInfo* at = &info; at != nullptr; at = at->Parent()) lineage.push_back(at);
  return lineage;
}

// One table, of the properties or of the events, ancestors' first.
std::string Table(const gui::ClassInfo& info, bool events) {
  std::string rows;
  const std::vector<const gui::ClassInfo*> lineage = Lineage(info);
  for (auto at = lineage.rbegin(); at != lineage.rend(); ++at) {
    for (const gui::ClassInfo::PropertyDescription& property : (*at)->OwnProperties()) {
      if (property.is_event != events) continue;
      rows +=
          "| `" + std::string(property.name) + "` | " + property.takes + " | " + std::string((*at)->Name()) + " |\n";
    }
  }
  if (rows.empty()) return std::string(events ? "No events.\n" : "No properties.\n");
  return std::string(events ? "| Event" : "| Property") + " | Takes | Published by |\n|---|---|---|\n" + rows;
}

std::string Section(const gui::ClassInfo& info, const std::string& intro) {
  std::string section = "### " + std::string(info.Name()) + "\n\n" + intro;
  const std::vector<const gui::ClassInfo*> lineage = Lineage(info);
  if (lineage.size() > 1) {
    section += " Derived from ";
    for (std::size_t i = 1; i < lineage.size(); ++i) section += (i > 1 ? ", " : "") + std::string(lineage[i]->Name());
    section += ".";
  }
  return section + "\n\n" + Table(info, false) + "\n" + Table(info, true) + "\n";
}

std::string ClassPart() {
  std::string part;
  part += Section(gui::TForm::StaticClass(),
                  "The ancestor of every form's own class: the outermost object of a description is of a class "
                  "derived from it, which the program registers, publishing a field for each control and its "
                  "handlers.");
  for (const gui::ClassInfo* info : gui::RegisteredClasses()) {
    part += Section(*info, "A control a form may hold.");
  }
  return part;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Written beside the target and renamed over it: a failure leaves the old file.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::filesystem::remove(temporary);
      throw std::runtime_error("cannot write " + temporary.string());
    }
  }
  std::filesystem::rename(temporary, path);
}

struct Parts {
  std::string before;
  std::string classes;
  std::string after;
};

Parts Split(const std::string& doc, const std::string& name) {
  const std::size_t begin = doc.find(kBegin);
  const std::size_t end = doc.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    throw std::runtime_error(name + " has no class part: the lines\n" + std::string(kBegin) + std::string(kEnd) +
                             "must stand in it, in that order");
  }
  const std::size_t inside = begin + kBegin.size();
  return {doc.substr(0, inside), doc.substr(inside, end - inside), doc.substr(end)};
}

int Check(const std::filesystem::path& path) {
  const std::string doc = ReadFile(path);
  const Parts parts = Split(doc, path.string());
  int faults = 0;
  if (parts.classes != "\n" + ClassPart()) {
    std::fprintf(stderr,
                 "form_language: the classes in %s differ from the class registry; make them anew with\n"
                 "  build/host/tools/form_language/form_language %s -o %s\n",
                 path.c_str(), path.c_str(), path.c_str());
    ++faults;
  }
  for (const std::string_view word : formc::kValueWords) {
    std::string written = "`";
    written += word;
    if (parts.before.find(written) == std::string::npos) {
      std::fprintf(stderr, "form_language: %s does not describe the value word '%s'\n", path.c_str(),
                   std::string(word).c_str());
      ++faults;
    }
  }
  return faults == 0 ? 0 : 1;
}

int Make(const std::filesystem::path& doc_path, const std::filesystem::path& out_path) {
  const Parts parts = Split(ReadFile(doc_path), doc_path.string());
  WriteFile(out_path, parts.before + "\n" + ClassPart() + parts.after);
  return 0;
}

constexpr char kUsage[] = "usage: form_language DOC -o OUT | form_language --check DOC\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  try {
    if (args.size() == 2 && args[0] == "--check") return Check(args[1]);
    if (args.size() == 3 && args[1] == "-o") return Make(args[0], args[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "form_language: %s\n", e.what());
    return 1;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
