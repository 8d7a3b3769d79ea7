/*
 * Holds the single definition of the entry table the header declares.
 */
#include "engine/DllEntryPoints.h"

DllEntryTable DllEntryPoints;
