#pragma once
// The button codes and style values of the station's message box (device/MsgBox.h), apart from
// the box, for the layers that show a message without the window toolkit.

#include <cstdint>

// Button codes that ShowMsgBox returns.
inline constexpr uint32_t kMsgBoxOk = 1;  // "OK" or "YES"
inline constexpr uint32_t kMsgBoxCancel = 2;
inline constexpr uint32_t kMsgBoxNo = 7;

// Style values: the buttons in bits 0 to 2, the picture in bits 4 to 7 (any other value of
// them shows the warning picture); bit 8 shows no picture at all.
inline constexpr uint32_t kMsgBoxOkCancel = 1;
inline constexpr uint32_t kMsgBoxYesNoCancel = 3;
inline constexpr uint32_t kMsgBoxYesNo = 4;
inline constexpr uint32_t kMsgBoxErrorPicture = 0x10;
inline constexpr uint32_t kMsgBoxQuestionPicture = 0x20;
inline constexpr uint32_t kMsgBoxWarningPicture = 0x30;
inline constexpr uint32_t kMsgBoxInformationPicture = 0x40;
inline constexpr uint32_t kMsgBoxNoPicture = 0x100;
