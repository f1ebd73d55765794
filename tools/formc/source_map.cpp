/*
 * Records where each object, property name and property value starts in a form description's text,
 * and maps a stored-stream offset back to one of those places. Mapper builds an ObjectSource tree
 * in the text's order. FindSource walks it beside the compiled StoredObject tree, pairing nodes by
 * index, and keeps the latest start at or before the wanted offset.
 */
#include "source_map.h"

#include <cctype>

namespace formc {
namespace {

// A second, lighter reading of the grammar form_parser.cpp reads: it only
// notes where things start, and trusts the text to be well formed.
class Mapper {
 public:
  explicit Mapper(std::string_view text) : text_(text) {}

  ObjectSource Root() {
    SkipSpace();
    return Object();
  }

 private:
  ObjectSource Object() {
    // Consumes the keyword; the place recorded is that of the object's own name, read next.
    Name();  // "object"
    SkipSpace();
    ObjectSource object;
    object.at = Here();
    Name();
    SkipSpace();
    Skip(':');
    SkipSpace();
    Name();  // the class
    while (true) {
      SkipSpace();
      if (AtEnd()) return object;
      const std::size_t start = pos_;
      const SourcePosition start_at = Here();
      const std::string word = DottedName();
      if (word == "end") return object;
      if (word == "object") {
        // Rewinds to before "object" so the nested Object() reads the keyword itself, as the
        // root's does.
        Rewind(start, start_at);
        object.children.push_back(Object());
        continue;
      }
      SkipSpace();
      Skip('=');
      SkipSpace();
      // Notes the name's place and the value's place before Value() moves past the value.
      object.properties.push_back({word, start_at, Here()});
      Value();
    }
  }

  void Value() {
    if (AtEnd()) return;
    const char c = Peek();
    if (c == '\'') return String();
    if (c == '[') return Until(']');
    if (c == '{') return Until('}');
    // A number is an optional '-' and then digits.
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      Advance();
      while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) Advance();
      return;
    }
    // A bitmap's quoted data follows its word, so it is skipped here and not taken as the next
    // property.
    if (Name() == "bitmap") {
      SkipSpace();
      String();
    }
  }

  void String() {
    Advance();  // the opening quote
    while (!AtEnd() && Peek() != '\n') {
      // A doubled quote is a quote inside the string; a single one ends it, and so does the end of
      // a line.
      if (Advance() == '\'') {
        if (AtEnd() || Peek() != '\'') return;
        Advance();
      }
    }
  }

  // Sets and hex data: names, digits, commas, space and comments up to `close`.
  void Until(char close) {
    Advance();
    while (!AtEnd()) {
      SkipSpace();
      // Spaces and # comments are skipped before each character, so a close character inside a
      // comment does not end the set.
      if (!AtEnd() && Advance() == close) return;
    }
  }

  std::string Name() {
    std::string name;
    while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_')) name += Advance();
    return name;
  }

  std::string DottedName() {
    std::string name = Name();
    while (!AtEnd() && Peek() == '.') {
      name += Advance();
      name += Name();
    }
    return name;
  }

  void Skip(char c) {
    if (!AtEnd() && Peek() == c) Advance();
  }

  void SkipSpace() {
    while (!AtEnd()) {
      if (Peek() == '#') {
        while (!AtEnd() && Peek() != '\n') Advance();
      } else if (std::isspace(static_cast<unsigned char>(Peek()))) {
        Advance();
      } else {
        return;
      }
    }
  }

  SourcePosition Here() const { return {line_, column_}; }
  void Rewind(std::size_t pos, SourcePosition at) { pos_ = pos, line_ = at.line, column_ = at.column; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  // Columns count bytes, so a multi-byte UTF-8 character moves the column by more than one.
  char Advance() {
    const char c = text_[pos_++];
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    return c;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

// The latest start at or before `offset` seen so far.
struct Best {
  std::size_t offset = 0;
  SourcePosition at;
  bool found = false;

  void Consider(std::size_t start, SourcePosition place, std::size_t wanted) {
    // Keeps the latest start not past `wanted`; on an equal start, the later call wins. With
    // starts 10, 25 and 40 and wanted 30, 25 is kept.
    if (start > wanted || (found && start < offset)) return;
    offset = start, at = place, found = true;
  }
};

void Walk(const ObjectSource& source, const gui::stream::StoredObject& stored, std::size_t wanted, Best& best) {
  best.Consider(stored.offset, source.at, wanted);
  for (std::size_t i = 0; i < stored.properties.size() && i < source.properties.size(); ++i) {
    // From this property on, the text's names no longer match the stream's, so their places are
    // not used.
    if (stored.properties[i].name != source.properties[i].name) break;  // not the text it was compiled from
    best.Consider(stored.properties[i].offset, source.properties[i].name_at, wanted);
    best.Consider(stored.properties[i].value.offset, source.properties[i].value_at, wanted);
  }
  for (std::size_t i = 0; i < stored.children.size() && i < source.children.size(); ++i) {
    Walk(source.children[i], stored.children[i], wanted, best);
  }
}

}  // namespace

ObjectSource MapSource(std::string_view text) { return Mapper(text).Root(); }

SourcePosition FindSource(const ObjectSource& source, const gui::stream::StoredObject& stored, std::size_t offset) {
  Best best;
  Walk(source, stored, offset, best);
  // An offset before every recorded start gives a default SourcePosition.
  return best.found ? best.at : SourcePosition{};
}

}  // namespace formc
