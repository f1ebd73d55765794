#include "app/unit1/unit1.h"

#include <cstdint>
#include <string>

#include "gui/core/tick_count.h"

TFormMain* FormMain = nullptr;

void TFormMain::BtnTestClick(gui::TObject*) {
  // Widened without sign extension: every tick count prints as a plain non-negative number.
  const std::uint64_t ticks = gui::GetTickCount();
  mLogger->Lines().Add("TEST completed at " + std::to_string(ticks));
}

void TFormMain::FormActivate(gui::TObject*) {
  if (!FirstActivation) return;
  // Cleared before writing, so a banner that fails part-way is not written again.
  FirstActivation = false;
  mLogger->Lines().Add("Windows 64 application test / No.1");
  mLogger->Lines().Add("Written by the Win64 application test authors");
  mLogger->Lines().Add("");
}

void TFormMain::FormCreate(gui::TObject*) { FirstActivation = true; }
