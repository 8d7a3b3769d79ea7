#pragma once
// The station's message box as the presenter of the operator messages (device/MessageFunctions.h):
// while the application exists each message is shown in a TFM_MsgBox on the main thread and
// returns when the operator closes it. The program installs it at its start, tests with their
// application.

void UseMessageBoxes();
