#pragma once
// The files and image searches every flow of the worker uses.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Writes the bytes into the run's test-result folder (TestResultFolder, as the worker's run
// snapshot holds it): "Port<port>_<name>" for a passed port, "Fail/Port<port>_Fail_<serial>_<name>"
// otherwise. The file is created or truncated; one that cannot be created is skipped silently.
// The serial text goes into the name as SerialFileName makes it. The path written.
std::string DumpBufferToFile(const std::string& folder, std::string_view name, std::span<const uint8_t> bytes, int port,
                             std::string_view serialText, bool passed);

// The position of the ISP revision mark "ISP Rev:" plus 64 KB: the mark is looked for at each
// 1 KB boundary below 4 MB of the image; 4 MB when it is not found.
inline constexpr uint32_t kIspRevisionSearchLimit = 0x400000;
uint32_t FindIspRevisionOffset(std::span<const uint8_t> image);

// A PSID as the trace shows it: every character but the last four of the text (without its
// padding blanks) as '*'.
std::string MaskedPsidText(std::string_view psid);
