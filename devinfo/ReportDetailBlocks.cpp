/*
 * Builds the tables and summaries of a port's report by appending to a string that the caller
 * owns. Most tables go through one helper that walks CEs and channels and asks a callback for each
 * cell, so a block differs mainly in its heading and in how it finds a die's data. The summary's
 * arrays are laid out channel first, with a stride that depends on the array. Cell texts have to
 * be as wide as the heading's columns, blank cells included.
 */
#include "devinfo/ReportDetailBlocks.h"

#include <algorithm>
#include <functional>

#include "device/DriveInfoBlock.h"
#include "device/FlashIdBlock.h"
#include "device/LayoutBytes.h"
#include "devinfo/RdtResultText.h"
#include "platform/ByteOrder.h"
#include "platform/Format.h"

namespace {

// The summary keeps the start of the drive information, with the bytes read here.
static_assert(offsetof(DriveInfoBlock, flashId) < sizeof(PortRunSummary::DriveInfo));

// With four CEs per channel, channel 2 and CE 1 give index 2 * 4 + 1 = 9.
int Die(int channel, int ce) { return channel * kSummaryCes + ce; }

// Column heads, then a row per CE whose cells come from cell(channel, ce).
void AppendTable(std::string& text, const char* heads, const std::function<std::string(int, int)>& cell) {
  text += heads;
  // Rows are CEs although the data is stored by channel, so the callback receives both coordinates
  // and works out its own offset.
  for (int ce = 0; ce < kSummaryCes; ++ce) {
    text += platform::Format("CE%d  ", ce);
    for (int channel = 0; channel < kSummaryChannels; ++channel) text += cell(channel, ce);
    text += "\r\n";
  }
}

// The pointer must lead to a full set of counts, one per channel and CE, in the order of Die(). No
// length is passed to check it.
void AppendCountTable(std::string& text, const uint32_t* counts) {
  AppendTable(text, "     CH0     CH1     CH2     CH3\r\n",
              [counts](int channel, int ce) { return platform::Format("%03d     ", int(counts[Die(channel, ce)])); });
}

// StatusDetail is read here as one flag byte per die, while AppendGoodBlockSummary reads its first
// six bytes as three counts. The caller has to pick the block that matches what the run stored.
bool DieDiffers(const PortRunSummary& summary, int channel, int ce) {
  return summary.StatusDetail[Die(channel, ce)] != 0;
}

}  // namespace

void AppendRDTFailDescription(const PortRunSummary& summary, std::string& text) {
  text += "\r\nRDT Fail Description:" + RdtFailReasons(summary.RdtFailFlags);
}

void AppendDieMap(const PortRunSummary& summary, std::string& text) {
  text += "\r\nThe Below Dies are Different: ";
  for (int channel = 0; channel < kSummaryChannels; ++channel) {
    for (int ce = 0; ce < kSummaryCes; ++ce) {
      // Each entry brings its own comma and blank, so the list also ends with them.
      if (DieDiffers(summary, channel, ce)) text += platform::Format("Ch%d_Ce%d, ", channel, ce);
    }
  }
  text += "\r\n\r\nCH/CE Die Map :\r\n";
  AppendTable(text, "    CH0    CH1    CH2    CH3\r\n", [&summary](int channel, int ce) -> std::string {
    return DieDiffers(summary, channel, ce) ? "X      " : "       ";
  });
}

void AppendBadBlockMap(const PortRunSummary& summary, std::string& text, bool byPlane) {
  text += "\r\nEach CH/CE Total Physical Bad Block:\r\n";
  AppendCountTable(text, summary.BadBlocksPerChCe);
  text += "\r\n";
  if (!byPlane) return;
  // The heading shows the count as reported, before it is limited: with 6 planes reported and room
  // for 4, it says (6) and four tables follow.
  text += platform::Format("Each CH/CE Total Physical Bad Block by Plane:(%d)\r\n", int(summary.PlaneCount));
  // The library may report more planes than the summary has room for.
  const int planes = int(std::min<uint32_t>(summary.PlaneCount, kSummaryPlanes));
  for (int plane = 0; plane < planes; ++plane) {
    text += platform::Format("Plane%d\r\n", plane);
    // The planes lie one after another, each with kSummaryDies counts, so plane 1 starts right
    // after the last die of plane 0.
    AppendCountTable(text, summary.BadBlocksPerPlane + plane * kSummaryDies);
    text += "\r\n";
  }
}

