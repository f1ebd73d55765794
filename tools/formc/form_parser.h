#pragma once
// Reads a form description: the text form of a stored form.
//
//   object FormMain: TFormMain        an object: name, class, then its
//     Left = 251                      properties, its child objects, and `end`
//     Caption = 'It''s here'          a string ('' stands for one quote)
//     Hint = 'one'#13#10'two'         #N: the character with code N, joined
//                                     to the parts beside it
//     BorderIcons = [biSystemMenu]    a set of identifiers
//     Visible = True                  True, False, nil, or any other identifier
//     Data = {0A0B0C}                 binary data in hex, over as many lines
//                                     as it needs
//     Icon.Data = bitmap 'robot.bmp'  a BMP picture file, stored with its byte count
//   end
//
// Where the text alone would store a value otherwise than wanted, a word in
// front names the stored kind (what `formc dump` writes to keep every byte):
//
//     Tag = int16 5                   int8, int16, int32, int64 (else the smallest)
//     Price = currency -12.5          an int64 scaled by 10,000
//     Hint = long 'x'                 long, utf8, string; wide (UTF-16)
//     Style = ident 'nil'             an identifier that is a word here
//     Ratio = single {0000803F}       single, date, extended: raw bytes
//     Raw = string {FF00}             text bytes that are not UTF-8, in hex
//     Items = (1 'two' (True))        a list
//     Icon.Data = bitmap {424D...}    a picture given inline
//     'a b' = 1                       a name of any bytes, in quotes
//
// A value starts on the line of its `=` and a property takes one line (a
// value in braces or parentheses may go on). `#` followed by anything but a digit or `$`
// starts a comment that runs to the end of the line. The text is UTF-8, with
// or without a byte order mark; lines end in LF, CRLF or CR.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/stream/stored_object.h"
#include "tools/formc/files.h"

namespace formc {

// A fault in the description, with the place it was found.
class ParseError : public std::runtime_error {
 public:
  ParseError(const std::string& file, int line, int column, const std::string& message);
};

// A place in a description: line and column, from 1; a column counts
// characters, not bytes.
struct SourcePosition {
  int line = 1;
  int column = 1;
  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

// Where an object of a description and its parts start, in the shape of the
// stored object read from it: its properties and children in the same order,
// so that a fault found later in the stored form can be shown in the text.
struct ObjectPlaces {
  struct Property {
    SourcePosition name;
    SourcePosition value;
  };
  SourcePosition name;        // of the object
  SourcePosition class_name;  // after the ':'
  std::vector<Property> properties;
  std::vector<ObjectPlaces> children;
};

// `file` names the description in messages; files it names are read
// relative to `base_dir`. Fills `places`, when given, for what it returns,
// and notes the pictures it read in `pictures`. It holds at most
// gui::stream::kMaxItems items, as the stream reader counts them.
gui::stream::StoredObject ParseForm(std::string_view text, const std::string& file,
                                    const std::filesystem::path& base_dir, ObjectPlaces* places = nullptr,
                                    std::vector<FileRead>* pictures = nullptr);

// The most a form description may hold: far beyond any form; bounds what a
// wrong file name can cost.
constexpr std::size_t kMaxFormText = std::size_t{256} << 20;

// How messages name the standard input as a description: <stdin>:3:4: ...
constexpr std::string_view kStandardInputName = "<stdin>";

// Reads the description at `path` (a plain file, up to kMaxFormText; "-" the
// standard input, whose pictures are named from the current folder) and
// compiles it; notes where it was in `read`, when given. It stores at most
// gui::stream::kMaxStreamBytes. Throws InputError or ParseError.
gui::stream::StoredObject ParseFormFile(const std::string& path, ObjectPlaces* places = nullptr,
                                        std::vector<FileRead>* pictures = nullptr, FileRead* read = nullptr);

}  // namespace formc
