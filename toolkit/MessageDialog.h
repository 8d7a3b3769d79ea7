#pragma once
// The toolkit's own plain message window (text and an "OK" button, named LB_Message and
// BTN_OK), shown modally; the application's default display of an error that escapes an
// event handler. On an unattended application nobody could answer it: its message goes to
// standard error instead.

#include <string>

namespace toolkit {

void ShowMessageDialog(const std::string& title, const std::string& text);

}  // namespace toolkit
