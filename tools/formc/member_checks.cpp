#include "tools/formc/member_checks.h"

#include <set>
#include <string_view>
#include <vector>

#include "tools/formc/cpp_emitter.h"

namespace formc {
namespace {

using gui::stream::StoredObject;

// A name the form gives that can be a C++ member's: a letter or _, then
// letters, digits and _. Any other fails in the form already, at run time.
bool IsIdentifier(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The parts, one after another, in one string.
template <class... Parts>
std::string Joined(const Parts&... parts) {
  std::string out;
  (out += ... += parts);
  return out;
}

// What a handler takes, by the event that calls it (the class registry's
// HandlerSignature): the sender alone, but for these.
struct HandlerParameters {
  std::string_view event;
  std::string_view declared;  // as the handler declares them
  std::string_view passed;    // as the check calls it
  std::string_view tag;       // tells its concept from another signature's
};
constexpr HandlerParameters kSenderAlone{"", "gui::TObject* sender", "sender", ""};
constexpr HandlerParameters kHandlerParameters[] = {
    {"OnCloseQuery", "gui::TObject* sender, bool& can_close", "sender, can_close", "_close_query"},
};

const HandlerParameters& ParametersOf(const std::string& event) {
  for (const HandlerParameters& parameters : kHandlerParameters) {
    if (parameters.event == event) return parameters;
  }
  return kSenderAlone;
}

class Writer {
 public:
  explicit Writer(const std::string& form_path) : form_path_(CppLiteral(form_path)) {}

  // `text` starts at the form's place. Both compilers name an unknown name
  // by itself; a failed static_assert GCC names by its condition, clang by
  // the keyword (`keyword_named`).
  void At(const SourcePosition& at, const std::string& before, const std::string& text, bool keyword_named) {
    const std::string pad(static_cast<std::size_t>(at.column > 0 ? at.column - 1 : 0), ' ');
    const std::string line = "#line " + std::to_string(at.line) + ' ' + form_path_ + '\n';
    if (!keyword_named) {
      out_ += before + '\n' + line + pad + text + '\n';
      return;
    }
    out_ += "#ifdef __clang__\n" + line + pad + before + text + "\n#else\n" + before + '\n' + line + pad + text +
            "\n#endif\n";
  }

  std::string out_;

 private:
  std::string form_path_;
};

struct NotedHandler {
  std::string name;
  SourcePosition at;
  const HandlerParameters* parameters;
};

void NoteHandlers(const StoredObject& object, const ObjectPlaces& places, std::vector<NotedHandler>& handlers) {
  for (std::size_t i = 0; i < object.properties.size(); ++i) {
    const auto& property = object.properties[i];
    // Events are the On... properties; their value names the form's handler.
    if (property.name.rfind("On", 0) == 0 && property.value.tag == gui::stream::Tag::Ident) {
      handlers.push_back({property.value.text, places.properties[i].value, &ParametersOf(property.name)});
    }
  }
  for (std::size_t i = 0; i < object.children.size(); ++i)
    NoteHandlers(object.children[i], places.children[i], handlers);
}

}  // namespace

std::string EmitMemberChecks(const StoredObject& root, const ObjectPlaces& places, const std::string& form_path) {
  if (!IsIdentifier(root.class_name)) return {};
  std::vector<NotedHandler> handlers;
  NoteHandlers(root, places, handlers);

  std::string out =
      "\n// The form's names checked against its class (compile_form() compiles this\n"
      "// file after the class's header, with GUI_FORM_CLASS_CHECKS defined).\n"
      "#ifdef GUI_FORM_CLASS_CHECKS\n#include <type_traits>\n\n#include \"gui/core/form.h\"\n\n"
      "template <class C> concept gui_form_is_form = std::is_base_of_v<gui::TForm, C>;\n";
  std::set<std::string> declared;
  for (const StoredObject& child : root.children) {
    if (!IsIdentifier(child.name) || !IsIdentifier(child.class_name) || !declared.insert("F" + child.name).second) {
      continue;
    }
    out +=
        Joined("template <class C> concept gui_form_field_", child.name, " = requires(C& form, gui::", child.class_name,
               "* component) { form.", child.name, " = component; };\n");
  }
  for (const auto& [name, at, parameters] : handlers) {
    if (!IsIdentifier(name) || !declared.insert("H" + std::string(parameters->tag) + name).second) continue;
    out += Joined("template <class C> concept gui_form_handler", parameters->tag, "_", name, " = requires(C& form, ",
                  parameters->declared, ") { form.", name, "(", parameters->passed, "); };\n");
  }
  out += '\n';

  const std::string& form_class = root.class_name;
  Writer writer(form_path);
  writer.At(places.name, "using gui_form_class =", form_class + ";", false);
  writer.At(places.name, "static_assert(",
            "gui_form_is_form<gui_form_class>, " +
                CppLiteral(form_class + " is not a form class: derive it from gui::TForm") + ");",
            true);
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    const StoredObject& child = root.children[i];
    if (!IsIdentifier(child.name) || !IsIdentifier(child.class_name)) continue;
    writer.At(places.children[i].name, "static_assert(",
              Joined("gui_form_field_", child.name, "<gui_form_class>, ",
                     CppLiteral(Joined(form_class, " has no public field '", child.name,
                                       "' that holds a gui::", child.class_name, "*")),
                     ");"),
              true);
  }
  for (const auto& [name, at, parameters] : handlers) {
    if (!IsIdentifier(name)) continue;
    writer.At(at, "static_assert(",
              Joined("gui_form_handler", parameters->tag, "_", name, "<gui_form_class>, ",
                     CppLiteral(Joined(form_class, " has no public handler '", name, "': void ", name, "(",
                                       parameters->declared, ")")),
                     ");"),
              true);
  }
  return out + writer.out_ + "#endif\n";
}

}  // namespace formc
