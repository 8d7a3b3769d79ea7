#pragma once
// The earlier controller's RN revision: the same signature, detected without the flag test.

#include "device/QV5810.h"

class QV5810RN : public QV5810 {
 public:
  QV5810RN();
  bool Detect(StorageDevice* device) override;

  // One flash page (vendor read 4Eh with the page selector, 81h for the stored page): `block`
  // and `page` (16 bits each), the read `mode` and three further bytes.
  int ReadFlashPage(void* buffer, uint32_t length, uint32_t block, uint32_t page, uint8_t mode, uint8_t b1,
                    uint8_t b2, uint8_t b3, uint8_t selector);

 protected:
  QV5810RN(const QV5810RN&) = default;
};
