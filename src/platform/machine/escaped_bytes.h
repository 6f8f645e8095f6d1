// Outside text (a file name, a line of a replay) as one printable line, for
// replays and for every message that quotes it.
#pragma once

#include <string>
#include <string_view>

// Printable ASCII as it stands; a backslash as "\\", a CR as "\r", any other
// byte (and a blank at the end) as "\xHH".
std::string EscapedBytes(std::string_view bytes);
