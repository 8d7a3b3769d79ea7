#include "engine/PortMPContext.h"

PortMPContext PortMPContexts[kUiPortCount];
