#include "engine/MPFileStore.h"

RunFileStore MPFileStore{};

void ClearMPFileStore() { MPFileStore = RunFileStore{}; }
