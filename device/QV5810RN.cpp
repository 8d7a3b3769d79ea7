#include "device/QV5810RN.h"

QV5810RN::QV5810RN() { SetSignature("QV5810", 6); }

bool QV5810RN::Detect(StorageDevice* device) { return DetectBySignature(device, false); }
