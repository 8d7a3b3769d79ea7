#include "engine/PortRunSummary.h"

PortRunSummary PortRunSummaries[kUiPortCount];
