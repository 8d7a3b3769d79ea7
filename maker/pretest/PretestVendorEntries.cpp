// The pretest library's vendor-command entries: data in, data out and no data. Each moves what
// its arguments ask for (sectors of 512 bytes) through one vendor command.

#include "maker/common/MakerExport.h"
#include "maker/common/VendorSubCommands.h"
#include "maker/pretest/PretestDrives.h"

QVX_PRETEST_DATA_IN_ENTRIES(MAKER_DECLARE_EXPORT)
QVX_PRETEST_DATA_OUT_ENTRIES(MAKER_DECLARE_EXPORT)
QVX_PRETEST_NON_DATA_ENTRIES(MAKER_DECLARE_EXPORT)

using namespace maker;

namespace {
// Packs a flash page address into one dword: block 258, page 2 gives 00020102h. Each half has 16
// bits: the mask cuts a larger block number so that it can't alter the page, and the shift drops
// the upper bits of a larger page number.
uint32_t PageAddress(uint32_t block, uint32_t page) { return (block & 0xFFFF) | page << 16; }
}  // namespace

// Sends the same command as QvxPtestGetFlashId; only the name recorded for the call differs.
uint8_t QvxDataInVendorCmdReadFlashId(QvxDriveHandle* slot, uint8_t* flashIdBlock, uint32_t sectors,
                                      uint8_t* status) {
  return OnDrive(
      "QvxDataInVendorCmdReadFlashId", slot, status,
      [&](SlotDrive& drive) { return drive.Read(kSubReadFlashId, flashIdBlock, SectorBytes(sectors), status); }, slot,
      flashIdBlock, sectors, status);
}

// The address goes out in cdw13 as given. QvxDataOutVendorCmdWriteRam places it the same way, so
// both entries take the same kind of address.
uint8_t QvxDataInVendorCmdReadRam(QvxDriveHandle* slot, uint8_t* buffer, uint32_t sectors, uint32_t address,
                                  uint8_t* status) {
  return OnDrive(
      "QvxDataInVendorCmdReadRam", slot, status,
      [&](SlotDrive& drive) { return drive.Read(kSubReadRam, buffer, SectorBytes(sectors), status, address); }, slot,
      buffer, sectors, address, status);
}

// The same connectivity read as in QvxPtestFlashConnectivityTest, without the drive-setting table
// argument.
uint8_t QvxDataInVendorCmdFlashConnectivityTest(QvxDriveHandle* slot, uint8_t* chCeMap, uint32_t sectors,
                                                uint8_t* status) {
  return OnDrive(
      "QvxDataInVendorCmdFlashConnectivityTest", slot, status,
      [&](SlotDrive& drive) { return drive.Read(kSubConnectivity, chCeMap, SectorBytes(sectors), status); }, slot, chCeMap,
      sectors, status);
}

uint8_t QvxDataInVendorCmdReadPhysicalPage(QvxDriveHandle* slot, uint8_t* page, uint32_t sectors, uint32_t block,
                                           uint32_t pageNumber, uint32_t readMode, uint8_t* status) {
  return OnDrive(
      "QvxDataInVendorCmdReadPhysicalPage", slot, status,
      [&](SlotDrive& drive) {
        // Builds the same request as QvxDataInVendorCmdReadPhysicalPageForRDT, which packs the
        // address in place instead of calling PageAddress, so a change to the addressing has to be
        // made in both.
        return drive.Read(kSubReadFlashPage | kStoredPageSelector << 8, page, SectorBytes(sectors), status, PageAddress(block, pageNumber),
                          readMode);
      },
      slot, page, sectors, block, pageNumber, readMode, status);
}

uint8_t QvxDataInVendorCmdReadDriveInfo(QvxDriveHandle* slot, uint8_t* driveInfo, uint32_t sectors,
                                        uint8_t* status) {
  return OnDrive(
      "QvxDataInVendorCmdReadDriveInfo", slot, status,
      [&](SlotDrive& drive) { return drive.Read(kSubDriveInfo, driveInfo, SectorBytes(sectors), status); }, slot,
      driveInfo, sectors, status);
}

