#include "device/PortMap.h"

PortMapEntry PortMap[kUiPortCount];
uint32_t SelectedPortMask = 0;
uint32_t CurrentPortMask = 0;
uint32_t ScannedPortMask = 0;
uint32_t RunningPortMask = 0;
