#include "engine/PortRunSummary.h"

#include <algorithm>

PortRunSummary PortRunSummaries[kUiPortCount];

void ClearPortRunSummaries() { std::fill(std::begin(PortRunSummaries), std::end(PortRunSummaries), PortRunSummary{}); }