uint8_t QvxDataInVendorCmdReadGlobEraseCnt(QvxDriveHandle* slot, uint8_t* eraseCounts, uint32_t sectors,
                                           uint8_t* status) {
  return OnDrive(
      "QvxDataInVendorCmdReadGlobEraseCnt", slot, status,
      [&](SlotDrive& drive) { return drive.Read(kSubReadEraseCounts, eraseCounts, SectorBytes(sectors), status); }, slot,
      eraseCounts, sectors, status);
}

// Sends the image alone. QvxPtestDownloadMpisp issues the same command but first forces the
// controller back to its ROM; a caller of this entry has to see to that step itself.
uint8_t QvxDataOutVendorCmdDownloadFirmware(QvxDriveHandle* slot, uint8_t* image, uint32_t sectors,
                                            uint8_t* status) {
  return OnDrive(
      "QvxDataOutVendorCmdDownloadFirmware", slot, status,
      [&](SlotDrive& drive) { return drive.Write(kSubCodeDownload, image, SectorBytes(sectors), status); }, slot, image,
      sectors, status);
}

uint8_t QvxDataOutVendorCmdWriteRam(QvxDriveHandle* slot, uint8_t* buffer, uint32_t sectors, uint32_t address,
                                    uint8_t* status) {
  return OnDrive(
      "QvxDataOutVendorCmdWriteRam", slot, status,
      [&](SlotDrive& drive) { return drive.Write(kSubWriteRam, buffer, SectorBytes(sectors), status, address); }, slot,
      buffer, sectors, address, status);
}

uint8_t QvxDataOutVendorCmdWritePhysicalPage(QvxDriveHandle* slot, uint8_t* page, uint32_t sectors, uint32_t block,
                                             uint32_t pageNumber, uint32_t writeMode, uint8_t* status) {
  return OnDrive(
      "QvxDataOutVendorCmdWritePhysicalPage", slot, status,
      [&](SlotDrive& drive) {
        // Uses the same block and page packing as the page read, so one pair of numbers names the
        // same address in both. Unlike the read, no selector is added to the sub-command;
        // `writeMode` takes cdw14.
        return drive.Write(kSubWritePage, page, SectorBytes(sectors), status, PageAddress(block, pageNumber), writeMode);
      },
      slot, page, sectors, block, pageNumber, writeMode, status);
}

// The image goes out in a single command, and its length isn't kept in SlotState as
// QvxPtestDownloadIsp does for its own.
uint8_t QvxDataOutVendorCmdProgSpiRom(QvxDriveHandle* slot, uint8_t* image, uint32_t sectors, uint8_t* status) {
  return OnDrive(
      "QvxDataOutVendorCmdProgSpiRom", slot, status,
      [&](SlotDrive& drive) { return drive.Write(kSubProgramSpi, image, SectorBytes(sectors), status); }, slot, image,
      sectors, status);
}

// Erases one flash block; the further values (plane, die, mode) select nothing in this
// controller's single-plane flash.
uint8_t QvxNonDataVendorCmdErasePhysicalBlock(QvxDriveHandle* slot, uint32_t block, uint32_t b, uint32_t c,
                                              uint32_t d, uint32_t a, uint32_t eraseMode, uint8_t* status) {
  // The block number is sent whole in cdw13, not packed by PageAddress, since an erase works on a
  // block and needs no page. The other values and `eraseMode` go only into the record of the call.
  return OnDrive(
      "QvxNonDataVendorCmdErasePhysicalBlock", slot, status,
      [&](SlotDrive& drive) { return drive.NoData(kSubEraseBlock, status, block); }, slot, block, b, c, d, a,
      eraseMode, status);
}

// Sends the same command as QvxPtestResetDrive, which merely records a mode as well.
uint8_t QvxNonDataVendorCmdResetCpu(QvxDriveHandle* slot, uint8_t* status) {
  return OnDrive(
      "QvxNonDataVendorCmdResetCpu", slot, status,
      [&](SlotDrive& drive) { return drive.NoData(kSubResetCpu, status); }, slot, status);
}
