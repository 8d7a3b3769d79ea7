#include "device/PortMap.h"

PortMapEntry PortMap[kUiPortCount];
