#pragma once
// The flash selection of the parameter page: the list CMB_FlashList of flash part names, filled
// with the parts of the flash database whose flash ID matches the first usable drive's, and the
// run's flash record, loaded from the database when a part is chosen.

#include <cstddef>
#include <cstdint>
#include <span>

// The first bytes of a flash ID that the database lists for a part.
inline constexpr size_t kFlashIdCompared = 6;

// Makes the parts of the database (released or, with [FUNCTION] UseBetaDataBase, beta index)
// whose six ID bytes equal flashId the entries of CMB_FlashList, in database order, none
// selected; returns their number. A missing database or one whose first line is no section of
// this controller's database empties the list and gives 0.
int SearchFlashDataBase(std::span<const uint8_t, kFlashIdCompared> flashId);

// Reads the flash ID of the first UI port with a detected drive of nonzero capacity, searches
// the database for it and tells the operator the outcome; with matches, opens the list for the
// operator to pick one.
void AutoSelectFlash();
