// The colour and font choosers: small dialogs of the window system that a person (or automation)
// answers. With nobody to answer they take "cancel" at once, after the window system's log line.
#pragma once

#include "platform/winsys/win_defs.h"

namespace halvo::ui {

// The controls of the colour chooser (titled "Color"): red, green and blue as numbers 0..255.
inline constexpr int kColorRedId = 706;
inline constexpr int kColorGreenId = 707;
inline constexpr int kColorBlueId = 708;
// The controls of the font chooser (titled "Font"): face name, size in points, bold, italic.
inline constexpr int kFontFaceId = 1136;
inline constexpr int kFontSizeId = 1138;
inline constexpr int kFontBoldId = 1040;
inline constexpr int kFontItalicId = 1041;

// true with the colour chosen, false when cancelled.
bool ChooseColour(HWND owner, COLORREF initial, COLORREF* chosen);
// font holds the initial font and receives the chosen one; false when cancelled (unchanged).
bool ChooseFontRecord(HWND owner, LOGFONT* font);

}  // namespace halvo::ui
