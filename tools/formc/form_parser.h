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
// A value starts on the line of its `=` and a property takes one line (a
// value in braces may go on). `#` followed by anything but a digit or `$`
// starts a comment that runs to the end of the line. The text is UTF-8, with
// or without a byte order mark; lines end in LF, CRLF or CR.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gui/core/stream/stored_object.h"

namespace formc {

// A fault in the description, with the place it was found.
class ParseError : public std::runtime_error {
 public:
  ParseError(const std::string& file, int line, int column, const std::string& message);
};

// `file` names the description in messages; files it names are read
// relative to `base_dir`.
gui::stream::StoredObject ParseForm(std::string_view text, const std::string& file,
                                    const std::filesystem::path& base_dir);

// The most a form description may hold: far beyond any form; bounds what a
// wrong file name can cost.
constexpr std::size_t kMaxFormText = std::size_t{256} << 20;

// Reads the description at `path` (a plain file, up to kMaxFormText) and
// compiles it. Throws InputError or ParseError.
gui::stream::StoredObject ParseFormFile(const std::filesystem::path& path);

}  // namespace formc
