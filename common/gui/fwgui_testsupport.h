// Hooks for the GUI toolkit's tests.
#pragma once

// Replaces the clock the toolkit reads (the scroll bar's auto-repeat, the
// dialogs' refresh) by the given function; null returns to the framework's
// time.
void FWGUITestSetClock(double (*clock)());
