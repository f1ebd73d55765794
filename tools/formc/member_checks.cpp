#include "tools/formc/member_checks.h"

#include <set>
#include <string_view>
#include <vector>

#include "tools/formc/cpp_emitter.h"
#include "tools/formc/cpp_names.h"
#include "tools/formc/text.h"

namespace formc {
namespace {

using gui::stream::StoredObject;

// The parts, one after another, in one string.
template <class... Parts>
std::string Joined(const Parts&... parts) {
  // Filled by a left fold over +=, so Joined("a", s, "c") gives "a" + s + "c" in that order.
  std::string out;
  (out += ... += parts);
  return out;
}

// Collects C++ placed with #line, so that a failing line is reported at the form's line and
// column, not the generated file's.
class Writer {
 public:
  explicit Writer(const std::string& form_path) : form_path_(CppLiteral(form_path)) {}

  // `text` starts at the form's place. Both compilers name an unknown name
  // by itself; a failed static_assert GCC names by its condition, clang by
  // the keyword (`keyword_named`).
  void At(const SourcePosition& at, const std::string& before, const std::string& text, bool keyword_named) {
    // Spaces that put the text's first character at the form's column: column 15 gives 14 spaces;
    // a column of 0 or less gives none.
    const std::string pad(static_cast<std::size_t>(at.column > 0 ? at.column - 1 : 0), ' ');
    // #line N makes the line after it line N of the form file, so the padded text below sits on
    // the form's own line.
    const std::string line = "#line " + std::to_string(at.line) + ' ' + form_path_ + '\n';
    // Here `before` goes on its own line ahead of #line, so only `text` (the name or condition the
    // compiler reports) lands at the form's place.
    if (!keyword_named) {
      out_ += before + '\n' + line + pad + text + '\n';
      return;
    }
    // For clang the keyword in `before` must be the part at the form's place; for other compilers
    // the condition is, as in the branch above.
    out_ += "#ifdef __clang__\n" + line + pad + before + text + "\n#else\n" + before + '\n' + line + pad + text +
            "\n#endif\n";
  }

  // Read by EmitFormClass once every At call is done and appended after the class tables.
  std::string out_;

