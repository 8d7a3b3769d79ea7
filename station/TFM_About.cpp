/*
 * Copies the main form's caption into the title at each showing, or blanks it without a main form.
 */
#include "station/TFM_About.h"

#include "toolkit/Application.h"

TFM_About::TFM_About() : Form("TFM_About") {
  OnShow = [this](toolkit::Component& sender) { FormShow(sender); };
}

void TFM_About::FormShow(toolkit::Component&) {
  const toolkit::Form* main = toolkit::Application::Instance().MainForm();
  LB_Title.SetCaption(main != nullptr ? main->Caption() : "");
}
