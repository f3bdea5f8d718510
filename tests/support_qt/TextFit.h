#pragma once

#include <string>
#include <vector>

class QWidget;

// Checks every visible control of a shown window against the room it is
// drawn in, with the fonts the controls really use: labels, edits, buttons,
// check boxes, group titles, grid headers and cells. A label that word-wraps
// may take at most maxWrappedLines lines. A text that cannot fit a room the
// form fixes may instead be elided visibly (an ellipsis; in the middle for a
// grid's titles) with its whole text as the tooltip.
//
// Returns one line per control that fails ("edNumSerie: needs 130 of 96 px
// for \"...\""); empty when all fit.
std::vector<std::string> TextMisfits(QWidget& window, int maxWrappedLines = 2);

// The texts TextMisfits found elided (whole texts), so a test can insist
// that a text it knows is too long was elided rather than left out.
std::vector<std::string> ElidedTexts(QWidget& window);

// Saves a picture of the window as name.png in the folder named by
// GD_SCREENSHOTS (scripts/screenshots); false when it is unset or the file
// cannot be written.
bool SaveScreenshot(QWidget& window, const std::string& name);
