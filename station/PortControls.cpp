/*
 * Holds the ports' control pointers, all null before the lookup.
 */
#include "station/PortControls.h"

PortControls PortContextControls[kUiPortCount];