 private:
  std::string form_path_;
};

// A name the C++ takes as written, else formc stops at its place.
void RequireCppName(const std::string& name, const std::string& what, const SourcePosition& at,
                    const std::string& file) {
  // An empty fault means C++ takes the name as written.
  const std::string fault = CppNameFault(name);
  if (!fault.empty()) {
    throw ParseError(file, at.line, at.column,
                     what + ' ' + Quoted(name) + ' ' + fault + ", and the form's class names it in C++: rename it");
  }
}

// What a handler takes, by the event that calls it (the class registry's
// HandlerSignature): the sender alone, but for these.
struct HandlerParameters {
  std::string_view event;
  std::string_view declared;   // as the handler declares them
  std::string_view signature;  // its gui::HandlerSignature
};
// The parameters of every event not listed in kHandlerParameters.
constexpr HandlerParameters kSenderAlone{"", "gui::TObject* sender", "gui::HandlerSignature::Notify"};
constexpr HandlerParameters kHandlerParameters[] = {
    {"OnCloseQuery", "gui::TObject* sender, bool& can_close", "gui::HandlerSignature::CloseQuery"},
};

// Returns references into constexpr tables, so the pointer a Handler keeps stays valid for the
// whole run.
const HandlerParameters& ParametersOf(const std::string& event) {
  for (const HandlerParameters& parameters : kHandlerParameters) {
    if (parameters.event == event) return parameters;
  }
  return kSenderAlone;
}

struct Handler {
  std::string name;
  SourcePosition at;  // where the form binds it first
  const HandlerParameters* parameters;
};

// Each handler once for each signature it is bound with, in the order the
// form first binds it.
void NoteHandlers(const StoredObject& object, const ObjectPlaces& places, std::set<std::string>& seen,
                  std::vector<Handler>& handlers) {
  for (std::size_t i = 0; i < object.properties.size(); ++i) {
    const auto& property = object.properties[i];
    // Events are the On... properties; their value names the form's handler.
    if (property.name.rfind("On", 0) == 0 && property.value.tag == gui::stream::Tag::Ident &&
        seen.insert(std::string(ParametersOf(property.name).signature) + ' ' + property.value.text).second) {
      // The place is the handler name's place in the text, so its assert points there. The seen
      // key holds the signature, so a handler bound to OnClick and OnCloseQuery is noted twice and
      // checked against each signature; bound to two OnClick events, it is noted once.
      handlers.push_back({property.value.text, places.properties[i].value, &ParametersOf(property.name)});
    }
  }
  // Assumes places.children matches object.children index by index, as it does for the places the
  // parser records.
  for (std::size_t i = 0; i < object.children.size(); ++i)
    NoteHandlers(object.children[i], places.children[i], seen, handlers);
}

}  // namespace

void RequireCppClassName(const StoredObject& root, const ObjectPlaces& places, const std::string& form_path) {
  RequireCppName(root.class_name, "the class", places.class_name, form_path);
}

std::string EmitFormClass(const StoredObject& root, const ObjectPlaces& places, const std::string& form_path) {
  const std::string& form_class = root.class_name;
  RequireCppClassName(root, places, form_path);
  // Only the root's direct children become fields; handlers are gathered from the whole tree.
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    RequireCppName(root.children[i].name, "the component", places.children[i].name, form_path);
  }
  std::set<std::string> seen;
  std::vector<Handler> handlers;
  NoteHandlers(root, places, seen, handlers);
  for (const Handler& handler : handlers) RequireCppName(handler.name, "the handler", handler.at, form_path);

