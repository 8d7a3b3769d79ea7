#pragma once
// The flash selection of the parameter page: the list CMB_FlashList of flash part names, filled
// with the parts of the flash database whose flash ID matches the first usable drive's, and the
// run's flash record, loaded from the database when a part is chosen.

#include <cstddef>
#include <cstdint>
#include <span>

#include "config/PageComponent.h"
#include "toolkit/Buttons.h"
#include "toolkit/ListControls.h"

struct FlashRecord;

// The first bytes of a flash ID that the database lists for a part.
inline constexpr size_t kFlashIdCompared = 6;

class FlashSelection {
 public:
  // Finds the list and its button in the window; choosing a part loads it into runRecord (the
  // run-file store's flash record).
  FlashSelection(toolkit::Form& window, FlashRecord& runRecord);

 private:
  toolkit::Form& window_;
  FlashRecord& runRecord_;

 public:
  PAGE_COMPONENT(ComboBox, CMB_FlashList);
  PAGE_COMPONENT(Button, BTN_AutoSelectFlash);

  // Makes the parts of the database (released or, with [FUNCTION] UseBetaDataBase, beta index)
  // whose six ID bytes equal flashId the entries of CMB_FlashList, in database order, none
  // selected; returns their number. A missing database or one whose first line is no section of
  // this controller's database empties the list and gives 0.
  int SearchFlashDataBase(std::span<const uint8_t, kFlashIdCompared> flashId);

  // Reads the flash ID of the first UI port with a detected drive of nonzero capacity, searches
  // the database for it and tells the operator the outcome; with matches, opens the list for the
  // operator to pick one.
  void AutoSelectFlash();

  void BTN_AutoSelectFlashClick(toolkit::Component& Sender);
  // Loads the selected part of CMB_FlashList into the run's flash record; a failed load has
  // shown its message.
  void CMB_FlashListChange(toolkit::Component& Sender);
};
