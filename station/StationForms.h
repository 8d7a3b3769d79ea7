#pragma once
// The station's windows, created once in the program entry's order, each into its form
// variable: the main window first (it becomes the application's main form), then the dialogs.

void CreateStationForms();
