#pragma once
// The light-switch page's item editor.

// Edits the selected row of ListView_LightSwitch through the dialog of its UI type (check box,
// drop list or edit box), sharing the row through LightSwitchItemRecord, and shows the stored
// value in the row as its option's label. A group row, or no selected row, opens nothing; a row
// of another UI type is told "Unknown UI type".
void EditLightSwitchItem();
