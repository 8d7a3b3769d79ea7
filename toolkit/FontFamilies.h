#pragma once
// The families of the layouts' fonts. Internal to the toolkit.
//
// The layouts name the fonts of the desktop the station's windows were drawn on. Where this
// host lacks one of those, its texts are drawn in a stand-in that the host has, narrowed or
// widened to the named font's character width, so that a text takes the room the layout gives
// it as it did there.

#include <QFont>
#include <string_view>

namespace toolkit {

// Gives the font the named family, or its stand-in at the named font's width.
void SetFontFamily(QFont& font, std::string_view name);

}  // namespace toolkit
