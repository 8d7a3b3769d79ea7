/*
 * Maps a part name to a code in two separate numberings; the first matching test decides, so a
 * name with both B16 and Hynix counts as B16 in either.
 */
#include "device/FlashType.h"

#include "device/TextHelpers.h"

int GetFlashType(std::string_view name) {
  if (Contains(name, "B16")) return Contains(name, "(1V8)") ? 11 : 0;
  if (Contains(name, "B17")) return 1;
  if (Contains(name, "B27")) return 13;
  if (Contains(name, "Sandisk")) return Contains(name, "bics2") ? 2 : 3;
  if (Contains(name, "Toshiba")) {
    if (Contains(name, "bics4")) return 6;
    if (Contains(name, "bics3")) return 5;
    return 4;
  }
  if (Contains(name, "Hynix")) return Contains(name, "V4") ? 8 : 7;
  if (Contains(name, "Samsung")) return 9;
  if (Contains(name, "N18")) return 10;
  return 0;
}

uint8_t GetFlashTypeFromName(std::string_view name) {
  if (Contains(name, "B16")) return 5;
  if (Contains(name, "B17")) return 7;
  if (Contains(name, "B27")) return 10;
  // The maker plays no part in the bics tests: "Toshiba bics3" gives 4 here but 5 from
  // GetFlashType.
  if (Contains(name, "bics2")) return 3;
  if (Contains(name, "bics3")) return 4;
  if (Contains(name, "bics4")) return 10;
  if (Contains(name, "Hynix")) return Contains(name, "V3") ? 6 : 0;
  if (Contains(name, "Samsung")) return 8;
  if (Contains(name, "N18")) return 9;
  return 0;
}
