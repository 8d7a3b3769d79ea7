#pragma once
// The serial number that a port panel's device label shows, read on the main thread.

#include <string>

#include "toolkit/Form.h"

// The serial of UI port `port` (0-11) as its label LB_Device<port+1> on the window shows it
// (SerialFromDeviceCaption); empty when the caption holds no "SN:".
std::string GetPortSerialFromLabel(const toolkit::Form& window, int port);
