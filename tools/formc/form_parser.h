#pragma once
// Reads a form description: the text form of a stored form.
//
//   object FormMain: TFormMain        an object: name, class, then its
//     Left = 251                      properties, its child objects, and `end`
//     Caption = 'It''s here'          a string ('' stands for one quote)
//     BorderIcons = [biSystemMenu]    a set of identifiers
//     Visible = True                  True, False, nil, or any other identifier
//     Data = {0A0B0C}                 binary data in hex
//     Icon.Data = bitmap 'robot.bmp'  a picture file, stored with its byte count
//   end
//
// `#` starts a comment that runs to the end of the line.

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

}  // namespace formc
