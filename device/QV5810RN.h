#pragma once
// The earlier controller's RN revision: the same signature, detected without the flag test.

#include "device/QV5810.h"

class QV5810RN : public QV5810 {
 public:
  QV5810RN();
  bool Detect(StorageDevice* device) override;
};