void AppendPretestBadSummary(const PortRunSummary& summary, std::string& text) {
  text += platform::Format("Total Pretest Bad (FBlock) : %d\r\n", int(summary.PretestBadCount));
  text += platform::Format("Total Spare FBlock         : %d\r\n\r\n", int(summary.SpareBlockCount));
}

void AppendGoodBlockSummary(const PortRunSummary& summary, std::string& text) {
  const std::span<const uint8_t> detail(summary.StatusDetail);
  // The counts are little-endian byte pairs: 0x2C followed by 0x01 is 0x012C, shown as 300.
  text += platform::Format("\r\nCurrent Device Good Block      : %d\r\n", int(platform::LoadLe16(detail, 0)));
  text += platform::Format("FW Min. Require Good Block     : %d\r\n", int(platform::LoadLe16(detail, 2)));
  text += platform::Format("Current Device Later Bad Block : %d\r\n", int(platform::LoadLe16(detail, 4)));
}

void AppendSlcSpeedTable(const PortRunSummary& summary, std::string& text) {
  text += "\r\n\r\nProgram one SLC Block Speed for each CH/CE: \r\n";
  text += platform::Format("Test Speed Requirement: %d MB/S\r\n\r\n", int(summary.SpeedRequirement));
  AppendTable(text, "     CH0   CH1   CH2   CH3\r\n", [&summary](int channel, int ce) -> std::string {
    // The offset is in bytes, 128 per channel and 32 per CE: channel 1, CE 2 starts at 128 + 64 =
    // 192. Only the first four bytes there are read, and a speed of 0 appears as dashes.
    const uint32_t speed = platform::LoadLe32(summary.SlcSpeedTable, channel * 128 + ce * 32);
    return speed == 0 ? "---   " : platform::Format("%03u   ", speed);
  });
}

void AppendShallowEraseFixMap(const PortRunSummary& summary, std::string& text) {
  text += "\r\n\r\nShallow Erase Fixed for each CH/CE: \r\n";
  const auto driveInfo = LayoutFrom<DriveInfoBlock>(summary.DriveInfo);
  const uint8_t channelsPresent = driveInfo.channelMask;
  const uint8_t cesPresent = driveInfo.ceMask;
  AppendTable(text, "     CH0   CH1   CH2   CH3\r\n", [&](int channel, int ce) -> std::string {
    // Presence is tested before the map is read, so an absent die shows a dash whatever its map
    // byte holds. With a CE mask of 0x03, CE0 and CE1 are present, and CE2 is not because 0x03 >>
    // 2 leaves bit 0 clear.
    if ((channelsPresent >> channel & 1) == 0 || (cesPresent >> ce & 1) == 0) return " -    ";
    // One byte decides the result, found at 32 per channel and 8 per CE: channel 1, CE 2 is byte
    // 48. Values other than 1 and 2 count as not fixed.
    switch (summary.ShallowEraseFixMap[channel * 32 + ce * 8]) {
      case 2: return " N    ";
      case 1: return " O    ";
      default: return " X    ";
    }
  });
  text += "\r\n";
  text += "N : Read Fail\r\n";
  text += "O : Fixed\r\n";
  text += "X : Not Fixed\r\n";
}

void AppendGradeDieMap(const PortRunSummary& summary, std::string& text) {
  text += "\r\n\r\nDifferent Grade Die: \r\n";
  // The choice is made once because the heading and every cell must use the same column width.
  const bool shortForm = LayoutFrom<DriveInfoBlock>(summary.DriveInfo).FlashMakerCode() == kFlashMakerIntel;
  AppendTable(
      text, shortForm ? "     CH0  CH1  CH2  CH3\r\n" : "     CH0           CH1           CH2           CH3\r\n",
      [&summary, shortForm](int channel, int ce) -> std::string {
        // Records are 16 bytes apart within a channel and 64 bytes apart between channels, so
        // channel 1, CE 2 starts at byte 96.
        const uint8_t* grade = summary.GradeDieMap + channel * 64 + ce * 16;
        const bool noGrade = grade[0] == 'X' && grade[1] == 'X';
        // The short form shows only the first byte, in decimal after adding 46: a byte of 18
        // appears as 64.
        if (shortForm) return noGrade ? "--   " : platform::Format("%02d   ", grade[0] + 46);
        // Five bytes as ten hex digits and four blanks fill the 14 columns of the long heading.
        return noGrade ? "--            "
                       : platform::Format("%.2X%.2X%.2X%.2X%.2X    ", grade[0], grade[1], grade[2], grade[3], grade[4]);
      });
}
