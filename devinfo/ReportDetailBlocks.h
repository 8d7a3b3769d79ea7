#pragma once
// The detail blocks of a port's report: tables and summaries drawn from the port's run summary,
// each appended to the report text. Tables have one row per CE ("CE0" to "CE3") and one column
// per channel. No block adds a line end that its own texts do not hold.

#include <string>

#include "engine/PortRunSummary.h"

// The reasons set in the RDT fail flags, separated by commas, with no line end after them.
void AppendRDTFailDescription(const PortRunSummary& summary, std::string& text);
// The dies whose flag in StatusDetail is set, as a list and as a map.
void AppendDieMap(const PortRunSummary& summary, std::string& text);
// Bad blocks per die and, with byPlane, per plane for at most the four planes the summary holds.
void AppendBadBlockMap(const PortRunSummary& summary, std::string& text, bool byPlane);
void AppendPretestBadSummary(const PortRunSummary& summary, std::string& text);
// The three good block counts of StatusDetail.
void AppendGoodBlockSummary(const PortRunSummary& summary, std::string& text);
void AppendSlcSpeedTable(const PortRunSummary& summary, std::string& text);
// Per die: fixed, read fail or not fixed; a die the drive does not have shows a dash.
void AppendShallowEraseFixMap(const PortRunSummary& summary, std::string& text);
// The grade record of each die, in the short form when the drive information asks for it.
void AppendGradeDieMap(const PortRunSummary& summary, std::string& text);
