/*
 * Sets up the RN variant by giving the inherited signature detection its text and no flag test,
 * and sends its page read through the inherited vendor-command path.
 */
#include "device/QV5810RN.h"

QV5810RN::QV5810RN() { SetSignature("QV5810", 6); }

bool QV5810RN::Detect(StorageDevice* device) { return DetectBySignature(device, false); }

int QV5810RN::ReadFlashPage(void* buffer, uint32_t length, uint32_t block, uint32_t page, uint8_t mode, uint8_t b1,
                            uint8_t b2, uint8_t b3, uint8_t selector) {
  return SendVendorCommand(buffer, length,
                           BuildReadFlashPage(opcodes_[kVendorOpcodeRead], length, block, page, mode, b1, b2, b3, selector));
}
