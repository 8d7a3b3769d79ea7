#include "config/TestProcedure.h"

_TestProcedureStruct MPParameter;