  // Every check holds for the stand-in, and for a class that is not a form,
  // so that a missing class is said once, not once per name of the form.
  std::string out = Joined(
      "\n// The form's class: its StaticClass() made from the form, each name the form\n"
      "// gives checked against the class at the form's own place. Compiled after\n"
      "// the class's header (compile_form() does so).\n"
      "#include <type_traits>\n\n#include \"gui/core/class_builder.h\"\n#include \"gui/core/form.h\"\n\n"
      "// Found by ::",
      form_class,
      " where no class of that name is declared.\n"
      "namespace gui_form_stand_in {\nstruct ",
      form_class,
      " {\n  static const ::gui::ClassInfo& StaticClass();\n};\n}  // namespace gui_form_stand_in\n"
      "using namespace gui_form_stand_in;\n\nnamespace {\n\n"
      "template <class C> concept gui_form_declared = !std::is_same_v<C, gui_form_stand_in::",
      form_class,
      ">;\n"
      "template <class C> concept gui_form_is_form = !gui_form_declared<C> || std::is_base_of_v<gui::TForm, C>;\n"
      "template <class C> concept gui_form_checked = gui_form_declared<C> && std::is_base_of_v<gui::TForm, C>;\n");
  std::string all_checks = "gui_form_checked<C>";
  std::string fields;
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    const StoredObject& child = root.children[i];
    const std::string concept_name = "gui_form_field_" + std::to_string(i);
    out +=
        Joined("template <class C> concept ", concept_name, " = !gui_form_checked<C> || (requires { &C::", child.name,
               "; } && gui::publish::FieldFor<decltype(&C::", child.name, "), gui::", child.class_name, ">);\n");
    // Grows to e.g. "gui_form_checked<C> && gui_form_field_0<C> && gui_form_handler_0<C>"; the if
    // constexpr below builds the tables only when all of it holds.
    all_checks += " && " + concept_name + "<C>";
    fields += Joined("        gui::publish::Field<&C::", child.name, ">(", CppLiteral(child.name), "),\n");
  }
  std::string methods;
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    const std::string& name = handlers[i].name;
    const std::string concept_name = "gui_form_handler_" + std::to_string(i);
    out += Joined("template <class C> concept ", concept_name, " = !gui_form_checked<C> || (requires { &C::", name,
                  "; } && gui::publish::HandlerFor<decltype(&C::", name, "), ", handlers[i].parameters->signature,
                  ">);\n");
    all_checks += " && " + concept_name + "<C>";
    methods += Joined("        gui::publish::Method<&C::", name, ">(", CppLiteral(name), "),\n");
  }
  // Designated initializers for DescribeClass: with both tables this gives ".fields = kFields,
  // .methods = kMethods", with neither an empty {}.
  std::string published = fields.empty() ? "" : ".fields = kFields";
  if (!methods.empty()) published += std::string(fields.empty() ? "" : ", ") + ".methods = kMethods";
  out += Joined(
      "\n// The class's tables, made once every check holds.\ntemplate <class C>\n"
      "const gui::ClassInfo& gui_form_class_info() {\n  if constexpr (",
      all_checks, ") {\n",
      fields.empty() ? "" : "    static constexpr gui::FieldInfo kFields[] = {\n" + fields + "    };\n",
      methods.empty() ? "" : "    static constexpr gui::MethodInfo kMethods[] = {\n" + methods + "    };\n",
      "    static constexpr gui::ClassInfo info = gui::DescribeClass<C>(\n        ", CppLiteral(form_class),
      ", &gui::TForm::StaticClass, gui::kCreatable, {", published,
      "});\n    return info;\n  } else {\n"
      "    return gui::TForm::StaticClass();  // a check below has stopped the build\n  }\n}\n\n"
      "}  // namespace\n\n");

  // The asserts follow the concepts they name; the index i in each concept name matches the one
  // defined above.
  Writer writer(form_path);
  writer.At(places.class_name, "using gui_form_class =", "::" + form_class + ";", false);
  writer.At(places.class_name, "static_assert(",
            Joined("gui_form_declared<gui_form_class>, ",
                   CppLiteral(Joined("no class ", form_class,
                                     " is declared: declare it in the global namespace, derived from gui::TForm, in "
                                     "the header compiled before the form")),
                   ");"),
            true);
  writer.At(places.class_name, "static_assert(",
            "gui_form_is_form<gui_form_class>, " +
                CppLiteral(form_class + " is not a form class: derive it from gui::TForm") + ");",
            true);
  // One assert per component, placed at that component's name in the form.
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    const StoredObject& child = root.children[i];
    writer.At(places.children[i].name, "static_assert(",
              Joined("gui_form_field_", std::to_string(i), "<gui_form_class>, ",
                     CppLiteral(Joined(
                         form_class, " has no public field '", child.name, "' that holds a gui::", child.class_name,
                         "* (or a pointer to a base of it): gui::", child.class_name, "* ", child.name, " = nullptr;")),
                     ");"),
              true);
  }
  // One assert per noted handler, placed where the form first binds it with that signature.
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    const std::string& name = handlers[i].name;
    writer.At(handlers[i].at, "static_assert(",
              Joined("gui_form_handler_", std::to_string(i), "<gui_form_class>, ",
                     CppLiteral(Joined(form_class, " has no public handler '", name,
                                       "' of the signature its event calls: void ", name, "(",
                                       handlers[i].parameters->declared, ")")),
                     ");"),
              true);
  }
  // StaticClass() is defined through the alias, so it instantiates gui_form_class_info after every
  // assert; kClassRegistration registers the class during static initialization.
  return out + writer.out_ +
         "\nconst gui::ClassInfo& gui_form_class::StaticClass() { return gui_form_class_info<gui_form_class>(); }\n\n"
         "namespace {\n\nconst gui::ClassRegistration kClassRegistration(gui_form_class::StaticClass());\n\n"
         "}  // namespace\n";
}

}  // namespace formc
